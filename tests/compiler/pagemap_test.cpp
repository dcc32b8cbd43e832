#include "gbkconv.h"
#include "gbk/gbkbytes.h"
#include "compiler/compile.h"
#include "gbk/gbkcodec.h"
#include "compiler/pagemaker.h"
#include "compiler/pagemap.h"
#include "randomtext.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::utf8ToGbk;

constexpr tesselvo::PageOptions kDefault {};
constexpr tesselvo::PageOptions kDeclare {true, false, false};
constexpr tesselvo::PageOptions kUtf8 {false, true, false};
constexpr tesselvo::PageOptions kCommands {false, false, true};

using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Places counted by hand from the bytes: a Chinese character is two bytes
// of GBK and three of UTF-8; "<meta charset="gbk">" is 20 bytes and
// "<meta charset="utf-8">" 22.
struct MapCase
{
    const char *name;
    tesselvo::PageOptions options;
    const char *source; // UTF-8, made GBK
    Pairs pageToSource;
    Pairs sourceToPage;
    Pairs replacements; // page offset -> pass number (0: none)
};

void PrintTo(const MapCase &c, std::ostream *os)
{
    *os << c.name;
}

class PageMapPlaces : public ::testing::TestWithParam<MapCase>
{};

TEST_P(PageMapPlaces, AsCountedByHand)
{
    const MapCase &c = GetParam();
    const std::string source = utf8ToGbk(c.source);
    const tesselvo::MappedPage made = tesselvo::makeMappedPage(source, c.options);
    ASSERT_FALSE(made.failure.has_value());
    EXPECT_EQ(made.page, tesselvo::makePage(source, c.options).page);
    for (const auto &[page, src] : c.pageToSource)
        EXPECT_EQ(made.map.sourceOffset(page), src) << "page byte " << page;
    for (const auto &[src, page] : c.sourceToPage)
        EXPECT_EQ(made.map.pageOffset(src), page) << "source byte " << src;
    for (const auto &[page, pass] : c.replacements) {
        const auto r = made.map.replacementAt(page);
        EXPECT_EQ(r ? r->pass : 0, static_cast<int>(pass)) << "page byte " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageMapPlaces,
    ::testing::Values(
        // "<html>": "html" came from 开始 (pass 36) at source bytes 1-4.
        MapCase {"keyword_in_a_command", kDefault, "<开始>",
                 {{0, 0}, {1, 1}, {4, 1}, {5, 5}, {6, 6}, {99, 6}},
                 {{0, 0}, {1, 1}, {2, 1}, {4, 1}, {5, 5}, {6, 6}},
                 {{0, 0}, {1, 36}, {4, 36}, {5, 0}}},
        MapCase {"declaration_first", kDeclare, "<开始>",
                 {{0, 0}, {19, 0}, {20, 0}, {21, 1}, {25, 5}, {26, 6}},
                 {{0, 20}, {1, 21}, {5, 25}, {6, 26}},
                 {{10, 0}, {22, 36}}},
        // UTF-8: 中 at page 22-24, "<" 25, "html" 26-29, ">" 30.
        MapCase {"utf8_characters_grow", kUtf8, "中<开始>",
                 {{21, 0}, {22, 0}, {24, 0}, {25, 2}, {26, 3}, {29, 3}, {30, 7}, {31, 8}},
                 {{0, 22}, {1, 22}, {2, 25}, {3, 26}, {6, 26}, {7, 30}, {8, 31}},
                 {{23, 0}, {27, 36}}},
        // The text's 开始 stays; the command's becomes "html" at page 5.
        MapCase {"commands_only_keeps_the_text", kCommands, "开始<开始>",
                 {{0, 0}, {2, 2}, {4, 4}, {5, 5}, {8, 5}, {9, 9}},
                 {{3, 3}, {5, 5}, {6, 5}, {9, 9}},
                 {{1, 0}, {5, 36}}},
        // 换行 (pass 42) is four bytes made two; the line end follows.
        MapCase {"shorter_word_then_crlf", kDefault, "换行\r\n",
                 {{0, 0}, {1, 0}, {2, 4}, {3, 5}},
                 {{3, 0}, {4, 2}, {5, 3}},
                 {{1, 42}, {2, 0}}},
        // 链接字体未被点击颜色 (pass 5): twenty bytes made "link".
        MapCase {"longest_keyword", kDefault, "x链接字体未被点击颜色y",
                 {{1, 1}, {4, 1}, {5, 21}},
                 {{20, 1}, {21, 5}},
                 {{2, 5}, {5, 0}}},
        MapCase {"empty_text", kDeclare, "", {{0, 0}, {20, 0}}, {{0, 20}}, {{0, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Every byte of the page against the plain translation's own account of
// where each byte came from.
TEST(PageMap, EveryByteAsThePlainTranslationTracksIt)
{
    std::mt19937 rng(1234);
    for (int n = 0; n < 2000; ++n) {
        const std::string source = testsupport::randomText(rng);
        std::vector<long long> origins;
        const std::string expected = testsupport::referenceTranslate(source, nullptr, &origins);
        const tesselvo::MappedPage made = tesselvo::makeMappedPage(source, kDefault);
        ASSERT_EQ(made.page, expected) << testsupport::hex(source);
        for (std::size_t i = 0; i < origins.size(); ++i) {
            const long long o = origins[i];
            const auto from = static_cast<std::uint64_t>(o >= 0 ? o : -1 - o);
            ASSERT_EQ(made.map.sourceOffset(i), from) << testsupport::hex(source) << " page byte " << i;
            ASSERT_EQ(made.map.replacementAt(i).has_value(), o < 0) << testsupport::hex(source);
            if (o >= 0) { // an unchanged byte is found again where it went
                ASSERT_EQ(made.map.pageOffset(from), i) << testsupport::hex(source);
            }
        }
    }
}

// Keywords, characters of one, two and three UTF-8 bytes (·, 中, and the
// euro sign, one byte in GBK), commands and line ends.
std::string wholeCharacters(std::mt19937 &rng)
{
    static const std::string pieces[] = {utf8ToGbk("中文"), utf8ToGbk("·"), "\x80", "<", ">", "a=1 ",
                                         "\r\n", "\n", utf8ToGbk("表格框距"), utf8ToGbk("宽")};
    const auto &table = tesselvo::translationTable();
    std::string t;
    for (int n = std::uniform_int_distribution<int>(0, 30)(rng); n > 0; --n) {
        const std::size_t k = std::uniform_int_distribution<std::size_t>(0, 2 * std::size(pieces))(rng);
        t += k < std::size(pieces) ? pieces[k] : std::string(table[k % table.size()].keyword);
    }
    return t;
}

// Commands-only and UTF-8 pages: every keyword the page was made with
// leads to its word, and every character left as it was maps both ways.
TEST(PageMap, KeywordsAndCharactersOfEveryOption)
{
    const auto &table = tesselvo::translationTable();
    std::mt19937 rng(99);
    int utf8Pages = 0;
    for (int n = 0; n < 3000; ++n) {
        const tesselvo::PageOptions options = (n % 3 == 0) ? kCommands : (n % 3 == 1) ? kUtf8 : kDeclare;
        // UTF-8 pages only come from whole characters.
        const std::string source = options.utf8 ? wholeCharacters(rng) : testsupport::randomText(rng);
        std::vector<tesselvo::Replacement> record;
        tesselvo::PageMaker maker(options);
        maker.setRecord(&record);
        std::string page;
        const bool ok = maker.feed(source, page) && maker.finish(page);
        const tesselvo::MappedPage made = tesselvo::makeMappedPage(source, options);
        ASSERT_TRUE(ok) << testsupport::hex(source);
        ASSERT_EQ(made.page, page);
        utf8Pages += options.utf8;
        std::vector<bool> inKeyword(source.size());
        for (const tesselvo::Replacement &r : record) {
            const std::string_view word = table[static_cast<std::size_t>(r.pass - 1)].replacement;
            const std::uint64_t at = made.map.pageOffset(r.start);
            ASSERT_EQ(page.substr(at, word.size()), word) << testsupport::hex(source);
            for (std::uint64_t i = at; i < at + word.size(); ++i) {
                ASSERT_EQ(made.map.sourceOffset(i), r.start);
                ASSERT_TRUE(made.map.replacementAt(i) == r);
            }
            for (std::uint64_t i = r.start; i < r.start + r.length; ++i)
                inKeyword[i] = true;
        }
        for (std::size_t s = 0; s < source.size();) {
            const std::size_t length = tesselvo::gbk::charLengthAt(source, s);
            if (!inKeyword[s]) {
                const std::uint64_t at = made.map.pageOffset(s);
                const std::string character = options.utf8
                    ? *tesselvo::gbkToUtf8(source.substr(s, length)) : source.substr(s, length);
                ASSERT_EQ(page.substr(at, character.size()), character) << testsupport::hex(source);
                ASSERT_EQ(made.map.sourceOffset(at), s);
            }
            s += length;
        }
    }
    EXPECT_GT(utf8Pages, 0);
}

TEST(PageMap, NoMapForAPageThatCannotBeMade)
{
    const tesselvo::MappedPage made = tesselvo::makeMappedPage("a\n\xFF", kUtf8);
    ASSERT_TRUE(made.failure.has_value());
    EXPECT_EQ(made.failure->line, 2u);
    EXPECT_TRUE(made.page.empty());
}

} // namespace
