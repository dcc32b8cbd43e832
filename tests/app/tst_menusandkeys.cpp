// Preview, page options, keyboard shortcuts, moving between the panes,
// what the state line says and dropped files.

#include "files/gbktext.h"
#include "shell/panefocus.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

using tesselvo::MainWindow;

class TestMenusAndKeys : public WindowTest
{
    Q_OBJECT

private slots:
    void pageOptionsKeptAndMarksFollow();
    void shortcutsReachHandlers_data();
    void shortcutsReachHandlers();
    void droppedSourceOpens_data();
    void droppedSourceOpens();
    void newAndQuitAskFirst();
    void altKeysOpenMenus();
    void f6MovesBetweenPanes();
    void suggestionByKeyboard();
    void stateLineSaysWhatWasDone();
    void openingFailureSaid();
    void utf8PageDeclaresItsEncoding();
    void ctrlYRedoes();
    void compileAgainFollowsTheSource();

private:
    void drop(const QUrl &url);
    void chooseOptions(bool declare, bool utf8, bool commandsOnly);
    QByteArray compiled(const QString &text);
};

// Sets 网页选项 as a person would.
void TestMenusAndKeys::chooseOptions(bool declare, bool utf8, bool commandsOnly)
{
    tickPageOptions(*platform, declare, utf8, commandsOnly);
    window->onPageOptions();
    platform->onDialog = nullptr;
}

QByteArray TestMenusAndKeys::compiled(const QString &text)
{
    editor()->setPlainText(text);
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    window->pages().compile();
    return readFile(dir->filePath(QStringLiteral("page.htm")));
}

void TestMenusAndKeys::drop(const QUrl &url)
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

// The options outlast the window; the marks show only what will change.
void TestMenusAndKeys::pageOptionsKeptAndMarksFollow()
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

void TestMenusAndKeys::shortcutsReachHandlers_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("dialog"); // the file dialog asked for, or none
    QTest::addColumn<int>("opened"); // addresses handed to the desktop
    QTest::addColumn<bool>("fromOtherWindow"); // pressed in another window of the program
    for (const bool other : {false, true}) {
        const char *where = other ? " (in another window)" : "";
        QTest::addRow("Ctrl+O opens%s", where)
            << QKeySequence(Qt::CTRL | Qt::Key_O) << "通用对话框2" << 0 << other;
        QTest::addRow("Ctrl+S saves%s", where)
            << QKeySequence(Qt::CTRL | Qt::Key_S) << "通用对话框1" << 0 << other;
        QTest::addRow("Ctrl+Shift+S saves as%s", where)
            << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << "通用对话框1" << 0 << other;
        QTest::addRow("Ctrl+B compiles%s", where)
            << QKeySequence(Qt::CTRL | Qt::Key_B) << "通用对话框3" << 0 << other;
        QTest::addRow("F5 previews%s", where) << QKeySequence(Qt::Key_F5) << QString() << 1 << other;
    }
}

// Pressed while typing in the editor, as a person does, or in another
// window of the program: its keys work from each.
void TestMenusAndKeys::shortcutsReachHandlers()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, dialog);
    QFETCH(int, opened);
    QFETCH(bool, fromOtherWindow);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    editor()->setPlainText(QStringLiteral("<开始>"));
    QWidget *typedIn = editor();
    // A window of the program's own that the main window does not own, as
    // the preview's is: a person typing in a field of it.
    QWidget other;
    auto *field = new QLineEdit(&other);
    if (fromOtherWindow) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        field->setFocus();
        typedIn = field;
    }
    QTest::keySequence(typedIn, keys);
    QCOMPARE(platform->dialogsShown, dialog.isNull() ? QStringList() : QStringList {dialog});
    QCOMPARE(platform->openedUrls.size(), opened);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>"));
}

void TestMenusAndKeys::droppedSourceOpens_data()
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
void TestMenusAndKeys::droppedSourceOpens()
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

// Ctrl+N and Ctrl+Q ask about unsaved changes; 取消 keeps text and window.
void TestMenusAndKeys::newAndQuitAskFirst()
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    QTest::keyClicks(editor(), "<b>");
    QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(platform->questions.size(), 2);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<b>"));
    QVERIFY(window->isVisible());

    platform->saveAnswers << FakePlatform::SaveAnswer::Discard;
    QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(editor()->toPlainText(), QString());
    QTest::keyClicks(editor(), "x");
    platform->saveAnswers << FakePlatform::SaveAnswer::Discard;
    QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(platform->questions.size(), 4);
    QVERIFY(!window->isVisible());
}

