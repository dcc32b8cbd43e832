// What the live preview costs the person typing. With the preview open on a
// text of a given size, keys are typed at a person's pace, in bursts with
// pauses between, so that the preview is made again both during a burst
// (once a second) and after each pause; each key's time is how long it
// waited for the window's thread, from when it was due, plus its own
// handling; and the longest the window's thread spent on one event, in its
// own processor time. Beside it, the two halves of one update: taking the text from
// the editor (on the window's thread) and making the page with its map
// (on a thread of its own).
//
// keystrokeBesideAFilm types the same way on a small page whose <video>
// shows a film of 500 MiB from the source's folder, and reports the
// process's peak memory meanwhile: the engine reads the film through the
// preview's address scheme as the page is made again.
//
// Run as root, the browser engine needs QTWEBENGINE_DISABLE_SANDBOX=1.
// BENCH_PREVIEW_SHOW=1 names each event that took the window's thread more
// than 8 ms.

#include "app/mainwindow.h"
#include "corpus.h"
#include "document/pageactions.h"
#include "document/sourcedocument.h"
#include "files/gbktext.h"
#include "preview/livepreview.h"
#include "preview/webpreviewwindow.h"
#include "quietplatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times each event the window's thread handles: a key waits for whole
// events, so the longest one, in the thread's own processor time, is what
// the preview's work can hold a key up by on a processor of its own; the
// rest of a late key's wait is other processes (the engine's among them)
// taking the processor.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const double start = threadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        const double spent = threadCpuMs() - start;
        if (spent > 8 && qEnvironmentVariableIsSet("BENCH_PREVIEW_SHOW"))
            qWarning("%.1f ms: %s (in %s) event %d", spent, receiver->metaObject()->className(),
                     receiver->parent() ? receiver->parent()->metaObject()->className() : "-",
                     int(event->type()));
        longestEventCpuMs = std::max(longestEventCpuMs, spent);
        --m_depth;
        return handled;
    }

    double longestEventCpuMs = 0;

private:
    int m_depth = 0;
};

constexpr int kKeyGapMs = 80; // a quick typist
constexpr int kBurst = 20; // keys before each pause
constexpr int kPauseMs = 500;

QString corpusText(std::size_t bytes)
{
    std::string text = benchcorpus::makeCorpus(benchcorpus::Shape::Pages, bytes);
    text.resize(bytes);
    return tesselvo::decodeGbk(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())))
        .text;
}

// Runs the window's events for `ms`; how late it came back.
double runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return std::max(0.0, static_cast<double>(clock.nsecsElapsed()) / 1e6 - ms);
}

// Types a key at a time at a quick typist's pace, in bursts, each timed
// from when it was due until the editor took it; the waits, the pages shown
// meanwhile and the longest event on the window's thread go to the counters.
void typeAtAQuickPace(benchmark::State &state, QPlainTextEdit *editor, const int &pages)
{
    auto *app = static_cast<TimedApplication *>(QCoreApplication::instance());
    app->longestEventCpuMs = 0;

    std::vector<double> waits;
    int typed = 0;
    for (auto _ : state) {
        const double late = runEventsFor(typed % kBurst == 0 ? kPauseMs : kKeyGapMs);
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &press);
        QApplication::sendEvent(editor, &release);
        const double wait = late + static_cast<double>(clock.nsecsElapsed()) / 1e6;
        waits.push_back(wait);
        state.SetIterationTime(wait / 1e3);
        ++typed;
    }
    std::sort(waits.begin(), waits.end());
    state.counters["max_ms"] = waits.back();
    state.counters["p99_ms"] = waits[waits.size() * 99 / 100];
    state.counters["median_ms"] = waits[waits.size() / 2];
    state.counters["pages"] = pages;
    state.counters["longest_event_cpu_ms"] = app->longestEventCpuMs;
}

// The main window with `bytes` of pages in its editor, the caret at the
// end, shown; the preview window it makes, once made, in `preview`.
QPlainTextEdit *showWithText(tesselvo::MainWindow &window, QuietPlatform &platform,
                             std::size_t bytes, tesselvo::WebPreviewWindow *&preview)
{
    window.setPreviewWindowMaker([&platform, &preview](QWidget *owner) {
        return preview = new tesselvo::WebPreviewWindow(platform, owner);
    });
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    editor->setPlainText(corpusText(bytes));
    QTextCursor end(editor->document());
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    window.show();
    return editor;
}

