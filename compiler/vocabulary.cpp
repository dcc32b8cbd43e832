/*
 * Derives the command language's word roles and command entries from one list of words and their
 * depths. treeWords holds that list. parentOf walks back to the nearest shallower word, and roleOf
 * works out a word's role recursively from its suffix, its level and its parent's role.
 * commandEntries builds each command once, with its methods and their values, stripping suffixes
 * through bareWord. commandEntry and CommandEntry::method are linear look-ups in that result, and
 * valueKind classifies a method's value by its name alone.
 */
#include "compiler/vocabulary.h"

#include <algorithm>

namespace tesselvo {

namespace {

// Only "[n]" makes a word a heading; the other suffixes leave its role to its place in the tree.
constexpr std::string_view kHeadingSuffix = "[n]";
// bareWord strips the first of these that the word ends with, so at most one suffix comes off:
// "表格.." gives "表格".
constexpr std::array<std::string_view, 4> kSuffixes {"..", "[n]", "[o]", "[s]"};

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The index of the word a word at `index` stands under, or none.
std::size_t parentOf(std::size_t index)
{
    const auto &words = treeWords();
    // Walks back from just before `index`; the first word with a smaller level is the parent,
    // because each word is followed by the words under it. Example: 大小 at index 31 (level 4) stops
    // at once on 方法[n] at index 30 (level 3).
    for (std::size_t i = index; i-- > 0;) {
        if (words[i].level < words[index].level)
            return i;
    }
    // Only a level-1 word has no shallower word before it; roleOf answers level 1 before asking
    // for a parent.
    return kTreeWordCount;
}

} // namespace

// Suffixes tell the user how a word is written: ".." is closed again with
// "/", "[o]" is a value a number may replace, "[n]" marks a group heading
// that is never written, "[s]" belongs to 标准 alone.
const std::array<TreeWord, kTreeWordCount> &treeWords()
{
    // Order and levels carry the whole structure: parentOf, roleOf and commandEntries read nothing
    // else.
    static constexpr std::array<TreeWord, kTreeWordCount> words {{
        {1, "开始"},
        {1, "头部"},
        {2, "标题.."},
        {1, "身体"},
        {2, "方法[n]"},
        {3, "普通字体颜色"},
        {3, "链接字体未被点击颜色"},
        {3, "链接字体被点击时颜色"},
        {3, "链接字体被点击后颜色"},
        {3, "背景颜色"},
        {3, "背景图案"},
        {2, "排版[n]"},
        {3, "空格"},
        {3, "分段"},
        {3, "换行"},
        {3, "居中.."},
        {2, "字体.."},
        {3, "方法[n]"},
        {4, "大小"},
        {4, "颜色"},
        {4, "类型"},
        {3, "加粗.."},
        {3, "倾斜.."},
        {3, "下划线.."},
        {3, "文字偏上.."},
        {3, "文字偏下.."},
        {2, "链接.."},
        {3, "窗口类型"},
        {4, "新窗口"},
        {2, "标尺"},
        {3, "方法[n]"},
        {4, "大小"},
        {4, "颜色"},
        {4, "宽度"},
        {4, "方向"},
        {5, "左边"},
        {5, "右边"},
        {4, "标准[s]"},
        {2, "影像"},
        {3, "方法[n]"},
        {4, "图片位置"},
        {4, "鼠标文字"},
        {4, "旁边文字位置"},
        {5, "顶部"},
        {5, "中部"},
        {5, "底部"},
        {4, "视频位置"},
        {4, "循环次数"},
        {5, "无限"},
        {2, "文字移动.."},
        {3, "方法[n]"},
        {4, "移动方向"},
        {5, "左边"},
        {5, "右边"},
        {4, "行动类型"},
        {5, "移动一次"},
        {5, "循环移动"},
        {5, "来回移动"},
        {4, "循环次数"},
        {5, "无限[o]"},
        {4, "速度"},
        {4, "延时"},
        {4, "背景颜色"},
        {4, "宽度"},
        {4, "高度"},
        {2, "背景音乐"},
        {3, "方法[n]"},
        {4, "音乐位置"},
        {4, "循环次数"},
        {5, "无限[o]"},
        {2, "表格.."},
        {3, "加行.."},
        {4, "方法[n]"},
        {5, "背景颜色"},
        {3, "加列.."},
        {4, "方法[n]"},
        {5, "背景颜色"},
        {5, "合并列数"},
        {5, "合并行数"},
        {5, "文本位置"},
        {6, "左边"},
        {6, "右边"},
        {6, "居中"},
        {5, "文本高度"},
        {6, "顶部"},
        {6, "中部"},
        {6, "下部"},
        {3, "方法[n]"},
        {4, "框线粗细"},
        {4, "宽度"},
        {4, "高度"},
        {4, "文本与框距离"},
        {4, "表格框距"},
        {1, "结束"},
    }};
    return words;
}

std::string_view bareWord(std::string_view text)
{
    for (std::string_view suffix : kSuffixes) {
        if (endsWith(text, suffix))
            return text.substr(0, text.size() - suffix.size());
    }
    return text;
}

WordRole roleOf(std::size_t index)
{
    const auto &words = treeWords();
    const std::string_view text = words[index].text;
    // The heading test comes first, so 方法[n] is a heading at whatever level it stands.
    if (endsWith(text, kHeadingSuffix))
        return WordRole::Heading;
    if (words[index].level == 1)
        return WordRole::Command;
    // Each recursive call climbs one level, so it ends at a level-1 word or a heading. Trace: 左边
    // at index 35 (level 5) has parent 方向 (level 4). The parent of 方向 is the heading 方法[n], so 方向
    // is a Method and 左边 a Value.
    const std::size_t parent = parentOf(index);
    const std::string_view parentWord = bareWord(words[parent].text);
    switch (roleOf(parent)) {
    case WordRole::Heading:
        // Under 排版 stand what is written on its own; under 方法 methods.
        if (parentWord == "方法")
            return WordRole::Method;
        // Under 排版 this makes 居中.. a Command and 空格 Text.
        return text == "空格" ? WordRole::Text : WordRole::Command;
    case WordRole::Method:
        return WordRole::Value;
    case WordRole::Command:
        // The link's window is the one method the tree puts under its
        // command without a heading.
        return text == "窗口类型" ? WordRole::Method : WordRole::Command;
    case WordRole::Text:
    case WordRole::Value:
        // A word under a Text or Value word falls through to Value as well.
        break;
    }
    return WordRole::Value;
}

const CommandEntry::Method *CommandEntry::method(std::string_view name) const
{
    // Compares bare words and returns nullptr when this command has no method of that name.
    for (const Method &m : methods) {
        if (m.word == name)
            return &m;
    }
    return nullptr;
}

const std::vector<CommandEntry> &commandEntries()
{
    // Built on the first call and kept afterwards, so the returned reference stays valid.
    static const std::vector<CommandEntry> entries = [] {
        const auto &words = treeWords();
        std::vector<CommandEntry> made;
        for (std::size_t i = 0; i < kTreeWordCount; ++i) {
            if (roleOf(i) != WordRole::Command)
                continue;
            // `closes` is read from the ".." suffix before bareWord strips it.
            CommandEntry entry {bareWord(words[i].text), i, endsWith(words[i].text, ".."), {}};
            // Its methods: the methods whose command, past any heading, is
            // this one.
            for (std::size_t j = i + 1; j < kTreeWordCount && words[j].level > words[i].level;
                 ++j) {
                // The scan covers the command's whole subtree, which can hold nested commands'
                // methods (表格's holds 加行's), so the owner check below keeps only this command's
                // own.
                if (roleOf(j) != WordRole::Method)
                    continue;
                std::size_t owner = parentOf(j);
                // Skipping one heading finds the command for methods filed under 方法[n]; 窗口类型 sits
                // directly under 链接 and needs no skip.
                if (roleOf(owner) == WordRole::Heading)
                    owner = parentOf(owner);
                if (owner != i)
                    continue;
                // Values are every deeper word up to the next word at the method's level or
                // shallower, stripped of suffixes: 方向 under 标尺 gets 左边 and 右边, and 无限[o] becomes
                // 无限.
                CommandEntry::Method method {bareWord(words[j].text), j, {}};
                for (std::size_t k = j + 1; k < kTreeWordCount && words[k].level > words[j].level;
                     ++k)
                    method.values.push_back(bareWord(words[k].text));
                entry.methods.push_back(std::move(method));
            }
            // When two commands share a bare word, only the first in tree order is kept, so
            // commandEntry finds that one.
            if (std::none_of(made.begin(), made.end(),
                             [&](const CommandEntry &e) { return e.word == entry.word; }))
                made.push_back(std::move(entry));
        }
        return made;
    }();
    return entries;
}

const CommandEntry *commandEntry(std::string_view word)
{
    // Linear search by bare word; nullptr for any word that is no command's bare word, 空格
    // included.
    for (const CommandEntry &entry : commandEntries()) {
        if (entry.word == word)
            return &entry;
    }
    return nullptr;
}

ValueKind valueKind(std::string_view method)
{
    // Names are matched exactly and without suffix; a name in neither list and other than 标准
    // counts as Words.
    static constexpr std::array<std::string_view, 6> colours {
        "颜色", "背景颜色", "普通字体颜色", "链接字体未被点击颜色", "链接字体被点击时颜色",
        "链接字体被点击后颜色"};
    static constexpr std::array<std::string_view, 5> places {"图片位置", "背景图案", "音乐位置",
                                                             "视频位置", "链接"};
    if (std::find(colours.begin(), colours.end(), method) != colours.end())
        return ValueKind::Colour;
    if (std::find(places.begin(), places.end(), method) != places.end())
        return ValueKind::Place;
    // 标尺's 标准 is written alone: it has no value.
    if (method == "标准")
        return ValueKind::None;
    return ValueKind::Words;
}

} // namespace tesselvo
