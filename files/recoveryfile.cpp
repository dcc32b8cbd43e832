#include "files/recoveryfile.h"

#include "files/pathbytes.h"
#include "files/privatesavefile.h"
#include "files/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tesselvo {

namespace {

const QString kTextSuffix = QStringLiteral(".rrr");
const QString kInfoSuffix = QStringLiteral(".info");
const QString kLockSuffix = QStringLiteral(".lock");

// Only a dead owner makes a lock stale: an editor may sit unchanged for days.
std::unique_ptr<QLockFile> lockFor(const QString &base)
{
    auto lock = std::make_unique<QLockFile>(base + kLockSuffix);
    lock->setStaleLockTime(0);
    return lock;
}

// Takes the lock of a recovery file whose editor is gone. A lock naming this
// very process was left by an earlier one that had the same process number,
// before a restart of the system: it cannot be ours, ours is not taken yet.
bool takeLeftLock(QLockFile &lock)
{
    if (lock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, app;
    if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&pid, &host, &app)
        && pid == QCoreApplication::applicationPid()) {
        lock.removeStaleLockFile();
        return lock.tryLock(0);
    }
    return false;
}

// The path's own bytes, so that a name that is not UTF-8 comes back whole.
QString infoText(const QString &sourcePath, LineEnd lineEnd)
{
    return QStringLiteral("path=%1\nlineEnd=%2\n")
        .arg(QString::fromLatin1(pathBytes(sourcePath).toPercentEncoding()),
             lineEnd == LineEnd::CrLf ? QStringLiteral("crlf") : QStringLiteral("lf"));
}

void readInfo(const QByteArray &info, RecoveredSource &source)
{
    for (const QByteArray &line : info.split('\n')) {
        if (line.startsWith("path=")) {
            // The system ends a name at a zero byte: a save would land on
            // the part before it, a file the user never named.
            const QByteArray path = QByteArray::fromPercentEncoding(line.mid(5));
            source.pathRefused = path.contains('\0');
            source.sourcePath = source.pathRefused ? QString() : pathFromBytes(path);
        } else if (line == "lineEnd=crlf") {
            source.lineEnd = LineEnd::CrLf;
        }
    }
}

// An info is a few lines; anything longer is no info of ours.
constexpr qint64 kMostInfo = 64 << 10;

// The folder is made the user's alone; one that is there already is left as
// it is.
bool makePrivateFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString absolute = QDir(folder).absolutePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    QDir(parent).mkdir(absolute,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(absolute).isDir(); // or another editor made it meanwhile
}

// A recovery file opened for reading, and what the system says of it.
struct OwnFile
{
    std::unique_ptr<QFile> file;
    qint64 size = 0;
    QDateTime written;
};

// Opens a file of the recovery folder for reading, when it is a regular
// file of the user's own with no other name. The checks are made on the
// file opened, so nothing can be swapped in between: the name is not
// followed if it is a link, and opening does not wait on a FIFO or a
// device. A hard link could give a file of someone else's (root's, for
// root) the folder's name, so a file with another name is passed over too.
std::optional<OwnFile> openOwnFile(const QString &path)
{
    OwnFile opened;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || st.st_nlink != 1) {
        ::close(fd);
        return std::nullopt;
    }
    opened.file = std::make_unique<QFile>();
    if (!opened.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    opened.size = st.st_size;
    opened.written = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000
                                                    + st.st_mtim.tv_nsec / 1000000);
#else
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    opened.file = std::make_unique<QFile>(path);
    if (!opened.file->open(QIODevice::ReadOnly))
        return std::nullopt;
    opened.size = opened.file->size();
    opened.written = info.lastModified();
#endif
    return opened;
}

// Whether the lock of a left recovery file may be handed to QLockFile, which
// opens it by name and reads it: a FIFO there would hold the editor before
// its window ever paints, and a device or a link is no lock of ours. A lock
// that is not there is made afresh.
bool lockIsPlainFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
#else
    const QFileInfo info(path);
    return !info.exists() || (!info.isSymLink() && info.isFile());
#endif
}