// range(1): 1 with the preview open, 0 without it, for the same typing on
// the same machine at the same time.
void keystrokeWithPreview(benchmark::State &state)
{
    QuietPlatform platform;
    tesselvo::MainWindow window(platform);
    tesselvo::WebPreviewWindow *preview = nullptr;
    QPlainTextEdit *editor
        = showWithText(window, platform, static_cast<std::size_t>(state.range(0)), preview);
    int pages = 0;
    QObject::connect(&window.livePreview(), &tesselvo::LivePreview::pageShown,
                     [&pages] { ++pages; });
    if (state.range(1)) {
        window.livePreview().open();
        // The first page in and drawn before the typing starts.
        for (int i = 0; i < 100 && pages == 0; ++i)
            runEventsFor(50);
    }
    runEventsFor(1000);
    pages = 0;
    typeAtAQuickPace(state, editor, pages);
    window.livePreview().close();
}

// A WAV film of `bytes`: its header, then silence, made at once as a
// sparse file.
bool makeFilm(const QString &path, qint64 bytes)
{
    QFile film(path);
    if (!film.open(QIODevice::WriteOnly))
        return false;
    auto le = [](quint32 v, int size) {
        QByteArray out;
        for (int i = 0; i < size; ++i)
            out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    const QByteArray header = "RIFF" + le(quint32(bytes - 8), 4) + "WAVEfmt " + le(16, 4) + le(1, 2)
        + le(2, 2) + le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data"
        + le(quint32(bytes - 44), 4);
    return film.write(header) == header.size() && film.resize(bytes);
}

// The process's memory from /proc (kB): "VmRSS:" now, "VmHWM:" its peak.
double memoryMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

void keystrokeBesideAFilm(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("page.rrr"));
    if (!makeFilm(folder.filePath(QStringLiteral("film.wav")), state.range(0) << 20)) {
        state.SkipWithError("no room for the film");
        return;
    }
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(
            tesselvo::encodeGbk(QStringLiteral("<开始><身体><p>片</p><video src=film.wav "
                                               "preload=auto controls></video></身体><结束>"),
                                tesselvo::LineEnd::Lf)
                .bytes);
    }
    QuietPlatform platform;
    tesselvo::MainWindow window(platform);
    tesselvo::WebPreviewWindow *preview = nullptr;
    window.setPreviewWindowMaker([&platform, &preview](QWidget *owner) {
        return preview = new tesselvo::WebPreviewWindow(platform, owner);
    });
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    window.show();
    window.document().open(source);
    QTextCursor caret(editor->document());
    caret.setPosition(editor->toPlainText().indexOf(u'片') + 1);
    editor->setTextCursor(caret);
    int pages = 0;
    QObject::connect(&window.livePreview(), &tesselvo::LivePreview::pageShown,
                     [&pages] { ++pages; });
    window.livePreview().open();
    for (int i = 0; i < 100 && pages == 0; ++i)
        runEventsFor(50);
    runEventsFor(2000);
    pages = 0;
    const double before = memoryMb("VmRSS:");
    {
        // The peak from here on.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    typeAtAQuickPace(state, editor, pages);
    state.counters["rss_before_mb"] = before;
    state.counters["peak_rss_mb"] = memoryMb("VmHWM:");
    window.livePreview().close();
}

// From the last key of a burst to the page drawn with it: the pause the
// preview waits for, the page made, loaded and laid out by the engine.
void pauseToPage(benchmark::State &state)
{
    QuietPlatform platform;
    tesselvo::MainWindow window(platform);
    tesselvo::WebPreviewWindow *preview = nullptr;
    QPlainTextEdit *editor
        = showWithText(window, platform, static_cast<std::size_t>(state.range(0)), preview);
    bool drawn = false;
    window.livePreview().open();
    QObject::connect(preview->view()->page(), &QWebEnginePage::loadProgress,
                     [&drawn](int progress) { drawn = progress == 100; });
    for (int i = 0; i < 200 && !drawn; ++i)
        runEventsFor(50);
    for (auto _ : state) {
        drawn = false;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &press);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 2000 && !drawn; ++i)
            runEventsFor(2);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        runEventsFor(200);
    }
    window.livePreview().close();
}

// The part of an update on the window's thread.
void takeText(benchmark::State &state)
{
    QPlainTextEdit editor;
    editor.setPlainText(corpusText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(editor.toPlainText());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// The part on a thread of its own: the page, its map and its texts.
void makePreview(benchmark::State &state)
{
    const QString text = corpusText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tesselvo::LivePageMaker::make(text, tesselvo::LineEnd::Lf, tesselvo::PageOptions {}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

} // namespace

BENCHMARK(takeText)->RangeMultiplier(4)->Range(1 << 20, 16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(makePreview)->RangeMultiplier(4)->Range(1 << 20, 16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(pauseToPage)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keystrokeWithPreview)
    ->ArgsProduct({{1 << 20, 2 << 20, 4 << 20}, {0, 1}})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(keystrokeBesideAFilm)
    ->Arg(500)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings stay here, not in the user's folders.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
