#include "gbkconv.h"
#include "compiler/compile.h"
#include "randomtext.h"
#include "compiler/pagestructure.h"
#include "compiler/structureworker.h"
#include "structureplaces.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <random>
#include <string>
#include <vector>

namespace {

using tesselvo::StructureKind;
using testsupport::utf8ToGbk;

constexpr tesselvo::PageOptions kDefault {};
constexpr tesselvo::PageOptions kDeclare {true, false, false};
constexpr tesselvo::PageOptions kUtf8 {false, true, false};
constexpr tesselvo::PageOptions kCommands {false, false, true};

struct Expected
{
    std::uint64_t line;
    std::uint64_t column;
    StructureKind kind;
    const char *message;
};

// Lines and columns counted by hand from the source: a column counts
// characters, a tab and a Chinese character one each; a lone CR is no
// line end in the source (it is one to Tidy).
struct StructureCase
{
    const char *name;
    tesselvo::PageOptions options;
    const char *source; // UTF-8, made GBK
    std::vector<Expected> findings;
};

void PrintTo(const StructureCase &c, std::ostream *os)
{
    *os << c.name;
}

class StructurePlaces : public ::testing::TestWithParam<StructureCase>
{};

TEST_P(StructurePlaces, AsCountedByHand)
{
    const StructureCase &c = GetParam();
    const std::vector<tesselvo::StructureFinding> found
        = tesselvo::checkStructure(utf8ToGbk(c.source), c.options);
    ASSERT_EQ(found.size(), c.findings.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].place.line, c.findings[i].line) << i;
        EXPECT_EQ(found[i].place.column, c.findings[i].column) << i;
        EXPECT_EQ(found[i].kind, c.findings[i].kind) << i;
        EXPECT_EQ(found[i].message, c.findings[i].message) << i;
    }
}

// The worker (tesselvo-compile) finds the same, every field of it; without
// a worker the check is made in this program.
TEST_P(StructurePlaces, TheSameInTheWorker)
{
    const StructureCase &c = GetParam();
    const std::string source = utf8ToGbk(c.source);
    const std::vector<tesselvo::StructureFinding> here = tesselvo::checkStructure(source, c.options);
    for (const char *program : {TESSELVO_COMPILE_PROGRAM, ""}) {
        const std::vector<tesselvo::StructureFinding> found
            = tesselvo::StructureWorker(program).check(source, c.options);
        ASSERT_EQ(found.size(), here.size()) << program;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].kind, here[i].kind) << i;
            EXPECT_EQ(found[i].start, here[i].start) << i;
            EXPECT_EQ(found[i].length, here[i].length) << i;
            EXPECT_EQ(found[i].place.line, here[i].place.line) << i;
            EXPECT_EQ(found[i].place.column, here[i].place.column) << i;
            EXPECT_EQ(found[i].message, here[i].message) << i;
            EXPECT_EQ(found[i].meant, here[i].meant) << i;
            EXPECT_EQ(found[i].inside, here[i].inside) << i;
        }
    }
}

#define HEAD "<开始><头部><标题>网页</标题></头部><身体>\n"
#define TAIL "</身体><结束>\n"

const char kUnclosedBeforeBody[] = "“表格”没有结束：在这里打开，但到“身体”结束时仍未写“</表格>”。";
const char kCellOutsideRow[] = "“加列”要写在“加行”里面：这里缺少“<加行>”。";

