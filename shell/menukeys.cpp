/*
 * Makes menu keys work across the whole program: Alt shortcuts that open a menu bar menu, and menu
 * items whose shortcut context is widened to the application.
 */
#include "shell/menukeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace tesselvo {

void openMenusWithAlt(QMainWindow &window, const QList<std::pair<QMenu *, int>> &keyed)
{
    for (const auto &[menu, key] : keyed) {
        auto *opens = new QShortcut(QKeySequence(Qt::ALT | key), &window);
        opens->setContext(Qt::ApplicationShortcut);
        // The window is captured by reference; it is also the shortcut's parent, so the shortcut
        // goes before the window does.
        QObject::connect(opens, &QShortcut::activated, menu, [&window, menu = menu] {
            window.raise();
            window.activateWindow();
            window.menuBar()->setActiveAction(menu->menuAction());
        });
    }
}

void keysFromEveryWindow(const QList<QMenu *> &menus)
{
    for (QMenu *menu : menus) {
        for (QAction *action : menu->actions())
            action->setShortcutContext(Qt::ApplicationShortcut);
    }
}

} // namespace tesselvo
