#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

class QWebEngineUrlRequestJob;

namespace tesselvo {

// The things of the web a page shows (pictures, styles, frames, sounds),
// each fetched once, when the person has said they may be shown, and kept
// in memory while the file stays open: the page is loaded again at every
// pause in typing, and the host that serves them would otherwise learn
// when the person types. Fetched with libcurl on threads of their own,
// without cookies or a referrer, over http and https only, each within
// kMostBytes and kTimeoutMs; quitting waits for none of them.
class WebCopies : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMostBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMostKept = 256 * 1024 * 1024;
    static constexpr long kTimeoutMs = 30000;

    explicit WebCopies(QObject *parent = nullptr);
    ~WebCopies() override;

    // Answers `job` with the copy of the web address `url`, fetching it
    // first when `mayFetch`; without a copy and without leave to fetch,
    // the job fails.
    void serve(QWebEngineUrlRequestJob *job, const QUrl &url, bool mayFetch);
    // Forgets every copy: another file is open.
    void clear();

private:
    struct Copy;
    void answer(QWebEngineUrlRequestJob *job, const Copy &copy) const;
    void fetched(const QString &key, const std::shared_ptr<Copy> &copy);

    QHash<QString, std::shared_ptr<Copy>> m_copies;
    qint64 m_kept = 0;
    // Set when the copies are forgotten: fetches under way give up.
    std::shared_ptr<std::atomic_bool> m_dropped;
};

} // namespace tesselvo
