#pragma once

#include "compiler/compile.h"
#include "compiler/pagestructure.h"
#include "compiler/structureworker.h"
#include "document/pagesettings.h"
#include "files/gbktext.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTextDocument;
class QTimer;

namespace tesselvo {

// A finding on the page's structure as a stretch of the editor's text.
struct StructureMark
{
    int position; // in the document
    int length;
    QString message;
    QStringList meant {}; // the words the marked word likely should be
    StructureKind kind = StructureKind::Misplaced;
    // Among the marks handed on together, the one whose finding made this
    // one (a command swallowed by one never closed), or -1.
    int cause = -1;
};

// The structure findings of a text as the editor holds it, its lines ending
// as a save writes them; unencodable characters count as one byte each.
// Runs on any thread; checked by `worker` where one is given, else here.
QList<StructureMark> structureMarks(const QString &text, LineEnd lineEnd,
                                    const PageOptions &options, StructureWorker *worker = nullptr);

// Checks the page's structure a short pause after the user stops typing,
// on a thread of its own, never on the way of a keystroke: the text is
// taken at the pause, and the findings are handed on only if the text has
// not changed since. A text longer than kAutomaticLimit characters is
// checked on request only (checkNow). The check runs in a worker process
// (tesselvo-compile beside this program) within its limits, and is ended
// when the marker goes: a window that closes never waits for one.
class StructureMarker : public QObject
{
    Q_OBJECT

public:
    // About a megabyte of GBK: Tidy then takes a few hundred milliseconds
    // and some tens of megabytes.
    static constexpr int kAutomaticLimit = 512 * 1024;
    static constexpr int kPauseMs = 700;

    explicit StructureMarker(QTextDocument *document);
    ~StructureMarker() override;

    // How pages are made, followed from now on; without settings the page
    // is checked as the default page makes it.
    void follow(const PageSettings &settings);
    void setPause(int ms);

    // Checks the text as it stands now, whatever its length.
    void checkNow();
    // Whether the text is short enough to be checked after each pause.
    bool automatic() const;
    // Whether a check is running.
    bool busy() const { return m_running; }

    // The worker program: tesselvo-compile in this program's folder.
    static std::string workerProgram();
    // What a check may take, instead of structureLimits(the source's size).
    void setLimits(const ChildLimits &limits) { m_limits = limits; }

signals:
    // The findings of the text as it stands; `requested` when checkNow
    // asked for them.
    void marksReady(const QList<tesselvo::StructureMark> &marks, bool requested);
    // A pause passed over a text too long to be checked without a request.
    void waitingForRequest();

private:
    void onContentsChange();
    void onPause();
    void start(bool requested);
    void finished(quint64 generation, const QList<StructureMark> &marks, bool requested);

    QTextDocument *m_document;
    QTimer *m_pause;
    const PageSettings *m_settings = nullptr;
    quint64 m_generation = 0; // counts the changes of the text
    bool m_running = false;
    bool m_again = false; // the text changed while a check ran
    bool m_againRequested = false;
    std::optional<ChildLimits> m_limits;
    std::shared_ptr<StructureWorker> m_worker; // of the running check
};

} // namespace tesselvo

Q_DECLARE_METATYPE(tesselvo::StructureMark)
