#include "fakeplatform.h"
#include "gbktext.h"
#include "mainwindow.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using tesselvo::MainWindow;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowFrame();
    void controls_data();
    void controls();
    void editorScrollsAndDoesNotWrap();
    void pageBufferIsNeverSeen();
    void menus();

    void compileWritesPage_data();
    void compileWritesPage();
    void compileCancelledWritesNothing();
    void compileOverLongerFile();
    void compileToUnwritablePlaceWarns();
    void compileRefusesCharacterOutsideGbk();
    void compileKeepsSource();

    void editorKeepsEveryByte();

private:
    QPlainTextEdit *editor() const
    {
        return window->findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    }
    QAction *menuItem(const QString &menu, const QString &item) const;
    QByteArray readFile(const QString &path) const;

    FakePlatform *platform = nullptr;
    MainWindow *window = nullptr;
    QTemporaryDir *dir = nullptr;
};

void TestMainWindow::init()
{
    platform = new FakePlatform;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

void TestMainWindow::cleanup()
{
    delete window;
    delete platform;
    delete dir;
}

QAction *TestMainWindow::menuItem(const QString &menu, const QString &item) const
{
    for (QAction *top : window->menuBar()->actions()) {
        if (top->text() != menu || !top->menu())
            continue;
        for (QAction *a : top->menu()->actions())
            if (a->text() == item)
                return a;
    }
    return nullptr;
}

QByteArray TestMainWindow::readFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void TestMainWindow::windowFrame()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("TesselvoV1.31"));
    // The offscreen platform has no frame: the window itself has the outer size.
    QCOMPARE(window->frameGeometry().size(), QSize(613, 429));
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(50, 50));
    QCOMPARE(window->minimumSize(), window->maximumSize());
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("标签1")   << "标签1"   << "QLabel"         << QRect(16, 32, 56, 16)    << "HTML函数:";
    QTest::newRow("树型框1") << "树型框1" << "QTreeWidget"    << QRect(16, 56, 120, 304)  << "";
    QTest::newRow("标签2")   << "标签2"   << "QLabel"         << QRect(152, 32, 64, 16)   << "代码编辑框:";
    QTest::newRow("编辑框1") << "编辑框1" << "QPlainTextEdit" << QRect(152, 56, 288, 304) << "";
    QTest::newRow("标签3")   << "标签3"   << "QLabel"         << QRect(456, 32, 48, 24)   << "选择框:";
    QTest::newRow("列表框1") << "列表框1" << "QListWidget"    << QRect(448, 56, 144, 304) << "";
    QTest::newRow("编辑框2") << "编辑框2" << "QPlainTextEdit" << QRect(16, 400, 424, 168) << "";
    // clang-format on
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    QWidget *w = window->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
    // Positions are within the client area, below the menu bar.
    QCOMPARE(w->parentWidget(), window->centralWidget());
    QCOMPARE(w->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(w)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
        QVERIFY(edit->toPlainText().isEmpty());
    if (auto *list = qobject_cast<QListWidget *>(w)) {
        QCOMPARE(list->count(), 0);
        QVERIFY(list->isVisible());
    }
}

void TestMainWindow::editorScrollsAndDoesNotWrap()
{
    QPlainTextEdit *e = editor();
    QCOMPARE(e->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(e->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(e->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestMainWindow::pageBufferIsNeverSeen()
{
    auto *buffer = window->findChild<QPlainTextEdit *>(QStringLiteral("编辑框2"));
    QVERIFY(buffer);
    QVERIFY(!buffer->isVisible());
    QCOMPARE(buffer->focusPolicy(), Qt::NoFocus);
}

void TestMainWindow::menus()
{
    const QList<QAction *> tops = window->menuBar()->actions();
    QCOMPARE(tops.size(), 2);
    QCOMPARE(tops[0]->text(), QStringLiteral("文件"));
    QCOMPARE(tops[1]->text(), QStringLiteral("帮助"));
    const QStringList fileItems = {"打开", "保存", "字体", "查看颜色图表", "编译成网页"};
    const QStringList helpItems = {"编辑格式", "命令后缀", "关于"};
    QStringList seen;
    for (QAction *a : tops[0]->menu()->actions())
        seen << a->text();
    QCOMPARE(seen, fileItems);
    seen.clear();
    for (QAction *a : tops[1]->menu()->actions())
        seen << a->text();
    QCOMPARE(seen, helpItems);
    // Every item reaches a handler; each does nothing yet except compile.
    for (QAction *top : tops)
        for (QAction *a : top->menu()->actions())
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));

    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers.append(dir->filePath(QStringLiteral("viaMenu")));
    menuItem(QStringLiteral("文件"), QStringLiteral("编译成网页"))->trigger();
    QCOMPARE(platform->dialogsShown, QStringList {QStringLiteral("通用对话框3")});
    QCOMPARE(platform->dialogFilters, QStringList {QStringLiteral("网页文件 (*.htm)")});
    QCOMPARE(readFile(dir->filePath(QStringLiteral("viaMenu.htm"))), QByteArray("<html>"));
}

void TestMainWindow::compileWritesPage_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("page") << "<开始><身体 背景颜色=#FFFFCC>你好</身体><结束>"
                          << "page"
                          << "page.htm"
                          << tesselvo::encodeGbk(u"<html><body bgcolor=#FFFFCC>你好</body></html>",
                                                 tesselvo::LineEnd::Lf)
                                 .bytes;
    QTest::newRow("extension twice") << "<结束>"
                                     << "page.htm"
                                     << "page.htm.htm" << QByteArray("</html>");
    QTest::newRow("empty source") << ""
                                  << "empty"
                                  << "empty.htm" << QByteArray();
    QTest::newRow("no keyword") << "hello\nworld"
                                << "plain"
                                << "plain.htm" << QByteArray("hello\nworld");
}

void TestMainWindow::compileWritesPage()
{
    QFETCH(QString, source);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, bytes);

    editor()->setPlainText(source);
    platform->fileAnswers.append(dir->filePath(chosen));
    window->onCompilePage();
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(readFile(dir->filePath(written)), bytes);
    QCOMPARE(window->pageText(), bytes);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {written});
}

