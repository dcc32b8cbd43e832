/*
 * Holds the table of four command suffixes and looks a word's suffix up in it, handing back a
 * pointer into the static table; the help legend is built from the same table.
 */
#include "editor/suffixes.h"

#include <QStringList>

namespace tesselvo {

const std::array<Suffix, 4> &suffixes()
{
    static constexpr std::array<Suffix, 4> table {{
        {u"..", u"[..]", u"本命令需要二次封闭,如:<表格>........</表格>;注:后一命令前需加上/。"},
        {u"[o]", u"[o]", u"本命令仅为特殊情况,可以输入其他数字代替本命令。"},
        {u"[n]", u"[n]", u"本命令仅为注释,在代码编辑框内一定不要出现,否则代码将出错!"},
        {u"[s]", u"[s]", {}},
    }};
    return table;
}

const Suffix *suffixOf(QStringView word)
{
    for (const Suffix &suffix : suffixes()) {
        // The first entry in table order whose text ends the word wins.
        if (word.endsWith(suffix.text))
            return &suffix;
    }
    return nullptr;
}

QStringList suffixLegend()
{
    QStringList lines {QStringLiteral("命令后缀意思:")};
    for (const Suffix &suffix : suffixes()) {
        // The "[s]" entry has no meaning, so the legend skips it.
        if (!suffix.meaning.isEmpty())
            lines << suffix.legendName.toString() + u':' + suffix.meaning.toString();
    }
    return lines;
}

} // namespace tesselvo
