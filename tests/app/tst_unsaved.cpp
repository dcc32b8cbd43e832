// The window's side of unsaved changes: the state shown below the controls,
// the question before closing, opening or dropping a file over them, the
// recent files' menu and the 编辑 menu.

#include "editor/findreplace.h"
#include "files/gbktext.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>

using tesselvo::MainWindow;
using SaveAnswer = tesselvo::Platform::SaveAnswer;

namespace {

// Encodes as the program saves a file and keeps only the bytes, so a saved file can be compared
// byte for byte; line ends default to Lf.
QByteArray gbk(const QString &text, tesselvo::LineEnd lineEnd = tesselvo::LineEnd::Lf)
{
    return tesselvo::encodeGbk(text, lineEnd).bytes;
}

} // namespace

class TestUnsaved : public WindowTest
{
    Q_OBJECT

private slots:
    void unsavedStateShown();
    void questionBeforeChangesAreLost_data();
    void questionBeforeChangesAreLost();

    void recentFiles();

    void editMenuWorksOnEditor();

    void longLinesTold_data();
    void longLinesTold();

private:
    void type(const QString &text) const;
    QString writeSource(const QString &name, const QByteArray &bytes) const;
    QAction *menuItem(const QString &menu, const QString &item) const;
    QString stateShown() const
    {
        return window->findChild<QLabel *>(QStringLiteral("标签4"))->text();
    }
    void restartWindow();
};

// Typed as a person does: Latin letters and Enter as keys, Chinese committed
// by an input method.
void TestUnsaved::type(const QString &text) const
{
    // Each '\n' becomes a Return key between lines, and each line is committed whole by an input
    // method, so "<开始>\n你好" is a commit of "<开始>", then Return, then a commit of "你好"; empty lines
    // only add the Return.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor(), Qt::Key_Return);
        if (lines[i].isEmpty())
            continue;
        QInputMethodEvent commit;
        commit.setCommitString(lines[i]);
        QCoreApplication::sendEvent(editor(), &commit);
    }
}

// Gives back a null path if the file cannot be made or fully written, so a later open or
// comparison fails rather than the test reading stale data.
QString TestUnsaved::writeSource(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Looks only one level down: the first top menu whose text matches exactly, then the first item in
// it; a submenu such as 最近打开 is returned as its item, and nullptr means no match.
QAction *TestUnsaved::menuItem(const QString &menu, const QString &item) const
{
    for (QAction *top : window->menuBar()->actions())
        if (top->text() == menu)
            for (QAction *a : top->menu()->actions())
                if (a->text() == item)
                    return a;
    return nullptr;
}

// The next start of the program, with the same settings and data folder.
void TestUnsaved::restartWindow()
{
    // The same platform is kept, so the new window reads the settings the old one wrote, as the
    // recent files test needs.
    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestUnsaved::unsavedStateShown()
{
    QCOMPARE(stateShown(), QStringLiteral("未命名"));
    type(QStringLiteral("<开始>"));
    QVERIFY(window->document().isModified());
    QCOMPARE(stateShown(), QStringLiteral("未命名（有未保存的修改）"));
    // Undone back to the saved text, nothing is unsaved.
    editor()->undo();
    QVERIFY(!window->document().isModified());
    QCOMPARE(stateShown(), QStringLiteral("未命名"));

    const QString path = writeSource(QStringLiteral("notes.rrr"), "<b>");
    window->document().open(path);
    // Once a file is open, the state gives its name, two ideographic spaces and its folder; only
    // the folder's last six characters are checked.
    QVERIFY(stateShown().startsWith(QStringLiteral("notes.rrr　　")));
    QVERIFY(stateShown().contains(QDir::toNativeSeparators(dir->path()).right(6)));
    type(QStringLiteral("表"));
    QVERIFY(stateShown().startsWith(QStringLiteral("notes.rrr（有未保存的修改）")));
    // The title stays the same whatever file is open or unsaved.
    QCOMPARE(window->windowTitle(), QStringLiteral("TesselvoV1.31"));
}

void TestUnsaved::questionBeforeChangesAreLost_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<SaveAnswer>("answer");
    QTest::addColumn<QString>("saveDialog"); // answer to the save dialog; null cancels
    QTest::addColumn<bool>("goesOn"); // the close or open happens
    QTest::addColumn<bool>("saved");

    // Three actions times four answers make twelve rows; in the 'save, dialog cancelled' row the
    // save dialog gets no answer.
    for (const char *action : {"close", "open", "drop"}) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(action, name)))
                << QString::fromLatin1(action);
        };
        row("cancel") << SaveAnswer::Cancel << QString() << false << false;
        row("discard") << SaveAnswer::Discard << QString() << true << false;
        row("save, dialog cancelled") << SaveAnswer::Save << QString() << false << false;
        // The dialog is answered with "kept", and the test below expects kept.rrr, so the program
        // adds the extension.
        row("save") << SaveAnswer::Save << "kept" << true << true;
    }
}