void TestMainWindow::compileCancelledWritesNothing()
{
    editor()->setPlainText(QStringLiteral("<开始>"));
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    window->onCompilePage(); // no answer: cancelled
    QDir::setCurrent(before);
    QCOMPARE(platform->dialogsShown.size(), 1);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(platform->warnings.isEmpty());
}

void TestMainWindow::compileOverLongerFile()
{
    const QString path = dir->filePath(QStringLiteral("page.htm"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'x'));
    old.close();

    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers.append(dir->filePath(QStringLiteral("page")));
    window->onCompilePage();
    QCOMPARE(readFile(path), QByteArray("<html>"));
}

void TestMainWindow::compileToUnwritablePlaceWarns()
{
    // A folder where the page file should be stands in for any write failure;
    // it fails for root too.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("taken.htm")));
    const QString missingDir = dir->filePath(QStringLiteral("no/such/folder/page"));
    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers.append(missingDir);
    platform->fileAnswers.append(dir->filePath(QStringLiteral("taken")));
    window->onCompilePage();
    window->onCompilePage();
    QCOMPARE(platform->warnings.size(), 2);
    QVERIFY2(platform->warnings[0].contains(missingDir + QStringLiteral(".htm")),
             qPrintable(platform->warnings[0]));
    QVERIFY2(platform->warnings[1].contains(dir->filePath(QStringLiteral("taken.htm"))),
             qPrintable(platform->warnings[1]));
    // The system's reason follows the path.
    for (const QString &w : platform->warnings)
        QVERIFY2(!w.section(QStringLiteral(".htm”："), 1).trimmed().isEmpty(), qPrintable(w));
    // The page buffer keeps the translated text all the same.
    QCOMPARE(window->pageText(), QByteArray("<html>"));
}

void TestMainWindow::compileRefusesCharacterOutsideGbk()
{
    editor()->setPlainText(QStringLiteral("<开始>\n笑😀"));
    platform->fileAnswers.append(dir->filePath(QStringLiteral("page")));
    window->onCompilePage();
    QVERIFY(platform->dialogsShown.isEmpty());
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY(platform->warnings[0].contains(QStringLiteral("😀")));
    QVERIFY(platform->warnings[0].contains(QStringLiteral("第 2 行第 2 列")));
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
}

void TestMainWindow::compileKeepsSource()
{
    const QString source = QStringLiteral("<开始>\n<结束>");
    editor()->setPlainText(source);
    platform->fileAnswers.append(dir->filePath(QStringLiteral("p")));
    window->onCompilePage();
    QCOMPARE(editor()->toPlainText(), source);
}

// The stand-ins for bytes that are not text survive the editor widget, so a
// file shown in it and written back keeps every byte.
void TestMainWindow::editorKeepsEveryByte()
{
    QByteArray bytes("\xB1\xED\r\xFF\xFE\x80\x81\n\xAA\xA1", 10);
    const tesselvo::DecodedText decoded = tesselvo::decodeGbk(bytes);
    editor()->setPlainText(decoded.text);
    QCOMPARE(tesselvo::encodeGbk(editor()->toPlainText(), decoded.lineEnd).bytes.toHex(' '),
             bytes.toHex(' '));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
