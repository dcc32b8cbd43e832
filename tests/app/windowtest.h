#pragma once

#include "app/mainwindow.h"
#include "document/pageactions.h"
#include "document/sourcedocument.h"
#include "fakeplatform.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Handler = void (tesselvo::MainWindow::*)();
Q_DECLARE_METATYPE(Handler)

// Every test function gets a main window of its own on screen, a person's
// answers at hand, and a fresh folder (with a documents folder inside it,
// not yet made) for the files it writes. The program's settings and its
// data folder (recovery files) live in that folder too, so each test starts
// from the defaults and no test touches the user's own.
class WindowTest : public QObject
{
    Q_OBJECT

protected slots:
    void init()
    {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        platform = new FakePlatform;
        keepProgramFilesIn(*dir, *platform);
        window = new tesselvo::MainWindow(*platform);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        delete window;
        delete platform;
        delete dir;
    }

protected:
    QPlainTextEdit *editor() const
    {
        return window->findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    FakePlatform *platform = nullptr;
    tesselvo::MainWindow *window = nullptr;
    QTemporaryDir *dir = nullptr;
};
