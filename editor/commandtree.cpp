#include "editor/commandtree.h"

#include "compiler/sourcechecks.h"
#include "compiler/translate.h"
#include "editor/commandwords.h"
#include "editor/handbook.h"
#include "editor/completioncontext.h"
#include "editor/sourceeditor.h"
#include "editor/suffixes.h"
#include "files/gbktext.h"

#include <QHeaderView>
#include <QMimeData>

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

QString commandWordToolTip(QStringView text, std::size_t index)
{
    const Suffix *suffix = suffixOf(text);
    const QStringView word = suffix ? text.chopped(suffix->text.size()) : text;
    const HandbookEntry &entry = handbookEntry(index);
    QStringList lines {QStringLiteral("%1：%2").arg(text, entry.meaning)};
    if (!entry.example.isEmpty())
        lines << QStringLiteral("例如：%1").arg(entry.example);
    const bool heading
        = std::find(kGroupHeadings.begin(), kGroupHeadings.end(), word) != kGroupHeadings.end();
    if (heading)
        lines << QStringLiteral("“%1”是分组标题，本身不写进代码。").arg(word);
    if (suffix && suffix->meaning.isEmpty())
        lines << QStringLiteral("后缀“%1”：写进代码时要去掉。").arg(suffix->text);
    else if (suffix)
        lines << QStringLiteral("后缀“%1”：%2").arg(suffix->legendName, suffix->meaning);
    if (!heading) {
        lines << QStringLiteral("双击或按回车：把“%1”加到代码末尾。").arg(text)
              << QStringLiteral("拖到代码里：在放下的地方写入，括号和结束命令都带上，不带后缀。");
        lines << pageWordLines(word);
    }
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
    // Long words are shown whole; the box scrolls sideways.
    setTextElideMode(Qt::ElideNone);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);

    // parents[level - 1] is the latest item seen at that level.
    std::vector<QTreeWidgetItem *> parents;
    m_items.reserve(commandWords().size());
    for (const CommandWord &word : commandWords()) {
        parents.resize(word.level - 1);
        const QStringList text {word.text.toString()};
        auto *item = parents.empty() ? new QTreeWidgetItem(this, text)
                                     : new QTreeWidgetItem(parents.back(), text);
        item->setToolTip(0, commandWordToolTip(word.text, m_items.size()));
        if (word.text.endsWith(u"[n]"))
            item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
        parents.push_back(item);
        m_items.push_back(item);
    }
    expandAll();
}

int CommandTree::indexOf(const QTreeWidgetItem *item) const
{
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

QStringList CommandTree::mimeTypes() const
{
    return {QString::fromLatin1(kWordMimeType), QStringLiteral("text/plain")};
}

QMimeData *CommandTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (items.size() != 1)
        return nullptr;
    const int index = indexOf(items.front());
    if (index < 0)
        return nullptr;
    const std::optional<CompletionOffer> offer = treeWordOffer(static_cast<std::size_t>(index));
    if (!offer)
        return nullptr;
    auto *data = new QMimeData;
    data->setText(offer->insert);
    data->setData(QString::fromLatin1(kWordMimeType), QByteArray::number(offer->caretBack));
    return data;
}

QString CommandTree::itemText(int position) const
{
    if (position < 1 || position > itemCount())
        return QString();
    return m_items[position - 1]->text(0);
}

} // namespace tesselvo
