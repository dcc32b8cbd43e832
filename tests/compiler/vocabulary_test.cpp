// The commands as the tree teaches them, against a list written out by hand
// from the tree, and the words offered for a beginner's guess.
#include "compiler/vocabulary.h"
#include "compiler/wordguess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tesselvo::commandEntries;
using tesselvo::commandEntry;

// Joins words with single spaces and no space at either end, so an empty list gives "" and one
// word gives just that word; every expected string below is written in this form.
std::string joined(const std::vector<std::string_view> &words)
{
    std::string out;
    for (std::string_view w : words)
        out += (out.empty() ? "" : " ") + std::string(w);
    return out;
}

// The expected table follows the order of commandEntries(): row i is compared with entry i, so an
// entry added or moved in the tree must be placed in the same spot here.
TEST(Vocabulary, CommandsMethodsAndValuesAsTheTreeGroupsThem)
{
    // One row per command: its word, the value its entry must have for closes, and its method
    // words in order; "" means the command has no methods.
    struct Expected
    {
        const char *command;
        bool closes;
        const char *methods;
    };
    const std::vector<Expected> expected {
        {"开始", false, ""},
        {"头部", false, ""},
        {"标题", true, ""},
        {"身体", false, "普通字体颜色 链接字体未被点击颜色 链接字体被点击时颜色 链接字体被点击后颜色 "
                        "背景颜色 背景图案"},
        {"分段", false, ""},
        {"换行", false, ""},
        {"居中", true, ""},
        {"字体", true, "大小 颜色 类型"},
        {"加粗", true, ""},
        {"倾斜", true, ""},
        {"下划线", true, ""},
        {"文字偏上", true, ""},
        {"文字偏下", true, ""},
        {"链接", true, "窗口类型"},
        {"标尺", false, "大小 颜色 宽度 方向 标准"},
        {"影像", false, "图片位置 鼠标文字 旁边文字位置 视频位置 循环次数"},
        {"文字移动", true, "移动方向 行动类型 循环次数 速度 延时 背景颜色 宽度 高度"},
        {"背景音乐", false, "音乐位置 循环次数"},
        {"表格", true, "框线粗细 宽度 高度 文本与框距离 表格框距"},
        {"加行", true, "背景颜色"},
        {"加列", true, "背景颜色 合并列数 合并行数 文本位置 文本高度"},
        {"结束", false, ""},
    };
    // ASSERT rather than EXPECT: when the counts differ the test stops before the loop indexes
    // past the end of the shorter list.
    ASSERT_EQ(commandEntries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto &entry = commandEntries()[i];
        EXPECT_EQ(entry.word, expected[i].command);
        EXPECT_EQ(entry.closes, expected[i].closes) << expected[i].command;
        std::vector<std::string_view> methods;
        for (const auto &m : entry.methods)
            methods.push_back(m.word);
        EXPECT_EQ(joined(methods), expected[i].methods) << expected[i].command;
    }
    // Each row names one method of one command and its values, joined; the 表格 宽度 row checks that a
    // method can offer no values at all.
    const struct
    {
        const char *command, *method, *values;
    } values[] = {
        {"标尺", "方向", "左边 右边"},
        {"影像", "循环次数", "无限"},
        {"影像", "旁边文字位置", "顶部 中部 底部"},
        {"文字移动", "行动类型", "移动一次 循环移动 来回移动"},
        {"文字移动", "循环次数", "无限"},
        {"链接", "窗口类型", "新窗口"},
        {"加列", "文本位置", "左边 右边 居中"},
        {"加列", "文本高度", "顶部 中部 下部"},
        {"表格", "宽度", ""},
    };
    for (const auto &v : values) {
        // commandEntry is dereferenced without a check, so every command named in the table must
        // exist; only the method lookup may give null, and ASSERT_NE stops before joined reads
        // through it.
        const auto *method = commandEntry(v.command)->method(v.method);
        ASSERT_NE(method, nullptr) << v.command << ' ' << v.method;
        EXPECT_EQ(joined(method->values), v.values) << v.command << ' ' << v.method;
    }
    // Words that are not command words give null rather than some nearest entry.
    EXPECT_EQ(commandEntry("空格"), nullptr);
    EXPECT_EQ(commandEntry("方法"), nullptr);
}

// nearestCommands gives its candidates in the order joined compares them: one best guess shows as
// a single word, two equal guesses as both, and no guess as "".
TEST(Vocabulary, WordsLikelyMeant)
{
    const struct
    {
        const char *written, *meant;
    } commands[] = {
        {"图片", "影像"}, {"照片", "影像"}, {"粗体", "加粗"}, {"斜体", "倾斜"},
        {"段落", "分段"}, {"超链接", "链接"}, {"下画线", "下划线"}, {"横线", "标尺"},
        {"字休", "字体"}, // a slip of one character
        {"文字偏左", "文字偏上 文字偏下"},
        {"哈哈", ""}, {"图", "影像"}, {"你", ""}, // one character is near nothing by itself
    };
    for (const auto &c : commands)
        EXPECT_EQ(joined(tesselvo::nearestCommands(c.written)), c.meant) << c.written;

    // nearestMethods searches only the given command's methods: 文字颜色 gives 颜色 under 字体 but 普通字体颜色
    // under 身体, and 颜色 gives nothing under 表格.
    const struct
    {
        const char *command, *written, *meant;
    } methods[] = {
        {"表格", "边框", "框线粗细"},
        {"表格", "间距", "表格框距 文本与框距离"},
        {"字体", "文字颜色", "颜色"},
        {"身体", "文字颜色", "普通字体颜色"},
        {"身体", "背景", "背景颜色 背景图案"},
        {"影像", "位置", "图片位置 视频位置"},
        {"背景音乐", "位置", "音乐位置"},
        {"表格", "颜色", ""}, // the table has no colour to offer
        {"影像", "图片位", "图片位置"},
    };
    for (const auto &m : methods) {
        // The command is dereferenced unchecked, so each command in the table must be in the
        // vocabulary.
        EXPECT_EQ(joined(tesselvo::nearestMethods(*commandEntry(m.command), m.written)), m.meant)
            << m.command << ' ' << m.written;
    }
    // didYouMean makes one question out of the list: "" for no words, one quoted word, or two
    // quoted words joined by 或.
    EXPECT_EQ(tesselvo::didYouMean({}), "");
    EXPECT_EQ(tesselvo::didYouMean({"影像"}), "是不是想写“影像”？");
    EXPECT_EQ(tesselvo::didYouMean({"颜色", "背景颜色"}), "是不是想写“颜色”或“背景颜色”？");
}

} // namespace
