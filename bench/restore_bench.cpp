// What restoring a long recovery copy costs the editor, as at the start
// after a crash: the time from the answer 恢复 until the window takes its
// next event (a key pressed then waits that long), the longest wait between
// two turns of the event loop after that, until the text is checked and kept
// in the editor's own recovery file, the time until it is kept there, and
// the peak resident size.
//
// bench-restore [MIB]   a copy of generated pages of this size (default
//                       200), with characters GBK cannot hold in it; prints
//                       one CSV row.

#include "app/mainwindow.h"
#include "corpus.h"
#include "document/sourcedocument.h"
#include "editor/sourcehighlighter.h"
#include "quietplatform.h"
#include "windowopen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Says 恢复 to the question.
class RestoringPlatform : public QuietPlatform
{
public:
    RestoreAnswer askRestore(QWidget *, const QString &) override { return RestoreAnswer::Restore; }
    void showWarning(QWidget *, const QString &text) override
    {
        std::fprintf(stderr, "bench-restore: warning: %s\n", qPrintable(text));
    }
};

// Pages of exactly `mib` MiB, with an escaped emoji every block, as a
// recovery copy left by an editor that was killed.
bool leaveCopy(const QString &folder, int mib)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString base = QDir(folder).filePath(QStringLiteral("recovery-1-aaaaaaaa"));
    QFile info(base + QStringLiteral(".info"));
    if (!info.open(QIODevice::WriteOnly) || info.write("lineEnd=lf\n") < 0)
        return false;
    QFile file(base + QStringLiteral(".rrr"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    benchcorpus::CorpusWriter writer(benchcorpus::Shape::Pages, 1);
    qint64 left = qint64(mib) << 20;
    while (left > 0) {
        std::string block = std::string(
                                "\0"
                                "1F600;",
                                7)
            + writer.next();
        if (static_cast<qint64>(block.size()) > left)
            block.resize(static_cast<std::size_t>(left));
        if (file.write(block.data(), static_cast<qint64>(block.size()))
            != static_cast<qint64>(block.size()))
            return false;
        left -= static_cast<qint64>(block.size());
    }
    return true;
}

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // The measured editor keeps its settings and recovery files here, not in
    // the user's folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    QCoreApplication::setApplicationName(QStringLiteral("Tesselvo"));
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 200;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench-restore [MIB]\n");
        return 2;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!leaveCopy(data, mib)) {
        std::fprintf(stderr, "bench-restore: cannot write the copy in %s\n", qPrintable(data));
        return 1;
    }

    RestoringPlatform platform;
    tesselvo::MainWindow window(platform);
    window.show();
    QApplication::processEvents();
    auto *highlighter = window.findChild<tesselvo::SourceHighlighter *>();
    if (!highlighter) {
        std::fprintf(stderr, "bench-restore: the window has no highlighter\n");
        return 1;
    }
    const double windowPeak = statusMiB("VmHWM:");

    QElapsedTimer clock;
    clock.start();
    window.document().offerRecovery();
    QApplication::processEvents();
    const qint64 shown = clock.nsecsElapsed();

    // This editor's own copy is there once a second recovery file stands in
    // the folder (the one restored from stays until a save).
    const auto kept = [&data] {
        return QDir(data).entryList({QStringLiteral("recovery-*.rrr")}, QDir::Files).size() == 2;
    };
    qint64 lastTick = clock.nsecsElapsed();
    qint64 longestGap = 0;
    qint64 keptAt = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QEventLoop loop;
    int turns = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        if (!keptAt && ++turns % 20 == 0 && kept())
            keptAt = now;
        if (keptAt && highlighter->settled())
            loop.quit();
    });
    probe.start();
    loop.exec();
    probe.stop();

    std::printf("copy_mib,restore_s,longest_freeze_ms,kept_s,peak_mib,window_mib\n");
    std::printf("%d,%.3f,%.1f,%.3f,%.1f,%.1f\n", mib, shown / 1e9, ms(longestGap), keptAt / 1e9,
                statusMiB("VmHWM:"), windowPeak);
    return 0;
}
