#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

} // namespace

ReadFile readWholeFile(const QString &path)
{
    ReadFile result;
    if ((result.error = refusal(path)))
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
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
    if (std::optional<QString> refused = refusal(path))
        return refused;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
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
    if (std::optional<QString> refused = refusal(path))
        return refused;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes)
{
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
