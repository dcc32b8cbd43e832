#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace tesselvo {

// A file's name on this system is bytes. Qt 6 reads them as UTF-8 and turns
// each byte that is not UTF-8 into U+FFFD, which names no file any more: a
// folder unpacked from an archive made on a Chinese Windows has GBK names.
// The program's paths keep such bytes instead, each as a lone surrogate
// U+DC80..U+DCFF, which no valid UTF-8 decodes to; a name that is UTF-8
// reads exactly as Qt reads it.
QString pathFromBytes(QByteArrayView bytes);
QByteArray pathBytes(QStringView path);

// Whether Qt's own file classes reach the file at `path`: its bytes are
// UTF-8 (or it names one of Qt's resources).
bool qtNamesPath(QStringView path);

// A path as a UTF-8 text keeps it (a settings file): as it stands when Qt
// reads its bytes back unchanged, else as a file address of its bytes.
QString storedPath(const QString &path);
QString pathFromStored(const QString &stored);

// The path as a person reads it: bytes that are not UTF-8 read as GBK.
QString readablePath(const QString &path);

// `path` from the root: a relative path is taken from the working folder,
// which may have a name Qt cannot read either. Nothing else is resolved.
QString absolutePath(const QString &path);
// The folder `path` stands in (up to its last '/').
QString folderOf(const QString &path);

// What stands at `path`, following links.
enum class PathKind { Missing, RegularFile, Folder, Other };
PathKind pathKind(const QString &path);

// A regular file opened for reading, by its bytes. A FIFO, a device or a
// folder (also behind a link) is refused without waiting and without being
// opened for good: opening a FIFO waits for a writer.
struct OpenedFile
{
    int fd = -1; // the caller's to close
    qint64 size = 0;
    std::optional<QString> error; // the system's reason, or the refusal
};
OpenedFile openRegularFile(QByteArrayView path);

} // namespace tesselvo
