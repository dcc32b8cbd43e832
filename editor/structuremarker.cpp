#include "editor/structuremarker.h"

#include "compiler/pagestructure.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesselvo {

QList<StructureMark> structureMarks(const QString &text, LineEnd lineEnd,
                                    const PageOptions &options, StructureWorker *worker)
{
    // The source bytes, and where each line starts in them and in the text.
    std::string source;
    std::vector<std::size_t> lineBytes; // where each line starts in the source
    std::vector<qsizetype> lineUnits; // and in the text
    std::vector<qsizetype> unitOfByte;
    const std::string_view lineEndBytes = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    for (qsizetype at = 0;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        const bool last = end < 0;
        if (last)
            end = text.size();
        lineBytes.push_back(source.size());
        lineUnits.push_back(at);
        const QByteArray bytes = encodeGbkLine(QStringView(text).mid(at, end - at), unitOfByte);
        source.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (last)
            break;
        source.append(lineEndBytes);
        at = end + 1;
    }

    const std::vector<StructureFinding> findings
        = worker ? worker->check(source, options) : checkStructure(source, options);
    QList<StructureMark> marks;
    marks.reserve(static_cast<qsizetype>(findings.size()));
    std::size_t unitsOf = static_cast<std::size_t>(-1); // the line unitOfByte holds
    std::unordered_map<std::uint64_t, int> unclosedAt; // where each unclosed command's word starts
    for (const StructureFinding &f : findings) {
        const std::size_t line = static_cast<std::size_t>(
            std::upper_bound(lineBytes.begin(), lineBytes.end(), f.start) - lineBytes.begin() - 1);
        const qsizetype lineStart = lineUnits[line];
        const qsizetype lineEndUnit
            = line + 1 < lineUnits.size() ? lineUnits[line + 1] - 1 : text.size();
        if (unitsOf != line) {
            encodeGbkLine(QStringView(text).mid(lineStart, lineEndUnit - lineStart), unitOfByte);
            unitsOf = line;
        }
        // Bytes of the line as units of the text; the line end and past it
        // stand at the line's end.
        const auto unitAt = [&](std::uint64_t byte) {
            const std::uint64_t inLine = byte - lineBytes[line];
            return inLine < unitOfByte.size() ? lineStart + unitOfByte[inLine] : lineEndUnit;
        };
        const qsizetype from = unitAt(f.start);
        const qsizetype to = std::max(unitAt(f.start + f.length), from);
        QStringList meant;
        for (std::string_view word : f.meant)
            meant << QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
        int cause = -1;
        if (f.kind == StructureKind::Unclosed) {
            unclosedAt.emplace(f.start, static_cast<int>(marks.size()));
        } else if (f.kind == StructureKind::Misplaced && f.inside != StructureFinding::kNoPlace) {
            const auto it = unclosedAt.find(f.inside);
            if (it != unclosedAt.end())
                cause = it->second;
        }
        marks.append({static_cast<int>(from), static_cast<int>(to - from),
                      QString::fromStdString(f.message), meant, f.kind, cause});
    }
    return marks;
}

StructureMarker::StructureMarker(QTextDocument *document)
    : QObject(document), m_document(document), m_pause(new QTimer(this))
{
    qRegisterMetaType<StructureMark>();
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, &StructureMarker::onPause);
    // A document tells of changes only once it has a layout.
    document->documentLayout();
    connect(document, &QTextDocument::contentsChange, this, &StructureMarker::onContentsChange);
}

StructureMarker::~StructureMarker()
{
    // The check's thread returns once its worker is ended, so the program's
    // end does not wait for it.
    if (m_worker)
        m_worker->stop();
}

std::string StructureMarker::workerProgram()
{
    const QString program
        = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kWorkerProgram);
    return QFile::encodeName(program).toStdString();
}

void StructureMarker::follow(const PageSettings &settings)
{
    m_settings = &settings;
    connect(&settings, &PageSettings::changed, this, &StructureMarker::onContentsChange);
    onContentsChange();
}

void StructureMarker::setPause(int ms)
{
    m_pause->setInterval(ms);
}

bool StructureMarker::automatic() const
{
    return m_document->characterCount() <= kAutomaticLimit;
}

// A keystroke only counts the change and restarts the pause.
void StructureMarker::onContentsChange()
{
    ++m_generation;
    m_pause->start();
}

void StructureMarker::onPause()
{
    if (!automatic()) {
        emit waitingForRequest();
        return;
    }
    start(false);
}

void StructureMarker::checkNow()
{
    m_pause->stop();
    start(true);
}

void StructureMarker::start(bool requested)
{
    if (m_running) {
        // One check at a time: the next starts when this one is done.
        m_again = true;
        m_againRequested = m_againRequested || requested;
        return;
    }
    m_running = true;
    const quint64 generation = m_generation;
    const QString text = m_document->toPlainText();
    const LineEnd lineEnd = m_settings ? m_settings->lineEnd() : LineEnd::Lf;
    const PageOptions options = m_settings ? m_settings->options() : PageOptions();
    QPointer<StructureMarker> self(this);
    m_worker = std::make_shared<StructureWorker>(workerProgram(), m_limits);
    const std::shared_ptr<StructureWorker> worker = m_worker;
    QThreadPool::globalInstance()->start([=] {
        const QList<StructureMark> marks = structureMarks(text, lineEnd, options, worker.get());
        // Back on the window's thread, where the check may be gone by now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, marks, requested] {
                if (self)
                    self->finished(generation, marks, requested);
            },
            Qt::QueuedConnection);
    });
}

void StructureMarker::finished(quint64 generation, const QList<StructureMark> &marks, bool requested)
{
    m_running = false;
    m_worker.reset();
    if (generation == m_generation)
        emit marksReady(marks, requested);
    if (m_again) {
        const bool again = m_againRequested;
        m_again = false;
        m_againRequested = false;
        if (again || automatic())
            start(again);
    } else if (generation != m_generation && requested) {
        start(true); // asked for, and the text changed while it ran
    }
}

} // namespace tesselvo
