// tesselvo-compile: the page compiler without the editor. Reads a source
// text, translates it and writes the page; a thin shell around Translator,
// fed as the text is read.

#include "pagefile.h"
#include "translate.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Printed to standard output for -h or --help (exit 0), and to standard error after each argument
// error (exit 2).
const char kUsage[]
    = "Usage: tesselvo-compile [INPUT] [-o OUTPUT]\n"
      "Translates a Tesselvo source text (GBK) into an HTML page.\n"
      "\n"
      "  INPUT       source file to read; standard input when absent or \"-\"\n"
      "  -o OUTPUT   page file to write, exactly as named (no extension is\n"
      "              added); standard output when absent or \"-\"\n"
      "  -h, --help  show this help\n"
      "  --version   show the program's version\n"
      "\n"
      "The text ends at its first zero byte, as in the editor; a note on\n"
      "standard error says where, and nothing after it is read.\n"
      "\n"
      "A regular OUTPUT file (or a new one) is written beside it and renamed\n"
      "over it when complete, keeping its permissions; a symbolic link is\n"
      "followed and stays a link; a device or FIFO is written directly.\n"
      "A missing or unreadable input, or an output that cannot be written,\n"
      "gives a one-line message on standard error and exit status 1; no\n"
      "partial output file is left behind. Wrong arguments give exit status 2.\n";

struct Options
{
    // A value of "-" stands for the standard stream, so running with no arguments reads standard
    // input and writes standard output.
    std::string input = "-";
    std::string output = "-";
};

// Returns 1 so callers can write return fail(...); this is the exit status for input and output
// failures, kept apart from status 2 for wrong arguments.
int fail(const std::string &message)
{
    std::cerr << "tesselvo-compile: " << message << '\n';
    return 1;
}

std::string shownName(const std::string &name, const char *standard)
{
    // Messages name "-" by the stream it stands for, and pass any other name through
    // printableName.
    return name == "-" ? standard : tesselvo::printableName(name);
}

} // namespace

int main(int argc, char **argv)
{
    Options opts;
    bool haveInput = false;
    // Arguments are handled in order: an unknown option or a second input returns 2 before a later
    // --help is reached. A lone "-" is not an option, because its size is 1, so it becomes the
    // input.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "tesselvo-compile " TESSELVO_VERSION "\n";
            return 0;
        }
        if (arg == "-o") {
            if (i + 1 >= argc) {
                std::cerr << "tesselvo-compile: -o needs a file name\n" << kUsage;
                return 2;
            }
            // The next argument is taken as it is, even when it begins with '-' ("-o -" means
            // standard output). A repeated -o keeps the last value.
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
    const std::string inputName = shownName(opts.input, "standard input");
    const std::string outputName = shownName(opts.output, "standard output");
    if (opts.input == "-") {
#ifdef _WIN32
        // Without binary mode, Windows would alter bytes such as CR LF pairs as they are read.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        in = std::fopen(opts.input.c_str(), "rb");
        if (!in)
            return fail("cannot open " + inputName + ": " + std::strerror(errno));
    }
    // Run on every return once the input is open; standard input itself is never closed.
    const auto closeInput = [&] {
        if (in != stdin)
            std::fclose(in);
    };

    std::string error;
    tesselvo::PageFile output;
    // The output is opened before anything is read, so an output that cannot be written fails
    // before any input is used.
    if (!output.open(opts.output, error)) {
        closeInput();
        return fail("cannot write " + outputName + ": " + error);
    }

    // Read, translate and write piece by piece, so that memory stays small
    // whatever the size of the text. The text ends at its first zero byte:
    // nothing after it is read (it may never end, as /dev/zero does not).
    tesselvo::Translator translator;
    std::vector<char> buffer(tesselvo::Translator::kPieceSize);
    std::string page;
    std::uint64_t offset = 0; // bytes read before the current piece
    bool cut = false;
    while (!cut) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0)
            break;
        std::string_view piece(buffer.data(), n);
        const std::size_t zero = piece.find('\0');
        if (zero != std::string_view::npos) {
            cut = true;
            piece = piece.substr(0, zero);
        }
        translator.feed(piece, page);
        if (!output.write(page, error)) {
            closeInput();
            return fail("cannot write " + outputName + ": " + error);
        }
        page.clear();
        // Only bytes before the zero are counted. When cut is set, offset is the zero's position
        // in the whole input: with 4096-byte pieces, a zero at index 10 of the third piece gives
        // 8202.
        offset += piece.size();
    }
    // Once cut is set the input was not read to its end, so ferror is not consulted. errno is
    // saved before closeInput, because fclose could change it.
    const bool readFailed = !cut && std::ferror(in);
    const int readErrno = errno;
    closeInput();
    if (readFailed)
        return fail("cannot read " + inputName + ": " + std::strerror(readErrno));

    if (cut) {
        std::cerr << "tesselvo-compile: note: the text ends at the zero byte at offset " << offset
                  << "; what follows it is left out\n";
    }
    // finish returns the bytes the translator was still holding back. The output is committed only
    // after the final write succeeds.
    translator.finish(page);
    if (!output.write(page, error) || !output.commit(error))
        return fail("cannot write " + outputName + ": " + error);
    return 0;
}
