// The source document's life as a file, without a window: opening and
// saving, the question before unsaved changes are lost, the recovery file
// that keeps them through a crash, and the folders the dialogs propose.

#include "bytenames.h"
#include "document/recoverywriter.h"
#include "documenttest.h"
#include "files/pathbytes.h"
#include "files/recoveryfile.h"
#include "shell/appsettings.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

using namespace bytenames;

using SaveAnswer = tesselvo::Platform::SaveAnswer;
using RestoreAnswer = tesselvo::Platform::RestoreAnswer;
using EncodingAnswer = tesselvo::Platform::EncodingAnswer;

class TestSourceDocument : public DocumentTest
{
    Q_OBJECT

private slots:
    void sourceRoundTrip_data();
    void sourceRoundTrip();
    void saveSourceAppendsExtension_data();
    void saveSourceAppendsExtension();
    void saveSourceOverLongerFile();
    void cancelledSourceDialogsChangeNothing();
    void openFailureKeepsEditor();
    void saveSourceFailureWarns();
    void openCutsAtZeroByte();
    void openReplacesLongText();
    void noQuestionWithoutChangesOrFile();
    void recoveryWrittenBetweenEvents();
    void recoveryFollowsUnsavedText();
    void leftRecoveryOffered_data();
    void leftRecoveryOffered();
    void saveProposesSourceFile();
    void dialogFoldersRemembered();
    void replaceAskedInRealDialog_data();
    void replaceAskedInRealDialog();
    void saveWritesInPlace();
    void newTextAsksFirst();
    void unencodableTextRecovered();
    void damagedRecoveryKeptWhole();
    void restoreAskedBeforeCopyRead();
    void noteNamingNoFileRestoredUnnamed();
    void namesThatAreNotUtf8();
    void openAsksOfOtherFiles_data();
    void openAsksOfOtherFiles();
    void refusedSaveOffersReferences();
    void charactersWithoutReferenceRefused();
    void manyReferencesInOneStep();
    void longLinesBrokenAsTheyComeIn_data();
    void longLinesBrokenAsTheyComeIn();

private:
    void leaveRecovery(const QString &name, const QByteArray &bytes, const QByteArray &info);
    QStringList recoveryFiles() const;
    QByteArray recoveryBytes() const;
};

namespace {

// A CR LF file with a stray byte and a carriage return that is no line end.
const QByteArray kOddFile("<\xBF\xAA\xCA\xBC>\r\n\xFF\x80\r\r\nx", 14);

} // namespace

QStringList TestSourceDocument::recoveryFiles() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .entryList({QStringLiteral("recovery-*.rrr")}, QDir::Files);
}

QByteArray TestSourceDocument::recoveryBytes() const
{
    const QStringList files = recoveryFiles();
    if (files.size() != 1)
        return QByteArray("<%1 recovery files>").replace("%1", QByteArray::number(files.size()));
    return readFile(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                        .filePath(files.first()));
}

void TestSourceDocument::sourceRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    const QByteArray page
        = tesselvo::encodeGbk(u"<开始>\n<身体>你好\n", tesselvo::LineEnd::CrLf).bytes;
    QTest::newRow("Chinese, CR LF") << page << "<开始>\n<身体>你好\n";
    QTest::newRow("LF, no final line end") << QByteArray("<b>\nx") << "<b>\nx";
    QTest::newRow("bytes that are not GBK") << QByteArray(
        "\xB1\xED\r\xFF\x80\x81"
        "a\n\xAA\xA1\xB1",
        11) << QString();
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("foreign text file")
        << QByteArray("# notes\n\ttab  and spaces \n\n") << "# notes\n\ttab  and spaces \n\n";
}

void TestSourceDocument::sourceRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    const QString in = dir->filePath(QStringLiteral("in.rrr"));
    writeSource(in, bytes);
    editor()->setPlainText(QStringLiteral("replaced by the file"));
    platform->fileAnswers << in << dir->filePath(QStringLiteral("out"));
    document->openThroughDialog();
    if (!shown.isNull())
        QCOMPARE(editor()->toPlainText(), shown);
    document->saveAs();
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(platform->dialogsShown, (QStringList {"通用对话框2", "通用对话框1"}));
    QCOMPARE(platform->dialogFilters,
             (QStringList {"源文件 (*.rrr);所有文件 (*)", "源文件 (*.rrr);所有文件 (*)"}));
    QCOMPARE(readFile(dir->filePath(QStringLiteral("out.rrr"))).toHex(' '), bytes.toHex(' '));
}

