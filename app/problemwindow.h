#pragma once

#include <QList>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tesselvo {

class ProblemList;

// 问题: every problem the editor marks, with its line and column, in the
// text's order; the findings a cause made are folded under it. A click or
// Enter on a problem takes the caret there. A tool window of the main
// window that stands beside it, off the windows beside it.
class ProblemWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kSize {460, 300};
    static constexpr QSize kLeast {240, 140};

    ProblemWindow(ProblemList &problems, QWidget *owner);

    // Shows it, placed afresh beside the owner and off the program's other
    // windows shown (the live preview, the handbook), shrunk as far as
    // kLeast to find room; or brings it to the front where it stands.
    void showBeside();

    QTreeWidget *tree() const { return m_tree; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void onItemChosen(QTreeWidgetItem *item);
    void onWentTo(int index);

    ProblemList &m_problems;
    QLabel *m_summary;
    QLabel *m_detail; // the chosen problem's whole message
    QTreeWidget *m_tree;
    QList<QTreeWidgetItem *> m_items; // per shown problem
};

} // namespace tesselvo
