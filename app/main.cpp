#include "app/handbookopener.h"
#include "app/mainwindow.h"
#include "files/pathbytes.h"
#include "shell/platform.h"
#include "shell/qtchinese.h"
#include "preview/previewmakers.h"
#include "document/sourcedocument.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tesselvo-%1.png").arg(size), QSize(size, size));
    return icon;
}

const char kUsage[] = "Usage: tesselvo [--help] [--version] [FILE]\n";

// --help and --version answer without a window, so they work where there is
// no display. Everything else needs the GUI application, which takes Qt's own
// options (-platform, -style, -session) off the command line first.
bool answersWithoutWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "--version")
            return true;
    }
    return false;
}

[[noreturn]] void refuseArguments(const QString &why)
{
    std::fprintf(stderr, "tesselvo: %s\n%s", qPrintable(why), kUsage);
    std::exit(2);
}

// The source file named on the command line, or an empty text when there is
// none. --help and --version answer and end the program; wrong arguments end
// it with status 2. The arguments are read from `argv` as the application
// left it (without Qt's own options), by their bytes: Qt's own list turns a
// name's bytes that are not UTF-8 into U+FFFD, which opens nothing.
QString sourceFileArgument(int argc, char **argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tesselvo, the editor for web pages written in Chinese commands."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the program's version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A source file (.rrr) to open in the editor."),
                                 QStringLiteral("[FILE]"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << tesselvo::pathFromBytes(argv[i]);
    if (!parser.parse(arguments))
        refuseArguments(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version)) {
        std::printf("tesselvo %s\n", TESSELVO_VERSION);
        std::exit(0);
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        refuseArguments(QStringLiteral("only one file can be opened at a time."));
    return files.value(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tesselvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSELVO_VERSION));
    if (answersWithoutWindow(argc, argv)) {
        QCoreApplication app(argc, argv);
        sourceFileArgument(argc, argv);
        return 0;
    }

    QApplication app(argc, argv);
    // Read before the Chinese translation is in, so the command line's
    // messages stay in the same English as tesselvo-compile's.
    const QString sourceFile = sourceFileArgument(argc, argv);
    // Lets Wayland desktops match the window with its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tesselvo"));
    QApplication::setWindowIcon(programIcon());
    tesselvo::installQtChinese(app);

    tesselvo::DesktopPlatform platform;
    tesselvo::MainWindow window(platform);
    window.setPreviewWindowMaker(tesselvo::previewWindowMaker(platform));
    window.handbook().setExampleViewMaker(tesselvo::exampleViewMaker());
    window.show();
    // Text an editor left when it ended abruptly comes first, so the named
    // file cannot be mistaken for it; both before the start-up steps towards
    // the maker, which may stand a notice in front of the window.
    window.document().offerRecovery();
    if (!sourceFile.isEmpty())
        window.document().open(sourceFile);
    window.onMainWindowCreated();
    return app.exec();
}
