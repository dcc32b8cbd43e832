#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QWebEngineUrlRequestJob;

namespace tesselvo {

// The files of the source's folder as the preview's page reaches them
// through its relative addresses. A file is found and opened on a thread of
// the files' own and handed to the browser engine as a stream that it reads
// on its own thread, a piece at a time and from any byte on (a video's
// Range requests), so a film of hundreds of MB neither holds the window nor
// sits in memory. Only regular files are served: a FIFO or a device would
// wait or never end. Nothing outside the folder can be reached: a path
// climbs no higher than the folder, and a link that leads out of it is
// refused.
class PreviewFiles : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder; }

    // The file (its bytes) an address under `folder` stands for, links
    // resolved; nothing when it leads to nothing that may be served. An
    // address's percent-encoded bytes are the name's bytes; a name the
    // address spells in UTF-8 is also found under its GBK bytes, as a
    // folder made on a Chinese Windows names its files.
    static std::optional<QByteArray> localFile(const QString &folder, const QUrl &url);

    // Answers `job`, an address under the page, with its file; the answer
    // comes later, from the window's event loop.
    void serve(QWebEngineUrlRequestJob *job);

private:
    QString m_folder;
};

} // namespace tesselvo
