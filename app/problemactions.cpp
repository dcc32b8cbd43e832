/*
 * Puts the problem list's commands into a menu and keeps the state line's problem count in step
 * with the ProblemList. addTo should run before showList, because the window receives the F8
 * actions that addTo stores.
 */
#include "app/problemactions.h"

#include "app/problemwindow.h"
#include "app/stateline.h"
#include "editor/problemlist.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace tesselvo {

ProblemActions::ProblemActions(ProblemList &problems, StateLine &stateLine, QWidget *owner)
    : QObject(owner), m_problems(problems), m_stateLine(stateLine), m_owner(owner)
{
    // Each change to the list sends its new count to the state line.
    connect(&m_problems, &ProblemList::changed, this,
            [this] { m_stateLine.setProblemCount(m_problems.count()); });
}

void ProblemActions::addTo(QMenu *menu)
{
    menu->addAction(QStringLiteral("问题列表"), this, &ProblemActions::showList);
    // goToNext and goToPrevious return the text the state line shows after the jump.
    m_keys = {menu->addAction(QStringLiteral("下一处问题"), QKeySequence(Qt::Key_F8), this,
                              [this] { m_stateLine.showDone(m_problems.goToNext()); }),
              menu->addAction(QStringLiteral("上一处问题"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                              this, [this] { m_stateLine.showDone(m_problems.goToPrevious()); })};
}

void ProblemActions::showList()
{
    // Made once, on first use, as a child of m_owner; the stored actions let F8 and Shift+F8 work
    // while the window has the focus.
    if (!m_window) {
        m_window = new ProblemWindow(m_problems, m_owner);
        m_window->addActions(m_keys);
    }
    m_window->showBeside();
}

} // namespace tesselvo
