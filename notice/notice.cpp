#include "notice.h"

#include "gbktext.h"
#include "noticewindow.h"
#include "platform.h"
#include "programexit.h"

namespace tesselvo {

void launchHomePage(Platform &platform, const QString &address)
{
    if (address.isEmpty())
        return;
    const QString withScheme
        = address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address;
    platform.openUrl(QUrl(withScheme));
}

QUrl noticePageUrl(const QString &noticeBase, const QString &pageName)
{
    const QByteArray name = encodeGbk(pageName, LineEnd::Lf).bytes;
    return QUrl::fromEncoded(QUrl(noticeBase).toEncoded() + name.toPercentEncoding());
}

NoticeCheck::NoticeCheck(Platform &platform, QWidget *owner, const QString &noticeBase,
                         const FetchLimits &limits)
    : m_platform(platform), m_owner(owner), m_noticeBase(noticeBase), m_limits(limits)
{}

void NoticeCheck::checkNotice()
{
    appName() = QStringLiteral("TesselvoV131");
    if (m_noticeBase.isEmpty())
        return;
    const QUrl head = noticePageUrl(m_noticeBase, appName() + QStringLiteral("头.htm"));
    const std::optional<QByteArray> page = fetchPage(head, m_limits);
    if (!page || decodeGbk(*page).text == QStringLiteral("1"))
        return;
    NoticeWindow window(
        m_owner, head, noticePageUrl(m_noticeBase, appName() + QStringLiteral("身.htm")), m_limits);
    m_platform.runDialog(window);
}

} // namespace tesselvo
