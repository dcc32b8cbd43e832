#pragma once

#include "files/gbktext.h"

#include <QObject>
#include <QString>
#include <QTextBlock>

#include <optional>

class QTextDocument;
class QTimer;

namespace tesselvo {

class RecoveryFile;

// Writes the editor's text to its recovery file a few lines at a time
// between events, so that keeping a big text safe never holds the window:
// each step encodes lines for a few milliseconds and hands them to the
// file. An edit meanwhile drops the half-written copy; the next write
// starts over (the old copy stays until a new one is complete). The bytes
// are those a save writes, except that a character GBK cannot hold, which a
// save refuses until it is gone, is kept in its escaped form
// (encodeGbkEscaped), so that it comes back as it was typed.
class RecoveryWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStepMs = 4;

    RecoveryWriter(QTextDocument *document, RecoveryFile &file, QObject *parent = nullptr);

    // Begins a write in steps; finished() tells how it went.
    void start(const QString &sourcePath, LineEnd lineEnd);
    // The whole write at once; the system's reason on failure.
    std::optional<QString> writeNow(const QString &sourcePath, LineEnd lineEnd);
    void cancel();
    bool busy() const { return m_block.isValid(); }

signals:
    // A write ended: `ok`, or the reason it failed. Not sent for a write
    // dropped by an edit.
    void finished(bool ok, const QString &reason);

private:
    std::optional<QString> begin(const QString &sourcePath, LineEnd lineEnd);
    // Encodes and writes lines until `budgetMs` has passed (all when < 0).
    // Done: nothing left (the file is committed, or failed with a reason).
    struct Progress
    {
        bool done = false;
        std::optional<QString> failure;
    };
    Progress writeSome(int budgetMs);
    void step();

    QTextDocument *m_document;
    RecoveryFile &m_file;
    QTimer *m_stepTimer;
    QTextBlock m_block; // the next line to write; invalid when idle
    int m_revision = 0; // the document's revision the write started from
    QByteArray m_lineEnd;
};

} // namespace tesselvo
