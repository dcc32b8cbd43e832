#pragma once

#include <QTreeWidget>

#include <vector>

class QMimeData;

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
    // The tree's place (from 0) of an item, or -1.
    int indexOf(const QTreeWidgetItem *item) const;

protected:
    // A word dragged out carries what the completion list would write for
    // it: brackets, the closing pair and no suffix.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;

private:
    std::vector<QTreeWidgetItem *> m_items; // in the tree's order
};

// What the tooltip of the tree's word at `index` says: what it does, an
// example, what its suffix means, how it is put in the code and the word
// it becomes in the page.
QString commandWordToolTip(QStringView text, std::size_t index);

} // namespace tesselvo
