#include "mainwindow.h"
#include "platform.h"
#include "programexit.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The program speaks Chinese, so Qt's own dialogs (file names, buttons) do
// too: in the user's Chinese variant when the system runs in one, otherwise
// in Simplified Chinese.
void installQtChinese(QApplication &app, QTranslator &translator)
{
    QLocale locale = QLocale::system();
    if (locale.language() != QLocale::Chinese)
        locale = QLocale(QLocale::Chinese, QLocale::China);
    if (translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tesselvo-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tesselvo"));
    QApplication::setApplicationVersion(QStringLiteral(TESSELVO_VERSION));
    QApplication::setWindowIcon(programIcon());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &tesselvo::onProgramExit);
    QTranslator qtChinese;
    installQtChinese(app, qtChinese);

    tesselvo::DesktopPlatform platform;
    tesselvo::MainWindow window(platform);
    window.show();
    window.onMainWindowCreated();
    return app.exec();
}