// Writes a small file in one piece, the user's alone.
std::optional<QString> writePrivateFile(const QString &path, const QByteArray &bytes)
{
    PrivateSaveFile file(path);
    if (!file.open() || !file.write(bytes) || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

RecoveryFile::RecoveryFile(const QString &folder)
    : m_folder(folder),
      m_name(QStringLiteral("recovery-%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')))
{}

RecoveryFile::~RecoveryFile()
{
    cancel();
}

QString RecoveryFile::path() const
{
    return QDir(m_folder).filePath(m_name + kTextSuffix);
}

std::optional<QString> RecoveryFile::write(const QByteArray &bytes, const QString &sourcePath,
                                           LineEnd lineEnd)
{
    if (std::optional<QString> reason = begin(sourcePath, lineEnd))
        return reason;
    if (std::optional<QString> reason = append(bytes))
        return reason;
    return commit();
}

std::optional<QString> RecoveryFile::begin(const QString &sourcePath, LineEnd lineEnd)
{
    cancel();
    const QString base = QDir(m_folder).filePath(m_name);
    if (!m_lock) {
        if (!makePrivateFolder(m_folder))
            return QStringLiteral("无法建立文件夹“%1”").arg(m_folder);
        auto lock = lockFor(base);
        if (!lock->tryLock(0))
            return QStringLiteral("无法锁定“%1”").arg(lock->fileName());
        m_lock = std::move(lock);
    }
    // The info first: a crash between the two writes leaves new text beside
    // the right info, never the reverse.
    const QString info = infoText(sourcePath, lineEnd);
    if (info != m_writtenInfo) {
        if (const std::optional<QString> reason
            = writePrivateFile(base + kInfoSuffix, info.toUtf8()))
            return reason;
        m_writtenInfo = info;
    }
    m_pending = std::make_unique<PrivateSaveFile>(base + kTextSuffix);
    if (!m_pending->open()) {
        const QString reason = m_pending->errorString();
        m_pending.reset();
        return reason;
    }
    return std::nullopt;
}

std::optional<QString> RecoveryFile::append(const QByteArray &bytes)
{
    if (!m_pending)
        return QStringLiteral("没有正在写的恢复文件");
    if (m_pending->write(bytes))
        return std::nullopt;
    const QString reason = m_pending->errorString();
    cancel();
    return reason;
}

std::optional<QString> RecoveryFile::commit()
{
    if (!m_pending)
        return QStringLiteral("没有正在写的恢复文件");
    const bool committed = m_pending->commit();
    const QString reason = m_pending->errorString();
    m_pending.reset();
    if (committed)
        return std::nullopt;
    return reason;
}

void RecoveryFile::cancel()
{
    if (!m_pending)
        return;
    m_pending->cancelWriting();
    m_pending.reset();
}

void RecoveryFile::remove()
{
    cancel();
    if (!m_lock)
        return;
    const QString base = QDir(m_folder).filePath(m_name);
    QFile::remove(base + kTextSuffix);
    QFile::remove(base + kInfoSuffix);
    m_writtenInfo.clear();
}

LeftRecovery::~LeftRecovery() = default;

std::vector<std::unique_ptr<LeftRecovery>> LeftRecovery::find(const QString &folder)
{
    std::vector<std::unique_ptr<LeftRecovery>> found;
    const QDir dir(folder);
    for (const QString &lockName :
         dir.entryList({QStringLiteral("recovery-*") + kLockSuffix}, QDir::Files | QDir::Hidden)) {
        const QString base = dir.filePath(lockName.chopped(kLockSuffix.size()));
        if (QFileInfo::exists(base + kTextSuffix) || !lockIsPlainFile(base + kLockSuffix))
            continue;
        auto lock = lockFor(base);
        if (takeLeftLock(*lock))
            lock->unlock(); // and the file goes with it
    }
    for (const QString &textName :
         dir.entryList({QStringLiteral("recovery-*") + kTextSuffix}, QDir::Files)) {
        std::unique_ptr<LeftRecovery> left(new LeftRecovery);
        left->m_base = dir.filePath(textName.chopped(kTextSuffix.size()));
        if (!lockIsPlainFile(left->m_base + kLockSuffix))
            continue;
        left->m_lock = lockFor(left->m_base);
        if (!takeLeftLock(*left->m_lock))
            continue; // its editor is still running
        std::optional<OwnFile> text = openOwnFile(left->m_base + kTextSuffix);
        if (!text)
            continue;
        left->m_text = std::move(text->file);
        left->m_source.size = text->size;
        left->m_source.written = text->written;
        if (std::optional<OwnFile> info = openOwnFile(left->m_base + kInfoSuffix)) {
            const QByteArray bytes = info->file->read(kMostInfo);
            readInfo(bytes, left->m_source);
        }
        found.push_back(std::move(left));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a->m_source.written > b->m_source.written;
    });
    return found;
}

QString LeftRecovery::path() const
{
    return m_base + kTextSuffix;
}

std::unique_ptr<DecodingReader> LeftRecovery::read(qsizetype pieceSize)
{
    if (!m_text)
        return nullptr;
    return std::make_unique<DecodingReader>(std::move(m_text), m_source.lineEnd, pieceSize);
}

void LeftRecovery::discard()
{
    QFile::remove(m_base + kTextSuffix);
    QFile::remove(m_base + kInfoSuffix);
    m_lock.reset();
}

} // namespace tesselvo
