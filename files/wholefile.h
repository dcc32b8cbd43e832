#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace tesselvo {

struct ReadFile
{
    QByteArray bytes;
    std::optional<QString> error; // the system's reason when the file could not be read
};

// Paths may keep bytes that are not UTF-8 (pathbytes.h): such files are
// read and written by their bytes.

// Reads the whole file at `path`. Anything but a regular file (a folder, a
// FIFO, a device, also behind a link) is refused without being opened.
ReadFile readWholeFile(const QString &path);

// Reads the file at `path` a piece of at most `pieceSize` bytes at a time,
// from byte `from` on, handing each to `take` until the end or until `take`
// answers false; for a long file that need not be held whole. Refuses what
// readWholeFile refuses. Returns the system's reason on failure.
std::optional<QString> readFileInPieces(const QString &path, qsizetype pieceSize,
                                        const std::function<bool(QByteArrayView)> &take,
                                        qint64 from = 0);

// The same for a file already opened for reading, from where it stands.
std::optional<QString> readFileInPieces(QIODevice &file, qsizetype pieceSize,
                                        const std::function<bool(QByteArrayView)> &take);

// Whether the file at `path` opens for reading as readFileInPieces opens it:
// the system's reason (or the refusal) when not.
std::optional<QString> checkReadable(const QString &path);

// Creates or overwrites `path` so that it holds exactly `bytes`. The new
// content is written beside the file and swapped in only when complete, so a
// failed write leaves any old file whole. Returns the system's reason on
// failure.
std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace tesselvo
