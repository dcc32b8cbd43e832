/*
 * Suggests the commands or methods that a wrong word may have meant, and phrases the suggestion as
 * one question. A word is first looked up in fixed tables of what beginners write. Only when that
 * finds nothing is it compared with the tree's commands, or with the given command's methods, by
 * edit distance over code points rather than bytes. The near words found that way are capped at
 * three, closest first, and didYouMean turns either kind of list into the sentence shown to the
 * user.
 */
#include "compiler/wordguess.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tesselvo {

namespace {

// One row of the command table: `guess` is compared whole with the written word, and `word` is a
// command's bare word.
struct Guess
{
    std::string_view guess;
    std::string_view word;
};

// What beginners write for a command, by its meaning, and the command they
// mean.
constexpr Guess kCommandGuesses[] = {
    {"图片", "影像"}, {"图像", "影像"}, {"照片", "影像"}, {"相片", "影像"}, {"插图", "影像"},
    {"图", "影像"}, {"插入图片", "影像"}, {"粗体", "加粗"}, {"黑体", "加粗"}, {"加黑", "加粗"},
    {"粗", "加粗"}, {"斜体", "倾斜"}, {"斜", "倾斜"}, {"段落", "分段"}, {"段", "分段"},
    {"新段落", "分段"}, {"超链接", "链接"}, {"超级链接", "链接"}, {"连接", "链接"},
    {"网址", "链接"}, {"表", "表格"}, {"行", "加行"}, {"列", "加列"}, {"单元格", "加列"},
    {"格子", "加列"}, {"题目", "标题"}, {"网页标题", "标题"}, {"头", "头部"}, {"正文", "身体"},
    {"主体", "身体"}, {"内容", "身体"}, {"文字", "字体"}, {"字", "字体"}, {"下画线", "下划线"},
    {"底线", "下划线"}, {"上标", "文字偏上"}, {"下标", "文字偏下"}, {"横线", "标尺"},
    {"分割线", "标尺"}, {"分隔线", "标尺"}, {"水平线", "标尺"}, {"音乐", "背景音乐"},
    {"声音", "背景音乐"}, {"滚动", "文字移动"}, {"滚动文字", "文字移动"}, {"移动文字", "文字移动"},
    {"走马灯", "文字移动"}, {"跑马灯", "文字移动"}, {"居中对齐", "居中"}, {"回车", "换行"},
    {"开头", "开始"}, {"网页", "开始"}, {"结尾", "结束"},
};

// What beginners write for a method, and the methods they may mean: the
// command at hand keeps those it takes.
struct MethodGuess
{
    std::string_view guess;
    // A row naming fewer than three methods leaves the remaining slots empty; nearestMethods skips
    // them.
    std::array<std::string_view, 3> words;
};

constexpr MethodGuess kMethodGuesses[] = {
    {"边框", {"框线粗细"}}, {"边框粗细", {"框线粗细"}}, {"框线", {"框线粗细"}},
    {"边线", {"框线粗细"}}, {"宽", {"宽度"}}, {"长度", {"宽度"}}, {"高", {"高度"}},
    {"间距", {"表格框距", "文本与框距离"}}, {"边距", {"文本与框距离"}}, {"内边距", {"文本与框距离"}},
    {"背景色", {"背景颜色"}}, {"底色", {"背景颜色"}}, {"背景", {"背景颜色", "背景图案"}},
    {"背景图片", {"背景图案"}}, {"背景图", {"背景图案"}}, {"字色", {"颜色", "普通字体颜色"}},
    {"文字颜色", {"颜色", "普通字体颜色"}}, {"字体颜色", {"颜色", "普通字体颜色"}},
    {"链接颜色", {"链接字体未被点击颜色"}}, {"字号", {"大小"}}, {"尺寸", {"大小"}},
    {"字体大小", {"大小"}}, {"粗细", {"大小"}}, {"字型", {"类型"}}, {"字体类型", {"类型"}},
    {"字体名", {"类型"}}, {"位置", {"图片位置", "音乐位置", "视频位置"}},
    {"地址", {"图片位置", "音乐位置", "视频位置"}}, {"文件", {"图片位置", "音乐位置", "视频位置"}},
    {"图片", {"图片位置"}}, {"提示", {"鼠标文字"}}, {"提示文字", {"鼠标文字"}},
    {"说明", {"鼠标文字"}}, {"对齐", {"旁边文字位置", "文本位置", "方向"}},
    {"对齐方式", {"旁边文字位置", "文本位置", "方向"}}, {"垂直对齐", {"文本高度"}},
    {"次数", {"循环次数"}}, {"重复", {"循环次数"}}, {"循环", {"循环次数"}},
    {"方式", {"行动类型"}}, {"类型", {"行动类型"}}, {"方向", {"移动方向"}},
    {"快慢", {"速度"}}, {"延迟", {"延时"}}, {"跨列", {"合并列数"}}, {"合并列", {"合并列数"}},
    {"跨行", {"合并行数"}}, {"合并行", {"合并行数"}}, {"窗口", {"窗口类型"}},
    {"打开方式", {"窗口类型"}},
};

std::u32string codePoints(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four. Continuation bytes are not checked.
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        // A sequence cut off by the text's end takes only the bytes there are; `i` then steps past
        // the end and the loop stops.
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

std::size_t editDistance(const std::u32string &a, const std::u32string &b)
{
    // Levenshtein distance kept in one row: after step i, row[j] is the cost of turning the first
    // i characters of `a` into the first j of `b`.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // `diagonal` carries the previous row's entry at j-1 before it is overwritten, the base
        // for a substitution.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The cheapest of deletion, insertion and substitution, where a substitution is free
            // when the characters match. Example: 下画线 against 下划线 differs in one character and
            // gives 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

void addOnce(std::vector<std::string_view> &words, std::string_view word)
{
    if (std::find(words.begin(), words.end(), word) == words.end())
        words.push_back(word);
}

// Words a character or two away: one for short words, two from six
// characters on. A single character is near too much to say anything.
void addNear(std::vector<std::string_view> &found, std::string_view word,
             const std::vector<std::string_view> &candidates)
{
    const std::u32string written = codePoints(word);
    // A single character would come near too many words, so it gets no suggestions at all.
    if (written.size() < 2)
        return;
    // Example: a four-character word accepts distance 1 only, while a six-character word accepts
    // up to 2.
    const std::size_t most = written.size() >= 6 ? 2 : 1;
    std::vector<std::pair<std::size_t, std::string_view>> near;
    for (std::string_view candidate : candidates) {
        const std::size_t d = editDistance(written, codePoints(candidate));
        // d > 0 leaves out an exact match, so a word that is already correct gets no suggestion
        // here.
        if (d > 0 && d <= most)
            near.emplace_back(d, candidate);
    }
    // The sort is stable, so candidates at equal distance keep the order they were given in.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[d, candidate] : near)
        addOnce(found, candidate);
}

constexpr std::size_t kMostSaid = 3;

} // namespace

std::vector<std::string_view> nearestCommands(std::string_view word)
{
    std::vector<std::string_view> found;
    for (const Guess &g : kCommandGuesses) {
        if (g.guess == word)
            addOnce(found, g.word);
    }
    // A table hit ends the search before any distance is computed, and those hits are not capped.
    if (!found.empty())
        return found;
    std::vector<std::string_view> commands;
    for (const CommandEntry &entry : commandEntries())
        commands.push_back(entry.word);
    addNear(found, word, commands);
    // Only the near words are cut to kMostSaid, keeping the closest.
    if (found.size() > kMostSaid)
        found.resize(kMostSaid);
    return found;
}

std::vector<std::string_view> nearestMethods(const CommandEntry &command, std::string_view word)
{
    std::vector<std::string_view> found;
    for (const MethodGuess &g : kMethodGuesses) {
        if (g.guess != word)
            continue;
        for (std::string_view meant : g.words) {
            // Only methods this command takes are kept. Example: 间距 on 表格 gives 表格框距 and then
            // 文本与框距离, in the row's order.
            if (!meant.empty() && command.method(meant))
                addOnce(found, meant);
        }
    }
    if (!found.empty())
        return found;
    std::vector<std::string_view> methods;
    for (const CommandEntry::Method &m : command.methods)
        methods.push_back(m.word);
    // The candidates are this command's method words alone, so another command's methods are never
    // suggested.
    addNear(found, word, methods);
    if (found.size() > kMostSaid)
        found.resize(kMostSaid);
    return found;
}

std::string didYouMean(const std::vector<std::string_view> &words)
{
    // No suggestion gives an empty string rather than an empty question.
    if (words.empty())
        return {};
    std::string said = "是不是想写";
    // Example: {表格框距, 文本与框距离} becomes 是不是想写“表格框距”或“文本与框距离”？
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i)
            said += "或";
        said += "\u201C";
        said += words[i];
        said += "\u201D";
    }
    return said + "？";
}

} // namespace tesselvo
