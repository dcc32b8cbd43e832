#pragma once

#include <QStringView>

#include <cstddef>
#include <optional>

namespace tesselvo {

// Where the handbook opens for a word: the index (from 0, the tree's order)
// of the tree word written `word`, its suffix left off; a command before
// the methods and values that share its name. Nothing for a word the tree
// does not hold.
std::optional<std::size_t> handbookIndexOf(QStringView word);

// Where the handbook opens for the caret at `position` (in UTF-16 units) of
// `line`: inside a command, the command, method or value the caret is on,
// as that command has it (大小 in <标尺 大小=4> is the rule's); elsewhere
// the longest tree word that covers the caret or ends at it. Nothing when
// the caret is on no tree word.
std::optional<std::size_t> handbookIndexAt(QStringView line, qsizetype position);

} // namespace tesselvo
