// Unsaved changes: the question before they would be lost, the recovery file
// that keeps them through a crash, saving back to the same file, recent
// files and the 编辑 menu.

#include "findreplace.h"
#include "gbktext.h"
#include "recoveryfile.h"
#include "recoverywriter.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>

using tesselvo::MainWindow;
using SaveAnswer = tesselvo::Platform::SaveAnswer;
using RestoreAnswer = tesselvo::Platform::RestoreAnswer;

namespace {

QByteArray gbk(const QString &text, tesselvo::LineEnd lineEnd = tesselvo::LineEnd::Lf)
{
    return tesselvo::encodeGbk(text, lineEnd).bytes;
}

// A CR LF file with a stray byte and a carriage return that is no line end.
const QByteArray kOddFile("<\xBF\xAA\xCA\xBC>\r\n\xFF\x80\r\r\nx", 14);

} // namespace

class TestUnsaved : public WindowTest
{
    Q_OBJECT

private slots:
    void unsavedStateShown();
    void questionBeforeChangesAreLost_data();
    void questionBeforeChangesAreLost();
    void noQuestionWithoutChangesOrFile();

    void recoveryFollowsUnsavedText();
    void recoveryWrittenBetweenEvents();
    void leftRecoveryOffered_data();
    void leftRecoveryOffered();

    void saveProposesSourceFile();
    void dialogFoldersRemembered();
    void recentFiles();

    void editMenuWorksOnEditor();

private:
    void type(const QString &text) const;
    QString writeSource(const QString &name, const QByteArray &bytes) const;
    QString dataFolder() const { return dir->filePath(QStringLiteral("data")); }
    QStringList recoveryFiles() const;
    QByteArray recoveryBytes() const;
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

QString TestUnsaved::writeSource(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

QStringList TestUnsaved::recoveryFiles() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .entryList({QStringLiteral("recovery-*.rrr")}, QDir::Files);
}

QByteArray TestUnsaved::recoveryBytes() const
{
    const QStringList files = recoveryFiles();
    if (files.size() != 1)
        return QByteArray("<%1 recovery files>").replace("%1", QByteArray::number(files.size()));
    return readFile(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                        .filePath(files.first()));
}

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
    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestUnsaved::unsavedStateShown()
{
    QCOMPARE(stateShown(), QStringLiteral("未命名"));
    type(QStringLiteral("<开始>"));
    QVERIFY(window->hasUnsavedChanges());
    QCOMPARE(stateShown(), QStringLiteral("未命名（有未保存的修改）"));
    // Undone back to the saved text, nothing is unsaved.
    editor()->undo();
    QVERIFY(!window->hasUnsavedChanges());
    QCOMPARE(stateShown(), QStringLiteral("未命名"));

    const QString path = writeSource(QStringLiteral("notes.rrr"), "<b>");
    window->openSource(path);
    QVERIFY(stateShown().startsWith(QStringLiteral("notes.rrr　　")));
    QVERIFY(stateShown().contains(QDir::toNativeSeparators(dir->path()).right(6)));
    type(QStringLiteral("表"));
    QVERIFY(stateShown().startsWith(QStringLiteral("notes.rrr（有未保存的修改）")));
    QCOMPARE(window->windowTitle(), QStringLiteral("TesselvoV1.31"));
}

void TestUnsaved::questionBeforeChangesAreLost_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<SaveAnswer>("answer");
    QTest::addColumn<QString>("saveDialog"); // answer to the save dialog; null cancels
    QTest::addColumn<bool>("goesOn"); // the close or open happens
    QTest::addColumn<bool>("saved");

    for (const char *action : {"close", "open", "drop"}) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(action, name)))
                << QString::fromLatin1(action);
        };
        row("cancel") << SaveAnswer::Cancel << QString() << false << false;
        row("discard") << SaveAnswer::Discard << QString() << true << false;
        row("save, dialog cancelled") << SaveAnswer::Save << QString() << false << false;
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
            platform->fileAnswers.prepend(other);
            window->onOpenSource();
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(other)});
            QWidget *target = editor()->viewport();
            QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDropEvent dropped(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QCoreApplication::sendEvent(target, &dropped);
        }
        wentOn = editor()->toPlainText() == QStringLiteral("<other>");
        if (!wentOn)
            QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n你好"));
        QCOMPARE(window->hasUnsavedChanges(), !wentOn);
    }
    QCOMPARE(platform->questions, QStringList {QStringLiteral("是否保存对源文件的修改？")});
    QCOMPARE(wentOn, goesOn);
    QCOMPARE(readFile(dir->filePath(QStringLiteral("kept.rrr"))),
             saved ? gbk(QStringLiteral("<开始>\n你好")) : QByteArray("<missing>"));
    QVERIFY(platform->warnings.isEmpty());
}

