#include "files/wholefile.h"

#include "files/pathbytes.h"
#include "files/writetarget.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesselvo {

namespace {

// Opening a FIFO waits for a writer and a device may never end, and either
// would hold the whole window: only regular files are read.
std::optional<QString> refusal(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("不是普通文件");
    return std::nullopt;
}

// Opens `file` for reading: through Qt when Qt can name it, else by its
// bytes. The system's reason or the refusal when it cannot be read.
std::optional<QString> openForReading(QFile &file, const QString &path)
{
    if (qtNamesPath(path)) {
        if (std::optional<QString> refused = refusal(path))
            return refused;
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        return std::nullopt;
    }
    const OpenedFile opened = openRegularFile(pathBytes(path));
    if (opened.error)
        return opened.error;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return file.errorString();
    }
    return std::nullopt;
}

// Replaces the file whose name Qt cannot read as QSaveFile would: a new file
// beside it, renamed over it once complete, with the old file's permission
// bits, through a link to the file it names.
std::optional<QString> writeByBytes(const QString &path, const QByteArray &bytes)
{
    const auto reason = [] { return qt_error_string(errno); };
    QByteArray target = pathBytes(absolutePath(path));
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        char resolved[PATH_MAX];
        if (!::realpath(target.constData(), resolved))
            return reason();
        target = resolved;
        if (S_ISDIR(old.st_mode))
            return qt_error_string(EISDIR);
        if (::access(target.constData(), W_OK) != 0)
            return reason();
    }
    const QByteArray folder = target.left(qMax<qsizetype>(target.lastIndexOf('/'), 1));
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = folder + "/.tesselvo-"
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return reason();
    }
    if (fd < 0)
        return reason();
    std::optional<QString> failure;
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        failure = reason();
    for (qsizetype done = 0; !failure && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno != EINTR)
            failure = reason();
        else if (wrote > 0)
            done += wrote;
    }
    if (!failure && ::fsync(fd) != 0)
        failure = reason();
    if (::close(fd) != 0 && !failure)
        failure = reason();
    if (!failure && ::rename(temporary.constData(), target.constData()) != 0)
        failure = reason();
    if (failure)
        ::unlink(temporary.constData());
    return failure;
}

} // namespace

ReadFile readWholeFile(const QString &path)
{
    ReadFile result;
    QFile file;
    if ((result.error = openForReading(file, path)))
        return result;
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        result.bytes.clear();
    }
    return result;
}

std::optional<QString> readFileInPieces(const QString &path, qsizetype pieceSize,
                                        const std::function<bool(QByteArrayView)> &take,
                                        qint64 from)
{
    QFile file;
    if (std::optional<QString> refused = openForReading(file, path))
        return refused;
    if (from > 0 && !file.seek(from))
        return file.errorString();
    return readFileInPieces(file, pieceSize, take);
}

std::optional<QString> readFileInPieces(QIODevice &file, qsizetype pieceSize,
                                        const std::function<bool(QByteArrayView)> &take)
{
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), pieceSize);
        if (got < 0)
            return file.errorString();
        if (got == 0 || !take(QByteArrayView(piece.constData(), got)))
            return std::nullopt;
    }
}

std::optional<QString> checkReadable(const QString &path)
{
    QFile file;
    return openForReading(file, path);
}

std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // A FIFO, a device or a folder at the name is no file to replace: a
    // save swapped in beside it would put a plain file in its place (as
    // root, even where /dev/null stood).
    if (const std::optional<QString> refusal = writeTarget(path).refusal)
        return refusal;
    if (!qtNamesPath(path))
        return writeByBytes(path, bytes);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace tesselvo