void TestSourceDocument::saveSourceAppendsExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain name") << "notes"
                                << "notes.rrr";
    // A name picked in the list, or typed with its extension, in any letter
    // case, gets no second one.
    QTest::newRow("with extension") << "notes.rrr"
                                    << "notes.rrr";
    QTest::newRow("with extension in capitals") << "NOTES.RRR"
                                                << "NOTES.RRR";
    QTest::newRow("other extension") << "notes.txt"
                                     << "notes.txt.rrr";
    QTest::newRow("extension inside the name") << "notes.rrr.bak"
                                               << "notes.rrr.bak.rrr";
}

void TestSourceDocument::saveSourceAppendsExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers << dir->filePath(chosen);
    document->save();
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {written});
    QCOMPARE(readFile(dir->filePath(written)), QByteArray("<\xBF\xAA\xCA\xBC>"));
}

void TestSourceDocument::saveSourceOverLongerFile()
{
    const QString path = dir->filePath(QStringLiteral("notes.rrr"));
    writeSource(path, QByteArray(10000, 'x'));
    editor()->setPlainText(QStringLiteral("short"));
    platform->fileAnswers << dir->filePath(QStringLiteral("notes"));
    platform->replaceAnswers << true;
    document->save();
    QCOMPARE(platform->replaceQuestions,
             QStringList {QStringLiteral("notes.rrr 已存在。要替换它吗？")});
    QCOMPARE(readFile(path), QByteArray("short"));
}

void TestSourceDocument::cancelledSourceDialogsChangeNothing()
{
    const QString text = QStringLiteral("<开始>\n保留");
    editor()->setPlainText(text);
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    document->openThroughDialog(); // no answers: both cancelled
    document->save();
    QDir::setCurrent(before);
    QCOMPARE(platform->dialogsShown.size(), 2);
    QCOMPARE(editor()->toPlainText(), text);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(platform->warnings.isEmpty());
}

void TestSourceDocument::openFailureKeepsEditor()
{
    const QString text = QStringLiteral("<开始>");
    editor()->setPlainText(text);
    const QString missing = dir->filePath(QStringLiteral("missing.rrr"));
    platform->fileAnswers << missing << dir->path();
    document->openThroughDialog();
    document->openThroughDialog();
    QCOMPARE(editor()->toPlainText(), text);
    QCOMPARE(platform->warnings.size(), 2);
    QVERIFY2(platform->warnings[0].startsWith(QStringLiteral("无法打开源文件“%1”：").arg(missing)),
             qPrintable(platform->warnings[0]));
    QVERIFY2(platform->warnings[1].contains(dir->path()), qPrintable(platform->warnings[1]));
    for (const QString &w : platform->warnings)
        QVERIFY2(!w.section(QStringLiteral("”："), 1).trimmed().isEmpty(), qPrintable(w));
}

void TestSourceDocument::saveSourceFailureWarns()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("taken.rrr")));
    const QString missingDir = dir->filePath(QStringLiteral("no/such/folder/notes"));
    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers << missingDir << dir->filePath(QStringLiteral("taken"));
    document->save();
    document->save();
    QCOMPARE(platform->warnings.size(), 2);
    QVERIFY2(platform->warnings[0].startsWith(
                 QStringLiteral("无法写入源文件“%1.rrr”：").arg(missingDir)),
             qPrintable(platform->warnings[0]));
    QVERIFY2(platform->warnings[1].contains(dir->filePath(QStringLiteral("taken.rrr"))),
             qPrintable(platform->warnings[1]));
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("taken.rrr"))).isDir());
}

void TestSourceDocument::openCutsAtZeroByte()
{
    const QString path = dir->filePath(QStringLiteral("zero.rrr"));
    writeSource(path, QByteArray("<\xBF\xAA\xCA\xBC>\0<rest>", 13));
    platform->fileAnswers << path;
    document->openThroughDialog();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>"));
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(path), qPrintable(platform->warnings[0]));
    QVERIFY2(platform->warnings[0].contains(QStringLiteral("第 7 个字节")),
             qPrintable(platform->warnings[0]));
}

// A long text with unsaved changes gives way whole to the opened one, which
// is where undo starts and the caret stands.
void TestSourceDocument::openReplacesLongText()
{
    document->open(
        writeSource(QStringLiteral("long.rrr"), QByteArray("<a>\n<\xBF\xAA>\n").repeated(3000)));
    type(QStringLiteral("x"));
    platform->saveAnswers << SaveAnswer::Discard;
    document->open(writeSource(QStringLiteral("short.rrr"), "<x>\r\n\r\n<y>"));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<x>\n\n<y>"));
    QCOMPARE(editor()->document()->blockCount(), 3);
    QCOMPARE(document->lineEnd(), tesselvo::LineEnd::CrLf);
    QVERIFY(!document->isModified());
    QVERIFY(!editor()->document()->isUndoAvailable());
    editor()->undo();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<x>\n\n<y>"));
    QCOMPARE(editor()->textCursor().position(), 0);
}

