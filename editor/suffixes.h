#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace tesselvo {

// A suffix of the command tree's words: how it is written after a word, how
// the help legend names it, and the help's explanation (empty where the help
// gives none).
struct Suffix
{
    QStringView text;
    QStringView legendName;
    QStringView meaning;
};

const std::array<Suffix, 4> &suffixes();

// The suffix a tree word ends with, or nullptr.
const Suffix *suffixOf(QStringView word);

// The help window's legend: a heading, then one line per explained suffix.
QStringList suffixLegend();

// The group headings of the tree, never written into a page.
inline constexpr std::array<QStringView, 2> kGroupHeadings {u"方法", u"排版"};

} // namespace tesselvo
