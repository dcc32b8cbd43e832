// tesselvo-compile: the page compiler without the editor. Reads a source
// text, translates it and writes the page; a thin shell around Translator,
// fed as the text is read.

#include "cli/pagefile.h"
#include "compiler/compile.h"
#include "compiler/pagemaker.h"
#include "compiler/pagestructure.h"
#include "compiler/parallelpage.h"
#include "compiler/sourcechecks.h"
#include "compiler/structureworker.h"
#include "compiler/translate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <iconv.h>
#include <langinfo.h>
#endif

namespace {

const char kUsage[]
    = "Usage: tesselvo-compile [OPTION]... [INPUT] [-o OUTPUT]\n"
      "Translates a Tesselvo source text (GBK) into an HTML page.\n"
      "\n"
      "  INPUT       source file to read; standard input when absent or \"-\"\n"
      "  -o OUTPUT   page file to write, exactly as named (no extension is\n"
      "              added); standard output when absent or \"-\"\n"
      "  --declare-charset  start the page with <meta charset=\"gbk\">\n"
      "  --utf8      make the page UTF-8 (it says so); the source stays GBK.\n"
      "              A source byte that is not GBK text is refused with its\n"
      "              line and column, and nothing is written: a page for\n"
      "              standard output, a device or a FIFO waits until the whole\n"
      "              text is read, past 4 MiB in a temporary file in $TMPDIR\n"
      "              (or /tmp)\n"
      "  --commands-only  translate keywords only inside commands (from \"<\"\n"
      "              to the next \">\"); the visible text stays as typed\n"
      "  --check     write no page: list what will not come out as meant,\n"
      "              and where the page's structure is wrong (commands not\n"
      "              closed, closed with nothing open, crossed or misplaced),\n"
      "              FILE:LINE:COLUMN: warning: MESSAGE (Chinese, in GBK in a\n"
      "              GBK locale, else UTF-8); exit status 1 when there is any\n"
      "  -h, --help  show this help\n"
      "  --version   show the program's version\n"
      "\n"
      "The text ends at its first zero byte, as in the editor; a note on\n"
      "standard error says where, and nothing after it is read.\n"
      "\n"
      "A regular OUTPUT file (or a new one) is written beside it and renamed\n"
      "over it when complete, keeping its permissions: other hard links to it\n"
      "keep the old page. A symbolic link is followed and stays a link; a\n"
      "device or FIFO is written directly.\n"
      "A missing or unreadable input, or an output that cannot be written,\n"
      "gives a one-line message on standard error and exit status 1; no\n"
      "partial output file is left behind. Wrong arguments give exit status 2.\n";

struct Options
{
    std::string input = "-";
    std::string output = "-";
    tesselvo::PageOptions page;
    bool check = false;
};

int fail(const std::string &message)
{
    std::cerr << "tesselvo-compile: " << message << '\n';
    return 1;
}

std::string shownName(const std::string &name, const char *standard)
{
    if (name.empty())
        return "\"\""; // so the message does not seem to leave it out
    return name == "-" ? standard : tesselvo::printableName(name);
}

// The checks' messages are Chinese: in GBK where the terminal's locale is a
// GBK one, in UTF-8 everywhere else.
class TerminalText
{
public:
    TerminalText()
    {
#ifndef _WIN32
        std::setlocale(LC_CTYPE, "");
        std::string codeset = nl_langinfo(CODESET);
        for (char &c : codeset)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030" || codeset == "CP936")
            m_toGbk = iconv_open("CP936", "UTF-8");
#endif
    }
    ~TerminalText()
    {
#ifndef _WIN32
        if (m_toGbk != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_toGbk);
#endif
    }

    // Appends `utf8` to `out` as the terminal reads it.
    void append(std::string &out, std::string_view utf8) const
    {
#ifndef _WIN32
        if (m_toGbk != reinterpret_cast<iconv_t>(-1)) {
            const std::size_t had = out.size();
            out.resize(had + utf8.size() * 2 + 4);
            char *in = const_cast<char *>(utf8.data());
            char *outp = out.data() + had;
            std::size_t inLeft = utf8.size(), outLeft = out.size() - had;
            iconv(m_toGbk, nullptr, nullptr, nullptr, nullptr);
            if (iconv(m_toGbk, &in, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1)) {
                out.resize(out.size() - outLeft);
                return;
            }
            out.resize(had);
        }
#endif
        out.append(utf8);
    }

private:
#ifndef _WIN32
    iconv_t m_toGbk = reinterpret_cast<iconv_t>(-1);
#endif
};

// Reads pieces of the text until its end or its first zero byte; nothing
// after a zero byte is read (the text may never end, as /dev/zero does not).
class SourceReader
{
public:
    explicit SourceReader(std::FILE *in) : m_in(in), m_buffer(tesselvo::Translator::kPieceSize) {}