void TestSourceDocument::noQuestionWithoutChangesOrFile()
{
    const QString path = writeSource(QStringLiteral("a.rrr"), "<a>");
    document->open(path);
    type(QStringLiteral("x"));
    editor()->undo();
    document->open(path);
    // A file that cannot be read costs no question and keeps the text.
    type(QStringLiteral("y"));
    document->open(dir->filePath(QStringLiteral("missing.rrr")));
    QCOMPARE(platform->warnings.size(), 1);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("y<a>"));
    QVERIFY(platform->questions.isEmpty());
    editor()->undo();
    QVERIFY(document->settleUnsavedChanges());
    QVERIFY(platform->questions.isEmpty());
}

// A big text goes to the recovery file a step at a time, the editor taking
// events in between; an edit meanwhile drops the half-written copy, and the
// copy that is finished holds the bytes a save writes.
void TestSourceDocument::recoveryWrittenBetweenEvents()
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
void TestSourceDocument::recoveryFollowsUnsavedText()
{
    const QString path = writeSource(QStringLiteral("odd.rrr"), kOddFile);
    document->open(path);
    QVERIFY(recoveryFiles().isEmpty());
    QTextCursor end = editor()->textCursor();
    end.movePosition(QTextCursor::End);
    editor()->setTextCursor(end);
    type(QStringLiteral("表\n"));
    const QByteArray expected = kOddFile + "\xB1\xED\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(recoveryBytes().toHex(' '), expected.toHex(' '), 5000);

    platform->fileAnswers << FakePlatform::kTakeProposal;
    document->save();
    QCOMPARE(readFile(path).toHex(' '), expected.toHex(' '));
    QVERIFY(recoveryFiles().isEmpty());

    type(QStringLiteral("z"));
    QTRY_COMPARE_WITH_TIMEOUT(recoveryBytes(), expected + "z", 5000);
    editor()->undo();
    QTRY_VERIFY_WITH_TIMEOUT(recoveryFiles().isEmpty(), 5000);

    type(QStringLiteral("笑"));
    QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles().size(), 1, 5000);
    platform->saveAnswers << SaveAnswer::Discard;
    QVERIFY(document->settleUnsavedChanges());
    document->close();
    QVERIFY(recoveryFiles().isEmpty());
}

void TestSourceDocument::leftRecoveryOffered_data()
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
void TestSourceDocument::leftRecoveryOffered()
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
    document->offerRecovery();
    QCOMPARE(platform->questions.size(), answers.size());
    QVERIFY2(platform->questions[0].contains(QDir::toNativeSeparators(newSource)),
             qPrintable(platform->questions[0]));
    QVERIFY(platform->questions[0].contains(
        now.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    QVERIFY2(platform->questions[0].contains(QStringLiteral("6 字节")),
             qPrintable(platform->questions[0]));
    if (answers.size() > 1)
        QVERIFY2(platform->questions[1].contains(QStringLiteral("未保存过的新源文件")),
                 qPrintable(platform->questions[1]));

    if (restored.isNull()) {
        QCOMPARE(editor()->toPlainText(), QString());
        QVERIFY(!document->isModified());
        QVERIFY(recoveryFiles().isEmpty());
        return;
    }
    QCOMPARE(editor()->toPlainText(), restored);
    QVERIFY(document->isModified());
    QCOMPARE(document->path(), sourcePath.isEmpty() ? QString() : dir->filePath(sourcePath));
    // This editor keeps the text in its own file; the one it came from stays
    // until the text is saved, any other for a later start.
    QTRY_COMPARE(recoveryFiles().size(), 2 + left);
    // The save writes what was left, line ends and all: to its source file,
    // or where the user says for a text that had none.
    const QString savedTo
        = dir->filePath(sourcePath.isEmpty() ? QStringLiteral("saved.rrr") : sourcePath);
    if (sourcePath.isEmpty())
        platform->fileAnswers << dir->filePath(QStringLiteral("saved"));
    document->save();
    QCOMPARE(readFile(savedTo),
             gbk(restored, sourcePath.isEmpty() ? tesselvo::LineEnd::Lf : tesselvo::LineEnd::CrLf));
    QCOMPARE(recoveryFiles().size(), left);
}

// Taking the proposed name writes the opened file again, once the user lets
// it be replaced; the page is proposed the same name.
void TestSourceDocument::saveProposesSourceFile()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    const QString path = writeSource(QStringLiteral("sub/notes.rrr"), "old");
    document->open(path);
    type(QStringLiteral("新"));
    platform->fileAnswers << FakePlatform::kTakeProposal << FakePlatform::kTakeProposal;
    platform->replaceAnswers << true;
    document->saveAs();
    pages->compile();
    QCOMPARE(platform->proposals, (QStringList {"notes", "notes"}));
    QCOMPARE(platform->replaceQuestions, QStringList {"notes.rrr 已存在。要替换它吗？"});
    QCOMPARE(platform->dialogFolders, (QStringList {dir->filePath("sub"), dir->filePath("sub")}));
    QCOMPARE(readFile(path), QByteArray("\xD0\xC2old"));
    QCOMPARE(readFile(dir->filePath(QStringLiteral("sub/notes.htm"))), QByteArray("\xD0\xC2old"));
    QCOMPARE(QDir(dir->filePath(QStringLiteral("sub"))).entryList(QDir::Files),
             (QStringList {"notes.htm", "notes.rrr"}));
    QVERIFY(!document->isModified());
}

