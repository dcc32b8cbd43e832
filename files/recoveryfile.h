#pragma once

#include "files/decodingreader.h"
#include "files/gbktext.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFile;
class QLockFile;

// Unsaved text kept on disk while the editor runs, so that a crash or a power
// cut loses at most the last few seconds of typing. Each running editor has
// its own recovery file in the program's data folder, named after its process
// and guarded by a lock that the editor holds while it runs:
//   recovery-<pid>.rrr   the bytes a save would write, a character GBK
//                        cannot hold escaped (encodeGbkEscaped)
//   recovery-<pid>.info  the source file they belong to and their line ends
//   recovery-<pid>.lock  held by the running editor
// A recovery file whose lock can be taken was left by an editor that did not
// end cleanly. The text and its info are the user's alone (0600, in a folder
// made 0700), and of what the folder holds only regular files of the user's
// own, with no other name, are read: a link, a FIFO or a device put there
// under such a name is passed over unread.
namespace tesselvo {

class PrivateSaveFile;

// What is known of a left recovery file before its text is read.
struct RecoveredSource
{
    QString sourcePath; // empty for a text never saved
    // The info named a path that no file can have (one holding a zero
    // byte): the text is offered as one never saved, and a save asks.
    bool pathRefused = false;
    LineEnd lineEnd = LineEnd::Lf;
    QDateTime written;
    qint64 size = 0; // of the text, in bytes
};

// This editor's own recovery file.
class RecoveryFile
{
public:
    explicit RecoveryFile(const QString &folder);
    ~RecoveryFile();
    RecoveryFile(const RecoveryFile &) = delete;
    RecoveryFile &operator=(const RecoveryFile &) = delete;

    // Replaces the recovery file, atomically, by these bytes. Returns the
    // system's reason on failure.
    std::optional<QString> write(const QByteArray &bytes, const QString &sourcePath,
                                 LineEnd lineEnd);
    // The same in steps: begin, append the bytes as they are made, commit.
    // Until the commit the old recovery file stays; cancel() drops the new.
    std::optional<QString> begin(const QString &sourcePath, LineEnd lineEnd);
    std::optional<QString> append(const QByteArray &bytes);
    std::optional<QString> commit();
    void cancel();
    bool writing() const { return m_pending != nullptr; }
    // Removes the recovery file, as after a save or a clean exit.
    void remove();

    QString path() const;

private:
    QString m_folder;
    QString m_name; // without extension
    std::unique_ptr<QLockFile> m_lock; // taken at the first write
    QString m_writtenInfo; // what the info file holds now
    std::unique_ptr<PrivateSaveFile> m_pending; // the text being written
};

// A recovery file left by an editor that is no longer running. It is held
// (locked) while this object lives, so no other editor offers it meanwhile;
// without discard() it stays for a later start. Its text is opened when it
// is found, but read only when asked for.
class LeftRecovery
{
public:
    ~LeftRecovery();

    // The recovery files left in the folder, newest first, each with its
    // info read and its text opened. Lock files left without a recovery
    // file are cleared away; a recovery file whose lock is not a regular
    // file is passed over (opening a FIFO would wait for a writer forever).
    static std::vector<std::unique_ptr<LeftRecovery>> find(const QString &folder);

    const RecoveredSource &source() const { return m_source; }
    // The text's file.
    QString path() const;
    // Reads and decodes the text on a thread of its own, a piece at a time;
    // once only.
    std::unique_ptr<DecodingReader> read(qsizetype pieceSize);
    // Removes the recovery file for good.
    void discard();

private:
    LeftRecovery() = default;

    QString m_base; // folder and name without extension
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QFile> m_text; // opened as found, until read
    RecoveredSource m_source;
};

} // namespace tesselvo
