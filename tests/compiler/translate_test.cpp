#include "examples.h"
#include "gbkconv.h"
#include "keywordsearch.h"
#include "passpipeline.h"
#include "randomtext.h"
#include "reference.h"
#include "compiler/translate.h"
#include "compiler/translationtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using testsupport::hex;
using testsupport::randomText;
using tesselvo::translateSource;
using tesselvo::translationTable;

namespace {

// The text fed to a Translator in pieces cut at the given offsets.
std::string translateInPieces(const std::string &text, const std::vector<std::size_t> &cuts)
{
    tesselvo::Translator translator;
    std::string page;
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        translator.feed(std::string_view(text).substr(at, cut - at), page);
        at = cut;
    }
    translator.feed(std::string_view(text).substr(at), page);
    translator.finish(page);
    return page;
}

// ---- Examples kept as data ----

class TranslationExample : public ::testing::TestWithParam<testsupport::Example>
{};

TEST_P(TranslationExample, TranslatesAsListed)
{
    const testsupport::Example &ex = GetParam();
    EXPECT_EQ(hex(translateSource(ex.input)), hex(ex.expected)) << "examples.txt line " << ex.line;
    EXPECT_EQ(hex(testsupport::referenceTranslate(ex.input)), hex(ex.expected))
        << "reference, examples.txt line " << ex.line;
}

// A piece border may fall anywhere: inside a keyword, between the bytes of
// a character, inside the bytes a pass skips after a replacement.
TEST_P(TranslationExample, SameWhenCutAnywhere)
{
    const testsupport::Example &ex = GetParam();
    for (std::size_t cut = 0; cut <= ex.input.size(); ++cut)
        ASSERT_EQ(hex(translateInPieces(ex.input, {cut})), hex(ex.expected)) << "cut at " << cut;
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < ex.input.size(); ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(hex(translateInPieces(ex.input, everyByte)), hex(ex.expected)) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Examples, TranslationExample,
                         ::testing::ValuesIn(testsupport::loadExamples(TESSELVO_EXAMPLES_FILE)),
                         [](const auto &info) { return "line" + std::to_string(info.param.line); });

// A page that uses every keyword of the table in context; its page was
// written out by hand, so it holds even where the program's table and the
// reference's table agree on a wrong row.
TEST(EveryKeywordPage, TranslatesAsWrittenByHand)
{
    const std::string source = testsupport::loadGbkFile(TESSELVO_GOLDEN_DIR "/every-keyword.txt");
    const std::string page
        = testsupport::loadGbkFile(TESSELVO_GOLDEN_DIR "/every-keyword.expected.txt");
    for (const auto &pass : translationTable())
        ASSERT_NE(source.find(pass.keyword), std::string::npos) << "pass " << pass.number;
    EXPECT_EQ(hex(translateSource(source)), hex(page));
    EXPECT_EQ(hex(translateInPieces(source, {7, 100, 101, 333})), hex(page));
    EXPECT_EQ(hex(testsupport::referenceTranslate(source)), hex(page));
}

// ---- The table itself ----

