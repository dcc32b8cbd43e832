// tesselvo-compile: the page compiler without the editor. Reads a source
// text, translates it and writes the page; a thin shell around
// translateSource().

#include "translate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char kUsage[]
    = "Usage: tesselvo-compile [INPUT] [-o OUTPUT]\n"
      "Translates a Tesselvo source text (GBK) into an HTML page.\n"
      "\n"
      "  INPUT       source file to read; standard input when absent or \"-\"\n"
      "  -o OUTPUT   page file to write, exactly as named (no extension is\n"
      "              added); standard output when absent or \"-\"\n"
      "  -h, --help  show this help\n"
      "\n"
      "The text ends at its first zero byte, as in the editor; a note on\n"
      "standard error says where it was cut.\n"
      "A missing or unreadable input, or an output that cannot be written,\n"
      "gives a one-line message on standard error and exit status 1; no\n"
      "partial output file is left behind. Wrong arguments give exit status 2.\n";

struct Options
{
    std::string input = "-";
    std::string output = "-";
};

bool readAll(std::FILE *f, std::string &out)
{
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return !std::ferror(f);
}

bool writeAll(std::FILE *f, const std::string &data)
{
    return std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0;
}

// Writes through a new file beside the target and renames it over the target
// only once everything is written, so a failure never leaves half a page.
bool writeFileWhole(const std::string &path, const std::string &data, std::string &error)
{
    namespace fs = std::filesystem;
    std::random_device seed;
    std::mt19937 rng(seed());
    std::FILE *f = nullptr;
    std::string temp;
    for (int attempt = 0; attempt < 16 && !f; ++attempt) {
        temp = path + ".tmp" + std::to_string(rng() % 1000000);
        errno = 0;
        f = std::fopen(temp.c_str(), "wbx");
        if (!f && errno != EEXIST)
            break;
    }
    if (!f) {
        error = std::strerror(errno ? errno : EEXIST);
        return false;
    }
    bool ok = writeAll(f, data);
    int writeErrno = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    std::error_code ec;
    if (ok) {
        fs::rename(temp, path, ec);
        if (!ec)
            return true;
        error = ec.message();
    } else {
        error = std::strerror(writeErrno);
    }
    fs::remove(temp, ec);
    return false;
}

int fail(const std::string &message)
{
    std::cerr << "tesselvo-compile: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options opts;
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "-o") {
            if (i + 1 >= argc) {
                std::cerr << "tesselvo-compile: -o needs a file name\n" << kUsage;
                return 2;
            }
            opts.output = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "tesselvo-compile: unknown option " << arg << '\n' << kUsage;
            return 2;
        } else if (!haveInput) {
            opts.input = arg;
            haveInput = true;
        } else {
            std::cerr << "tesselvo-compile: only one input file may be given\n" << kUsage;
            return 2;
        }
    }

    std::string source;
    if (opts.input == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        if (!readAll(stdin, source))
            return fail(std::string("cannot read standard input: ") + std::strerror(errno));
    } else {
        std::FILE *in = std::fopen(opts.input.c_str(), "rb");
        if (!in)
            return fail("cannot open " + opts.input + ": " + std::strerror(errno));
        const bool ok = readAll(in, source);
        const int readErrno = errno;
        std::fclose(in);
        if (!ok)
            return fail("cannot read " + opts.input + ": " + std::strerror(readErrno));
    }

    const std::size_t zero = source.find('\0');
    if (zero != std::string::npos) {
        std::cerr << "tesselvo-compile: note: the text ends at the zero byte at offset " << zero
                  << "; the " << source.size() - zero << " bytes from there on are left out\n";
        source.resize(zero);
    }

    const std::string page = tesselvo::translateSource(source);

    if (opts.output == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        if (!writeAll(stdout, page))
            return fail(std::string("cannot write standard output: ") + std::strerror(errno));
        return 0;
    }
    std::string error;
    if (!writeFileWhole(opts.output, page, error))
        return fail("cannot write " + opts.output + ": " + error);
    return 0;
}
