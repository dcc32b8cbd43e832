#include "mainwindow.h"
#include "platform.h"
#include "programexit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tesselvo"));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &tesselvo::onProgramExit);

    tesselvo::DesktopPlatform platform;
    tesselvo::MainWindow window(platform);
    window.show();
    window.onMainWindowCreated();
    return app.exec();
}
