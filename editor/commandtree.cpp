#include "commandtree.h"

#include "commandwords.h"

#include <QHeaderView>

namespace tesselvo {

CommandTree::CommandTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Six levels in a narrow box: indent less and scroll sideways rather
    // than cut the deepest words off.
    setIndentation(12);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    // parents[level - 1] is the latest item seen at that level.
    std::vector<QTreeWidgetItem *> parents;
    m_items.reserve(commandWords().size());
    for (const CommandWord &word : commandWords()) {
        parents.resize(word.level - 1);
        const QStringList text {word.text.toString()};
        auto *item = parents.empty() ? new QTreeWidgetItem(this, text)
                                     : new QTreeWidgetItem(parents.back(), text);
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