void TestUnsaved::questionBeforeChangesAreLost()
{
    QFETCH(QString, action);
    QFETCH(SaveAnswer, answer);
    QFETCH(QString, saveDialog);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);

    const QString other = writeSource(QStringLiteral("other.rrr"), "<other>");
    // Typing makes the text unsaved, so each action must ask before the text is lost.
    type(QStringLiteral("<开始>\n你好"));
    platform->saveAnswers << answer;
    if (!saveDialog.isNull())
        platform->fileAnswers << dir->filePath(saveDialog);

    bool wentOn = false;
    if (action == QStringLiteral("close")) {
        wentOn = window->close();
        QCOMPARE(window->isVisible(), !wentOn);
    } else {
        if (action == QStringLiteral("open")) {
            // Put first, so the open dialog takes this answer ahead of any save dialog answer
            // queued above.
            platform->fileAnswers.prepend(other);
            window->document().openThroughDialog();
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(other)});
            QWidget *target = editor()->viewport();
            // The drag enter comes before the drop, as it does in a real drag.
            QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDropEvent dropped(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QCoreApplication::sendEvent(target, &dropped);
        }
        // For open and drop the result is read from the text: the other file's text means it went
        // on; otherwise the typed text and its unsaved state must be left untouched.
        wentOn = editor()->toPlainText() == QStringLiteral("<other>");
        if (!wentOn)
            QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n你好"));
        QCOMPARE(window->document().isModified(), !wentOn);
    }
    // Exactly one question, whichever answer was given.
    QCOMPARE(platform->questions, QStringList {QStringLiteral("是否保存对源文件的修改？")});
    QCOMPARE(wentOn, goesOn);
    // readFile gives "<missing>" when no file exists, which is what every row that does not save
    // expects.
    QCOMPARE(readFile(dir->filePath(QStringLiteral("kept.rrr"))),
             saved ? gbk(QStringLiteral("<开始>\n你好")) : QByteArray("<missing>"));
    QVERIFY(platform->warnings.isEmpty());
}

void TestUnsaved::recentFiles()
{
    const QString a = writeSource(QStringLiteral("a.rrr"), "<a>");
    const QString b = writeSource(QStringLiteral("b&c.rrr"), "<b>");
    window->document().open(a);
    window->document().open(b);
    // Opening a again moves it to the top rather than listing it twice, so the menu holds a then
    // b.
    window->document().open(a);
    restartWindow();
    QAction *recent = menuItem(QStringLiteral("文件"), QStringLiteral("最近打开"));
    QVERIFY(recent && recent->menu());
    QStringList shown;
    for (QAction *item : recent->menu()->actions())
        shown << item->text();
    // Items are numbered with & shortcuts, and the & in b's name is doubled so it shows as a
    // letter instead of marking a shortcut.
    QCOMPARE(shown, (QStringList {"&1 " + a, "&2 " + QString(b).replace("&", "&&")}));

    recent->menu()->actions()[1]->trigger();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<b>"));
    QVERIFY(QFile::remove(a));
    // With a deleted, opening it fails: the text stays b's, one warning names a, and a leaves the
    // menu, whose items keep their path in data().
    recent->menu()->actions()[1]->trigger(); // a, now second
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<b>"));
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(a), qPrintable(platform->warnings[0]));
    QCOMPARE(recent->menu()->actions().size(), 1);
    QCOMPARE(recent->menu()->actions()[0]->data().toString(), b);
}