// The source dialogs open beside the source file, the page dialog where the
// last page went; between runs too.
void TestSourceDocument::dialogFoldersRemembered()
{
    for (const char *folder : {"sources", "pages"})
        QVERIFY(QDir(dir->path()).mkdir(QString::fromLatin1(folder)));
    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers << dir->filePath(QStringLiteral("pages/p"))
                          << dir->filePath(QStringLiteral("sources/s"));
    pages->compile();
    document->save();
    start();
    platform->dialogFolders.clear();
    document->openThroughDialog();
    pages->compile();
    QCOMPARE(platform->dialogFolders,
             (QStringList {dir->filePath("sources"), dir->filePath("pages")}));
}

void TestSourceDocument::replaceAskedInRealDialog_data()
{
    QTest::addColumn<bool>("page"); // a compile, else a save
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("picked"); // in the dialog's list, else typed without extension
    QTest::addColumn<bool>("replace"); // the answer
    QTest::newRow("source typed, 取消") << false << "旧文件.rrr" << false << false;
    QTest::newRow("source typed, 替换") << false << "旧文件.rrr" << false << true;
    QTest::newRow("page picked, 替换") << true << "测试页.htm" << true << true;
    QTest::newRow("page picked, 取消") << true << "测试页.htm" << true << false;
}

// The dialogs are Qt's own, on screen: the name the dialog checks is not
// always the one written, so the question is asked of the file written,
// and the dialog asks nothing of its own.
void TestSourceDocument::replaceAskedInRealDialog()
{
    QFETCH(bool, page);
    QFETCH(QString, existing);
    QFETCH(bool, picked);
    QFETCH(bool, replace);

    const QString path = writeSource(existing, "old");
    type(QStringLiteral("<开始>"));
    platform->replaceAnswers << replace;
    QStringList dialogQuestions;
    platform->workFileDialog = [&](QFileDialog &dialog) {
        // A question of the dialog's own would hold it open: note it, say no.
        auto *watch = new QTimer(&dialog);
        connect(watch, &QTimer::timeout, [&dialogQuestions] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                dialogQuestions << box->text();
                box->reject();
            }
        });
        watch->start(20);
        // A failed check leaves the dialog: it must not stay open.
        const auto closeAnyway = qScopeGuard([&dialog] {
            if (dialog.isVisible())
                dialog.reject();
        });
        dialog.setDirectory(dir->path());
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        if (picked) {
            QAbstractItemView *list = nullptr; // the list or the detail view, as shown
            for (auto *view : dialog.findChildren<QAbstractItemView *>())
                if (view->isVisible() && view->objectName().endsWith(QStringLiteral("View")))
                    list = view;
            auto *model = dialog.findChild<QFileSystemModel *>();
            QVERIFY(list && model);
            QModelIndex file;
            // The list shows the files through the dialog's own model over them.
            const auto shown = [&dialog](const QModelIndex &index) {
                return dialog.proxyModel() ? dialog.proxyModel()->mapFromSource(index) : index;
            };
            QTRY_VERIFY((file = shown(model->index(path))).isValid()
                        && !list->visualRect(file).isEmpty());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(file).center());
            QCOMPARE(name->text(), existing);
        } else {
            name->setFocus();
            name->clear();
            QInputMethodEvent commit; // typed with an input method
            commit.setCommitString(QFileInfo(existing).completeBaseName());
            QCoreApplication::sendEvent(name, &commit);
        }
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    };
    if (page)
        pages->compile();
    else
        document->save();

    QCOMPARE(dialogQuestions, QStringList());
    QCOMPARE(platform->replaceQuestions,
             QStringList {QStringLiteral("%1 已存在。要替换它吗？").arg(existing)});
    QCOMPARE(readFile(path),
             replace ? QByteArray(page ? "<html>" : "<\xBF\xAA\xCA\xBC>") : QByteArray("old"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {existing});
    // 取消 leaves the choice undone: no file, no folder to start from later.
    const auto folder
        = page ? tesselvo::SourceDocument::Folder::Page : tesselvo::SourceDocument::Folder::Source;
    QCOMPARE(document->rememberedFolder(folder).isEmpty(), !replace);
    if (!page)
        QCOMPARE(document->path(), replace ? path : QString());
    QCOMPARE(document->isModified(), page || !replace);
}

