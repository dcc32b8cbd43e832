#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTemporaryFile>

namespace tesselvo {

// Writes a file as QSaveFile does, beside its final name and swapped in whole
// when complete, but one that only its owner may read or write (0600) from
// the moment it is made: QSaveFile makes a new file with the umask's
// permissions, which leaves unsaved text readable by every user. The file at
// the final name is replaced, never written through, whatever it is (a link
// stays where it points).
class PrivateSaveFile
{
public:
    explicit PrivateSaveFile(const QString &path);
    // Drops a file not committed.
    ~PrivateSaveFile();
    PrivateSaveFile(const PrivateSaveFile &) = delete;
    PrivateSaveFile &operator=(const PrivateSaveFile &) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    // Puts the new file in place of the old one; false when it could not.
    bool commit();
    void cancelWriting();
    QString errorString() const { return m_error; }

private:
    bool fail();

    QString m_path;
    QTemporaryFile m_file;
    QString m_error;
};

} // namespace tesselvo