void TestUnsaved::editMenuWorksOnEditor()
{
    QAction *undo = menuItem(QStringLiteral("编辑"), QStringLiteral("撤销"));
    QAction *copy = menuItem(QStringLiteral("编辑"), QStringLiteral("复制"));
    QVERIFY(undo && copy);
    // Undo and copy are off with nothing typed or selected, and follow the editor as it changes.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!copy->isEnabled());
    type(QStringLiteral("身体身体"));
    QVERIFY(undo->isEnabled());
    menuItem(QStringLiteral("编辑"), QStringLiteral("全选"))->trigger();
    QVERIFY(copy->isEnabled());

    // Ctrl+H while typing opens replacing; 全部替换 is one undo step.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    editor()->setFocus();
    QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QDialog *dialog = window->findChild<QDialog *>(QStringLiteral("findReplace"));
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("身体"));
    dialog->findChild<QLineEdit *>(QStringLiteral("replaceText"))->setText(QStringLiteral("体"));
    qobject_cast<tesselvo::FindReplaceDialog *>(dialog)->replaceAll();
    // Both "身体" become "体", giving "体体"; a single undo brings both back, so the replace all is one
    // step.
    QCOMPARE(editor()->toPlainText(), QStringLiteral("体体"));
    undo->trigger();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("身体身体"));
}

void TestUnsaved::longLinesTold_data()
{
    QTest::addColumn<bool>("pasted"); // else opened
    QTest::addColumn<QString>("where");
    // An opened file keeps saying its long line was broken after the next key; pasted text keeps
    // nothing.
    QTest::addColumn<QString>("kept"); // on the state line after the next key

    QTest::newRow("opened") << false << QStringLiteral("源文件里") << QStringLiteral("（长行已断开）");
    QTest::newRow("pasted") << true << QStringLiteral("粘贴的文字里") << QString();
}

// A line too long to edit comes in broken, and the state line says so
// (its tooltip and screen readers the whole of it) until the next key; an
// opened text says it in its state until it is saved.
void TestUnsaved::longLinesTold()
{
    QFETCH(bool, pasted);
    QFETCH(QString, where);
    QFETCH(QString, kept);

    // Fifteen characters repeated 300 times make one 4500-character line with no line end.
    const QString line = QStringLiteral("<加粗>粗体</加粗><换行>").repeated(300);
    if (pasted) {
        QApplication::clipboard()->setText(line);
        editor()->paste();
    } else {
        window->document().open(writeSource(QStringLiteral("long.rrr"), gbk(line)));
    }
    // Removing the added line ends gives the line back, so breaking only adds line ends and drops
    // nothing.
    QCOMPARE(editor()->toPlainText().remove(u'\n'), line);
    QVERIFY(editor()->document()->blockCount() > line.size() / tesselvo::kLongestLine);
    for (QTextBlock block = editor()->document()->begin(); block.isValid(); block = block.next())
        QVERIFY(block.length() - 1 <= tesselvo::kLongestLine);
    QVERIFY(window->document().isModified());
    auto *state = window->findChild<QLabel *>(QStringLiteral("标签4"));
    // The text came in as one line, so every block after the first is an added break.
    const int breaks = editor()->document()->blockCount() - 1;
    QVERIFY2(state->text().contains(QStringLiteral("已加 %1 个换行").arg(breaks)),
             qPrintable(state->text()));
    QVERIFY2(state->toolTip().contains(where + QStringLiteral("有 1 行长于")),
             qPrintable(state->toolTip()));

    QTest::keyClick(editor(), Qt::Key_End);
    type(QStringLiteral("x"));
    QVERIFY(!state->text().contains(QStringLiteral("换行")));
    QCOMPARE(state->text().contains(QStringLiteral("（长行已断开）")), !kept.isEmpty());
    // Two undos remove the typed x and then the paste, so the added breaks are part of the paste's
    // undo step.
    if (pasted) {
        editor()->undo();
        editor()->undo();
        QCOMPARE(editor()->toPlainText(), QString());
    }
}

QTEST_MAIN(TestUnsaved)
#include "tst_unsaved.moc"