INSTANTIATE_TEST_SUITE_P(
    Cases, StructurePlaces,
    ::testing::Values(
        // Its rows closed, the table is still open when the body ends.
        StructureCase {"unclosed_table",
                       kDefault,
                       HEAD "<表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 2, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // Nothing of it closed: Tidy names only the table.
        StructureCase {"unclosed_table_and_cell",
                       kDefault,
                       HEAD "<表格><加行><加列>甲\n" TAIL,
                       {{2, 2, StructureKind::Unclosed,
                         "“表格”没有结束：在这里打开，但后面没有写“</表格>”。"}}},
        // 文1 字2 <3 /4 表5
        StructureCase {"stray_closing_table",
                       kDefault,
                       HEAD "文字</表格>\n" TAIL,
                       {{2, 5, StructureKind::Stray,
                         "“</表格>”多余：前面没有还未结束的“表格”，浏览器会忽略它。"}}},
        // <1 加2 粗3 >4 粗5 <6 倾7
        StructureCase {"crossed_bold_italic",
                       kDefault,
                       HEAD "<加粗>粗<倾斜>斜</加粗></倾斜>\n" TAIL,
                       {{2, 7, StructureKind::Crossed,
                         "“倾斜”在这里打开，但在“</倾斜>”之前先写了“</加粗>”：命令交叉了，应先写“</"
                         "倾斜>”。"}}},
        // <1 表2 格3 >4 <5 加6
        StructureCase {"cell_outside_a_row",
                       kDefault,
                       HEAD "<表格><加列>甲</加列></表格>\n" TAIL,
                       {{2, 6, StructureKind::Misplaced, kCellOutsideRow}}},
        StructureCase {"cell_outside_any_table",
                       kDefault,
                       HEAD "<加列>甲</加列>\n" TAIL,
                       {{2, 2, StructureKind::Misplaced, kCellOutsideRow}}},
        // <1 表2 格3 (space)4 颜5
        StructureCase {
            "unknown_method",
            kDefault,
            HEAD "<表格 颜色=红><加行><加列>甲</加列></加行></表格>\n" TAIL,
            {{2, 5, StructureKind::UnknownMethod, "“表格”没有“颜色”这个方法，浏览器会忽略它。"}}},
        // A method written in Chinese that no command has is named as
        // written, with the one likely meant.
        StructureCase {
            "unknown_chinese_method",
            kDefault,
            HEAD "<表格 边框=1><加行><加列>甲</加列></加行></表格>\n" TAIL,
            {{2, 5, StructureKind::UnknownMethod,
              "“表格”没有“边框”这个方法，浏览器会忽略它。是不是想写“框线粗细”？"}}},
        // 中1 文2 字3 <4 加5
        StructureCase {"chinese_text_before",
                       kDefault,
                       HEAD "中文字<加粗>粗\n" TAIL,
                       {{2, 5, StructureKind::Unclosed,
                         "“加粗”没有结束：在这里打开，但到“身体”结束时仍未写“</加粗>”。"}}},
        StructureCase {"chinese_text_before_utf8_page",
                       kUtf8,
                       HEAD "中文字<加粗>粗\n" TAIL,
                       {{2, 5, StructureKind::Unclosed,
                         "“加粗”没有结束：在这里打开，但到“身体”结束时仍未写“</加粗>”。"}}},
        // Tidy takes a tab to the next stop of eight: \t1 中2 文3 \t4 <5 T6
        StructureCase {"tabs_before",
                       kDeclare,
                       HEAD "\t中文\t<TABLE><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 6, StructureKind::Unclosed,
                         "“TABLE”没有结束：在这里打开，但到“身体”结束时仍未写“</TABLE>”。"}}},
        StructureCase {"crlf_line_ends",
                       kDefault,
                       "<开始><头部><标题>网页</标题></头部><身体>\r\n\r\n"
                       "<表格><加行><加列>甲</加列></加行>\r\n</身体><结束>\r\n",
                       {{3, 2, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // A lone CR: 文1 字2 CR3 <4 表5
        StructureCase {"lone_cr",
                       kDefault,
                       HEAD "文字\r<表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 5, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // The text's 表格 stays as written (four bytes, not "table"): 表1 格2 <3 表4
        StructureCase {"commands_only",
                       kCommands,
                       HEAD "表格<表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 4, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        StructureCase {"written_in_html",
                       kDefault,
                       HEAD "<TABLE><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 2, StructureKind::Unclosed,
                         "“TABLE”没有结束：在这里打开，但到“身体”结束时仍未写“</TABLE>”。"}}},
        // </1 身3 体4 >5 <6 结7 束8 >9 <10 结11
        StructureCase {"end_twice",
                       kDefault,
                       HEAD "文字\n</身体><结束><结束>\n",
                       {{3, 11, StructureKind::Stray,
                         "“<结束>”多余：前面没有还未结束的“开始”，浏览器会忽略它。"}}},
        // <1 加2 粗3 >4 粗5 <6 加7
        StructureCase {"opened_again_for_closed",
                       kDefault,
                       HEAD "<加粗>粗<加粗>\n" TAIL,
                       {{2, 7, StructureKind::Unclosed,
                         "“<加粗>”大概应写成“</加粗>”：前面的“加粗”还没有结束。"}}},
        // <1 开2 始3 >4 <5 头6
        StructureCase {"no_title",
                       kDefault,
                       "<开始><头部></头部><身体>文字</身体><结束>\n",
                       {{1, 6, StructureKind::NoTitle,
                         "网页没有“标题”：浏览器的标签上不会有网页的名字。请在“<头部>”里写上"
                         "“<标题>……</标题>”。"}}},
        // Tidy drops a form feed, a vertical tab or a control byte without
        // a column; the source counts each as a character:
        // FF1 <2 表3 (the form feed starts the line)
        StructureCase {"form_feed_before",
                       kDefault,
                       HEAD "\f<表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 3, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // 文1 字2 VT3 ESC4 SOH5 <6 表7
        StructureCase {"control_bytes_before",
                       kDefault,
                       HEAD "文字\v\x1b\x01<表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 7, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // Inside the commands before it:
        // <1 加2 粗3 FF4 >5 粗6 <7 /8 加9 粗10 ESC11 >12 <13 表14
        StructureCase {"control_bytes_in_commands",
                       kDefault,
                       HEAD "<加粗\f>粗</加粗\x1b><表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 14, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // A lone CR after a form feed, and a tab after ESC: FF1 CR2 ESC3 TAB4 <5 表6
        StructureCase {"control_bytes_lone_cr_and_tab",
                       kDeclare,
                       HEAD "\f\r\x1b\t<表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 6, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // A tab after a lone CR, in a UTF-8 page: 文1 CR2 TAB3 <4 表5
        StructureCase {"lone_cr_then_tab_utf8_page",
                       kUtf8,
                       HEAD "文\r\t<表格><加行><加列>甲</加列></加行>\n" TAIL,
                       {{2, 5, StructureKind::Unclosed, kUnclosedBeforeBody}}},
        // A bold Tidy opens again inside the centred block is its own
        // repair: only the one the user wrote is named.
        StructureCase {"bold_opened_again_by_tidy",
                       kDefault,
                       HEAD "<加粗>粗<居中>中</居中>\n" TAIL,
                       {{2, 2, StructureKind::Unclosed,
                         "“加粗”没有结束：在这里打开，但到“居中”开始时仍未写“</加粗>”。"}}},
        // A closing command with nothing open in its cell:
        // <1 表2 格3 >4 <5 加6 行7 >8 <9 加10 列11 >12 甲13 <14 /15 加16
        StructureCase {"closing_bold_in_a_cell",
                       kDefault,
                       HEAD "<表格><加行><加列>甲</加粗></加列></加行></表格>\n" TAIL,
                       {{2, 16, StructureKind::Stray,
                         "“</加粗>”多余：前面没有还未结束的“加粗”，浏览器会忽略它。"}}},
        // No 头部: marked on 开始, and the message says where the title goes.
        StructureCase {"no_title_no_head",
                       kDefault,
                       "<开始><身体>文字</身体><结束>\n",
                       {{1, 2, StructureKind::NoTitle,
                         "网页没有“标题”：浏览器的标签上不会有网页的名字。请在“<开始>”后面写上"
                         "“<头部><标题>……</标题></头部>”。"}}},
        // A method written again, in other letters, is named once, where it
        // is first written; a method after "/" or a tab is found there:
        // <1 表2 格3 (space)4 a5 ... /22 x23 ... 边33
        StructureCase {"methods_written_again",
                       kDefault,
                       HEAD "<表格 abc=1 宽度=1\tABC=2 /x-y=3 abc 边框=1><加行><加列>甲</加列></加行>"
                            "</表格>\n" TAIL,
                       {{2, 5, StructureKind::UnknownMethod,
                         "“表格”没有“abc”这个方法，浏览器会忽略它。"},
                        {2, 23, StructureKind::UnknownMethod,
                         "“表格”没有“x-y”这个方法，浏览器会忽略它。"},
                        {2, 33, StructureKind::UnknownMethod,
                         "“表格”没有“边框”这个方法，浏览器会忽略它。是不是想写“框线粗细”？"}}},
        // Nothing but text: no command, no structure to tell of.
        StructureCase {"text_only", kDefault, "你好", {}},
        StructureCase {"empty_source", kDefault, "", {}},
        StructureCase {"blank_source", kDefault, " \r\n\t\n", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// One unclosed 表格 swallows the blocks after it: each is told as not
// allowed inside it, and names where that 表格 is written, so the editor can
// fold them under it. A block inside a row the user closed names the row; a
// cell outside any row names nothing.
TEST(Structure, WhatAnUnclosedCommandSwallowedNamesIt)
{
    const std::string source = utf8ToGbk(HEAD "<表格 框线粗细=1><加行><加列>甲</加列></加行>\n"
                                              "<分段>一\n<居中>二</居中>\n<标尺>\n<分段>三\n"
                                              "<居中>四</居中>\n<分段>五\n" TAIL);
    const std::vector<tesselvo::StructureFinding> found = tesselvo::checkStructure(source, kDefault);
    ASSERT_EQ(found.size(), 7u);
    EXPECT_EQ(found[0].kind, StructureKind::Unclosed);
    EXPECT_EQ(found[0].inside, tesselvo::StructureFinding::kNoPlace);
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_EQ(found[i].kind, StructureKind::Misplaced) << i;
        EXPECT_EQ(found[i].inside, found[0].start) << i;
    }

    const std::string rows
        = utf8ToGbk(HEAD "<表格><加行><分段>一</加行></表格>\n<表格><加列>甲</加列></表格>\n" TAIL);
    const std::vector<tesselvo::StructureFinding> closed
        = tesselvo::checkStructure(rows, kDefault);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].kind, StructureKind::Misplaced);
    EXPECT_EQ(closed[0].inside, rows.find(utf8ToGbk("加行")));
    EXPECT_EQ(closed[1].inside, tesselvo::StructureFinding::kNoPlace);
}

// A page of every command group, each command as the command tree offers
// it with each of its methods, closed where it is closed: nothing to say,
// whatever the options.
TEST(Structure, EveryCommandGroupWellFormed)
{
    const std::string source = utf8ToGbk(
        "<开始><头部><标题>我的网页</标题></头部>\n"
        "<身体 普通字体颜色=#000000 链接字体未被点击颜色=#0000FF 链接字体被点击时颜色=#FF0000 "
        "链接字体被点击后颜色=#800080 背景颜色=#FFFFCC 背景图案=bg.gif>\n"
        "<分段>第一段<换行>第二行<空格>\n"
        "<居中>中间的字</居中>\n"
        "<字体 大小=3 颜色=#FF0000 类型=宋体>红字</字体>\n"
        "<加粗>粗</加粗><倾斜>斜</倾斜><下划线>线</下划线><文字偏上>上</文字偏上><文字偏下>下</"
        "文字偏下>\n"
        "<链接=b.htm 窗口类型=新窗口>下一页</链接>\n"
        "<标尺 大小=2 颜色=#00FF00 宽度=80% 方向=左边 标准><标尺 方向=右边>\n"
        "<影像 图片位置=a.gif 鼠标文字=图 旁边文字位置=顶部 视频位置=a.avi 循环次数=无限>\n"
        "<影像 图片位置=b.gif 旁边文字位置=中部><影像 图片位置=c.gif 旁边文字位置=底部>\n"
        "<文字移动 移动方向=左边 行动类型=来回移动 循环次数=3 速度=5 延时=100 背景颜色=#CCCCCC "
        "宽度=300 高度=40>动</文字移动>\n"
        "<文字移动 移动方向=右边 行动类型=移动一次>一</文字移动>"
        "<文字移动 行动类型=循环移动 循环次数=无限>二</文字移动>\n"
        "<背景音乐 音乐位置=a.mid 循环次数=无限>\n"
        "<表格 框线粗细=1 宽度=100% 高度=50 文本与框距离=2 表格框距=3>\n"
        "<加行 背景颜色=#FFFFFF><加列 背景颜色=#EEEEEE 合并列数=2 合并行数=1 文本位置=左边 "
        "文本高度=顶部>甲</加列></加行>\n"
        "<加行><加列 文本位置=右边 文本高度=中部>乙</加列><加列 文本位置=居中 "
        "文本高度=下部>丙</加列></加行>\n"
        "</表格>\n"
        "</身体><结束>\n");
    for (const tesselvo::PageOptions &options : {kDefault, kDeclare, kUtf8, kCommands}) {
        for (const tesselvo::StructureFinding &f : tesselvo::checkStructure(source, options))
            ADD_FAILURE() << f.place.line << ':' << f.place.column << ' ' << f.message;
    }
}

// A source that is not GBK text cannot become a UTF-8 page; its structure
// is still checked, on the bytes as they are.
TEST(Structure, SourceThatIsNotGbkText)
{
    const std::string source = utf8ToGbk(HEAD) + "\xFF<" + utf8ToGbk("表格>\n" TAIL);
    const auto found = tesselvo::checkStructure(source, kUtf8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].place.line, 2u);
    EXPECT_EQ(found[0].place.column, 3u); // \xFF1 <2 表3
}

// The mark covers the keyword the finding names.
TEST(Structure, MarksTheKeyword)
{
    const std::string head = utf8ToGbk(HEAD);
    const auto found
        = tesselvo::checkStructure(head + utf8ToGbk("<表格 颜色=红>\n" TAIL), kDefault);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].start, head.size() + 1); // 表格
    EXPECT_EQ(found[0].length, 4u);
    EXPECT_EQ(found[1].start, head.size() + 6); // 颜色
    EXPECT_EQ(found[1].length, 4u);
}

// Every finding, on texts random and damaged, under every option, stands
// where its message says: the independent count of tests/support finds a
// "<" or a word the message quotes at its line and column.
void expectInPlace(const std::string &source, const tesselvo::PageOptions &options)
{
    for (const tesselvo::StructureFinding &f : tesselvo::checkStructure(source, options)) {
        const testsupport::PlaceCheck check = testsupport::checkStructurePlace(
            source, f.place.line, f.place.column, f.start, f.message);
        EXPECT_TRUE(check.ok) << check.why;
    }
}

// Pieces of pages, whole and broken: commands the user writes, HTML, the
// bytes Tidy reads its own way (control bytes, tabs, lone CRs) and bytes
// that are not GBK text.
std::string randomPage(std::mt19937 &rng)
{
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> p;
        for (const char *utf8 : {"<开始>",
                                 "<结束>",
                                 "<头部>",
                                 "</头部>",
                                 "<标题>",
                                 "</标题>",
                                 "<身体>",
                                 "</身体>",
                                 "<表格>",
                                 "</表格>",
                                 "<加行>",
                                 "</加行>",
                                 "<加列>",
                                 "</加列>",
                                 "<加粗>",
                                 "</加粗>",
                                 "<倾斜>",
                                 "</倾斜>",
                                 "<居中>",
                                 "</居中>",
                                 "<分段>",
                                 "<换行>",
                                 "<字体 颜色=红>",
                                 "</字体>",
                                 "<表格 颜色=红 宽度=3>",
                                 "<链接=a.htm>",
                                 "</链接>",
                                 "<空格>",
                                 "文字",
                                 "甲",
                                 "<",
                                 ">",
                                 "</",
                                 "/",
                                 "=",
                                 " ",
                                 "\t",
                                 "\r",
                                 "\n",
                                 "\r\n",
                                 "\f",
                                 "\v",
                                 "\x1b",
                                 "\x01",
                                 "<b>",
                                 "</b>",
                                 "<table>",
                                 "<tr>",
                                 "<td>",
                                 "<ul><li>",
                                 "<p>",
                                 "<div>",
                                 "</div>",
                                 "<!--",
                                 "-->",
                                 "<script>",
                                 "</script>",
                                 "<1",
                                 "<a",
                                 "x",
                                 "1"})
            p.push_back(testsupport::utf8ToGbk(utf8));
        p.push_back("\x81");
        p.push_back("\xff");
        p.push_back("\x80<");
        return p;
    }();
    std::string page;
    for (int n = static_cast<int>(rng() % 120); n > 0; --n)
        page += pieces[rng() % pieces.size()];
    return page;
}

TEST(StructurePlaces, RandomAndDamagedPages)
{
    std::mt19937 rng(20261214);
    const std::string head = utf8ToGbk(HEAD);
    const std::string tail = utf8ToGbk(TAIL);
    for (int i = 0; i < 300; ++i) {
        std::string page = randomPage(rng);
        if (i % 2)
            page = head + page + tail;
        for (const tesselvo::PageOptions &options : {kDefault, kDeclare, kUtf8, kCommands})
            expectInPlace(page, options);
        // Damaged: bytes taken out, put in and changed.
        for (int e = static_cast<int>(rng() % 8); e > 0 && !page.empty(); --e) {
            const std::size_t at = rng() % page.size();
            switch (rng() % 3) {
            case 0:
                page.erase(at, 1 + rng() % 6);
                break;
            case 1:
                page.insert(at, 1, "<>/ \n\t\f\v\x1b=\r"[rng() % 11]);
                break;
            default:
                page[at] = static_cast<char>(rng());
                break;
            }
        }
        expectInPlace(page, kDefault);
    }
}

// A form feed at the start of every line moves nothing but the columns,
// each by the one character it is in the source.
TEST(StructurePlaces, FormFeedAtEveryLineStart)
{
    std::string page = utf8ToGbk(HEAD);
    for (int i = 0; i < 40; ++i)
        page += utf8ToGbk(i % 3 ? "<表格><加粗>甲</表格>\n" : "文字</加列><倾斜 颜色=红>\n");
    page += utf8ToGbk(TAIL);
    std::string fed;
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t end = std::min(page.find('\n', at), page.size() - 1) + 1;
        fed += '\f' + page.substr(at, end - at);
        at = end;
    }
    const auto plain = tesselvo::checkStructure(page, kDefault);
    const auto found = tesselvo::checkStructure(fed, kDefault);
    ASSERT_GT(plain.size(), 40u);
    ASSERT_EQ(found.size(), plain.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].place.line, plain[i].place.line) << i;
        EXPECT_EQ(found[i].place.column, plain[i].place.column + 1) << i;
        EXPECT_EQ(found[i].message, plain[i].message) << i;
    }
    expectInPlace(fed, kDefault);
}