TEST(TranslationTable, MatchesTheDefinedRowsInOrder)
{
    const auto &table = translationTable();
    ASSERT_EQ(table.size(), std::size(testsupport::kReferenceRows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const testsupport::ReferenceRow &want = testsupport::kReferenceRows[i];
        const tesselvo::TranslationPass &got = table[i];
        SCOPED_TRACE("pass " + std::to_string(want.number));
        EXPECT_EQ(got.number, static_cast<int>(i + 1));
        EXPECT_EQ(hex(std::string(got.keyword)), hex(testsupport::utf8ToGbk(want.keyword)));
        EXPECT_EQ(got.replacement, want.replacement);
        EXPECT_EQ(got.bytesReplaced, want.bytesReplaced);
        EXPECT_EQ(got.resumeOffset, want.resumeOffset);
    }
}

TEST(TranslationTable, RowsAreWellFormed)
{
    for (const auto &pass : translationTable()) {
        SCOPED_TRACE("pass " + std::to_string(pass.number));
        EXPECT_EQ(pass.keyword.size(), pass.bytesReplaced);
        EXPECT_TRUE(std::set<std::size_t>({4, 6, 8, 12, 20}).count(pass.keyword.size()));
        // Whole two-byte characters, no ASCII: so no replacement is ever
        // matched again.
        for (std::size_t i = 0; i < pass.keyword.size(); i += 2)
            EXPECT_EQ(tesselvo::gbk::charLengthAt(pass.keyword, i), 2u);
        for (unsigned char c : pass.keyword)
            EXPECT_GE(c, 0x80);
        EXPECT_GE(pass.replacement.size(), 1u);
        EXPECT_LE(pass.replacement.size(), 12u);
        for (unsigned char c : pass.replacement)
            EXPECT_LT(c, 0x80);
        EXPECT_GE(pass.resumeOffset, 1u);
        EXPECT_LE(pass.resumeOffset, 12u);
    }
}

TEST(TranslationTable, ContainingKeywordsComeFirst)
{
    const auto &table = translationTable();
    for (std::size_t longer = 0; longer < table.size(); ++longer) {
        for (std::size_t shorter = 0; shorter < table.size(); ++shorter) {
            if (longer == shorter || table[longer].keyword.size() <= table[shorter].keyword.size())
                continue;
            // Containment on character boundaries, as the engine matches.
            const std::string_view k = table[longer].keyword;
            for (std::size_t at = 0; at + table[shorter].keyword.size() <= k.size(); at += 2) {
                if (k.substr(at, table[shorter].keyword.size()) == table[shorter].keyword) {
                    EXPECT_LT(longer, shorter) << "pass " << table[longer].number
                                               << " contains pass " << table[shorter].number;
                }
            }
        }
    }
}

// ---- Keyword search ----

// The search works in blocks of 64, 32 and 16 starts and then byte by byte;
// a keyword at every offset of texts of every length up to a few blocks
// crosses each of those edges.
TEST(KeywordSearch, FindsTheFirstWholeOccurrenceAtEveryOffset)
{
    const std::string keyword = testsupport::utf8ToGbk("链接字体被点击时颜色");
    // Filler with the keyword's first and last bytes, but never all of it.
    const std::string filler = keyword.substr(0, 19) + "x" + keyword.substr(1);
    for (std::size_t size = 1; size < 200; ++size) {
        // The keyword also placed across the end of the searched bytes, where
        // a search that looks too far would find it.
        for (std::size_t at = 0; at < size; ++at) {
            std::string bytes;
            while (bytes.size() < at + keyword.size())
                bytes += filler;
            bytes.replace(at, keyword.size(), keyword);
            const std::string_view text = std::string_view(bytes).substr(0, size);
            const std::size_t first = text.find(keyword);
            ASSERT_EQ(tesselvo::findKeyword(text, 0, keyword), first) << size << " " << at;
            if (first != std::string_view::npos) {
                ASSERT_EQ(tesselvo::findKeyword(text, first + 1, keyword),
                          text.find(keyword, first + 1))
                    << size << " " << at;
            }
        }
    }
}

// ---- Engine against the plain reference ----

TEST(TranslationEngine, AgreesWithThePlainReference)
{
    std::mt19937 rng(20261213);
    for (int i = 0; i < 3000; ++i) {
        const std::string text = randomText(rng);
        const std::string expected = hex(testsupport::referenceTranslate(text));
        ASSERT_EQ(hex(translateSource(text)), expected) << "input " << hex(text);
        // The same text again, in pieces of random sizes.
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < text.size();) {
            at += std::uniform_int_distribution<std::size_t>(1, 24)(rng);
            if (at < text.size())
                cuts.push_back(at);
        }
        ASSERT_EQ(hex(translateInPieces(text, cuts)), expected) << "input " << hex(text);
    }
}

TEST(TranslationEngine, LongTextAcrossItsOwnPieces)
{
    // Blocks that end in more line ends than any pass skips translate each
    // on their own; enough of them cross the engine's internal piece borders
    // at many offsets, inside keywords and characters included.
    std::mt19937 rng(7);
    std::string block;
    while (block.size() < 997)
        block += randomText(rng);
    block += std::string(16, '\n');
    const std::string blockPage = testsupport::referenceTranslate(block);
    std::string text;
    std::string expected;
    while (text.size() < 3 * tesselvo::Translator::kPieceSize) {
        text += block;
        expected += blockPage;
    }
    EXPECT_TRUE(translateSource(text) == expected);
    EXPECT_TRUE(
        translateInPieces(
            text, {tesselvo::Translator::kPieceSize - 1, tesselvo::Translator::kPieceSize + 3})
        == expected);
}

