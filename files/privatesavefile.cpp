#include "files/privatesavefile.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace tesselvo {

// QTemporaryFile makes its file with O_EXCL and mode 0600, under a name of
// its own beside the final one, so the rename stays on one file system.
PrivateSaveFile::PrivateSaveFile(const QString &path)
    : m_path(path), m_file(path + QStringLiteral(".XXXXXX"))
{}

PrivateSaveFile::~PrivateSaveFile()
{
    cancelWriting();
}

bool PrivateSaveFile::open()
{
    m_error.clear();
    return m_file.open() || fail();
}

bool PrivateSaveFile::write(QByteArrayView bytes)
{
    return m_file.write(bytes.data(), bytes.size()) == bytes.size() || fail();
}

bool PrivateSaveFile::commit()
{
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("文件没有打开");
        return false;
    }
    if (!m_file.flush())
        return fail();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail();
    const QString written = m_file.fileName();
#ifdef Q_OS_UNIX
    // rename(2) replaces the old file in one step; QFile::rename refuses to
    // replace one.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(m_path).constData())
        != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(written);
        return false;
    }
#else
    QFile::remove(m_path);
    if (!QFile::rename(written, m_path)) {
        m_error = QStringLiteral("无法把“%1”改名为“%2”").arg(written, m_path);
        QFile::remove(written);
        return false;
    }
#endif
    m_file.setAutoRemove(false);
    return true;
}

void PrivateSaveFile::cancelWriting()
{
    if (m_file.isOpen())
        m_file.remove();
}

bool PrivateSaveFile::fail()
{
    m_error = m_file.errorString();
    return false;
}

} // namespace tesselvo
