#include "pagefetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tesselvo {

std::optional<QByteArray> fetchPage(const QUrl &url, const FetchLimits &limits)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = manager.get(request);

    QByteArray page;
    bool full = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        page += reply->read(limits.maxBytes - page.size());
        if (page.size() >= limits.maxBytes) {
            full = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(limits.timeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok
        = !timedOut && status == 200 && (full || reply->error() == QNetworkReply::NoError);
    if (ok && !full)
        page += reply->read(limits.maxBytes - page.size());
    delete reply;
    if (!ok)
        return std::nullopt;
    return page;
}

} // namespace tesselvo