// ---- Depth: no page may crash the check ----

// Runs the check on a thread with a small stack (as a thread pool's
// worker may have), so that only a check with a stack of its own passes.
std::vector<tesselvo::StructureFinding> checkOnSmallStack(const std::string &source)
{
    struct Job
    {
        const std::string *source;
        std::vector<tesselvo::StructureFinding> found;
    } job {&source, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attributes,
        [](void *j) -> void * {
            auto *job = static_cast<Job *>(j);
            job->found = tesselvo::checkStructure(*job->source, kDefault);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(made, 0);
    if (made == 0)
        pthread_join(thread, nullptr);
    return job.found;
}

std::string repeated(const char *utf8, std::size_t times)
{
    const std::string unit = utf8ToGbk(utf8);
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// The page that was reported: 576 KB that overflowed Tidy's stack in the
// editor and in --check. One finding says that nothing was checked, on
// the command where the nesting passes the limit: the 3,334th table's row
// (each table, row and cell one level).
TEST(StructureDepth, TooDeepIsOneFinding)
{
    const std::string source = repeated("<表格><加行><加列>", 32000);
    const auto found = checkOnSmallStack(source);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, StructureKind::TooDeep);
    EXPECT_EQ(found[0].message, "命令嵌套太深（超过 10000 层），没有检查网页结构。");
    EXPECT_EQ(found[0].message, tesselvo::tooDeepMessage(10000));
    EXPECT_EQ(found[0].place.line, 1u);
    EXPECT_EQ(found[0].place.column, 3333u * 12 + 4 + 1); // <加行> after <表格>
    const testsupport::PlaceCheck check = testsupport::checkStructurePlace(
        source, found[0].place.line, found[0].place.column, found[0].start, found[0].message);
    EXPECT_TRUE(check.ok) << check.why;
}

// Just under the limit, each of the kinds that nest deepest in Tidy (its
// stack grows by up to about 100 bytes a level for these) is checked, on a
// small stack, without a TooDeep finding.
TEST(StructureDepth, DeepestKindsUnderTheLimit)
{
    struct Kind
    {
        const char *unit;
        std::size_t levels; // each adds
    };
    for (const Kind &kind :
         {Kind {"<表格><加行><加列>", 3}, Kind {"<div>", 1}, Kind {"<加粗>", 1},
          Kind {"<dl><dd>", 2}, Kind {"<ul><li>", 2}, Kind {"<加粗><div>x</加粗>", 2},
          Kind {"<字体><居中>x</字体>", 2}, Kind {"<div><表格><加行><加列></div>", 4}}) {
        const std::size_t times = 9990 / kind.levels;
        const std::string source = repeated(kind.unit, times);
        tesselvo::StructureStats stats;
        const auto found = tesselvo::checkStructure(source, kDefault, &stats);
        EXPECT_LE(stats.nesting, 10000u) << kind.unit;
        EXPECT_GE(stats.nesting, 9990u - kind.levels) << kind.unit;
        for (const tesselvo::StructureFinding &f : found)
            EXPECT_NE(f.kind, StructureKind::TooDeep) << kind.unit;
        EXPECT_FALSE(checkOnSmallStack(source).empty()) << kind.unit;
    }
}

// With a lower limit, the place counted by hand:
// <1 加2 粗3 >4 <5 倾6 斜7 >8 <9 居10 中11 >12 <13 表14 -- the fourth level.
TEST(StructureDepth, PlaceOfTheLevelPastTheLimit)
{
    tesselvo::StructureLimits limits;
    limits.maxNesting = 3;
    const std::string source = utf8ToGbk("文字\n<加粗><倾斜><居中><表格>\n");
    const auto found = tesselvo::checkStructure(source, kDefault, nullptr, limits);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, StructureKind::TooDeep);
    EXPECT_EQ(found[0].message, "命令嵌套太深（超过 3 层），没有检查网页结构。");
    EXPECT_EQ(found[0].place.line, 2u);
    EXPECT_EQ(found[0].place.column, 13u);
    EXPECT_EQ(found[0].start, 5u + 3 * 6);
    EXPECT_EQ(found[0].length, 6u); // <表格>
    // Closed commands do not count: each level is left before the next.
    EXPECT_TRUE(tesselvo::checkStructure(utf8ToGbk("<加粗>a</加粗><加粗>b</加粗><加粗>c</加粗>"
                                                   "<加粗>d</加粗>"),
                                         kDefault, nullptr, limits)
                    .size()
                < 2);
}

// ---- Size: past what Tidy may be given, the rest is not checked ----

TEST(StructureSize, TooLargeToCheckWhole)
{
    const std::string head = utf8ToGbk(HEAD);
    const std::string line = utf8ToGbk("<加粗>粗</加粗></表格>\n");
    std::string source = head;
    for (int i = 0; i < 200; ++i)
        source += line;
    source += utf8ToGbk("<表格>\n" TAIL);
    const auto whole = tesselvo::checkStructure(source, kDefault);
    ASSERT_EQ(whole.size(), 201u); // 200 stray </表格>, and the table never closed
    EXPECT_EQ(whole.back().kind, StructureKind::Unclosed);

    // A budget of about the head and 100 lines: 21 + 3 each, at 4 µs.
    tesselvo::StructureLimits limits;
    limits.budget = (21 + 3 * 100) * 4000 + 100 * 30 * 40;
    tesselvo::StructureStats stats;
    const auto found = tesselvo::checkStructure(source, kDefault, &stats, limits);
    EXPECT_FALSE(stats.whole);
    ASSERT_GE(found.size(), 50u);
    ASSERT_LT(found.size(), 150u);
    const tesselvo::StructureFinding &last = found.back();
    EXPECT_EQ(last.kind, StructureKind::NotChecked);
    EXPECT_EQ(last.message, "网页太大，网页结构只检查到这里，从这里起没有检查。");
    EXPECT_EQ(last.message, tesselvo::notCheckedMessage());
    // The findings before it are those of the whole text, in place; what
    // only the whole page can tell (an open command at its end) is not said.
    for (std::size_t i = 0; i + 1 < found.size(); ++i) {
        EXPECT_EQ(found[i].kind, StructureKind::Stray) << i;
        EXPECT_EQ(found[i].start, whole[i].start) << i;
        EXPECT_EQ(found[i].message, whole[i].message) << i;
        EXPECT_LT(found[i].start, last.start) << i;
    }
    const testsupport::PlaceCheck check = testsupport::checkStructurePlace(
        source, last.place.line, last.place.column, last.start, last.message);
    EXPECT_TRUE(check.ok) << check.why;
    EXPECT_EQ(source[last.start], '<');

    // Not even the first command: nothing is checked but what comes before.
    limits.budget = 0;
    for (const tesselvo::PageOptions &options : {kDefault, kDeclare, kUtf8, kCommands}) {
        const auto none
            = tesselvo::checkStructure(utf8ToGbk("文字<加粗>"), options, nullptr, limits);
        ASSERT_EQ(none.size(), 1u);
        EXPECT_EQ(none[0].kind, StructureKind::NotChecked);
        EXPECT_EQ(none[0].start, 4u);
        EXPECT_EQ(none[0].place.column, 3u);
    }
}

// The check hands Tidy the page of the text up to a "<", taken as the
// page up to the same "<": no keyword, and no pass's resume point, reaches
// back across one.
// <字体><div> 3,200 times: Tidy copies every open font into each new block,
// and would take twelve minutes and a gigabyte. The worker is ended within
// its limits, and one finding on the first command says why.
std::string fontsAroundBlocks()
{
    std::string source;
    for (int i = 0; i < 3200; ++i)
        source += utf8ToGbk("<字体><div>");
    return source;
}

TEST(StructureWorker, StoppedOverItsTime)
{
    const std::string source = fontsAroundBlocks();
    const auto found = tesselvo::StructureWorker(TESSELVO_COMPILE_PROGRAM).check(source, kDefault);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, StructureKind::Stopped);
    EXPECT_EQ(found[0].start, 0u);
    EXPECT_EQ(found[0].length, 6u); // <字体>
    EXPECT_EQ(found[0].message,
              tesselvo::stoppedMessage(tesselvo::structureLimits(source.size()), false));
    EXPECT_EQ(found[0].message,
              "网页结构检查在这个网页上用时太长（超过 5 秒），已停止，没有检查网页结构。");
}

