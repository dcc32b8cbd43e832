#include "editor/commandtree.h"

#include "compiler/sourcechecks.h"
#include "compiler/translate.h"
#include "editor/commandwords.h"
#include "editor/suffixes.h"
#include "files/gbktext.h"

#include <QHeaderView>

#include <algorithm>

namespace tesselvo {

namespace {

// The word as the page shows it, through the compiler itself, and what
// today's browsers make of it where that is not what it promises.
QStringList pageWordLines(QStringView word)
{
    const QByteArray bytes = encodeGbk(word, LineEnd::Lf).bytes;
    const TranslatedPart part = translatePart(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QStringList lines {QStringLiteral("网页中变成：%1")
                           .arg(decodeGbk(QByteArrayView(part.page.data(),
                                                         static_cast<qsizetype>(part.page.size())))
                                    .text)};
    for (const Replacement &r : part.replaced) {
        const std::string note
            = browserNote(translationTable()[static_cast<std::size_t>(r.pass - 1)]);
        if (!note.empty())
            lines << QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
    }
    return lines;
}

} // namespace

QString commandWordToolTip(QStringView text)
{
    const Suffix *suffix = suffixOf(text);
    const QStringView word = suffix ? text.chopped(suffix->text.size()) : text;
    QStringList lines;
    if (std::find(kGroupHeadings.begin(), kGroupHeadings.end(), word) != kGroupHeadings.end())
        lines << QStringLiteral("“%1”是分组标题，本身不写进代码。").arg(word);
    else
        lines << pageWordLines(word);
    if (suffix && suffix->meaning.isEmpty())
        lines << QStringLiteral("后缀“%1”：写进代码时要去掉。").arg(suffix->text);
    else if (suffix)
        lines << QStringLiteral("后缀“%1”：%2").arg(suffix->legendName, suffix->meaning);
    return lines.join(u'\n');
}

CommandTree::CommandTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Six levels in a narrow box: indent less and scroll sideways rather
    // than cut the deepest words off.
    setIndentation(12);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // A double-click picks a word; folding it away at the same time would
    // hide a third of the tree after a few picks. The arrows still fold.
    setExpandsOnDoubleClick(false);

    // parents[level - 1] is the latest item seen at that level.
    std::vector<QTreeWidgetItem *> parents;
    m_items.reserve(commandWords().size());
    for (const CommandWord &word : commandWords()) {
        parents.resize(word.level - 1);
        const QStringList text {word.text.toString()};
        auto *item = parents.empty() ? new QTreeWidgetItem(this, text)
                                     : new QTreeWidgetItem(parents.back(), text);
        item->setToolTip(0, commandWordToolTip(word.text));
        parents.push_back(item);
        m_items.push_back(item);
    }
    expandAll();
}

QString CommandTree::itemText(int position) const
{
    if (position < 1 || position > itemCount())
        return QString();
    return m_items[position - 1]->text(0);
}

} // namespace tesselvo