// 保存 writes an opened (or saved) text back to its file without a dialog,
// also when the unsaved-changes question is answered 保存; 另存为 always
// asks.
void TestSourceDocument::saveWritesInPlace()
{
    const QString path = writeSource(QStringLiteral("notes.rrr"), "old");
    document->open(path);
    type(QStringLiteral("新"));
    QVERIFY(document->save());
    QCOMPARE(platform->dialogsShown, QStringList());
    QCOMPARE(readFile(path), QByteArray("\xD0\xC2old"));
    QVERIFY(!document->isModified());

    type(QStringLiteral("!"));
    platform->saveAnswers << FakePlatform::SaveAnswer::Save;
    QVERIFY(document->settleUnsavedChanges());
    QCOMPARE(platform->dialogsShown, QStringList());
    QCOMPARE(readFile(path), QByteArray("\xD0\xC2!old"));

    platform->fileAnswers << dir->filePath(QStringLiteral("copy"));
    QVERIFY(document->saveAs());
    QCOMPARE(platform->dialogsShown, QStringList {"通用对话框1"});
    QCOMPARE(document->path(), dir->filePath(QStringLiteral("copy.rrr")));
    QCOMPARE(readFile(document->path()), QByteArray("\xD0\xC2!old"));
    QVERIFY(platform->replaceQuestions.isEmpty());
}

// 新建 asks about unsaved changes first; then the text is empty and
// belongs to no file, and a save asks for a name.
void TestSourceDocument::newTextAsksFirst()
{
    const QString path = writeSource(QStringLiteral("notes.rrr"), "old\r\nx");
    document->open(path);
    type(QStringLiteral("新"));
    QVERIFY(!document->newText()); // 取消
    QCOMPARE(editor()->toPlainText(), QStringLiteral("新old\nx"));
    QCOMPARE(document->path(), path);

    platform->saveAnswers << FakePlatform::SaveAnswer::Discard;
    QVERIFY(document->newText());
    QCOMPARE(platform->questions.size(), 2);
    QCOMPARE(editor()->toPlainText(), QString());
    QCOMPARE(document->path(), QString());
    QCOMPARE(document->lineEnd(), tesselvo::LineEnd::Lf);
    QVERIFY(!document->isModified());
    QCOMPARE(readFile(path), QByteArray("old\r\nx"));
    QVERIFY(!document->newText() || platform->questions.size() == 2); // nothing to ask now
    QCOMPARE(platform->questions.size(), 2);

    type(QStringLiteral("x"));
    document->save(); // cancelled
    QCOMPARE(platform->dialogsShown, QStringList {"通用对话框1"});
}

// Characters GBK cannot hold reach the recovery file in their escaped form
// and come back at the next start as they were typed.
void TestSourceDocument::unencodableTextRecovered()
{
    const QString text = QString::fromUtf8("<b>한😀\n表");
    type(text);
    QTRY_COMPARE_WITH_TIMEOUT(recoveryBytes().toHex(' '),
                              QByteArray("<b>\0D55C;\0"
                                         "1F600;\n\xB1\xED",
                                         19)
                                  .toHex(' '),
                              10000);
    start(); // the next start
    document->offerRecovery();
    QCOMPARE(platform->questions.size(), 1);
    QCOMPARE(editor()->toPlainText(), text);
}

// A recovery file as an editor that was killed left it, in the data folder.
void TestSourceDocument::leaveRecovery(const QString &name, const QByteArray &bytes,
                                       const QByteArray &info)
{
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    QVERIFY(!writeSource(data.filePath(name + QStringLiteral(".rrr")), bytes).isEmpty());
    QVERIFY(!writeSource(data.filePath(name + QStringLiteral(".info")), info).isEmpty());
}

