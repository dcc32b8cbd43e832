// tesselvo-compile: the page compiler without the editor. Reads a source
// text, translates it and writes the page; a thin shell around Translator,
// fed as the text is read.

#include "translate.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

bool writeAll(std::FILE *f, std::string_view data)
{
    return std::fwrite(data.data(), 1, data.size(), f) == data.size();
}

// The page file: written to a new file beside the target and renamed over
// the target only once everything is written, so a failure never leaves
// half a page. Standard output is written as the page is made.
class PageOutput
{
public:
    ~PageOutput()
    {
        if (m_file && m_file != stdout) {
            std::fclose(m_file);
            std::error_code ec;
            std::filesystem::remove(m_temp, ec);
        }
    }

    bool open(const std::string &path, std::string &error)
    {
        m_path = path;
        if (path == "-") {
#ifdef _WIN32
            _setmode(_fileno(stdout), _O_BINARY);
#endif
            m_file = stdout;
            return true;
        }
        std::random_device seed;
        std::mt19937 rng(seed());
        for (int attempt = 0; attempt < 16 && !m_file; ++attempt) {
            m_temp = path + ".tmp" + std::to_string(rng() % 1000000);
            errno = 0;
            m_file = std::fopen(m_temp.c_str(), "wbx");
            if (!m_file && errno != EEXIST)
                break;
        }
        if (!m_file)
            error = std::strerror(errno ? errno : EEXIST);
        return m_file != nullptr;
    }

    bool write(std::string_view data, std::string &error)
    {
        if (writeAll(m_file, data))
            return true;
        error = std::strerror(errno);
        return false;
    }

    bool commit(std::string &error)
    {
        if (m_file == stdout) {
            if (std::fflush(stdout) == 0)
                return true;
            error = std::strerror(errno);
            return false;
        }
        std::FILE *f = m_file;
        m_file = nullptr;
        const bool flushed = std::fflush(f) == 0;
        const int flushErrno = errno;
        const bool closed = std::fclose(f) == 0;
        const int closeErrno = errno;
        std::error_code ec;
        if (flushed && closed) {
            std::filesystem::rename(m_temp, m_path, ec);
            if (!ec)
                return true;
            error = ec.message();
        } else {
            error = std::strerror(flushed ? closeErrno : flushErrno);
        }
        std::filesystem::remove(m_temp, ec);
        return false;
    }

    std::string_view name() const
    {
        return m_path == "-" ? "standard output" : m_path;
    }

private:
    std::string m_path;
    std::string m_temp;
    std::FILE *m_file = nullptr;
};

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

    std::FILE *in = stdin;
    const std::string inputName = opts.input == "-" ? "standard input" : opts.input;
    if (opts.input == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        in = std::fopen(opts.input.c_str(), "rb");
        if (!in)
            return fail("cannot open " + opts.input + ": " + std::strerror(errno));
    }
    const auto closeInput = [&] {
        if (in != stdin)
            std::fclose(in);
    };

    std::string error;
    PageOutput output;
    if (!output.open(opts.output, error)) {
        closeInput();
        return fail("cannot write " + std::string(output.name()) + ": " + error);
    }

    // Read, translate and write piece by piece, so that memory stays small
    // whatever the size of the text.
    tesselvo::Translator translator;
    std::vector<char> buffer(tesselvo::Translator::kPieceSize);
    std::string page;
    std::uint64_t offset = 0; // bytes read before the current piece
    std::uint64_t zeroAt = 0;
    bool cut = false;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0)
            break;
        std::string_view piece(buffer.data(), n);
        if (!cut) {
            const std::size_t zero = piece.find('\0');
            if (zero != std::string_view::npos) {
                cut = true;
                zeroAt = offset + zero;
                piece = piece.substr(0, zero);
            }
            translator.feed(piece, page);
            if (!output.write(page, error)) {
                closeInput();
                return fail("cannot write " + std::string(output.name()) + ": " + error);
            }
            page.clear();
        }
        offset += n;
    }
    const bool readFailed = std::ferror(in);
    const int readErrno = errno;
    closeInput();
    if (readFailed)
        return fail("cannot read " + inputName + ": " + std::strerror(readErrno));

    if (cut) {
        std::cerr << "tesselvo-compile: note: the text ends at the zero byte at offset " << zeroAt
                  << "; the " << offset - zeroAt << " bytes from there on are left out\n";
    }
    translator.finish(page);
    if (!output.write(page, error) || !output.commit(error))
        return fail("cannot write " + std::string(output.name()) + ": " + error);
    return 0;
}
