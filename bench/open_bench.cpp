// What opening a long source file costs the editor: the time until its text
// shows and takes keys, the longest wait between two turns of the event loop
// while the rest of the text is checked, the peak resident size, and a
// keystroke in the middle of the opened text.
//
// bench-open [MIB...]   measures generated pages of these sizes (default 1 10
//                       50), each opened by a process of its own so that
//                       peaks do not mix; prints one CSV row per size.
// bench-open --file PATH  measures one file (the row without a header).
// bench-open --window [MIB...]  the same sizes opened one after the other
//                       in one window of the program on the display, as a
//                       person opens them: through the file dialog, each
//                       over the text before it (see windowopen.h; other
//                       columns). bench/open_window.sh provides a display and
//                       a window manager.
// bench-open --window --file PATH...  measures these files so (rows only).

#include "app/mainwindow.h"
#include "corpus.h"
#include "document/sourcedocument.h"
#include "editor/sourcehighlighter.h"
#include "quietplatform.h"
#include "windowopen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kHeader[]
    = "file_mib,open_s,longest_freeze_ms,checked_s,peak_mib,"
      "key_median_ms,key_max_ms,window_mib,typing_freeze_ms";

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

int measureFile(const QString &path)
{
    QuietPlatform platform;
    tesselvo::MainWindow window(platform);
    window.show();
    QApplication::processEvents();
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    auto *highlighter = window.findChild<tesselvo::SourceHighlighter *>();
    if (!editor || !highlighter) {
        std::fprintf(stderr, "bench-open: the window has no editor\n");
        return 1;
    }

    const double windowPeak = statusMiB("VmHWM:");

    // Open to editable: the text is in and painted, and the next event is
    // taken.
    QElapsedTimer clock;
    clock.start();
    window.document().open(path);
    QApplication::processEvents();
    const qint64 shown = clock.nsecsElapsed();
    std::fprintf(stderr, "window %.1f MiB, after opening: resident %.1f MiB, peak %.1f MiB\n",
                 windowPeak, statusMiB("VmRSS:"), statusMiB("VmHWM:"));

    // From then on the event loop must keep turning: a probe ticks every
    // millisecond and the longest gap between ticks is kept, until the
    // whole text is checked.
    qint64 lastTick = clock.nsecsElapsed();
    qint64 longestGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    QEventLoop loop;
    QObject::connect(highlighter, &tesselvo::SourceHighlighter::checkSettled, &loop,
                     &QEventLoop::quit);
    probe.start();
    if (!highlighter->settled())
        loop.exec();
    QApplication::processEvents();
    probe.stop();
    longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTick);
    const qint64 checked = clock.nsecsElapsed();

    // Keystrokes in the middle of the text, each until the editor has
    // taken it, checked what follows and painted.
    QTextCursor cursor(editor->document());
    cursor.setPosition(editor->document()->characterCount() / 2);
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    QApplication::processEvents();
    std::vector<qint64> keys;
    const auto press = [&](Qt::Key key, const QString &text) {
        QElapsedTimer one;
        one.start();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &down);
        QApplication::sendEvent(editor, &up);
        QApplication::processEvents();
        keys.push_back(one.nsecsElapsed());
    };
    for (int round = 0; round < 10; ++round) {
        // An open bracket changes what the following lines leave, until
        // the next ">".
        press(Qt::Key_Less, QStringLiteral("<"));
        press(Qt::Key_A, QStringLiteral("a"));
        press(Qt::Key_Backspace, QString());
        press(Qt::Key_Backspace, QString());
    }
    std::sort(keys.begin(), keys.end());

    // Typing goes on, a key every 100 ms, past the moment the unsaved text
    // is first kept in the recovery file, then pauses until it is kept:
    // neither may hold the window.
    lastTick = clock.nsecsElapsed();
    qint64 typingGap = 0;
    QObject::disconnect(&probe, nullptr, nullptr, nullptr);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        typingGap = std::max(typingGap, now - lastTick);
        lastTick = now;
    });
    QTimer typist;
    typist.setInterval(100);
    int typed = 0;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const bool open = typed++ % 2 == 0;
        const QString text = open ? QStringLiteral("a") : QString();
        QKeyEvent down(QEvent::KeyPress, open ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                       text);
        QApplication::sendEvent(editor, &down);
        if (typed == 40)
            typist.stop();
    });
    probe.start();
    typist.start();
    QEventLoop typing;
    QTimer::singleShot(4000 + 2 * tesselvo::SourceDocument::kRecoveryDelayMs, &typing,
                       &QEventLoop::quit);
    typing.exec();
    probe.stop();
    typingGap = std::max(typingGap, clock.nsecsElapsed() - lastTick);

    std::printf("%.1f,%.3f,%.1f,%.3f,%.1f,%.3f,%.3f,%.1f,%.1f\n",
                static_cast<double>(QFile(path).size()) / (1 << 20), shown / 1e9, ms(longestGap),
                checked / 1e9, statusMiB("VmHWM:"), ms(keys[keys.size() / 2]), ms(keys.back()),
                windowPeak, ms(typingGap));
    return 0;
}

