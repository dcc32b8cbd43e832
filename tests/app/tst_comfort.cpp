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
    // The test checks that the page options survive a rebuilt window, and that the underline marks
    // in the editor follow those options.
    void pageOptionsKeptAndMarksFollow();
    void shortcutsReachHandlers_data();
    void shortcutsReachHandlers();
    void droppedSourceOpens_data();
    void droppedSourceOpens();

private:
    void drop(const QUrl &url);
    void chooseOptions(bool declare, bool utf8, bool commandsOnly);
    QByteArray compiled(const QString &text);
};

// Sets 网页选项 as a person would.
void TestComfort::chooseOptions(bool declare, bool utf8, bool commandsOnly)
{
    // tickPageOptions decides how the options dialog will be answered, and onPageOptions then
    // shows it. onDialog is cleared afterwards so this answer does not reach any later dialog in
    // the same test.
    tickPageOptions(*platform, declare, utf8, commandsOnly);
    window->onPageOptions();
    platform->onDialog = nullptr;
}

QByteArray TestComfort::compiled(const QString &text)
{
    editor()->setPlainText(text);
    // Queues the name that the compile file dialog will answer with. It has no extension, and the
    // test expects the page to be written beside it as page.htm.
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    window->onCompilePage();
    return readFile(dir->filePath(QStringLiteral("page.htm")));
}

void TestComfort::drop(const QUrl &url)
{
    // The mime data lives on the stack, which is enough because sendEvent delivers both events
    // before this function returns. Both go to the viewport, where a scroll area's editor receives
    // drags, and drag-enter is sent before drop in the order a real drag delivers them.
    QMimeData data;
    data.setUrls({url});
    QWidget *target = editor()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

// The options outlast the window; the marks show only what will change.
void TestComfort::pageOptionsKeptAndMarksFollow()
{
    // Each call resets the text to the same word and reports whether any format range in the first
    // block is single-underlined. That underline is how a mark shows.
    const auto markedInText = [this] {
        editor()->setPlainText(QStringLiteral("硬链接"));
        const QTextBlock block = editor()->document()->firstBlock();
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SingleUnderline)
                return true;
        return false;
    };
    QVERIFY(markedInText());
    // Ticking commands-only must remove the mark from the word.
    chooseOptions(false, false, true);
    QVERIFY(!markedInText());

    // The window is deleted and built again, so the option can only survive by being read back
    // from the saved settings.
    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(!markedInText());
    // With commands-only kept, compiling is expected to translate only the tag and leave the bare
    // word as it is. The expected bytes come from encodeGbk with LF line ends.
    QCOMPARE(compiled(QStringLiteral("硬链接<链接=a>")),
             tesselvo::encodeGbk(QStringLiteral("硬链接<a href=a>"), tesselvo::LineEnd::Lf).bytes);

    // Cancelled, the dialog changes nothing.
    platform->onDialog = [](QDialog &dialog) {
        // The handler unticks commands-only but then rejects the dialog, so the unticked box must
        // have no effect.
        dialog.findChild<QCheckBox *>(QStringLiteral("commandsOnly"))->setChecked(false);
        return int(QDialog::Rejected);
    };
    window->onPageOptions();
    QVERIFY(!markedInText());
}

void TestComfort::shortcutsReachHandlers_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("dialog"); // the file dialog asked for, or none
    QTest::addColumn<int>("opened"); // addresses handed to the desktop
    // Each row names the object of the one file dialog the key should show. F5 shows no dialog and
    // hands a single address to the desktop instead.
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
    // The window is activated first because window-level shortcuts only fire for the active
    // window.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    editor()->setPlainText(QStringLiteral("<开始>"));
    QTest::keySequence(editor(), keys);
    // The shown dialogs must be exactly the expected one, or none. The unchanged text proves the
    // key did not also type into the editor.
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
    // The extension is matched in any letter case. A missing file must give one warning, and a
    // .txt file is left to the editor.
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
        // These raw bytes, with a CRLF between the two lines, must load as the row's expected
        // text, which holds only \n.
        f.write("<\xBF\xAA\xCA\xBC>\r\n<\xBD\xE1\xCA\xF8>");
    }
    editor()->setPlainText(QStringLiteral("kept"));
    drop(QUrl::fromLocalFile(path));
    // For rows that keep the text, only a prefix is checked, so the editor's own drop handling may
    // add text after it.
    if (text == QStringLiteral("kept"))
        QVERIFY2(editor()->toPlainText().startsWith(text), qPrintable(editor()->toPlainText()));
    else
        QCOMPARE(editor()->toPlainText(), text);
    if (warning.isEmpty()) {
        QCOMPARE(platform->warnings, QStringList());
    } else {
        QCOMPARE(platform->warnings.size(), 1);
        // The warning must begin with the row's prefix followed directly by the full dropped path.
        QVERIFY2(platform->warnings[0].startsWith(warning + path),
                 qPrintable(platform->warnings[0]));
    }
    // Dropping never goes through a file dialog, even when the file is missing.
    QVERIFY(platform->dialogsShown.isEmpty());
}

QTEST_MAIN(TestComfort)
#include "tst_comfort.moc"
