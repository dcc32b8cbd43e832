#include "examples.h"
#include "gbkconv.h"
#include "keywordsearch.h"
#include "reference.h"
#include "translate.h"
#include "translationtable.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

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

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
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

// ---- The table itself ----

struct Row
{
    int number;
    const char *keyword; // UTF-8
    const char *replacement;
    std::size_t bytesReplaced;
    std::size_t resumeOffset;
};

// The table as the product defines it, written out in readable form; the
// program's own table spells its keywords as bytes and must agree.
const Row kExpectedRows[] = {
    {1, "来回移动", "alternate", 8, 9},
    {2, "旁边文字位置", "align", 12, 5},
    {3, "普通字体颜色", "text", 12, 5},
    {4, "文字移动", "marquee", 8, 7},
    {5, "链接字体未被点击颜色", "link", 20, 4},
    {6, "链接字体被点击时颜色", "alink", 20, 5},
    {7, "链接字体被点击后颜色", "vlink", 20, 5},
    {8, "背景颜色", "bgcolor", 8, 7},
    {9, "视频位置", "dynsrc", 8, 6},
    {10, "窗口类型", "target", 8, 6},
    {11, "背景音乐", "bgsound", 8, 7},
    {12, "音乐位置", "src", 8, 3},
    {13, "表格框距", "CELLSPACING", 8, 11},
    {14, "表格", "table", 4, 5},
    {15, "加行", "tr", 4, 2},
    {16, "加列", "td", 4, 2},
    {17, "合并列数", "COLSPAN", 8, 7},
    {18, "合并行数", "ROWSPAN", 8, 7},
    {19, "文本位置", "ALIGN", 8, 2},
    {20, "下部", "bottom", 4, 1},
    {21, "文本高度", "VALIGN", 8, 6},
    {22, "框线粗细", "border", 8, 6},
    {23, "宽度", "WIDTH", 4, 5},
    {24, "高度", "HEIGHT", 4, 6},
    {25, "文本与框距离", "CELLPADDING", 12, 11},
    {26, "背景图案", "background", 8, 10},
    {27, "文字偏上", "sup", 8, 3},
    {28, "文字偏下", "sub", 8, 3},
    {29, "移动方向", "direction", 8, 9},
    {30, "行动类型", "behavior", 8, 8},
    {31, "移动一次", "scroll", 8, 6},
    {32, "循环移动", "slide", 8, 5},
    {33, "循环次数", "loop", 8, 4},
    {34, "图片位置", "src", 8, 3},
    {35, "鼠标文字", "alt", 8, 3},
    {36, "开始", "html", 4, 4},
    {37, "头部", "head", 4, 4},
    {38, "身体", "body", 4, 4},
    {39, "空格", "&nbsp;", 4, 6},
    {40, "分段", "p", 4, 1},
    {41, "标题", "title", 4, 5},
    {42, "换行", "br", 4, 4},
    {43, "居中", "center", 4, 6},
    {44, "颜色", "color", 4, 5},
    {45, "类型", "face", 4, 4},
    {46, "加粗", "b", 4, 1},
    {47, "倾斜", "i", 4, 1},
    {48, "下划线", "u", 6, 1},
    {49, "链接", "a href", 4, 6},
    {50, "新窗口", "Window_Name", 6, 10},
    {51, "标尺", "hr", 4, 2},
    {52, "方向", "align", 4, 5},
    {53, "左边", "left", 4, 4},
    {54, "右边", "right", 4, 5},
    {55, "标准", "noshade", 4, 7},
    {56, "影像", "img", 4, 3},
    {57, "顶部", "top", 4, 3},
    {58, "中部", "middle", 4, 6},
    {59, "底部", "bottom", 4, 6},
    {60, "无限", "infinite", 4, 8},
    {61, "速度", "scrollamount", 4, 12},
    {62, "延时", "delay", 4, 11},
    {63, "结束", "/html", 4, 5},
    {64, "字体", "font", 4, 4},
    {65, "大小", "size", 4, 4},
};

TEST(TranslationTable, MatchesTheDefinedRowsInOrder)
{
    const auto &table = translationTable();
    ASSERT_EQ(table.size(), std::size(kExpectedRows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Row &want = kExpectedRows[i];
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

// Texts built from the pieces that make translation interesting: whole
// keywords, their halves and single bytes, ASCII, line ends and stray bytes.
std::string randomText(std::mt19937 &rng)
{
    const auto &table = translationTable();
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<std::size_t> row(0, table.size() - 1);
    std::uniform_int_distribution<int> pieces(0, 40);
    std::string t;
    for (int n = pieces(rng); n > 0; --n) {
        const std::string_view k = table[row(rng)].keyword;
        switch (kind(rng)) {
        case 0:
        case 1:
            t += k;
            break;
        case 2:
            t += k.substr(0, std::uniform_int_distribution<std::size_t>(1, k.size() - 1)(rng));
            break;
        case 3:
            t += k.substr(std::uniform_int_distribution<std::size_t>(1, k.size() - 1)(rng));
            break;
        case 4:
            t += "<=a ";
            break;
        case 5:
            t += (rng() & 1) ? "\r\n" : "\n";
            break;
        case 6:
            t += static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(rng));
            break;
        default:
            t += testsupport::utf8ToGbk("盎恍小");
            break;
        }
    }
    return t;
}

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

} // namespace
