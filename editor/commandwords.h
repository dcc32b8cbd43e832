#pragma once

#include <QStringView>

#include <array>

namespace tesselvo {

// One word of the command tree: its text as shown, suffix included, and its
// depth (1 for the top level).
struct CommandWord
{
    int level;
    QStringView text;
};

inline constexpr int kCommandWordCount = 94;

// Every word of the command language in the tree's order: each word followed
// by the words that belong under it.
const std::array<CommandWord, kCommandWordCount> &commandWords();

} // namespace tesselvo
