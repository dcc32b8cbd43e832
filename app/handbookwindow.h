#pragma once

#include "preview/exampleview.h"

#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tesselvo {

// 命令手册: every word of the command tree with what it does and an example
// as it is typed, the chosen word's example drawn as a browser shows it
// where a view for it is given. A tool window beside the editor, open
// while the person writes.
class HandbookWindow : public QWidget
{
    Q_OBJECT

public:
    // Without a maker the examples are not drawn.
    explicit HandbookWindow(const ExampleViewMaker &makeView, QWidget *parent = nullptr);

    // Chooses the tree's word at `index` (from 0), showing it even where
    // the filter hid it.
    void showEntry(std::size_t index);
    std::optional<std::size_t> currentEntry() const;
    // Shows only the words whose word, meaning or example holds `text`,
    // with the words they stand under.
    void setFilter(const QString &text);

    ExampleView *exampleView() const { return m_view; }

private:
    void onCurrentChanged();

    QLineEdit *m_filter = nullptr;
    QTreeWidget *m_words = nullptr;
    QLabel *m_word = nullptr;
    QLabel *m_meaning = nullptr;
    QLineEdit *m_example = nullptr;
    ExampleView *m_view = nullptr;
    std::vector<QTreeWidgetItem *> m_items; // in the tree's order
};

} // namespace tesselvo
