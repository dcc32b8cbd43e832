#include "windowopen.h"

#include "app/mainwindow.h"
#include "document/sourcedocument.h"
#include "editor/sourcehighlighter.h"
#include "files/gbktext.h"
#include "shell/platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

const char kWindowHeader[]
    = "file_mib,open_s,open_cpu_s,dialog_closed_s,text_in_s,added_peak_mib,added_x,"
      "added_resident_mib,checked_s,longest_freeze_ms,qt_insert_s";

namespace {

// Processor time of all the program's threads so far, user and system.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// From now on VmHWM tells the peak reached after this moment.
bool forgetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// What one open does, seen from outside the program's own code: the events
// of the dialog, the state line and the editor, and the document's signals,
// each with the time it came at.
class OpenWatch : public QObject
{
public:
    OpenWatch(QFileDialog *dialog, QLabel *state, QWidget *view)
        : m_dialog(dialog), m_state(state), m_view(view)
    {
        m_clock.start();
    }

    // The next open, of a file of this name, is watched from its Return on.
    void expect(const QString &name)
    {
        m_name = name;
        armed = true;
        returnAt = closedAt = textAt = statePaintedAt = viewPaintedAt = shownAt = -1;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const qint64 now = m_clock.nsecsElapsed();
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (armed && returnAt < 0 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                returnAt = now;
                returnCpu = cpuSeconds();
            }
            break;
        }
        case QEvent::Hide:
            if (watched == m_dialog && returnAt >= 0 && closedAt < 0)
                closedAt = now;
            break;
        case QEvent::Paint:
            // Both after the new text is in: the state line may show the
            // same name already.
            if (textAt < 0 || shownAt >= 0)
                break;
            if (watched == m_state && m_state->text().startsWith(m_name))
                statePaintedAt = now;
            if (watched == m_view)
                viewPaintedAt = now;
            if (statePaintedAt >= 0 && viewPaintedAt >= 0) {
                shownAt = now;
                shownCpu = cpuSeconds();
                shownPeak = statusMiB("VmHWM:");
                shownResident = statusMiB("VmRSS:");
                armed = false;
            }
            break;
        default:
            break;
        }
        return false;
    }

    qint64 elapsed() const { return m_clock.nsecsElapsed(); }
    void textIn()
    {
        if (returnAt >= 0 && textAt < 0)
            textAt = m_clock.nsecsElapsed();
    }

    bool armed = false;
    qint64 returnAt = -1, closedAt = -1, textAt = -1, statePaintedAt = -1, viewPaintedAt = -1,
           shownAt = -1;
    double returnCpu = 0, shownCpu = 0, shownPeak = 0, shownResident = 0;

private:
    QElapsedTimer m_clock;
    QFileDialog *m_dialog;
    QLabel *m_state;
    QWidget *m_view;
    QString m_name;
};

// What Qt alone takes to put the same text into a document laid out for
// a plain text editor, as the editor's own is, with nothing else attached:
// the least an open can take through QTextDocument, measured in the same
// run so that both meet the machine at the same speed.
double qtInsertSeconds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = tesselvo::decodeGbk(file.readAll()).text;
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setUndoRedoEnabled(false);
    QElapsedTimer clock;
    clock.start();
    QTextCursor(&document).insertText(text);
    return clock.nsecsElapsed() / 1e9;
}

int fail(const char *what)
{
    std::fprintf(stderr, "bench-open --window: %s\n", what);
    return 1;
}

} // namespace

