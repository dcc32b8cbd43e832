/*
 * Decides where a write to a path would land without opening anything there: lstat looks at the
 * path itself, stat follows a link, and only a regular file, or a missing one whose folder exists,
 * is resolved by realpath; anything else gets the system's reason or a refusal.
 */
#include "files/writetarget.h"

#include "files/pathbytes.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace tesselvo {

namespace {

std::optional<QString> resolved(const QByteArray &path, QByteArray &out)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.constData(), buffer))
        return qt_error_string(errno);
    out = buffer;
    return std::nullopt;
}

} // namespace

WriteTarget writeTarget(const QString &path)
{
    WriteTarget target;
    const QByteArray name = pathBytes(absolutePath(path));
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT) {
            target.refusal = qt_error_string(errno);
            return target;
        }
        // A new file: its folder must be there.
        const qsizetype slash = name.lastIndexOf('/');
        // A name with no slash past its first byte lies in the root, so "/a.txt" checks the folder
        // "/".
        const QByteArray folder = slash <= 0 ? QByteArray("/") : name.left(slash);
        struct stat folderInfo;
        if (::stat(folder.constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
            target.refusal = QStringLiteral("它所在的文件夹已不存在");
            return target;
        }
        QByteArray reached;
        if ((target.refusal = resolved(folder, reached)))
            return target;
        // The name keeps its leading slash, so a resolved root is emptied first: "/a.txt" gives
        // "/a.txt", not "//a.txt".
        target.reached = pathFromBytes((reached == "/" ? QByteArray() : reached) + name.mid(slash));
        return target;
    }
    // Once stat succeeds, `info` describes the link's target, so the checks below judge the file
    // the link leads to.
    if (S_ISLNK(info.st_mode) && ::stat(name.constData(), &info) != 0) {
        target.refusal = QStringLiteral("它是一个链接，指向的文件不存在");
        return target;
    }
    if (S_ISDIR(info.st_mode)) {
        target.refusal = QStringLiteral("它是一个文件夹");
        return target;
    }
    if (!S_ISREG(info.st_mode)) {
        target.refusal = QStringLiteral("不是普通文件");
        return target;
    }
    QByteArray reached;
    if ((target.refusal = resolved(name, reached)))
        return target;
    target.reached = pathFromBytes(reached);
    return target;
}

} // namespace tesselvo
