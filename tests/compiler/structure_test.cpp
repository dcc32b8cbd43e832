#include "gbkconv.h"
#include "structure.h"

#include <gtest/gtest.h>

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
        StructureCase {"empty_source", kDefault, "", {}},
        StructureCase {"blank_source", kDefault, " \r\n\t\n", {}}),
    [](const auto &info) { return std::string(info.param.name); });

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

} // namespace
