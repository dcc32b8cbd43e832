// The translation, by libFuzzer: the one-scan engine, fed the text in
// pieces of any size, gives the page and the replacements that the plain
// pass-by-pass reference (tests/compiler/reference.h) gives for the whole,
// and the 65-pass pipeline gives the same page; a page of the commands
// alone is the same whatever the pieces. Any difference aborts.

#include "compiler/translate.h"
#include "passpipeline.h"
#include "reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Feeds `text` to a translator in pieces of `piece` bytes.
template<typename Engine>
std::string inPieces(Engine &engine, std::string_view text, std::size_t piece)
{
    std::string page;
    for (std::size_t at = 0; at < text.size(); at += piece)
        engine.feed(text.substr(at, piece), page);
    engine.finish(page);
    return page;
}

[[noreturn]] void differ(const char *what)
{
    std::fprintf(stderr, "translation differs: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the pieces; the reference is slow on long texts.
    const std::size_t piece = 1 + data[0] % 97;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1,
                                std::min<std::size_t>(size - 1, 16 * 1024));

    std::vector<testsupport::ReferenceReplacement> expectedRecord;
    const std::string expected = testsupport::referenceTranslate(text, &expectedRecord);

    tesselvo::Translator translator;
    std::vector<tesselvo::Replacement> record;
    translator.setRecord(&record);
    if (inPieces(translator, text, piece) != expected)
        differ("the engine's page");
    if (record.size() != expectedRecord.size())
        differ("the number of replacements");
    // The engine reports in the text's order, the reference pass by pass.
    std::vector<bool> matched(record.size());
    for (const testsupport::ReferenceReplacement &r : expectedRecord) {
        bool found = false;
        for (std::size_t i = 0; i < record.size() && !found; ++i) {
            if (!matched[i] && record[i].pass == r.pass && record[i].start == r.start
                && record[i].length == r.length)
                matched[i] = found = true;
        }
        if (!found)
            differ("a replacement");
    }
    if (tesselvo::translateSource(text) != expected)
        differ("translateSource");

    tesselvo::PassPipeline pipeline;
    if (inPieces(pipeline, text, piece) != expected)
        differ("the pass pipeline's page");

    tesselvo::Translator commands;
    commands.setCommandsOnly(true);
    const std::string whole = inPieces(commands, text, text.size() + 1);
    if (inPieces(commands, text, piece) != whole)
        differ("the commands-only page in pieces");
    return 0;
}