// A damaged copy comes back whole, its damage marked and told; the copy
// stays through another crash, beside this editor's own, and goes only when
// the text is saved.
void TestSourceDocument::damagedRecoveryKeptWhole()
{
    const QString left = QStringLiteral("recovery-1-aaaaaaaa.rrr");
    leaveRecovery(QStringLiteral("recovery-1-aaaaaaaa"),
                  QByteArray("ab\0zz;\xB1\xED\ncd\0"
                             "1F600;\0"
                             "41",
                             21),
                  "lineEnd=lf\n");
    document->offerRecovery();
    const QString restored
        = QStringLiteral("ab\uFFFDzz;表\ncd") + QString::fromUtf8("😀") + QStringLiteral("\uFFFD41");
    QCOMPARE(editor()->toPlainText(), restored);
    QVERIFY(document->isModified());
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(QStringLiteral("2 处"))
                 && platform->warnings[0].contains(QStringLiteral("第 1 行第 3 列"))
                 && platform->warnings[0].contains(QStringLiteral("第 2 行第 4 列")),
             qPrintable(platform->warnings[0]));
    QTRY_COMPARE(recoveryFiles().size(), 2);
    QVERIFY(recoveryFiles().contains(left));

    start(); // the editor crashed: both copies are there at the next start
    QCOMPARE(recoveryFiles().size(), 2);
    platform->restoreAnswers = {RestoreAnswer::Restore};
    document->offerRecovery();
    QCOMPARE(editor()->toPlainText(), restored);
    QTRY_COMPARE(recoveryFiles().size(), 3);

    // Once saved, the copies it came from go; the older one waits for the
    // start after.
    platform->fileAnswers << dir->filePath(QStringLiteral("saved"));
    platform->warnings.clear();
    QVERIFY(!document->save()); // U+FFFD and 😀 are no GBK: the save refuses them
    QCOMPARE(recoveryFiles().size(), 3);
    QTextCursor all(editor()->document());
    all.select(QTextCursor::Document);
    all.insertText(QStringLiteral("ab"));
    QVERIFY(document->save());
    QCOMPARE(recoveryFiles(), QStringList {left});

    start();
    platform->restoreAnswers = {RestoreAnswer::Discard};
    document->offerRecovery();
    QVERIFY(recoveryFiles().isEmpty());
}

// The copy is read once the user has said to restore it, not before: text
// put in it while the question is on screen is what comes back.
void TestSourceDocument::restoreAskedBeforeCopyRead()
{
    leaveRecovery(QStringLiteral("recovery-1-aaaaaaaa"), QByteArray("old"), "lineEnd=lf\n");
    const QString copy = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("recovery-1-aaaaaaaa.rrr"));
    platform->whileRestoreAsked = [&] {
        QFile f(copy); // the same file, written over in place
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("read after the question");
    };
    document->offerRecovery();
    QCOMPARE(platform->questions.size(), 1);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("read after the question"));
}

// A note whose path holds a zero byte names no file: the system would end
// the name there, and a save would land on a file the user never named. The
// text comes back as one never saved, and its save asks where.
void TestSourceDocument::noteNamingNoFileRestoredUnnamed()
{
    const QByteArray cut = QFile::encodeName(dir->filePath(QStringLiteral("cut.rrr")));
    leaveRecovery(QStringLiteral("recovery-1-aaaaaaaa"), gbk(QStringLiteral("表")),
                  "path=" + cut.toPercentEncoding() + "%00.txt\nlineEnd=lf\n");
    document->offerRecovery();
    QCOMPARE(platform->questions.size(), 1);
    QVERIFY2(platform->questions[0].contains(QStringLiteral("零字节")),
             qPrintable(platform->questions[0]));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("表"));
    QCOMPARE(document->path(), QString());

    const QString chosen = dir->filePath(QStringLiteral("chosen.rrr"));
    platform->fileAnswers << chosen;
    QVERIFY(document->save());
    QCOMPARE(platform->dialogsShown.size(), 1);
    QCOMPARE(readFile(chosen), gbk(QStringLiteral("表")));
    QVERIFY(!QFile::exists(QFile::decodeName(cut)));
}

// A source file in a folder whose name is GBK bytes (中文), as an archive
// made on Windows unpacks: it opens, is saved to the same bytes, stays in
// the recent files across a start (the settings file holds its bytes) and
// opens from there; messages name it in Chinese.
void TestSourceDocument::namesThatAreNotUtf8()
{
    const QByteArray folder = QFile::encodeName(dir->path()) + "/\xD6\xD0\xCE\xC4";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const auto removeFolder = qScopeGuard([&] { removeTree(folder); });
    const QByteArray file = folder + "/\xD2\xB3.rrr"; // 页.rrr
    QVERIFY(makeFile(file, gbk(QStringLiteral("<开始>\n"))));
    const QString path = tesselvo::pathFromBytes(file);

    document->open(path);
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n"));
    QCOMPARE(document->path(), path);
    type(QStringLiteral("页"));
    QVERIFY(document->save());
    QCOMPARE(readBytes(file), gbk(QStringLiteral("页<开始>\n")));
    QCOMPARE(document->recentFiles().value(0), path);
    const QString settingsFile = tesselvo::AppSettings().fileName();
    QVERIFY2(readFile(settingsFile).contains("/%D6%D0%CE%C4/%D2%B3.rrr"),
             readFile(settingsFile).constData());

    start();
    QCOMPARE(document->recentFiles().value(0), path);
    document->openRecent(document->recentFiles().value(0));
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(editor()->toPlainText(), QStringLiteral("页<开始>\n"));

    document->open(tesselvo::pathFromBytes(folder + "/\xCE\xDE.rrr")); // 无.rrr
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(QStringLiteral("/中文/无.rrr")),
             qPrintable(platform->warnings[0]));
}