TEST(StructureWorker, StoppedOverItsMemory)
{
    tesselvo::ChildLimits limits;
    limits.time = std::chrono::minutes(30);
    limits.memoryBytes = 32u << 20;
    const auto found = tesselvo::StructureWorker(TESSELVO_COMPILE_PROGRAM, limits)
                           .check(fontsAroundBlocks(), kDefault);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, StructureKind::Stopped);
    EXPECT_EQ(found[0].message,
              "网页结构检查在这个网页上占用内存太多（超过 32 MB），已停止，没有检查网页结构。");
}

TEST(StructureSize, PageOfAPrefixIsAPrefixOfThePage)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        const std::string source = randomPage(rng);
        for (const tesselvo::PageOptions &options : {kDefault, kDeclare, kUtf8, kCommands}) {
            const tesselvo::MadePage page = tesselvo::makePage(source, options);
            if (page.failure)
                continue;
            const std::size_t base = tesselvo::charsetDeclaration(options).size();
            std::size_t pageAt = page.page.find('<', base);
            for (std::size_t at = source.find('<'); at != std::string::npos;
                 at = source.find('<', at + 1), pageAt = page.page.find('<', pageAt + 1)) {
                ASSERT_NE(pageAt, std::string::npos);
                const tesselvo::MadePage prefix = tesselvo::makePage(source.substr(0, at), options);
                ASSERT_FALSE(prefix.failure);
                EXPECT_EQ(prefix.page, page.page.substr(0, pageAt))
                    << testsupport::hex(source.substr(0, at));
            }
        }
    }
}

} // namespace
