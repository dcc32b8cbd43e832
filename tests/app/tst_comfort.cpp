// Preview, page options, keyboard shortcuts and dropped files.

#include "gbktext.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using tesselvo::MainWindow;

class TestComfort : public WindowTest
{
    Q_OBJECT

private slots:
    void previewIsTheCompiledPage();
    void previewFilesGoWithTheProgram();
    void previewLeadsToTheSourceFolder();
    void pageOptions_data();
    void pageOptions();
    void pageOptionsKeptAndMarksFollow();
    void utf8PageRefusesStrayBytes();
    void shortcutsReachHandlers_data();
    void shortcutsReachHandlers();
    void droppedSourceOpens_data();
    void droppedSourceOpens();

private:
    void drop(const QUrl &url);
    void chooseOptions(bool declare, bool utf8, bool commandsOnly);
    QByteArray compiled(const QString &text);
};

// Ticks the boxes of 网页选项 as a person would, and says 确定.
void TestComfort::chooseOptions(bool declare, bool utf8, bool commandsOnly)
{
    platform->onDialog = [=](QDialog &dialog) {
        dialog.findChild<QCheckBox *>(QStringLiteral("declareCharset"))->setChecked(declare);
        dialog.findChild<QCheckBox *>(QStringLiteral("utf8"))->setChecked(utf8);
        dialog.findChild<QCheckBox *>(QStringLiteral("commandsOnly"))->setChecked(commandsOnly);
        return int(QDialog::Accepted);
    };
    window->onPageOptions();
    platform->onDialog = nullptr;
}

QByteArray TestComfort::compiled(const QString &text)
{
    editor()->setPlainText(text);
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    window->onCompilePage();
    return readFile(dir->filePath(QStringLiteral("page.htm")));
}

void TestComfort::drop(const QUrl &url)
{
    QMimeData data;
    data.setUrls({url});
    QWidget *target = editor()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

// The preview is the page a compile writes, opened by the desktop, with no
// question asked and nothing written beside the user's files.
void TestComfort::previewIsTheCompiledPage()
{
    editor()->setPlainText(
        QStringLiteral("<开始><身体 背景颜色=#FFFFCC>你好，开始吧</身体>\n<结束>"));
    window->onPreviewPage();
    QVERIFY(platform->dialogsShown.isEmpty());
    QVERIFY(platform->warnings.isEmpty());
    QCOMPARE(platform->openedUrls.size(), 1);
    const QUrl shown = platform->openedUrls[0];
    QVERIFY(shown.isLocalFile());
    QVERIFY(shown.toLocalFile().endsWith(QStringLiteral(".htm")));

    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    window->onCompilePage();
    const QByteArray compiled = readFile(dir->filePath(QStringLiteral("page.htm")));
    // The preview says its encoding and where its addresses lead, then is
    // the page as compiled.
    const QByteArray preview = readFile(shown.toLocalFile());
    QVERIFY(preview.startsWith("<meta charset=\"gbk\"><base href=\"file://"));
    QCOMPARE(preview.mid(preview.indexOf("\">", 21) + 2), compiled);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {QStringLiteral("page.htm")});

    // A second preview is a new file, so a browser cannot show the old one.
    editor()->appendPlainText(QStringLiteral("<换行>"));
    window->onPreviewPage();
    QCOMPARE(platform->openedUrls.size(), 2);
    QVERIFY(platform->openedUrls[1] != shown);
    QVERIFY(readFile(platform->openedUrls[1].toLocalFile()).endsWith("<br>"));
}

// Relative pictures and links of a previewed page lead to the source's
// folder once there is a source file, to the home folder before.
void TestComfort::previewLeadsToTheSourceFolder()
{
    editor()->setPlainText(QStringLiteral("<影像 图片位置=a.gif>"));
    window->onPreviewPage();
    const QByteArray home
        = "<base href=\"" + QUrl::fromLocalFile(QDir::homePath() + u'/').toEncoded();
    QVERIFY(readFile(platform->openedUrls[0].toLocalFile()).contains(home));

    QDir(dir->path()).mkdir(QStringLiteral("站点 1"));
    platform->fileAnswers << dir->filePath(QStringLiteral("站点 1/index"));
    window->onSaveSource();
    window->onPreviewPage();
    const QByteArray page = readFile(platform->openedUrls[1].toLocalFile());
    const QByteArray site = "<base href=\""
        + QUrl::fromLocalFile(dir->filePath(QStringLiteral("站点 1")) + u'/').toEncoded() + "\">";
    QVERIFY2(page.contains(site), page.constData());
    QVERIFY(page.endsWith("<img src=a.gif>"));
    // Nothing of the preview lands beside the user's files.
    QCOMPARE(QDir(dir->filePath(QStringLiteral("站点 1"))).entryList(QDir::Files),
             QStringList {QStringLiteral("index.rrr")});
}

void TestComfort::pageOptions_data()
{
    QTest::addColumn<bool>("declare");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("commandsOnly");
    QTest::addColumn<QByteArray>("page"); // UTF-8, made GBK unless the page is UTF-8

    QTest::newRow("none: the translation")
        << false << false << false << QByteArray("<html>硬a href</html>");
    QTest::newRow("declared") << true << false << false
                              << QByteArray("<meta charset=\"gbk\"><html>硬a href</html>");
    QTest::newRow("UTF-8") << false << true << false
                           << QByteArray("<meta charset=\"utf-8\"><html>硬a href</html>");
    QTest::newRow("commands only") << false << false << true << QByteArray("<html>硬链接</html>");
}