namespace {

QByteArray utf16le(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

} // namespace

// What a file is read as, asked of the user when its bytes are no GBK
// text. A text read other than as GBK counts as unsaved, and a save writes
// it as GBK; a question turned down reads nothing and asks nothing of the
// text in the editor. Only a file read whole goes to the recent files.
void TestSourceDocument::openAsksOfOtherFiles_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: there is no such file
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("text"); // null: the text stays
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("recent");

    const QString page = QStringLiteral("<开始>\n<身体>你好，“世界”</身体>");
    const QByteArray utf8 = page.toUtf8();
    const QString asUtf8 = QStringLiteral("这个文件是 UTF-8 编码的。按 UTF-8 读入（保存时存成 GBK）？ [UTF-8]");
    // A picture's first bytes: a zero byte cuts its text after four bytes.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24);

    QTest::newRow("gbk") << gbk(page) << "" << "" << page << false << true;
    QTest::newRow("utf8 read as written") << utf8 << "written" << asUtf8 << page << true << true;
    QTest::newRow("utf8 read as gbk")
        << utf8 << "gbk" << asUtf8 << tesselvo::decodeGbk(utf8).text << false << true;
    QTest::newRow("utf8 question closed") << utf8 << "" << asUtf8 << QString() << true << false;
    QTest::newRow("utf16le with its mark")
        << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("<开始>\r\n中文"))
        << "written"
        << QStringLiteral("这个文件是 UTF-16 编码的。按 UTF-16 读入（保存时存成 GBK）？ [UTF-16]")
        << QStringLiteral("<开始>\n中文") << true << true;
    const QString notSource
        = QStringLiteral("文件“%1”看起来不是源文件（可能是图片或程序）。仍要打开吗？");
    QTest::newRow("picture not opened") << png << "" << notSource << QString() << true << false;
    QTest::newRow("picture opened")
        << png << "open" << notSource << tesselvo::decodeGbk(png).text << false << false;
    QTest::newRow("missing") << QByteArray() << "" << "" << QString() << true << false;
}

void TestSourceDocument::openAsksOfOtherFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, answer);
    QFETCH(QString, asked);
    QFETCH(QString, text);
    QFETCH(bool, modified);
    QFETCH(bool, recent);

    type(QStringLiteral("before"));
    const QString path = dir->filePath(QStringLiteral("file.rrr"));
    if (!bytes.isNull())
        writeSource(path, bytes);
    platform->saveAnswers << SaveAnswer::Discard;
    if (answer == u"written")
        platform->encodingAnswers << EncodingAnswer::AsWritten;
    else if (answer == u"gbk")
        platform->encodingAnswers << EncodingAnswer::AsGbk;
    else if (answer == u"open")
        platform->openAnywayAnswers << true;
    document->open(path);

    QCOMPARE(platform->encodingQuestions + platform->openAnywayQuestions,
             asked.isEmpty() ? QStringList() : QStringList {asked.arg(path)});
    QCOMPARE(editor()->toPlainText(), text.isNull() ? QStringLiteral("before") : text);
    QCOMPARE(document->isModified(), modified);
    QCOMPARE(platform->questions.size(), text.isNull() ? 0 : 1); // 保存 the text before?
    QCOMPARE(document->recentFiles().contains(path), recent);
    if (text.isNull()) {
        QVERIFY(document->path().isEmpty());
        return;
    }
    QCOMPARE(document->path(), path);
    QCOMPARE(readFile(path), bytes); // nothing is written before a save
    QVERIFY(document->save());
    QCOMPARE(readFile(path).toHex(' '), gbk(text, document->lineEnd()).toHex(' '));
    QVERIFY(document->recentFiles().contains(path));
}

// Every character a save cannot write is counted and the first few named
// by their places; one answer writes each as a character reference, in
// one step to undo, and saves.
void TestSourceDocument::refusedSaveOffersReferences()
{
    const QString text = QString::fromUtf8("<p>한</p>\n<p>국</p>\n<p>😀</p>");
    type(text);
    const QString path = dir->filePath(QStringLiteral("page.rrr"));
    platform->fileAnswers << path;
    QVERIFY(!document->save());
    QCOMPARE(platform->referenceQuestions.size(), 1);
    const QString &question = platform->referenceQuestions[0];
    for (const char *part : {"有 3 个字符", "第 1 行第 4 列的字符“한”", "第 2 行第 4 列的字符“국”",
                             "第 3 行第 4 列的字符“😀”", "“한”写成“&#xD55C;”",
                             "[写成字符引用并保存]"})
        QVERIFY2(question.contains(QString::fromUtf8(part)), qPrintable(question));
    QVERIFY(platform->dialogsShown.isEmpty());
    QCOMPARE(editor()->toPlainText(), text);

    platform->referenceAnswers << true;
    QVERIFY(document->save());
    const QString written = QStringLiteral("<p>&#xD55C;</p>\n<p>&#xAD6D;</p>\n<p>&#x1F600;</p>");
    QCOMPARE(readFile(path), written.toLatin1());
    QCOMPARE(editor()->toPlainText(), written);
    QCOMPARE(platform->warnings, QStringList());

    editor()->undo();
    QCOMPARE(editor()->toPlainText(), text);
    platform->saveAnswers << SaveAnswer::Discard;
    document->open(path);
    QCOMPARE(editor()->toPlainText(), written);
}