// Pages of exactly `mib` MiB.
bool writeCorpus(const QString &path, int mib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    benchcorpus::CorpusWriter writer(benchcorpus::Shape::Pages, 1);
    qint64 left = qint64(mib) << 20;
    while (left > 0) {
        std::string block = writer.next();
        if (static_cast<qint64>(block.size()) > left)
            block.resize(static_cast<std::size_t>(left));
        if (file.write(block.data(), static_cast<qint64>(block.size()))
            != static_cast<qint64>(block.size()))
            return false;
        left -= static_cast<qint64>(block.size());
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool inWindow = argc > 1 && std::string_view(argv[1]) == "--window";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", inWindow ? "xcb" : "offscreen");
    // The window is measured as most people meet it, without a screen
    // reader's bridge.
    if (inWindow)
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(inWindow ? 2 : 1);
    if (inWindow && args.size() >= 2 && args[0] == QStringLiteral("--file"))
        return measureInWindow(args.mid(1));
    if (!inWindow && args.size() == 2 && args[0] == QStringLiteral("--file"))
        return measureFile(args[1]);

    std::vector<int> sizes;
    for (const QString &arg : args) {
        bool ok = false;
        const int mib = arg.toInt(&ok);
        if (!ok || mib <= 0) {
            std::fprintf(stderr,
                         "usage: bench-open [--window] [MIB...] | --file PATH | --window "
                         "--file PATH...\n");
            return 2;
        }
        sizes.push_back(mib);
    }
    if (sizes.empty())
        sizes = {1, 10, 50};

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // The measured editors keep their settings and recovery files here, not
    // in the user's folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    std::printf("%s\n", inWindow ? kWindowHeader : kHeader);
    std::fflush(stdout);
    // Each size in a process of its own; in the window, all in one.
    std::vector<QStringList> runs;
    for (int mib : sizes) {
        const QString path = folder.filePath(QStringLiteral("pages-%1.rrr").arg(mib));
        if (!writeCorpus(path, mib)) {
            std::fprintf(stderr, "bench-open: cannot write %s\n", qPrintable(path));
            return 1;
        }
        if (inWindow && !runs.empty())
            runs.back() << path;
        else
            runs.push_back({path});
    }
    for (const QStringList &paths : runs) {
        QStringList childArgs = QStringList {QStringLiteral("--file")} + paths;
        if (inWindow)
            childArgs.prepend(QStringLiteral("--window"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0) {
            std::fprintf(stderr, "bench-open: measuring %s failed\n",
                         qPrintable(paths.join(QLatin1Char(' '))));
            return 1;
        }
        std::printf("%s", child.readAllStandardOutput().constData());
        std::fflush(stdout);
        for (const QString &path : paths)
            QFile::remove(path);
    }
    return 0;
}
