/*
 * Rebuilds a menu of the document's recent files when it is about to open, when the list changes
 * and once at construction; each item reopens its path through openRecent.
 */
#include "app/recentmenu.h"

#include "document/sourcedocument.h"
#include "files/pathbytes.h"

#include <QDir>

namespace tesselvo {

RecentMenu::RecentMenu(SourceDocument &document, QWidget *parent)
    : QMenu(QStringLiteral("最近打开"), parent), m_document(document)
{
    connect(this, &QMenu::aboutToShow, this, &RecentMenu::fill);
    connect(&m_document, &SourceDocument::recentFilesChanged, this, &RecentMenu::fill);
    fill();
}

void RecentMenu::fill()
{
    // Later: the menu may be refilled by one of its own items.
    for (QAction *old : actions()) {
        removeAction(old);
        // deleteLater, not delete: openRecent may change the list and refill the menu while the
        // triggered action is still running.
        old->deleteLater();
    }
    const QStringList recent = m_document.recentFiles();
    for (int i = 0; i < recent.size(); ++i) {
        QString shown = QDir::toNativeSeparators(readablePath(recent[i]));
        // Doubled so an '&' in a path shows as itself rather than marking a key; the leading &%1
        // makes the item's number its key.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        action->setData(recent[i]);
        connect(action, &QAction::triggered, &m_document,
                [this, path = recent[i]] { m_document.openRecent(path); });
    }
    if (recent.isEmpty())
        addAction(QStringLiteral("（无）"))->setEnabled(false);
}

} // namespace tesselvo