void TestUnsaved::noQuestionWithoutChangesOrFile()
{
    const QString path = writeSource(QStringLiteral("a.rrr"), "<a>");
    window->openSource(path);
    type(QStringLiteral("x"));
    editor()->undo();
    window->openSource(path);
    // A file that cannot be read costs no question and keeps the text.
    type(QStringLiteral("y"));
    window->openSource(dir->filePath(QStringLiteral("missing.rrr")));
    QCOMPARE(platform->warnings.size(), 1);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("y<a>"));
    QVERIFY(platform->questions.isEmpty());
    editor()->undo();
    QVERIFY(window->close());
    QVERIFY(platform->questions.isEmpty());
}

// A big text goes to the recovery file a step at a time, the window taking
// events in between; an edit meanwhile drops the half-written copy, and the
// copy that is finished holds the bytes a save writes.
void TestUnsaved::recoveryWrittenBetweenEvents()
{
    QTextDocument document;
    QString text;
    for (int i = 0; i < 60000; ++i)
        text += QStringLiteral("<表格 宽度=%1>你好\u00A0世界\u2028第二行</表格>\n").arg(i);
    document.setPlainText(text);
    tesselvo::RecoveryFile file(dir->filePath(QStringLiteral("steps")));
    tesselvo::RecoveryWriter writer(&document, file);
    QSignalSpy finished(&writer, &tesselvo::RecoveryWriter::finished);
    const QString copy
        = dir->filePath(QStringLiteral("steps/") + QFileInfo(file.path()).fileName());

    writer.start(QStringLiteral("/a/b.rrr"), tesselvo::LineEnd::CrLf);
    QVERIFY(writer.busy());
    QVERIFY(!QFileInfo::exists(copy));
    QTextCursor(&document).insertText(QStringLiteral("新"));
    QTRY_VERIFY(!writer.busy());
    QVERIFY(finished.isEmpty());
    QVERIFY(!QFileInfo::exists(copy));

    writer.start(QStringLiteral("/a/b.rrr"), tesselvo::LineEnd::CrLf);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished[0][0].toBool(), true);
    const QByteArray saved
        = tesselvo::encodeGbk(document.toPlainText(), tesselvo::LineEnd::CrLf).bytes;
    const QByteArray written = readFile(copy);
    QCOMPARE(written.size(), saved.size());
    QVERIFY(written == saved);
}

// Written a little after typing, as a save would write it; gone after a
// save, after an undo back to the saved text and after a clean end.
void TestUnsaved::recoveryFollowsUnsavedText()
{
    const QString path = writeSource(QStringLiteral("odd.rrr"), kOddFile);
    window->openSource(path);
    QVERIFY(recoveryFiles().isEmpty());
    QTextCursor end = editor()->textCursor();
    end.movePosition(QTextCursor::End);
    editor()->setTextCursor(end);
    type(QStringLiteral("表\n"));
    const QByteArray expected = kOddFile + "\xB1\xED\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(recoveryBytes().toHex(' '), expected.toHex(' '), 5000);

    platform->fileAnswers << FakePlatform::kTakeProposal;
    window->onSaveSource();
    QCOMPARE(readFile(path).toHex(' '), expected.toHex(' '));
    QVERIFY(recoveryFiles().isEmpty());

    type(QStringLiteral("z"));
    QTRY_COMPARE_WITH_TIMEOUT(recoveryBytes(), expected + "z", 5000);
    editor()->undo();
    QTRY_VERIFY_WITH_TIMEOUT(recoveryFiles().isEmpty(), 5000);

    type(QStringLiteral("笑"));
    QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles().size(), 1, 5000);
    platform->saveAnswers << SaveAnswer::Discard;
    QVERIFY(window->close());
    QVERIFY(recoveryFiles().isEmpty());
}

void TestUnsaved::leftRecoveryOffered_data()
{
    QTest::addColumn<QList<RestoreAnswer>>("answers");
    QTest::addColumn<QString>("restored"); // the editor's text afterwards; null: none
    QTest::addColumn<QString>("sourcePath");
    QTest::addColumn<int>("left"); // recovery files left for a later start

    QTest::newRow("restore newest") << QList<RestoreAnswer> {RestoreAnswer::Restore}
                                    << QString::fromUtf8("新的\n") << "new.rrr" << 1;
    QTest::newRow("discard, restore older")
        << QList<RestoreAnswer> {RestoreAnswer::Discard, RestoreAnswer::Restore}
        << QString::fromUtf8("旧的") << QString() << 0;
    QTest::newRow("discard both") << QList<RestoreAnswer> {RestoreAnswer::Discard,
                                                           RestoreAnswer::Discard}
                                  << QString() << QString() << 0;
}

