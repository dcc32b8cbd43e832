#include "recoveryfile.h"

#include "pathbytes.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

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
        if (line.startsWith("path="))
            source.sourcePath = pathFromBytes(QByteArray::fromPercentEncoding(line.mid(5)));
        else if (line == "lineEnd=crlf")
            source.lineEnd = LineEnd::CrLf;
    }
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
        if (!QDir().mkpath(m_folder))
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
        if (const std::optional<QString> reason = writeWholeFile(base + kInfoSuffix, info.toUtf8()))
            return reason;
        m_writtenInfo = info;
    }
    m_pending = std::make_unique<QSaveFile>(base + kTextSuffix);
    if (!m_pending->open(QIODevice::WriteOnly)) {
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
    if (m_pending->write(bytes) == bytes.size())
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
        if (QFileInfo::exists(base + kTextSuffix))
            continue;
        auto lock = lockFor(base);
        if (takeLeftLock(*lock))
            lock->unlock(); // and the file goes with it
    }
    for (const QString &textName :
         dir.entryList({QStringLiteral("recovery-*") + kTextSuffix}, QDir::Files)) {
        std::unique_ptr<LeftRecovery> left(new LeftRecovery);
        left->m_base = dir.filePath(textName.chopped(kTextSuffix.size()));
        left->m_lock = lockFor(left->m_base);
        if (!takeLeftLock(*left->m_lock))
            continue; // its editor is still running
        const QString textPath = left->m_base + kTextSuffix;
        const ReadFile text = readWholeFile(textPath);
        if (text.error)
            continue;
        left->m_source.bytes = text.bytes;
        left->m_source.written = QFileInfo(textPath).lastModified();
        const ReadFile info = readWholeFile(left->m_base + kInfoSuffix);
        if (!info.error)
            readInfo(info.bytes, left->m_source);
        found.push_back(std::move(left));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a->m_source.written > b->m_source.written;
    });
    return found;
}

void LeftRecovery::discard()
{
    QFile::remove(m_base + kTextSuffix);
    QFile::remove(m_base + kInfoSuffix);
    m_lock.reset();
}

} // namespace tesselvo