// The dialog runs an event loop of its own and the open runs inside it, so
// the keys are driven by a timer from whichever loop is turning: each tick
// checks whether the step waited for has come and starts the next.
int measureInWindow(const QStringList &paths)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        return fail("needs a display (QT_QPA_PLATFORM=xcb and DISPLAY)");
    tesselvo::DesktopPlatform platform;
    tesselvo::MainWindow window(platform);
    window.show();
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    auto *state = window.findChild<QLabel *>(QStringLiteral("标签4"));
    auto *dialog = window.findChild<QFileDialog *>(QStringLiteral("通用对话框2"));
    auto *highlighter = window.findChild<tesselvo::SourceHighlighter *>();
    auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!editor || !state || !dialog || !highlighter || !name)
        return fail("the window lacks a control it measures");

    OpenWatch watch(dialog, state, editor->viewport());
    qApp->installEventFilter(&watch);
    QObject::connect(&window.document(), &tesselvo::SourceDocument::textReplaced, &watch,
                     [&watch] { watch.textIn(); });

    // xdotool sends keys through the display's input, as a keyboard does.
    QProcess tool;
    const auto send
        = [&tool](const QStringList &args) { tool.start(QStringLiteral("xdotool"), args); };
    const auto sent = [&tool] {
        return tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit
            && tool.exitCode() == 0;
    };

    enum class Step { Rest, Dialog, Typed, Shown, Checked };
    Step step = Step::Rest;
    int file = 0;
    const char *failure = nullptr;
    QElapsedTimer inStep; // how long the present step has waited
    inStep.start();
    double before = 0;
    qint64 lastTick = 0, longestGap = 0;
    QEventLoop loop;
    const auto next = [&](Step s) {
        step = s;
        inStep.restart();
    };
    const auto give = [&](const char *why) {
        failure = why;
        loop.quit();
    };
    const auto report = [&](qint64 checked) {
        const QString &path = paths[file];
        const double fileMiB = static_cast<double>(QFile(path).size()) / (1 << 20);
        const auto sinceReturn
            = [&](qint64 at) { return at < 0 ? -1.0 : (at - watch.returnAt) / 1e9; };
        const double added = watch.shownPeak - before;
        const double qtInsert = qtInsertSeconds(path);
        std::printf("%.1f,%.3f,%.3f,%.3f,%.3f,%.1f,%.2f,%.1f,%.3f,%.1f,%.3f\n", fileMiB,
                    sinceReturn(watch.shownAt), watch.shownCpu - watch.returnCpu,
                    sinceReturn(watch.closedAt), sinceReturn(watch.textAt), added,
                    fileMiB > 0 ? added / fileMiB : 0, watch.shownResident - before,
                    sinceReturn(checked), longestGap / 1e6, qtInsert);
        std::fflush(stdout);
    };
    QTimer driver;
    driver.setTimerType(Qt::PreciseTimer);
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, &loop, [&] {
        const qint64 now = watch.elapsed();
        if (step == Step::Checked)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        switch (step) {
        case Step::Rest:
            // The window manager gives the window the keyboard; then a
            // moment of rest before the keys.
            if (window.windowHandle()->isExposed() && QApplication::activeWindow() == &window
                && inStep.elapsed() > 500) {
                send({QStringLiteral("key"), QStringLiteral("ctrl+o")});
                next(Step::Dialog);
            } else if (inStep.elapsed() > 10000) {
                give("the window did not come up with the keyboard (no window manager?)");
            }
            break;
        case Step::Dialog:
            if (dialog->isVisible() && QApplication::activeWindow() == dialog
                && inStep.elapsed() > 300) {
                name->clear();
                send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"),
                      QStringLiteral("--"), paths[file]});
                next(Step::Typed);
            } else if (inStep.elapsed() > 10000) {
                give("the file dialog did not come up");
            }
            break;
        case Step::Typed:
            // A person reads what was typed: the name completer's listing
            // is done by then.
            if (sent() && name->text() == paths[file] && inStep.elapsed() > 1000) {
                forgetPeak();
                before = statusMiB("VmRSS:");
                watch.expect(QFileInfo(paths[file]).fileName());
                send({QStringLiteral("key"), QStringLiteral("Return")});
                next(Step::Shown);
            } else if (inStep.elapsed() > 30000) {
                give("the path did not arrive in the file dialog");
            }
            break;
        case Step::Shown:
            // From then on the longest gap between two ticks is the longest
            // the window stood still while the rest of the text is checked.
            if (watch.shownAt >= 0) {
                longestGap = 0;
                next(Step::Checked);
            } else if (inStep.elapsed() > 120000) {
                give("the state line did not show the file");
            }
            break;
        case Step::Checked:
            if (highlighter->settled()) {
                report(now);
                if (++file == paths.size())
                    loop.quit();
                else
                    next(Step::Rest);
            } else if (inStep.elapsed() > 300000) {
                give("the check did not end");
            }
            break;
        }
    });
    driver.start();
    loop.exec();
    driver.stop();
    qApp->removeEventFilter(&watch);
    return failure ? fail(failure) : 0;
}

double statusMiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::char_traits<char>::length(field))) / 1024;
    }
    return 0;
}
