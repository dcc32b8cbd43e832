#include "compiler/sourcechecks.h"
#include "gbkconv.h"
#include "memorytext.h"
#include "compiler/commandspans.h"
#include "compiler/compile.h"
#include "compiler/pagemaker.h"
#include "compiler/parallelpage.h"
#include "randomtext.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::utf8ToGbk;

// ---- Commands and visible text ----

struct SpanCase
{
    const char *name;
    const char *text;
    bool insideBefore;
    const char *shape; // one letter per byte: c for command, t for text
    bool insideAfter;
};

// A failing case is named by its name, not by a dump of its bytes.
void PrintTo(const SpanCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommandSpans : public ::testing::TestWithParam<SpanCase>
{};

TEST_P(CommandSpans, SplitAsDefined)
{
    const SpanCase &c = GetParam();
    bool inside = c.insideBefore;
    std::string shape;
    for (const tesselvo::TextSpan &span : tesselvo::commandSpans(c.text, inside))
        shape.append(span.length, span.command ? 'c' : 't');
    EXPECT_EQ(shape, c.shape);
    EXPECT_EQ(inside, c.insideAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandSpans,
    ::testing::Values(SpanCase {"empty", "", false, "", false},
                      SpanCase {"text_only", "ab", false, "tt", false},
                      SpanCase {"one_command", "<a>", false, "ccc", false},
                      SpanCase {"text_around", "a<b>c", false, "tccct", false},
                      SpanCase {"nested_opening_belongs_to_it", "<a<b>c>", false, "ccccctt", false},
                      SpanCase {"no_closing_runs_to_the_end", "x<ab", false, "tccc", true},
                      SpanCase {"goes_on_from_the_line_before", "a>b", true, "cct", false},
                      SpanCase {"closing_alone_is_text", "a>b", false, "ttt", false},
                      SpanCase {"back_to_back", "<a><b>", false, "cccccc", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Pages with options ----

struct PageCase
{
    const char *name;
    tesselvo::PageOptions options;
    const char *source; // UTF-8, made GBK
    const char *page; // UTF-8: made GBK unless the page is UTF-8
};

void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << c.name;
}

class MakePage : public ::testing::TestWithParam<PageCase>
{};

TEST_P(MakePage, AsListed)
{
    const PageCase &c = GetParam();
    const std::string source = utf8ToGbk(c.source);
    const std::string expected = c.options.utf8 ? std::string(c.page) : utf8ToGbk(c.page);
    const tesselvo::MadePage made = tesselvo::makePage(source, c.options);
    EXPECT_FALSE(made.failure.has_value());
    EXPECT_EQ(made.page, expected);
    // The same made in pieces of every size.
    for (std::size_t size = 1; size <= 5; ++size) {
        tesselvo::PageMaker maker(c.options);
        std::string page;
        for (std::size_t at = 0; at < source.size(); at += size)
            ASSERT_TRUE(maker.feed(std::string_view(source).substr(at, size), page));
        ASSERT_TRUE(maker.finish(page));
        EXPECT_EQ(page, expected) << "pieces of " << size;
    }
}

constexpr tesselvo::PageOptions kDefault {};
constexpr tesselvo::PageOptions kDeclare {true, false, false};
constexpr tesselvo::PageOptions kUtf8 {false, true, false};
constexpr tesselvo::PageOptions kCommands {false, false, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, MakePage,
    ::testing::Values(
        PageCase {"default_is_the_translation", kDefault, "<开始>硬链接</结束>",
                  "<html>硬a href<//html>"},
        PageCase {"default_empty", kDefault, "", ""},
        PageCase {"declared_gbk", kDeclare, "<开始>你好", "<meta charset=\"gbk\"><html>你好"},
        PageCase {"declared_on_an_empty_page", kDeclare, "", "<meta charset=\"gbk\">"},
        PageCase {"utf8_declares_itself", kUtf8, "<标题>你好</标题>\r\n",
                  "<meta charset=\"utf-8\"><title>你好</title>\r\n"},
        PageCase {"utf8_and_declared_says_utf8_once",
                  {true, true, false},
                  "a",
                  "<meta charset=\"utf-8\">a"},
        PageCase {"commands_only_keeps_the_text", kCommands, "如果是硬链接<链接=a.htm>链接</链接>",
                  "如果是硬链接<a href=a.htm>链接</a href>"},
        PageCase {"commands_only_command_over_lines", kCommands, "<字体 颜色=red\n大小=3>大小",
                  "<font color=red\nsize=3>大小"},
        PageCase {"commands_only_unclosed_command", kCommands, "开始<开始 身体", "开始<html body"},
        PageCase {"commands_only_each_command_on_its_own", kCommands, "<换行>换行<换行>",
                  "<br>换行<br>"},
        PageCase {"commands_only_nested_opening", kCommands, "<a<开始>开始", "<a<html>开始"},
        PageCase {
            "all_options", {true, true, true}, "开始<开始>", "<meta charset=\"utf-8\">开始<html>"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MakePage, Utf8RefusesBytesThatAreNotTextAndSaysWhere)
{
    struct Case
    {
        std::string source;
        tesselvo::SourcePlace place;
    };
    const std::string hello = utf8ToGbk("你好");
    const Case cases[] = {
        {"<a>\n" + hello + "\xFF", {2, 3}},
        {hello + "\x81", {1, 3}}, // a lead byte at the very end
        {"ab\x81\x7F", {1, 3}}, // a lead byte whose trail byte is not one
        {"\n\n\xA1\x40x", {3, 1}}, // a pair of the right shape that is no character
    };
    for (const Case &c : cases) {
        for (std::size_t size : {std::size_t(1), std::size_t(2), c.source.size()}) {
            tesselvo::PageMaker maker(kUtf8);
            std::string page;
            bool ok = true;
            for (std::size_t at = 0; ok && at < c.source.size(); at += size)
                ok = maker.feed(std::string_view(c.source).substr(at, size), page);
            ok = ok && maker.finish(page);
            ASSERT_FALSE(ok);
            ASSERT_TRUE(maker.failure().has_value());
            EXPECT_EQ(maker.failure()->line, c.place.line) << "pieces of " << size;
            EXPECT_EQ(maker.failure()->column, c.place.column) << "pieces of " << size;
        }
        const tesselvo::MadePage made = tesselvo::makePage(c.source, kUtf8);
        EXPECT_TRUE(made.page.empty());
        EXPECT_TRUE(made.failure.has_value());
    }
    // Bytes that stay GBK pages do not matter to a GBK page.
    EXPECT_FALSE(tesselvo::makePage("\xFF", kDeclare).failure.has_value());
}

// ---- What the page replaced, line by line and as a whole ----

using Records = std::vector<std::tuple<int, std::uint64_t, std::size_t>>;

constexpr const char *kSourcePieces[] = {
    "<", ">",  "开始", "换行",     "普通字体颜色", "链接字体被点击时颜色", "\n", "\r\n", "=", " ",
    "a", "你", "颜色", "表格框距", "方法"};

std::string randomSource(std::mt19937 &rng)
{
    std::string text;
    for (int n = static_cast<int>(rng() % 40); n > 0; --n)
        text += utf8ToGbk(kSourcePieces[rng() % std::size(kSourcePieces)]);
    if (rng() % 4 == 0)
        text += '\xB0'; // a lone lead byte
    return text;
}

// The same with what the checks look for besides: <空格> as a command of
// its own and as a command's end, suffixes, a heading, a word browsers
// ignore, and a lone "<" that runs on to the next line.
std::string randomCheckedSource(std::mt19937 &rng)
{
    static const char *const findings[]
        = {"<空格>", "空格", "<a\n", "表格..", "加粗[n]", "排版", "背景音乐", "/"};
    std::string text;
    for (int n = static_cast<int>(rng() % 50); n > 0; --n) {
        if (rng() % 20 == 0)
            text += '\xB0'; // a lone lead byte
        else if (rng() % 3 == 0)
            text += utf8ToGbk(findings[rng() % std::size(findings)]);
        else
            text += utf8ToGbk(kSourcePieces[rng() % std::size(kSourcePieces)]);
    }
    return text;
}

// ---- The command rule over a whole text, written on its own ----

using Range = std::pair<std::size_t, std::size_t>; // start, end

// The commands of a whole text as the rule reads: from a "<" to the next
// ">", both included (a "<" on the way belongs to the command), or to the
// text's end when no ">" follows.
std::vector<Range> wholeTextCommands(const std::string &text)
{
    std::vector<Range> commands;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        const std::size_t close = text.find('>', at);
        const std::size_t end = close == std::string::npos ? text.size() : close + 1;
        commands.emplace_back(at, end);
        at = end;
    }
    return commands;
}

// A commands-only page as defined: each command translated on its own by
// the plain reference, the text between copied as it stands.
std::string referenceCommandsPage(const std::string &text, Records &replaced)
{
    std::string page;
    std::size_t copied = 0;
    for (const auto &[start, end] : wholeTextCommands(text)) {
        page.append(text, copied, start - copied);
        std::vector<testsupport::ReferenceReplacement> ref;
        page += testsupport::referenceTranslate(text.substr(start, end - start), &ref);
        for (const auto &r : ref)
            replaced.emplace_back(r.pass, r.start + start, r.length);
        copied = end;
    }
    page.append(text, copied);
    std::sort(replaced.begin(), replaced.end());
    return page;
}

// Commands-only pages made in one walk, in pieces and on threads, against
// the definition. Parts of a few bytes start inside commands and cut them.
TEST(CommandsOnlyPage, EachCommandTranslatedOnItsOwn)
{
    std::mt19937 rng(77);
    for (int i = 0; i < 3000; ++i) {
        std::string text = i % 2 ? randomCheckedSource(rng) : randomSource(rng);
        if (i % 3 == 0)
            text += testsupport::randomText(rng);
        // Long enough for the walk's blocks of 64 bytes, now and then.
        while (i % 5 == 0 && text.size() < 3000)
            text += randomCheckedSource(rng);
        Records expected;
        const std::string page = referenceCommandsPage(text, expected);

        std::vector<tesselvo::Replacement> made;
        tesselvo::PageMaker maker(kCommands);
        maker.setRecord(&made);
        std::string got;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = 1 + rng() % (i % 4 == 0 ? text.size() : i % 4 == 1 ? 300 : 9);
            ASSERT_TRUE(maker.feed(std::string_view(text).substr(at, n), got));
            at += n;
        }
        ASSERT_TRUE(maker.finish(got));
        ASSERT_EQ(testsupport::hex(got), testsupport::hex(page)) << testsupport::hex(text);
        Records records;
        for (const auto &r : made)
            records.emplace_back(r.pass, r.start, r.length);
        std::sort(records.begin(), records.end());
        ASSERT_EQ(records, expected) << testsupport::hex(text);

        testsupport::MemoryText memory(text);
        const unsigned threads = 1 + i % 3;
        ASSERT_TRUE(tesselvo::makePageOnThreads(kCommands,
                                                memory.stream([&] { return 1 + rng() % 8; }),
                                                threads, 1 + rng() % (i % 5 == 0 ? 400 : 16)));
        ASSERT_EQ(testsupport::hex(memory.page), testsupport::hex(page))
            << threads << " threads, " << testsupport::hex(text);
    }
}

// The editor marks what checkLine reports line by line; the page is made as
// a whole. Both must name the same replacements, under every option.
TEST(CheckLine, ReplacementsAreThoseThePageIsMadeWith)
{
    std::mt19937 rng(2024);
    for (int i = 0; i < 3000; ++i) {
        const std::string text = randomSource(rng);
        for (const bool commandsOnly : {false, true}) {
            tesselvo::PageOptions options;
            options.commandsOnly = commandsOnly;
            std::vector<tesselvo::Replacement> made;
            tesselvo::PageMaker maker(options);
            maker.setRecord(&made);
            std::string page;
            maker.feed(text, page);
            maker.finish(page);
            Records whole;
            for (const auto &r : made)
                whole.emplace_back(r.pass, r.start, r.length);
            std::sort(whole.begin(), whole.end());
            if (!commandsOnly) {
                std::vector<testsupport::ReferenceReplacement> ref;
                EXPECT_EQ(page, testsupport::referenceTranslate(text, &ref));
                Records expected;
                for (const auto &r : ref)
                    expected.emplace_back(r.pass, r.start, r.length);
                std::sort(expected.begin(), expected.end());
                ASSERT_EQ(whole, expected);
            }
            Records lines;
            tesselvo::LineState state;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = text.find('\n', at);
                const std::size_t next = end == std::string::npos ? text.size() : end + 1;
                const auto checked = tesselvo::checkLine(
                    std::string_view(text).substr(at, next - at), state, options);
                for (const auto &r : checked.replaced)
                    lines.emplace_back(r.pass, r.start + at, r.length);
                at = next;
            }
            std::sort(lines.begin(), lines.end());
            ASSERT_EQ(lines, whole) << "commands only " << commandsOnly;
        }
    }
}

// ---- Findings ----

struct FindingCase
{
    const char *name;
    const char *line; // UTF-8
    bool commandsOnly;
    // kind letter and column per finding: s suffix, h heading, k keyword in
    // text, b <空格>, i ignored by browsers, u no command
    const char *expected;
};

void PrintTo(const FindingCase &c, std::ostream *os)
{
    *os << c.name;
}

class Findings : public ::testing::TestWithParam<FindingCase>
{};

TEST_P(Findings, AsListed)
{
    const FindingCase &c = GetParam();
    tesselvo::LineState state;
    tesselvo::PageOptions options;
    options.commandsOnly = c.commandsOnly;
    const std::string line = utf8ToGbk(c.line);
    std::string got;
    for (const tesselvo::Finding &f : tesselvo::checkLine(line, state, options).findings) {
        static const char kinds[] = "shkbiu";
        if (!got.empty())
            got += ' ';
        got += kinds[static_cast<int>(f.kind)];
        got += std::to_string(tesselvo::characterColumn(line, f.start));
        EXPECT_EQ(f.column, tesselvo::characterColumn(line, f.start));
        EXPECT_FALSE(f.message.empty());
    }
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Findings,
    ::testing::Values(
        FindingCase {"clean_page", "<开始><身体 背景颜色=#FFFFCC>你好</身体><结束>", false, ""},
        FindingCase {"each_suffix", "<表格.. 方法[n] 加粗[o] 倾斜[s]>", false, "s4 h7 s9 s15 s21"},
        FindingCase {"suffix_needs_a_chinese_word", "<链接=../a.htm 表格[n]>", false, "s16"},
        FindingCase {"suffix_outside_commands_is_text", "表格..", false, "k1"},
        FindingCase {"heading_as_a_value_is_no_heading", "<字体 类型=方法>", false, ""},
        FindingCase {"heading_inside_a_word_is_no_heading", "<方法论>", false, "u2"},
        FindingCase {"no_command", "<图片 位置=a.png>x</粗体><超链接=a.htm>", false, "u2 u17 u21"},
        FindingCase {"no_command_made_a_tag", "<链接地址=a.htm>", false, "u2"},
        FindingCase {"no_command_being_typed", "<表", false, ""},
        FindingCase {"html_written_as_it_is", "<b>粗</b><img src=a.png>", false, ""},
        FindingCase {"words_named_by_other_checks", "<表格..><方法[n]><空格>", false, "s4 h8 s10 b14"},
        FindingCase {"layout_heading", "</排版>", false, "h3"},
        FindingCase {"keyword_in_text", "如果是硬链接，则重复计算其大小", false, "k5 k14"},
        FindingCase {"keyword_in_text_commands_only", "如果是硬链接，则重复计算其大小", true, ""},
        FindingCase {"space_in_brackets", "a<空格>空格", false, "b2 k6"},
        FindingCase {"ignored_by_browsers",
                     "<背景音乐 音乐位置=a.mid><影像 视频位置=a.avi><文字移动 行动类型=移动一次 "
                     "行动类型=循环移动>",
                     false, "i2 i22 i44 i54"},
        FindingCase {"ignored_words_in_text_are_keywords", "移动一次", false, "k1"}),
    [](const auto &info) { return std::string(info.param.name); });

// The findings of a text of several lines, each line checked with what the
// line before it left, as kind letter, line and column: "b2:1".
std::string findingsOver(const std::string &text, const tesselvo::PageOptions &options)
{
    std::string got;
    tesselvo::LineState state;
    std::size_t number = 1;
    for (std::size_t at = 0; at < text.size(); ++number) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line = std::string_view(text).substr(at, next - at);
        for (const tesselvo::Finding &f : tesselvo::checkLine(line, state, options).findings) {
            static const char kinds[] = "shkbiu";
            if (!got.empty())
                got += ' ';
            got += kinds[static_cast<int>(f.kind)];
            got += std::to_string(number) + ':' + std::to_string(f.column);
        }
        at = next;
    }
    return got;
}

class FindingsOverLines : public ::testing::TestWithParam<FindingCase>
{};

TEST_P(FindingsOverLines, AsListed)
{
    const FindingCase &c = GetParam();
    tesselvo::PageOptions options;
    options.commandsOnly = c.commandsOnly;
    EXPECT_EQ(findingsOver(utf8ToGbk(c.line), options), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindingsOverLines,
    ::testing::Values(
        FindingCase {"space_ends_a_command_from_the_line_before", "<a\n<空格>\n", false, ""},
        FindingCase {"space_ends_a_command_commands_only", "<a\n<空格>\n", true, ""},
        FindingCase {"space_after_a_closed_command", "<a>\n<空格>\n", false, "b2:1"},
        FindingCase {"space_after_a_command_closed_on_its_line", "<a\n>\n<空格>", false, "b3:1"},
        FindingCase {"space_behind_a_command_from_the_line_before", "<a\n>a<空格>", false, "b2:3"},
        FindingCase {"space_command_over_two_lines", "<空格\n>", false, ""},
        FindingCase {"columns_count_characters", "你好<表格..>\n表格表格", false,
                     "s1:6 k2:1 k2:3"}),
    [](const auto &info) { return std::string(info.param.name); });

// Line by line, the checks read commands as the whole text does: what the
// spans call a command, where <空格> stands as a command of its own, which
// findings lie inside commands and which in the visible text, and each
// finding's column, counted here on its own.
TEST(Findings, LineByLineAsTheWholeText)
{
    std::mt19937 rng(4040);
    const std::string space = utf8ToGbk("<空格>");
    for (int i = 0; i < 3000; ++i) {
        const std::string text = randomCheckedSource(rng);
        std::vector<bool> inCommand(text.size(), false);
        std::vector<std::size_t> spaces;
        for (const auto &[start, end] : wholeTextCommands(text)) {
            std::fill(inCommand.begin() + static_cast<std::ptrdiff_t>(start),
                      inCommand.begin() + static_cast<std::ptrdiff_t>(end), true);
            if (text.compare(start, end - start, space) == 0)
                spaces.push_back(start);
        }
        tesselvo::PageOptions options;
        options.commandsOnly = i % 2 == 1;
        tesselvo::LineState state;
        std::vector<bool> spanned;
        std::vector<std::size_t> spacesFound;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::size_t next = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(at, next - at);
            const tesselvo::CheckedLine checked = tesselvo::checkLine(line, state, options);
            for (const tesselvo::TextSpan &span : checked.spans)
                spanned.insert(spanned.end(), span.length, span.command);
            for (const tesselvo::Finding &f : checked.findings) {
                const bool inside = inCommand[at + f.start];
                if (f.kind == tesselvo::FindingKind::SpaceInBrackets)
                    spacesFound.push_back(at + f.start);
                if (f.kind == tesselvo::FindingKind::KeywordInText)
                    EXPECT_FALSE(inside) << at + f.start << " in " << testsupport::hex(text);
                else
                    EXPECT_TRUE(inside) << at + f.start << " in " << testsupport::hex(text);
                std::size_t column = 1;
                for (std::size_t c = 0; c < f.start; c += testsupport::referenceCharLength(line, c))
                    ++column;
                EXPECT_EQ(f.column, column) << testsupport::hex(line);
            }
            at = next;
        }
        ASSERT_EQ(spanned, inCommand) << testsupport::hex(text);
        ASSERT_EQ(spacesFound, spaces) << testsupport::hex(text);
    }
}

} // namespace