TEST(TranslationEngine, EveryByteAKeyword)
{
    // Worst case for the number of replacements: runs of each keyword, also
    // behind a single byte that shifts every keyword off the characters.
    for (const auto &pass : translationTable()) {
        for (const std::string lead : {"", "a", "\xB0"}) {
            std::string text = lead;
            for (int i = 0; i < 200; ++i)
                text += pass.keyword;
            ASSERT_EQ(hex(translateSource(text)), hex(testsupport::referenceTranslate(text)))
                << "pass " << pass.number << " after \"" << hex(lead) << '"';
            ASSERT_EQ(hex(translateInPieces(text, {1, 2, 3, 5, 8, 13, 21})),
                      hex(testsupport::referenceTranslate(text)));
        }
    }
}

using Records = std::vector<std::tuple<int, std::uint64_t, std::size_t>>;
Records sorted(const std::vector<tesselvo::Replacement> &replaced);

// ---- The one-scan engine against the passes one after the other ----

// The pipeline of 65 passes is the algorithm as the table reads; the
// one-scan Translator must give the same page and the same replacements,
// for texts dense in overlapping keywords, fed in pieces that cut anywhere,
// and starting with the skips a line before may leave.
TEST(OneScan, AgreesWithThePassesOneAfterTheOther)
{
    std::mt19937 rng(17);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        for (int n = static_cast<int>(rng() % 6); n >= 0; --n)
            text += randomText(rng);
        tesselvo::PassSkips skips {};
        if (rng() % 4 == 0)
            skips[41] = static_cast<std::uint8_t>(rng() % 3); // 换行's reach into a line
        std::vector<tesselvo::Replacement> byPasses;
        tesselvo::PassPipeline pipeline;
        pipeline.setRecord(&byPasses);
        pipeline.setSkipsBefore(skips);
        std::string expected;
        pipeline.feed(text, expected);
        pipeline.finish(expected);

        std::vector<tesselvo::Replacement> replaced;
        tesselvo::Translator translator;
        translator.setRecord(&replaced, 0);
        translator.setSkipsBefore(skips);
        std::string page;
        // Whole, so the walk's blocks of 64 bytes carry characters over
        // their borders; or in pieces small and large.
        const std::size_t largest = i % 3 == 0 ? text.size() : i % 3 == 1 ? 40 : 300;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = 1 + rng() % std::max<std::size_t>(largest, 1);
            translator.feed(std::string_view(text).substr(at, n), page);
            at += n;
        }
        translator.finish(page);
        ASSERT_EQ(hex(page), hex(expected)) << "input " << hex(text);
        ASSERT_EQ(sorted(replaced), sorted(byPasses)) << "input " << hex(text);
        ASSERT_EQ(translator.skipsAfter(), pipeline.skipsAfter()) << "input " << hex(text);
    }
}

// ---- Commands only ----

// A text that goes on inside a command carries that command's skips, and
// no further than its ">": the next command is a text of its own. (The
// table's skips reach two bytes at most, fewer than "><" takes; a longer
// one stands here for any.)
TEST(CommandsOnly, ASkipCarriedInStopsAtTheCommandsEnd)
{
    struct Case
    {
        std::string text; // UTF-8
        bool startsInside;
        int reach; // 换行's skip into the text
        std::string page;
    };
    // Stretches past the walk's first block of 64 bytes, so that a ">" in
    // one block stops a reach into the next.
    const std::string far(70, 'a');
    const Case cases[] = {
        {"><换行>", true, 3, "><br>"},
        {"a 换行>", true, 3, "a 换行>"},
        {"a 换行>", true, 2, "a br>"},
        {"换行<换行>", false, 0, "换行<br>"},
        {"换行<换行>", true, 0, "br<换行>"}, // one command: its skip holds
        {">" + far + "<换行>" + far + far, true, 255, ">" + far + "<br>" + far + far},
        {far + "<换行>" + far + far, true, 255, far + "<换行>" + far + far},
    };
    for (const Case &c : cases) {
        tesselvo::PassSkips skips {};
        skips[41] = static_cast<std::uint8_t>(c.reach);
        const tesselvo::TranslatedPart part = tesselvo::translateCommandsPart(
            testsupport::utf8ToGbk(c.text), c.startsInside, skips);
        EXPECT_EQ(hex(part.page), hex(testsupport::utf8ToGbk(c.page))) << c.text;
    }
}

