#include "notice/notice.h"

#include "files/gbktext.h"
#include "notice/noticewindow.h"
#include "shell/platform.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace tesselvo {

namespace {

// Whether a person would see anything of `text`: an empty page, or one of
// blanks or zero bytes only (a compressed page of zeros, cut at the limit),
// would stand as an empty window in front of the editor.
bool hasVisibleText(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint c) {
        return QChar::isPrint(char32_t(c)) && !QChar::isSpace(char32_t(c));
    });
}

} // namespace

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
    : QObject(owner), m_platform(platform), m_owner(owner), m_noticeBase(noticeBase),
      m_limits(limits)
{
    // Both pages share one deadline, a second longer than a single fetch may
    // take: a server that lets each page come just in time cannot hold the
    // check for two time-outs, and a notice that turned up long after the
    // start would break into the user's work.
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        delete m_fetch;
        m_fetch = nullptr;
        emit finished();
    });
}

void NoticeCheck::checkNotice()
{
    m_appName = QStringLiteral("TesselvoV131");
    if (m_noticeBase.isEmpty()) {
        emit finished();
        return;
    }
    m_deadline.start(m_limits.timeout + 1s);
    fetch(m_appName + QStringLiteral("头.htm"), &NoticeCheck::onHeadFetched);
}

void NoticeCheck::fetch(const QString &pageName, void (NoticeCheck::*then)())
{
    m_fetch = new PageFetch(noticePageUrl(m_noticeBase, pageName), m_limits, this);
    // Queued, so that the notice window opens once the socket's handlers
    // are done.
    connect(m_fetch, &PageFetch::finished, this, then, Qt::QueuedConnection);
    m_fetch->start();
}

// The fetched page as text (GBK, up to its first zero byte); nothing when
// it failed.
std::optional<QString> NoticeCheck::takePage()
{
    const std::optional<QByteArray> page = m_fetch->page();
    m_fetch->deleteLater();
    m_fetch = nullptr;
    if (!page)
        return std::nullopt;
    return decodeGbk(*page).text;
}

void NoticeCheck::onHeadFetched()
{
    if (!m_fetch) // the deadline came first
        return;
    const std::optional<QString> head = takePage();
    if (!head || *head == QStringLiteral("1")) {
        m_deadline.stop();
        emit finished();
        return;
    }
    m_heading = *head;
    fetch(m_appName + QStringLiteral("身.htm"), &NoticeCheck::onBodyFetched);
}

void NoticeCheck::onBodyFetched()
{
    if (!m_fetch)
        return;
    m_deadline.stop();
    if (const std::optional<QString> body = takePage(); body && hasVisibleText(*body)) {
        NoticeWindow window(m_owner, m_heading, *body);
        m_platform.runDialog(window);
    }
    emit finished();
}

} // namespace tesselvo