// A character no reference stands for keeps the save refused, named where
// it stands in the text the user sees, and nothing in the text changes.
void TestSourceDocument::charactersWithoutReferenceRefused()
{
    const QString text = QString::fromUtf8("한\na😀b\u0085c");
    editor()->setPlainText(text);
    platform->fileAnswers << dir->filePath(QStringLiteral("page.rrr"));
    QVERIFY(!document->save());
    QVERIFY(platform->referenceQuestions.isEmpty());
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].startsWith(QStringLiteral("无法保存源文件：第 2 行第 4 列的字符 U+0085")),
             qPrintable(platform->warnings[0]));
    QCOMPARE(editor()->toPlainText(), text);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
}

// A text written by another editor in a language GBK does not hold: every
// character becomes its reference, still one step to undo.
void TestSourceDocument::manyReferencesInOneStep()
{
    const QString text = QString::fromUtf8("<p>한국어 😀</p>\n").repeated(3000);
    editor()->setPlainText(text);
    const QString path = dir->filePath(QStringLiteral("page.rrr"));
    platform->fileAnswers << path;
    platform->referenceAnswers << true;
    QVERIFY(document->save());
    QVERIFY2(platform->referenceQuestions.value(0).contains(QStringLiteral("有 12000 个字符")),
             qPrintable(platform->referenceQuestions.value(0)));
    const QString written = QStringLiteral("<p>&#xD55C;&#xAD6D;&#xC5B4; &#x1F600;</p>\n").repeated(3000);
    QCOMPARE(editor()->toPlainText(), written);
    QCOMPARE(readFile(path), written.toLatin1());
    editor()->undo();
    QCOMPARE(editor()->toPlainText(), text);
}


void TestSourceDocument::longLinesBrokenAsTheyComeIn_data()
{
    QTest::addColumn<bool>("restored"); // from a left recovery copy, else opened
    QTest::addColumn<QString>("where"); // what the message names

    QTest::newRow("opened") << false << QStringLiteral("源文件里有 1 行");
    QTest::newRow("restored") << true << QStringLiteral("恢复的文字里有 1 行");
}

// A line too long to edit comes in broken, nothing but line ends put in;
// the text counts as unsaved and the user is told, until a save writes the
// lines as they now are.
void TestSourceDocument::longLinesBrokenAsTheyComeIn()
{
    QFETCH(bool, restored);
    QFETCH(QString, where);

    const QString line
        = QStringLiteral("<分段><加粗>粗体</加粗>和<字体 颜色=red>红字</字体><换行>").repeated(200);
    const QString text = QStringLiteral("<开始>\n") + line + QStringLiteral("\n<结束>");
    QVERIFY(line.size() > 2 * tesselvo::kLongestLine);
    QSignalSpy told(document, &tesselvo::SourceDocument::linesBroken);
    const QString path = writeSource(QStringLiteral("long.rrr"), gbk(text));
    if (restored) {
        leaveRecovery(QStringLiteral("recovery-1-aaaaaaaa"), gbk(text),
                      "path=" + path.toUtf8().toPercentEncoding() + "\nlineEnd=lf\n");
        platform->restoreAnswers << RestoreAnswer::Restore;
        document->offerRecovery();
    } else {
        document->open(path);
    }

    const QString shown = editor()->toPlainText();
    QVERIFY(shown.size() > text.size());
    QCOMPARE(QString(shown).remove(u'\n'), QString(text).remove(u'\n'));
    QCOMPARE(shown.first(5), QStringLiteral("<开始>\n"));
    for (QTextBlock block = editor()->document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(block.length() - 1 <= tesselvo::kLongestLine, qPrintable(block.text().left(40)));
    QVERIFY(document->isModified());
    QCOMPARE(told.size(), 1);
    const QString message = told[0][1].toString();
    QVERIFY2(message.contains(where)
                 && message.contains(QStringLiteral("%1 个字符").arg(tesselvo::kLongestLine))
                 && message.contains(QStringLiteral("保存")),
             qPrintable(message));
    QCOMPARE(document->brokenLines(), message);
    QVERIFY(platform->warnings.isEmpty());

    QVERIFY(document->save());
    QCOMPARE(readFile(path), gbk(shown));
    QVERIFY(document->brokenLines().isEmpty());
    QVERIFY(!document->isModified());
}

QTEST_MAIN(TestSourceDocument)
#include "tst_sourcedocument.moc"
