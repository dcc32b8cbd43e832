#pragma once

#include "pagefetch.h"

#include <QString>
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

// Asks the maker's server whether there is a notice, and shows it.
class NoticeCheck
{
public:
    NoticeCheck(Platform &platform, QWidget *owner, const QString &noticeBase,
                const FetchLimits &limits = {});

    // Sets the program's name; unless the head page was fetched and reads
    // exactly "1", opens the notice window and returns once it is closed.
    // A fetch that fails shows nothing, and an empty address fetches
    // nothing.
    void checkNotice();

private:
    Platform &m_platform;
    QWidget *m_owner;
    QString m_noticeBase;
    FetchLimits m_limits;
};

} // namespace tesselvo
