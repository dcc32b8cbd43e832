// tesselvo-corpus: writes generated source texts for measuring the
// compiler, and the sed script it is compared with.

#include "compiler/translationtable.h"
#include "corpus.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

const char kUsage[]
    = "Usage: tesselvo-corpus [--shape SHAPE] [--seed N] MEGABYTES [OUTPUT]\n"
      "       tesselvo-corpus --sed-script [OUTPUT]\n"
      "Writes MEGABYTES MiB of generated GBK source text (standard output when\n"
      "OUTPUT is absent or \"-\"). SHAPE is pages (the default), keywords,\n"
      "no-keywords, one-line, ascii or commands.\n"
      "--sed-script writes the table's 65 replacements as a sed script.\n";

// Exits with 2 so that wrong arguments are told apart from a failed write, which exits with 1.
int usage()
{
    std::cerr << kUsage;
    return 2;
}

bool write(std::FILE *out, const std::string &bytes)
{
    // A short write counts as failure, so a full disk ends the run instead of leaving a cut text
    // unreported.
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// The pages are meant to use every keyword of the table; a template edit
// that loses one is caught here.
bool pagesUseEveryKeyword()
{
    // Only the first block of the pages with seed 1 is searched, so every keyword must appear in
    // that one page.
    const std::string page = benchcorpus::CorpusWriter(benchcorpus::Shape::Pages, 1).next();
    bool all = true;
    for (const auto &pass : tesselvo::translationTable()) {
        if (page.find(pass.keyword) == std::string::npos) {
            std::cerr << "tesselvo-corpus: the pages lack the keyword of pass " << pass.number
                      << '\n';
            all = false;
        }
    }
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    benchcorpus::Shape shape = benchcorpus::Shape::Pages;
    std::uint32_t seed = 1;
    bool sed = false;
    std::string args[2];
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option missing its value falls through to the positional test, which rejects it
        // because it starts with '-'.
        if (arg == "--shape" && i + 1 < argc) {
            const auto named = benchcorpus::shapeNamed(argv[++i]);
            if (!named)
                return usage();
            shape = *named;
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--sed-script") {
            sed = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (positional < 2 && (arg == "-" || arg[0] != '-')) {
            args[positional++] = arg;
        } else {
            return usage();
        }
    }
    // Runs before any output is opened, and for --sed-script too.
    if (!pagesUseEveryKeyword())
        return 1;

    // With --sed-script the first positional names the output; otherwise it is MEGABYTES and the
    // second names the output.
    const std::string outputName = sed ? args[0] : args[1];
    if (!sed && positional < 1)
        return usage();
    std::FILE *out = stdout;
    if (!outputName.empty() && outputName != "-") {
        out = std::fopen(outputName.c_str(), "wb");
        if (!out) {
            std::perror(outputName.c_str());
            return 1;
        }
    }

    bool ok = true;
    if (sed) {
        ok = write(out, benchcorpus::sedScript());
    } else {
        // Mebibytes to bytes: "3" gives 3 << 20 = 3145728; text that is not a number gives 0,
        // writing nothing.
        std::uint64_t left = std::strtoull(args[0].c_str(), nullptr, 10) << 20;
        benchcorpus::CorpusWriter writer(shape, seed);
        while (ok && left > 0) {
            std::string block = writer.next();
            // The last block is cut to what is left, so the output is exactly the size asked for.
            if (block.size() > left)
                block.resize(left);
            ok = write(out, block);
            left -= block.size();
        }
    }
    // The flush comes before `ok` is tested, so it runs even after a failed write, and any failure
    // exits with 1.
    ok = std::fflush(out) == 0 && ok;
    if (out != stdout)
        ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::perror("tesselvo-corpus");
        return 1;
    }
    return 0;
}