    // The next piece; empty at the end.
    std::string_view next() { return {m_buffer.data(), read(m_buffer.data(), m_buffer.size())}; }

    // Fills at most `size` bytes at `into`; 0 at the end.
    std::size_t read(char *into, std::size_t size)
    {
        if (m_ended)
            return 0;
        const std::size_t n = std::fread(into, 1, size, m_in);
        if (n < size && std::ferror(m_in))
            m_error = errno; // kept: the read may run on another thread
        std::size_t taken = n;
        if (const void *zero = std::memchr(into, '\0', n)) {
            m_cut = true;
            taken = static_cast<std::size_t>(static_cast<const char *>(zero) - into);
        }
        m_ended = m_cut || n < size;
        m_offset += taken;
        return taken;
    }
    bool cut() const { return m_cut; }
    bool ended() const { return m_ended; }
    bool failed() const { return !m_cut && std::ferror(m_in); }
    const char *error() const { return std::strerror(m_error); }
    std::uint64_t offset() const { return m_offset; }

private:
    std::FILE *m_in;
    std::vector<char> m_buffer;
    bool m_cut = false;
    bool m_ended = false;
    std::uint64_t m_offset = 0;
    int m_error = 0;
};

void noteZeroByte(const SourceReader &reader)
{
    if (reader.cut()) {
        std::cerr << "tesselvo-compile: note: the text ends at the zero byte at offset "
                  << reader.offset() << "; what follows it is left out\n";
    }
}

// --check: one line per finding, FILE:LINE:COLUMN: warning: MESSAGE.
int checkSource(SourceReader &reader, const std::string &inputName, const Options &opts)
{
    std::string text;
    while (!reader.ended())
        text.append(reader.next());
    if (reader.failed())
        return fail("cannot read " + inputName + ": " + reader.error());
    noteZeroByte(reader);
    const TerminalText terminal;
    const std::string file = opts.input == "-" ? "<stdin>" : inputName;
    std::size_t findings = 0;
    // The report is written a stretch at a time: a line may hold a finding
    // every few bytes.
    std::string report;
    const auto warn = [&](std::uint64_t line, std::uint64_t column, std::string_view message) {
        report += file;
        report += ':';
        report += std::to_string(line);
        report += ':';
        report += std::to_string(column);
        report += ": warning: ";
        terminal.append(report, message);
        report += '\n';
        ++findings;
        if (report.size() >= 64 * 1024) {
            std::cout.write(report.data(), static_cast<std::streamsize>(report.size()));
            report.clear();
        }
    };
    // The word findings, line by line, as far as the structure findings
    // that follow them need.
    tesselvo::LineState state;
    std::size_t at = 0; // where the next line starts
    std::uint64_t lineNumber = 0; // the last line whose word findings are out
    std::vector<std::uint64_t> wordColumns; // theirs, in order
    const auto wordsUpTo = [&](std::uint64_t line) {
        while (lineNumber < line && at < text.size()) {
            ++lineNumber;
            const std::size_t end = text.find('\n', at);
            const std::size_t after = end == std::string::npos ? text.size() : end + 1;
            wordColumns.clear();
            for (const tesselvo::Finding &f :
                 tesselvo::checkLine(std::string_view(text).substr(at, after - at), state,
                                     opts.page)
                     .findings) {
                warn(lineNumber, f.column, f.message);
                wordColumns.push_back(f.column);
            }
            std::sort(wordColumns.begin(), wordColumns.end());
            at = after;
        }
    };
    // The page's structure: after the word findings of the same line, by
    // column. A place the word checks already name is left to them. The
    // findings come one at a time, so that a million of them are never
    // held at once. The check runs in a child, this program again, which
    // is ended when it runs over its time or memory.
    tesselvo::StructureWorker worker(tesselvo::runningProgram());
    worker.check(text, opts.page, [&](const tesselvo::StructureFinding &f) {
        wordsUpTo(f.place.line);
        if (lineNumber != f.place.line
            || !std::binary_search(wordColumns.begin(), wordColumns.end(), f.place.column))
            warn(f.place.line, f.place.column, f.message);
    });
    wordsUpTo(UINT64_MAX);
    std::cout.write(report.data(), static_cast<std::streamsize>(report.size()));
    std::cout.flush();
    return findings ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Not for the user: the structure check's worker (see StructureWorker).
    if (argc > 1 && std::strcmp(argv[1], tesselvo::kWorkerArgument) == 0) {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        return tesselvo::runStructureWorker(std::vector<std::string>(argv + 2, argv + argc), stdin,
                                            stdout);
    }
    Options opts;
    bool haveInput = false;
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
            opts.output = argv[++i];
        } else if (arg == "--declare-charset") {
            opts.page.declareCharset = true;
        } else if (arg == "--utf8") {
            opts.page.utf8 = true;
        } else if (arg == "--commands-only") {
            opts.page.commandsOnly = true;
        } else if (arg == "--check") {
            opts.check = true;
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
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        in = std::fopen(opts.input.c_str(), "rb");
        if (!in)
            return fail("cannot open " + inputName + ": " + std::strerror(errno));
    }
    struct CloseInput
    {
        std::FILE *in;
        ~CloseInput()
        {
            if (in != stdin)
                std::fclose(in);
        }
    } closeInput {in};
    SourceReader reader(in);
    if (opts.check)
        return checkSource(reader, inputName, opts);