// The compile makes the page the options ask for.
void TestComfort::pageOptions()
{
    QFETCH(bool, declare);
    QFETCH(bool, utf8);
    QFETCH(bool, commandsOnly);
    QFETCH(QByteArray, page);
    chooseOptions(declare, utf8, commandsOnly);
    QCOMPARE(platform->dialogsShown, QStringList {QStringLiteral("pageOptions")});
    const QByteArray expected
        = utf8 ? page : tesselvo::encodeGbk(QString::fromUtf8(page), tesselvo::LineEnd::Lf).bytes;
    QCOMPARE(compiled(QStringLiteral("<开始>硬链接<结束>")), expected);
}

// The options outlast the window; the marks show only what will change.
void TestComfort::pageOptionsKeptAndMarksFollow()
{
    const auto markedInText = [this] {
        editor()->setPlainText(QStringLiteral("硬链接"));
        const QTextBlock block = editor()->document()->firstBlock();
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SingleUnderline)
                return true;
        return false;
    };
    QVERIFY(markedInText());
    chooseOptions(false, false, true);
    QVERIFY(!markedInText());

    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(!markedInText());
    QCOMPARE(compiled(QStringLiteral("硬链接<链接=a>")),
             tesselvo::encodeGbk(QStringLiteral("硬链接<a href=a>"), tesselvo::LineEnd::Lf).bytes);

    // Cancelled, the dialog changes nothing.
    platform->onDialog = [](QDialog &dialog) {
        dialog.findChild<QCheckBox *>(QStringLiteral("commandsOnly"))->setChecked(false);
        return int(QDialog::Rejected);
    };
    window->onPageOptions();
    QVERIFY(!markedInText());
}

// A byte that is no GBK text cannot go into a UTF-8 page: the user is told
// where it stands, and no page is written.
void TestComfort::utf8PageRefusesStrayBytes()
{
    chooseOptions(false, true, false);
    const QString path = dir->filePath(QStringLiteral("stray.rrr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<\xBF\xAA\xCA\xBC>\nab\xFF");
    file.close();
    window->openSource(path);
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    window->onCompilePage();
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(QStringLiteral("第 2 行第 3 列")),
             qPrintable(platform->warnings[0]));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("page.htm"))));
    window->onPreviewPage();
    QCOMPARE(platform->warnings.size(), 2);
    QVERIFY(platform->openedUrls.isEmpty());
}

void TestComfort::previewFilesGoWithTheProgram()
{
    editor()->setPlainText(QStringLiteral("<开始>"));
    window->onPreviewPage();
    window->onPreviewPage();
    QCOMPARE(platform->openedUrls.size(), 2);
    const QString folder = QFileInfo(platform->openedUrls[0].toLocalFile()).path();
    QVERIFY(QFileInfo::exists(folder));
    delete window;
    window = nullptr;
    QVERIFY(!QFileInfo::exists(folder));
}

void TestComfort::shortcutsReachHandlers_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("dialog"); // the file dialog asked for, or none
    QTest::addColumn<int>("opened"); // addresses handed to the desktop
    QTest::newRow("Ctrl+O opens") << QKeySequence(Qt::CTRL | Qt::Key_O) << "通用对话框2" << 0;
    QTest::newRow("Ctrl+S saves") << QKeySequence(Qt::CTRL | Qt::Key_S) << "通用对话框1" << 0;
    QTest::newRow("Ctrl+B compiles") << QKeySequence(Qt::CTRL | Qt::Key_B) << "通用对话框3" << 0;
    QTest::newRow("F5 previews") << QKeySequence(Qt::Key_F5) << QString() << 1;
}

// Pressed while typing in the editor, as a person does.
void TestComfort::shortcutsReachHandlers()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, dialog);
    QFETCH(int, opened);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    editor()->setPlainText(QStringLiteral("<开始>"));
    QTest::keySequence(editor(), keys);
    QCOMPARE(platform->dialogsShown, dialog.isNull() ? QStringList() : QStringList {dialog});
    QCOMPARE(platform->openedUrls.size(), opened);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>"));
}

void TestComfort::droppedSourceOpens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("text"); // the editor's text afterwards, or how it starts
    QTest::addColumn<QString>("warning"); // start of the warning, if any
    QTest::newRow("source file") << "page.rrr" << true << "<开始>\n<结束>" << QString();
    QTest::newRow("upper-case extension") << "PAGE.RRR" << true << "<开始>\n<结束>" << QString();
    QTest::newRow("missing source file")
        << "gone.rrr" << false << "kept" << QStringLiteral("无法打开源文件“");
    QTest::newRow("not a source file") << "page.txt" << true << "kept" << QString();
}

// Through the same steps as 打开, warnings included; other files are left to
// the editor's own handling of drops.
void TestComfort::droppedSourceOpens()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    const QString path = dir->filePath(name);
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<\xBF\xAA\xCA\xBC>\r\n<\xBD\xE1\xCA\xF8>");
    }
    editor()->setPlainText(QStringLiteral("kept"));
    drop(QUrl::fromLocalFile(path));
    if (text == QStringLiteral("kept"))
        QVERIFY2(editor()->toPlainText().startsWith(text), qPrintable(editor()->toPlainText()));
    else
        QCOMPARE(editor()->toPlainText(), text);
    if (warning.isEmpty()) {
        QCOMPARE(platform->warnings, QStringList());
    } else {
        QCOMPARE(platform->warnings.size(), 1);
        QVERIFY2(platform->warnings[0].startsWith(warning + path),
                 qPrintable(platform->warnings[0]));
    }
    QVERIFY(platform->dialogsShown.isEmpty());
}

QTEST_MAIN(TestComfort)
#include "tst_comfort.moc"
