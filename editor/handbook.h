#pragma once

#include <QStringView>

#include <cstddef>

namespace tesselvo {

// What the handbook says of one word of the command tree: one line of
// plain Chinese on what it does, and for commands and methods a short
// example of its use as it is written in the editor.
struct HandbookEntry
{
    QStringView meaning; // one line, never empty
    QStringView example; // empty for values, headings and 空格
};

// The handbook's entry for the tree's word at `index` (from 0, the tree's
// order; the same word may say different things in different places).
const HandbookEntry &handbookEntry(std::size_t index);

} // namespace tesselvo
