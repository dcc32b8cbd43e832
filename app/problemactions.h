#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace tesselvo {

class ProblemList;
class ProblemWindow;
class StateLine;

// The text's problems as the 文件 menu offers them: 问题列表, a window made
// when first asked for, and 下一处问题 (F8) and 上一处问题 (Shift+F8), which
// work in that window too. The state line tells where each step went and
// how many problems there are.
class ProblemActions : public QObject
{
    Q_OBJECT

public:
    ProblemActions(ProblemList &problems, StateLine &stateLine, QWidget *owner);

    // Puts 问题列表, 下一处问题 and 上一处问题 into `menu`.
    void addTo(QMenu *menu);
    // The list, beside the owner and off the program's other windows.
    void showList();
    ProblemWindow *window() const { return m_window; }

private:
    ProblemList &m_problems;
    StateLine &m_stateLine;
    QWidget *m_owner;
    QList<QAction *> m_keys;
    ProblemWindow *m_window = nullptr;
};

} // namespace tesselvo
