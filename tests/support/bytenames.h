#pragma once

// Files and folders named by their bytes, for the tests of names that are
// not UTF-8: POSIX calls, as Qt can neither name nor remove what they make.

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bytenames {

inline bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0700) == 0;
}

inline bool makeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

inline QByteArray readBytes(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "<missing>";
    return file.readAll();
}

inline int removeOne(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

inline void removeTree(const QByteArray &path)
{
    ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace bytenames