    std::string error;
    tesselvo::PageFile output;
    if (!output.open(opts.output, error))
        return fail("cannot write " + outputName + ": " + error);

    // Read, translate and write piece by piece, so that memory stays small
    // whatever the size of the text. A UTF-8 page that goes straight to its
    // target is held back until the whole source is known to be GBK text,
    // so a refusal leaves nothing written: past a few MiB in a temporary
    // file in $TMPDIR or /tmp (see HeldPage), not in memory.
    if (tesselvo::makesOnThreads(opts.page)) {
        // Parts of the text are translated on every processor at once.
        tesselvo::PageStream stream;
        stream.read = [&](char *into, std::size_t size) { return reader.read(into, size); };
        stream.write = [&](std::string_view page) { return output.write(page, error); };
        const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        if (!tesselvo::makePageOnThreads(opts.page, stream, threads))
            return fail("cannot write " + outputName + ": " + error);
        if (reader.failed())
            return fail("cannot read " + inputName + ": " + reader.error());
        noteZeroByte(reader);
        if (!output.commit(error))
            return fail("cannot write " + outputName + ": " + error);
        return 0;
    }
    const bool holdBack = opts.page.utf8 && output.direct();
    tesselvo::PageMaker maker(opts.page);
    tesselvo::HeldPage held;
    std::string page;
    const auto refuse = [&] {
        const tesselvo::SourcePlace at = *maker.failure();
        return fail(inputName + ":" + std::to_string(at.line) + ":" + std::to_string(at.column)
                    + ": not GBK text, so the page cannot be made in UTF-8; nothing was written");
    };
    // Passes the page made so far on: to the output, or held back.
    std::string failure;
    const auto passOn = [&] {
        if (holdBack) {
            if (!held.add(page, failure))
                return false;
        } else if (!output.write(page, error)) {
            failure = "cannot write " + outputName + ": " + error;
            return false;
        }
        page.clear();
        return true;
    };
    while (!reader.ended()) {
        if (!maker.feed(reader.next(), page))
            return refuse();
        if (!passOn())
            return fail(failure);
    }
    if (reader.failed())
        return fail("cannot read " + inputName + ": " + reader.error());
    noteZeroByte(reader);
    if (!maker.finish(page))
        return refuse();
    if (!passOn())
        return fail(failure);
    if (holdBack) {
        const auto write = [&](std::string_view stretch) { return output.write(stretch, error); };
        if (!held.handOver(write, failure))
            return fail(failure.empty() ? "cannot write " + outputName + ": " + error : failure);
    }
    if (!output.commit(error))
        return fail("cannot write " + outputName + ": " + error);
    return 0;
}
