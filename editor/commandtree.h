#pragma once

#include <QTreeWidget>

#include <vector>

namespace tesselvo {

// The tree of every command word, built from the command word table and
// shown fully expanded. Positions count from 1 in the tree's order, which
// is how the suggestion list walks it.
class CommandTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CommandTree(QWidget *parent = nullptr);

    int itemCount() const { return static_cast<int>(m_items.size()); }
    // The text of the item at `position` (1 to itemCount()).
    QString itemText(int position) const;

private:
    std::vector<QTreeWidgetItem *> m_items; // in the tree's order
};

// What a tree word's tooltip says: the word it becomes in the page, and
// what its suffix means.
QString commandWordToolTip(QStringView text);

} // namespace tesselvo
