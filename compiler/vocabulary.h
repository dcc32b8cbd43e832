#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tesselvo {

// One word of the command tree: its depth (1 for the top level) and its
// text as shown, suffix included. UTF-8.
struct TreeWord
{
    int level;
    std::string_view text;
};

inline constexpr std::size_t kTreeWordCount = 94;

// Every word of the command language in the tree's order: each word followed
// by the words that belong under it.
const std::array<TreeWord, kTreeWordCount> &treeWords();

// What a word of the tree is to a page.
enum class WordRole {
    Heading, // 方法[n], 排版[n]: organises the tree, never written
    Command, // written in brackets: <表格>
    Text, // written as it is, outside brackets: 空格
    Method, // written after its command: <表格 框线粗细=1>
    Value, // written after its method's "=": <标尺 方向=左边>
};

// The role of the tree's word at `index` (from 0).
WordRole roleOf(std::size_t index);

// A word without the suffix the tree shows it with ("表格.." → "表格").
std::string_view bareWord(std::string_view text);

// A command as the tree teaches it: its methods and their values, in the
// tree's order, without suffixes.
struct CommandEntry
{
    std::string_view word;
    std::size_t index; // its place in the tree, from 0
    bool closes; // written again with "/" to close it ("..")
    struct Method
    {
        std::string_view word;
        std::size_t index;
        std::vector<std::string_view> values;
    };
    std::vector<Method> methods;

    const Method *method(std::string_view word) const;
};

// The commands in the tree's order, each once; 空格 is none (it is written
// without brackets).
const std::vector<CommandEntry> &commandEntries();
const CommandEntry *commandEntry(std::string_view word);

// What a method's value is, for the help that writes one.
enum class ValueKind { Words, Colour, Place, None };
ValueKind valueKind(std::string_view method);

} // namespace tesselvo