// ---- What the translation replaced ----

Records sorted(const std::vector<tesselvo::Replacement> &replaced)
{
    Records out;
    for (const auto &r : replaced)
        out.emplace_back(r.pass, r.start, r.length);
    std::sort(out.begin(), out.end());
    return out;
}

Records referenceRecords(const std::string &text)
{
    std::vector<testsupport::ReferenceReplacement> replaced;
    testsupport::referenceTranslate(text, &replaced);
    Records out;
    for (const auto &r : replaced)
        out.emplace_back(r.pass, r.start, r.length);
    std::sort(out.begin(), out.end());
    return out;
}

// Each replacement names its pass and the keyword's bytes in the source,
// however the text arrives, also when the source offsets have drifted far
// from the page's through many earlier replacements.
TEST(TranslationRecord, NamesEachKeywordInTheSource)
{
    std::mt19937 rng(615);
    for (int i = 0; i < 2000; ++i) {
        const std::string text = randomText(rng);
        const Records expected = referenceRecords(text);
        for (const std::size_t pieceCut : {std::size_t(0), std::size_t(1), std::size_t(7)}) {
            std::vector<tesselvo::Replacement> replaced;
            tesselvo::Translator translator;
            translator.setRecord(&replaced);
            std::string page;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t n = pieceCut ? pieceCut + rng() % 13 : text.size();
                translator.feed(std::string_view(text).substr(at, n), page);
                at += n;
            }
            translator.finish(page);
            ASSERT_EQ(hex(page), hex(testsupport::referenceTranslate(text)));
            ASSERT_EQ(sorted(replaced), expected) << "input " << hex(text);
        }
    }
}

TEST(TranslationRecord, WorstCaseRunsOfEveryKeyword)
{
    for (const auto &pass : translationTable()) {
        std::string text = "a";
        for (int i = 0; i < 3000; ++i)
            text += pass.keyword;
        std::vector<tesselvo::Replacement> replaced;
        tesselvo::Translator translator;
        translator.setRecord(&replaced, 1000);
        std::string page;
        translator.feed(text, page);
        translator.finish(page);
        Records expected = referenceRecords(text);
        for (auto &r : expected)
            std::get<1>(r) += 1000;
        ASSERT_EQ(sorted(replaced), expected) << "pass " << pass.number;
    }
}

// Translated line by line, each line starting with the skips the line
// before it left, a text gives the page and the replacements of the whole.
TEST(TranslationRecord, LineByLineAsAWhole)
{
    std::mt19937 rng(99);
    const std::string lf = "\n";
    for (int i = 0; i < 2000; ++i) {
        std::string text = randomText(rng);
        // Lines ending right after a keyword whose pass skips past them.
        for (int k = 0; k < 3; ++k) {
            text += testsupport::utf8ToGbk((rng() & 1) ? "\xE6\x8D\xA2\xE8\xA1\x8C" : "普通字体颜色");
            text += (rng() & 1) ? lf : "\r\n";
            text += randomText(rng).substr(0, 12);
        }
        std::string page;
        Records replaced;
        tesselvo::PassSkips skips {};
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::size_t next = end == std::string::npos ? text.size() : end + 1;
            const tesselvo::TranslatedPart part
                = tesselvo::translatePart(std::string_view(text).substr(at, next - at), skips);
            page += part.page;
            for (const auto &r : part.replaced)
                replaced.emplace_back(r.pass, r.start + at, r.length);
            skips = part.skipsAfter;
            at = next;
        }
        std::sort(replaced.begin(), replaced.end());
        ASSERT_EQ(hex(page), hex(testsupport::referenceTranslate(text))) << hex(text);
        ASSERT_EQ(replaced, referenceRecords(text)) << hex(text);
    }
}

} // namespace
