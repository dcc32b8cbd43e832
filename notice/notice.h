#pragma once

#include "notice/pagefetch.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QWidget;

namespace tesselvo {

class Platform;

// Opens the maker's home page in the desktop's browser; an empty address
// does nothing.
void launchHomePage(Platform &platform, const QString &address);

// The address of one of the maker's notice pages: the folder address, then
// the page name as GBK bytes, percent-encoded as a server expects that file
// name to arrive.
QUrl noticePageUrl(const QString &noticeBase, const QString &pageName);

// Asks the maker's server whether there is a notice, and shows it. The
// check belongs to the window the notice stands in front of, and runs while
// that window goes on taking input.
class NoticeCheck : public QObject
{
    Q_OBJECT

public:
    NoticeCheck(Platform &platform, QWidget *owner, const QString &noticeBase,
                const FetchLimits &limits = {});

    // Sets the program's name, starts fetching the head page and returns.
    // Unless the head page reads exactly "1", the body page follows, and
    // once both have arrived the notice window opens in front of the owner.
    // A fetch that fails shows nothing, nor does a body page with nothing
    // visible in it; an empty address fetches nothing.
    void checkNotice();
    // The program's name and version without the point, from which the
    // notice pages' names are made; set by checkNotice().
    const QString &appName() const { return m_appName; }

signals:
    // The check is over: the notice window was closed, or there was nothing
    // to show.
    void finished();

private:
    void fetch(const QString &pageName, void (NoticeCheck::*then)());
    std::optional<QString> takePage();
    void onHeadFetched();
    void onBodyFetched();

    Platform &m_platform;
    QWidget *m_owner;
    QString m_noticeBase;
    FetchLimits m_limits;
    QTimer m_deadline;
    PageFetch *m_fetch = nullptr; // the page on its way
    QString m_heading;
    QString m_appName;
};

} // namespace tesselvo