// The menus' texts have no "&"; Alt and the letter open them all the same.
void TestMenusAndKeys::altKeysOpenMenus()
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    const QList<QAction *> tops = window->menuBar()->actions();
    const std::pair<Qt::Key, QString> keys[] = {{Qt::Key_F, QStringLiteral("文件")},
                                                {Qt::Key_E, QStringLiteral("编辑")},
                                                {Qt::Key_V, QStringLiteral("查看")},
                                                {Qt::Key_H, QStringLiteral("帮助")}};
    for (const auto &[key, title] : keys) {
        QTest::keyClick(editor(), key, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->title(), title);
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        window->menuBar()->setActiveAction(nullptr);
    }
    QCOMPARE(editor()->toPlainText(), QString());
}

// F6 and Shift+F6 go round tree, editor and list; Tab stays in the editor
// as a tab. The focused pane wears a frame; the others show their
// selections in grey.
void TestMenusAndKeys::f6MovesBetweenPanes()
{
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("树型框1"));
    auto *list = window->findChild<QListWidget *>(QStringLiteral("列表框1"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("\t"));
    editor()->selectAll();

    const auto framed = [this]() {
        QRect frame;
        for (QWidget *strip : window->findChildren<QWidget *>(QStringLiteral("paneFrame")))
            if (strip->isVisible())
                frame |= strip->geometry();
        return frame;
    };
    const QList<std::pair<Qt::KeyboardModifiers, QWidget *>> moves
        = {{Qt::NoModifier, list},    {Qt::NoModifier, tree},    {Qt::NoModifier, editor()},
           {Qt::ShiftModifier, tree}, {Qt::ShiftModifier, list}, {Qt::ShiftModifier, editor()}};
    for (const auto &[modifiers, to] : moves) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
        QTRY_COMPARE(QApplication::focusWidget(), to);
        const QRect frame = framed();
        QVERIFY(frame.contains(to->geometry()));
        QVERIFY(frame.width() <= to->width() + 2 * (tesselvo::PaneFocus::kFrameWidth + 1));
        const QColor selection = editor()->palette().color(QPalette::Active, QPalette::Highlight);
        QCOMPARE(selection == tesselvo::PaneFocus::inactiveSelection(), to != editor());
    }
    QCOMPARE(editor()->toPlainText(), QStringLiteral("\t"));
}