// Two editors that were killed left their files; the newest is offered first.
void TestUnsaved::leftRecoveryOffered()
{
    QFETCH(QList<RestoreAnswer>, answers);
    QFETCH(QString, restored);
    QFETCH(QString, sourcePath);
    QFETCH(int, left);

    const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    auto leave = [&](const QString &name, const QByteArray &bytes, const QByteArray &info,
                     const QDateTime &written) {
        for (const auto &[suffix, content] :
             {std::pair {QStringLiteral(".rrr"), bytes}, {QStringLiteral(".info"), info}}) {
            QFile f(data.filePath(name + suffix));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
            f.flush();
            f.setFileTime(written, QFileDevice::FileModificationTime);
        }
    };
    const QDateTime now = QDateTime::currentDateTime();
    const QString newSource = dir->filePath(QStringLiteral("new.rrr"));
    leave(QStringLiteral("recovery-1-aaaaaaaa"), gbk(QStringLiteral("旧的")), "lineEnd=lf\n",
          now.addSecs(-600));
    leave(QStringLiteral("recovery-2-bbbbbbbb"), "\xD0\xC2\xB5\xC4\r\n",
          "path=" + newSource.toUtf8().toPercentEncoding() + "\nlineEnd=crlf\n", now.addSecs(-60));

    platform->restoreAnswers = answers;
    window->offerRecovery();
    QCOMPARE(platform->questions.size(), answers.size());
    QVERIFY2(platform->questions[0].contains(QDir::toNativeSeparators(newSource)),
             qPrintable(platform->questions[0]));
    QVERIFY(platform->questions[0].contains(
        now.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    if (answers.size() > 1)
        QVERIFY2(platform->questions[1].contains(QStringLiteral("未保存过的新源文件")),
                 qPrintable(platform->questions[1]));

    if (restored.isNull()) {
        QCOMPARE(editor()->toPlainText(), QString());
        QVERIFY(!window->hasUnsavedChanges());
        QVERIFY(recoveryFiles().isEmpty());
        return;
    }
    QCOMPARE(editor()->toPlainText(), restored);
    QVERIFY(window->hasUnsavedChanges());
    QCOMPARE(window->sourcePath(), sourcePath.isEmpty() ? QString() : dir->filePath(sourcePath));
    // This editor keeps the text in its own file at once; the one it came
    // from is gone, any other stays for a later start.
    QCOMPARE(recoveryFiles().size(), 1 + left);
    // The save writes what was left, line ends and all.
    platform->fileAnswers << dir->filePath(QStringLiteral("saved"));
    window->onSaveSource();
    QCOMPARE(readFile(dir->filePath(QStringLiteral("saved.rrr"))),
             gbk(restored, sourcePath.isEmpty() ? tesselvo::LineEnd::Lf : tesselvo::LineEnd::CrLf));
    QCOMPARE(recoveryFiles().size(), left);
}

// Taking the proposed name writes the opened file again; the page is
// proposed the same name.
void TestUnsaved::saveProposesSourceFile()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    const QString path = writeSource(QStringLiteral("sub/notes.rrr"), "old");
    window->openSource(path);
    type(QStringLiteral("新"));
    platform->fileAnswers << FakePlatform::kTakeProposal << FakePlatform::kTakeProposal;
    window->onSaveSource();
    window->onCompilePage();
    QCOMPARE(platform->proposals, (QStringList {"notes", "notes"}));
    QCOMPARE(platform->dialogFolders, (QStringList {dir->filePath("sub"), dir->filePath("sub")}));
    QCOMPARE(readFile(path), QByteArray("\xD0\xC2old"));
    QCOMPARE(readFile(dir->filePath(QStringLiteral("sub/notes.htm"))), QByteArray("\xD0\xC2old"));
    QCOMPARE(QDir(dir->filePath(QStringLiteral("sub"))).entryList(QDir::Files),
             (QStringList {"notes.htm", "notes.rrr"}));
    QVERIFY(!window->hasUnsavedChanges());
}

// The source dialogs open beside the source file, the page dialog where the
// last page went; between runs too.
void TestUnsaved::dialogFoldersRemembered()
{
    for (const char *folder : {"sources", "pages"})
        QVERIFY(QDir(dir->path()).mkdir(QString::fromLatin1(folder)));
    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers << dir->filePath(QStringLiteral("pages/p"))
                          << dir->filePath(QStringLiteral("sources/s"));
    window->onCompilePage();
    window->onSaveSource();
    restartWindow();
    platform->dialogFolders.clear();
    window->onOpenSource();
    window->onCompilePage();
    QCOMPARE(platform->dialogFolders,
             (QStringList {dir->filePath("sources"), dir->filePath("pages")}));
}

void TestUnsaved::recentFiles()
{
    const QString a = writeSource(QStringLiteral("a.rrr"), "<a>");
    const QString b = writeSource(QStringLiteral("b&c.rrr"), "<b>");
    window->openSource(a);
    window->openSource(b);
    window->openSource(a);
    restartWindow();
    QAction *recent = menuItem(QStringLiteral("文件"), QStringLiteral("最近打开"));
    QVERIFY(recent && recent->menu());
    QStringList shown;
    for (QAction *item : recent->menu()->actions())
        shown << item->text();
    QCOMPARE(shown, (QStringList {"&1 " + a, "&2 " + QString(b).replace("&", "&&")}));

    recent->menu()->actions()[1]->trigger();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<b>"));
    QVERIFY(QFile::remove(a));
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
    QCOMPARE(editor()->toPlainText(), QStringLiteral("体体"));
    undo->trigger();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("身体身体"));
}

QTEST_MAIN(TestUnsaved)
#include "tst_unsaved.moc"