// The list takes Enter as a double-click; either way typing goes on in the
// editor after the word.
void TestMenusAndKeys::suggestionByKeyboard()
{
    auto *list = window->findChild<QListWidget *>(QStringLiteral("列表框1"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setPlainText(QStringLiteral("<表"));
    QCOMPARE(list->count(), 2);
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<表格框距"));
    QCOMPARE(QApplication::focusWidget(), editor());
    QTest::keyClicks(QApplication::focusWidget(), "=1>");
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<表格框距=1>"));
}

// After a save or a compile the state line names the file written, until
// the text changes.
void TestMenusAndKeys::stateLineSaysWhatWasDone()
{
    auto *state = window->findChild<QLabel *>(QStringLiteral("标签4"));
    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    window->pages().compile();
    QVERIFY2(state->toolTip().startsWith(QStringLiteral("网页已保存到 ")),
             qPrintable(state->text()));
    QVERIFY2(state->toolTip().endsWith(QDir::toNativeSeparators(dir->filePath("page.htm"))),
             qPrintable(state->toolTip()));
    QVERIFY(state->text().contains(QStringLiteral("page.htm")));

    platform->fileAnswers << dir->filePath(QStringLiteral("notes"));
    window->onSaveSource();
    QVERIFY2(state->text().startsWith(QStringLiteral("源文件已保存到 ")),
             qPrintable(state->text()));
    QTest::keyClicks(editor(), "x");
    QVERIFY2(state->text().startsWith(QStringLiteral("notes.rrr（有未保存的修改）")),
             qPrintable(state->text()));
    window->onSaveSource(); // in place
    QVERIFY2(state->text().startsWith(QStringLiteral("源文件已保存到 ")),
             qPrintable(state->text()));
    QCOMPARE(platform->dialogsShown.size(), 2);
}

// With no program on the desktop to open them, the preview and the colour
// chart are not opened in silence.
void TestMenusAndKeys::openingFailureSaid()
{
    platform->openingFails = true;
    editor()->setPlainText(QStringLiteral("<开始>"));
    window->pages().openInBrowser();
    window->onShowColourChart();
    QCOMPARE(platform->warnings.size(), 2);
    QCOMPARE(platform->openedUrls.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString file = QDir::toNativeSeparators(platform->openedUrls[i].toLocalFile());
        QVERIFY2(platform->warnings[i].contains(QStringLiteral("“%1”").arg(file)),
                 qPrintable(platform->warnings[i]));
    }
    QVERIFY(platform->warnings[0].startsWith(QStringLiteral("无法打开预览网页")));
    QVERIFY(platform->warnings[1].startsWith(QStringLiteral("无法打开颜色图表")));
}

// A UTF-8 page always says its encoding: ticking UTF-8 ticks 写明编码 and
// holds it; unticked again, the box is free.
void TestMenusAndKeys::utf8PageDeclaresItsEncoding()
{
    platform->onDialog = [](QDialog &dialog) {
        auto *declare = dialog.findChild<QCheckBox *>(QStringLiteral("declareCharset"));
        auto *utf8 = dialog.findChild<QCheckBox *>(QStringLiteral("utf8"));
        declare->setChecked(false);
        utf8->setChecked(true);
        [&] {
            QVERIFY(declare->isChecked());
            QVERIFY(!declare->isEnabled());
            utf8->setChecked(false);
            QVERIFY(declare->isEnabled());
            utf8->setChecked(true);
        }();
        return int(QDialog::Accepted);
    };
    window->onPageOptions();
    QVERIFY(window->document().pageSettings().options().utf8);
    QVERIFY(window->document().pageSettings().options().declareCharset);
}

// Ctrl+Y redoes as Ctrl+Shift+Z does, in the editor; nothing else in the
// window answers to it.
void TestMenusAndKeys::ctrlYRedoes()
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    QTest::keyClicks(editor(), "ab");
    for (const QKeySequence &redo :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
        QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(editor()->toPlainText(), QString());
        QTest::keySequence(editor(), redo);
        QCOMPARE(editor()->toPlainText(), QStringLiteral("ab"));
    }
    const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
    QStringList holders;
    for (QAction *action : window->findChildren<QAction *>())
        if (action->shortcuts().contains(ctrlY))
            holders << action->text();
    for (QShortcut *shortcut : window->findChildren<QShortcut *>())
        if (shortcut->keys().contains(ctrlY))
            holders << shortcut->objectName();
    QCOMPARE(holders, QStringList {QStringLiteral("重做")});
}

// 编译到上次的网页 (Ctrl+Shift+B) is greyed until this source file's page has
// been written; then it writes there without a dialog and says so.
void TestMenusAndKeys::compileAgainFollowsTheSource()
{
    QAction *again = nullptr;
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == QStringLiteral("编译到上次的网页"))
            again = action;
    QVERIFY(again);
    QCOMPARE(again->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    QVERIFY(!again->isEnabled());
    const QString source = dir->filePath(QStringLiteral("a.rrr"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    window->document().open(source);
    QVERIFY(!again->isEnabled());
    const QString page = dir->filePath(QStringLiteral("page.htm"));
    platform->fileAnswers << page;
    window->pages().compile();
    QVERIFY(again->isEnabled());

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    editor()->setPlainText(QStringLiteral("<开始>"));
    QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    QCOMPARE(platform->dialogsShown.size(), 1);
    QCOMPARE(readFile(page), QByteArray("<html>"));
    auto *state = window->findChild<QLabel *>(QStringLiteral("标签4"));
    QCOMPARE(state->toolTip(),
             QStringLiteral("网页已保存到 %1").arg(QDir::toNativeSeparators(page)));

    platform->saveAnswers << tesselvo::Platform::SaveAnswer::Discard;
    window->document().newText();
    QVERIFY(!again->isEnabled());
}

QTEST_MAIN(TestMenusAndKeys)
#include "tst_menusandkeys.moc"
