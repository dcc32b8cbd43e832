// What is done with the page, without a window: the compile, the preview
// and the page options.

#include "document/lastpages.h"
#include "documenttest.h"
#include "files/pathbytes.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The fixture gives each test function a fresh editor, document and PageActions; what a dialog
// answers is queued beforehand in the FakePlatform lists (fileAnswers, replaceAnswers,
// referenceAnswers), and what was asked, warned or opened is read back from the platform
// afterwards.
class TestPageActions : public DocumentTest
{
    Q_OBJECT

private slots:
    void compileWritesPage_data();
    void compileWritesPage();
    void compileCancelledWritesNothing();
    void compileOverLongerFile();
    void compileToUnwritablePlaceWarns();
    void refusesCharacterOutsideGbk_data();
    void refusesCharacterOutsideGbk();
    void compileKeepsSource();
    void compileWritesReferences();
    void previewIsTheCompiledPage();
    void previewFilesGoWithTheProgram();
    void previewLeadsToTheSourceFolder();
    void previewLeadsToAFolderNamedInGbk();
    void pageOptions_data();
    void pageOptions();
    void utf8PageRefusesStrayBytes();
    void compileAgainKeptPerSource();
    void compileAgainGreyed_data();
    void compileAgainGreyed();
    void compileAgainFallsBackToDialog_data();
    void compileAgainFallsBackToDialog();
    void lastPagesBounded();

private:
    void chooseOptions(bool declare, bool utf8, bool commandsOnly);
    QByteArray compiled(const QString &text);
};

// Sets 网页选项 as the window's dialog hands them over.
void TestPageActions::chooseOptions(bool declare, bool utf8, bool commandsOnly)
{
    // Starts from a default PageOptions, so any field not set here keeps its default.
    tesselvo::PageOptions options;
    options.declareCharset = declare;
    options.utf8 = utf8;
    options.commandsOnly = commandsOnly;
    // The options are set on the document's page settings, which the compile then reads.
    document->pageSettings().setOptions(options);
}

// Replaces the editor text, queues "page" as the save dialog's answer, compiles and reads
// page.htm; the compile adds ".htm" to a name given without an extension. If nothing was written,
// readFile gives "<missing>".
QByteArray TestPageActions::compiled(const QString &text)
{
    editor()->setPlainText(text);
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    pages->compile();
    return readFile(dir->filePath(QStringLiteral("page.htm")));
}

// Each row holds the editor text, the name the dialog answers, the file expected on disk and that
// file's exact bytes.
void TestPageActions::compileWritesPage_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("bytes");

    // The expected bytes are the HTML encoded to GBK with Lf line ends, so the comparison checks
    // the encoding as well as the translation.
    QTest::newRow("page") << "<开始><身体 背景颜色=#FFFFCC>你好</身体><结束>"
                          << "page"
                          << "page.htm"
                          << tesselvo::encodeGbk(u"<html><body bgcolor=#FFFFCC>你好</body></html>",
                                                 tesselvo::LineEnd::Lf)
                                 .bytes;
    // An extension already typed is kept as typed, in capitals or as .html too, and no second .htm
    // is added.
    QTest::newRow("extension typed") << "<结束>"
                                     << "page.htm"
                                     << "page.htm" << QByteArray("</html>");
    QTest::newRow("extension in capitals") << "<结束>"
                                           << "PAGE.HTM"
                                           << "PAGE.HTM" << QByteArray("</html>");
    QTest::newRow("the longer extension") << "<结束>"
                                          << "page.html"
                                          << "page.html" << QByteArray("</html>");
    // An empty source still writes a file, an empty one: had nothing been written, readFile would
    // give "<missing>" and the comparison would fail.
    QTest::newRow("empty source") << ""
                                  << "empty"
                                  << "empty.htm" << QByteArray();
    // Text without any command is copied as it stands, its line end included.
    QTest::newRow("no keyword") << "hello\nworld"
                                << "plain"
                                << "plain.htm" << QByteArray("hello\nworld");
}

void TestPageActions::compileWritesPage()
{
    QFETCH(QString, source);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, bytes);

    editor()->setPlainText(source);
    // The full path is queued, so the page lands in the test's folder and nowhere else.
    platform->fileAnswers.append(dir->filePath(chosen));
    pages->compile();
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(readFile(dir->filePath(written)), bytes);
    QCOMPARE(pages->pageText(), bytes);
    // Only the one file is in the folder: no temporary or leftover file beside the page.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {written});
}

void TestPageActions::compileCancelledWritesNothing()
{
    editor()->setPlainText(QStringLiteral("<开始>"));
    // The current folder is switched to the test's folder so that a file a cancelled compile wrote
    // by a relative name would be caught by the check below; it is restored at once so that later
    // tests are unaffected.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    // With no queued file answer the dialog is still shown, and it counts as cancelled.
    pages->compile(); // no answer: cancelled
    QDir::setCurrent(before);
    QCOMPARE(platform->dialogsShown.size(), 1);
    // QDir::Hidden is included so that a dot file left behind would also fail the check.
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(platform->warnings.isEmpty());
}

// An existing page of 10000 bytes is replaced by a much shorter one; the whole file must then
// equal "<html>", so none of the old tail may be left after it.
void TestPageActions::compileOverLongerFile()
{
    const QString path = dir->filePath(QStringLiteral("page.htm"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'x'));
    old.close();

    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers.append(dir->filePath(QStringLiteral("page")));
    // Yes to the replace question; that question names only the file, not its folder.
    platform->replaceAnswers << true;
    pages->compile();
    QCOMPARE(platform->replaceQuestions,
             QStringList {QStringLiteral("page.htm 已存在。要替换它吗？")});
    QCOMPARE(readFile(path), QByteArray("<html>"));
}

void TestPageActions::compileToUnwritablePlaceWarns()
{
    // A folder where the page file should be stands in for any write failure;
    // it fails for root too.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("taken.htm")));
    const QString missingDir = dir->filePath(QStringLiteral("no/such/folder/page"));
    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers.append(missingDir);
    platform->fileAnswers.append(dir->filePath(QStringLiteral("taken")));
    // Two compiles take the two queued answers in order: first a folder that does not exist, then
    // a name where a folder stands.
    pages->compile();
    pages->compile();
    // One warning per failed compile, each naming the full path with ".htm" added.
    QCOMPARE(platform->warnings.size(), 2);
    QVERIFY2(platform->warnings[0].contains(missingDir + QStringLiteral(".htm")),
             qPrintable(platform->warnings[0]));
    QVERIFY2(platform->warnings[1].contains(dir->filePath(QStringLiteral("taken.htm"))),
             qPrintable(platform->warnings[1]));
    // The system's reason follows the path.
    for (const QString &w : platform->warnings)
        QVERIFY2(!w.section(QStringLiteral(".htm”："), 1).trimmed().isEmpty(), qPrintable(w));
    // The page buffer keeps the translated text all the same.
    QCOMPARE(pages->pageText(), QByteArray("<html>"));
}

void TestPageActions::refusesCharacterOutsideGbk_data()
{
    // The row's action picks which operation runs, and button is the text its question must end
    // with.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("button");
    QTest::newRow("compile") << "compile" << "[写成字符引用并编译]";
    QTest::newRow("save source") << "save source" << "[写成字符引用并保存]";
    QTest::newRow("preview") << "preview" << "[写成字符引用并预览]";
}

// Refused before any name is asked for, unless the user has the
// characters written as references: no dialog, nothing written.
void TestPageActions::refusesCharacterOutsideGbk()
{
    QFETCH(QString, action);
    QFETCH(QString, button);
    editor()->setPlainText(QStringLiteral("<开始>\n笑😀"));
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    // Saving the source has no branch of its own: any action other than compile or preview saves.
    if (action == QStringLiteral("compile"))
        pages->compile();
    else if (action == QStringLiteral("preview"))
        pages->openInBrowser();
    else
        document->save();
    // A file answer is queued, yet no dialog takes it: the refusal comes before any name is asked
    // for.
    QVERIFY(platform->dialogsShown.isEmpty());
    QVERIFY(platform->warnings.isEmpty());
    // No referenceAnswers are queued, so the one offer of character references counts as declined.
    QCOMPARE(platform->referenceQuestions.size(), 1);
    const QString &question = platform->referenceQuestions[0];
    QVERIFY2(question.contains(QStringLiteral("😀")), qPrintable(question));
    // Lines and columns count from 1: 😀 comes after 笑 on the second line.
    QVERIFY2(question.contains(QStringLiteral("第 2 行第 2 列")), qPrintable(question));
    QVERIFY2(question.endsWith(button), qPrintable(question));
    // Declining leaves the editor's text unchanged.
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n笑😀"));
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
    QVERIFY(platform->openedUrls.isEmpty());
}

// The page shows the character through its reference; the source in the
// editor holds the reference too, unsaved.
void TestPageActions::compileWritesReferences()
{
    editor()->setPlainText(QStringLiteral("<开始>\n笑😀"));
    // True accepts the offer, so the compile goes on and writes the page.
    platform->referenceAnswers << true;
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    pages->compile();
    QCOMPARE(platform->warnings, QStringList());
    QVERIFY2(readFile(dir->filePath(QStringLiteral("page.htm"))).contains("\xD0\xA6&#x1F600;"),
             readFile(dir->filePath(QStringLiteral("page.htm"))).constData());
    // The editor's text now holds the reference in place of the character.
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n笑&#x1F600;"));
    // The compile changed the editor's text but did not save it.
    QVERIFY(document->isModified());
}

void TestPageActions::compileKeepsSource()
{
    const QString source = QStringLiteral("<开始>\n<结束>");
    editor()->setPlainText(source);
    platform->fileAnswers.append(dir->filePath(QStringLiteral("p")));
    pages->compile();
    // The compile works on the text and leaves the editor as it was.
    QCOMPARE(editor()->toPlainText(), source);
}

// The preview is the page a compile writes, opened by the desktop, with no
// question asked and nothing written beside the user's files.
void TestPageActions::previewIsTheCompiledPage()
{
    editor()->setPlainText(
        QStringLiteral("<开始><身体 背景颜色=#FFFFCC>你好，开始吧</身体>\n<结束>"));
    // No file answer is queued: the preview asks for no name and opens a local .htm file through
    // the platform.
    pages->openInBrowser();
    QVERIFY(platform->dialogsShown.isEmpty());
    QVERIFY(platform->warnings.isEmpty());
    QCOMPARE(platform->openedUrls.size(), 1);
    const QUrl shown = platform->openedUrls[0];
    QVERIFY(shown.isLocalFile());
    QVERIFY(shown.toLocalFile().endsWith(QStringLiteral(".htm")));

    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    pages->compile();
    const QByteArray compiled = readFile(dir->filePath(QStringLiteral("page.htm")));
    // The preview says its encoding and where its addresses lead, then is
    // the page as compiled.
    const QByteArray preview = readFile(shown.toLocalFile());
    // In "<meta charset="gbk">", the closing quote and bracket stand at bytes 18 and 19, so a
    // search that starts at byte 21 finds the end of the base tag; all that follows it must equal
    // the compiled page byte for byte.
    QVERIFY(preview.startsWith("<meta charset=\"gbk\"><base href=\"file://"));
    QCOMPARE(preview.mid(preview.indexOf("\">", 21) + 2), compiled);
    // Only page.htm is in the test's folder: the preview file was written elsewhere.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {QStringLiteral("page.htm")});

    // A second preview is a new file, so a browser cannot show the old one.
    editor()->appendPlainText(QStringLiteral("<换行>"));
    pages->openInBrowser();
    QCOMPARE(platform->openedUrls.size(), 2);
    QVERIFY(platform->openedUrls[1] != shown);
    // The appended <换行> shows up as <br> at the end of the new preview.
    QVERIFY(readFile(platform->openedUrls[1].toLocalFile()).endsWith("<br>"));
}

void TestPageActions::previewFilesGoWithTheProgram()
{
    editor()->setPlainText(QStringLiteral("<开始>"));
    pages->openInBrowser();
    pages->openInBrowser();
    QCOMPARE(platform->openedUrls.size(), 2);
    const QString folder = QFileInfo(platform->openedUrls[0].toLocalFile()).path();
    QVERIFY(QFileInfo::exists(folder));
    // Deleting the editor, which owns the document and its actions, must remove the folder that
    // holds the preview files.
    delete owner;
    // cleanup deletes owner; setting it to null keeps cleanup from deleting it a second time.
    owner = nullptr;
    QVERIFY(!QFileInfo::exists(folder));
}

// Relative pictures and links of a previewed page lead to the source's
// folder once there is a source file, to the home folder before.
void TestPageActions::previewLeadsToTheSourceFolder()
{
    editor()->setPlainText(QStringLiteral("<影像 图片位置=a.gif>"));
    pages->openInBrowser();
    // Before any save, the base is the home folder as an encoded file URL with a trailing slash.
    const QByteArray home
        = "<base href=\"" + QUrl::fromLocalFile(QDir::homePath() + u'/').toEncoded();
    QVERIFY(readFile(platform->openedUrls[0].toLocalFile()).contains(home));

    // A folder name with a space and Chinese characters, so the base must be percent-encoded by
    // toEncoded.
    QDir(dir->path()).mkdir(QStringLiteral("站点 1"));
    platform->fileAnswers << dir->filePath(QStringLiteral("站点 1/index"));
    // The save asks for a name by dialog; the page adds the .rrr extension, as the listing below
    // shows.
    document->save();
    pages->openInBrowser();
    const QByteArray page = readFile(platform->openedUrls[1].toLocalFile());
    const QByteArray site = "<base href=\""
        + QUrl::fromLocalFile(dir->filePath(QStringLiteral("站点 1")) + u'/').toEncoded() + "\">";
    QVERIFY2(page.contains(site), page.constData());
    QVERIFY(page.endsWith("<img src=a.gif>"));
    // Nothing of the preview lands beside the user's files.
    QCOMPARE(QDir(dir->filePath(QStringLiteral("站点 1"))).entryList(QDir::Files),
             QStringList {QStringLiteral("index.rrr")});
}

// A source file in a folder whose name is GBK bytes (中文): the preview's
// addresses lead there by those bytes, not to the home folder.
void TestPageActions::previewLeadsToAFolderNamedInGbk()
{
    // The folder name is made as raw bytes and created with POSIX mkdir, so it never passes
    // through Qt's name conversion; the scope guard removes the file and the folder however the
    // test ends, even on a failed check.
    const QByteArray folder = QFile::encodeName(dir->path()) + "/\xD6\xD0\xCE\xC4";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QByteArray source = folder + "/a.rrr";
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(source.constData());
        ::rmdir(folder.constData());
    });
    const int fd = ::open(source.constData(), O_WRONLY | O_CREAT, 0644);
    // 15 is the length of "<img src=a.gif>".
    QVERIFY(fd >= 0 && ::write(fd, "<img src=a.gif>", 15) == 15 && ::close(fd) == 0);
    // pathFromBytes builds the QString path from those bytes so that the document can open the
    // file.
    document->open(tesselvo::pathFromBytes(source));
    QCOMPARE(platform->warnings, QStringList());
    pages->openInBrowser();
    QCOMPARE(platform->openedUrls.size(), 1);
    // The test folder is percent-encoded with "/" left as it is, then the folder's own bytes, each
    // percent-encoded, and a trailing slash.
    const QByteArray base = "<base href=\"file://"
        + QFile::encodeName(dir->path()).toPercentEncoding("/") + "/%D6%D0%CE%C4/\">";
    const QByteArray page = readFile(platform->openedUrls[0].toLocalFile());
    QVERIFY2(page.contains(base), page.constData());
}

void TestPageActions::pageOptions_data()
{
    QTest::addColumn<bool>("declare");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("commandsOnly");
    QTest::addColumn<QByteArray>("page"); // UTF-8, made GBK unless the page is UTF-8

    // Unless the option for commands only is on, the command word 链接 is translated even in visible
    // text; with that option it stays as it is.
    QTest::newRow("none: the translation")
        << false << false << false << QByteArray("<html>硬a href</html>");
    QTest::newRow("declared") << true << false << false
                              << QByteArray("<meta charset=\"gbk\"><html>硬a href</html>");
    QTest::newRow("UTF-8") << false << true << false
                           << QByteArray("<meta charset=\"utf-8\"><html>硬a href</html>");
    QTest::newRow("commands only") << false << false << true << QByteArray("<html>硬链接</html>");
}

// The compile makes the page the options ask for.
void TestPageActions::pageOptions()
{
    QFETCH(bool, declare);
    QFETCH(bool, utf8);
    QFETCH(bool, commandsOnly);
    QFETCH(QByteArray, page);
    chooseOptions(declare, utf8, commandsOnly);
    // A UTF-8 page is compared with the row's bytes as they are; any other page with those bytes
    // re-encoded to GBK with Lf ends.
    const QByteArray expected
        = utf8 ? page : tesselvo::encodeGbk(QString::fromUtf8(page), tesselvo::LineEnd::Lf).bytes;
    QCOMPARE(compiled(QStringLiteral("<开始>硬链接<结束>")), expected);
}

// A byte that is no GBK text cannot go into a UTF-8 page: the user is told
// where it stands, and no page is written.
void TestPageActions::utf8PageRefusesStrayBytes()
{
    // Only the UTF-8 page option is set.
    chooseOptions(false, true, false);
    const QString path = dir->filePath(QStringLiteral("stray.rrr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second line is "ab" then a byte that is not text, so that byte stands at column 3.
    file.write("<\xBF\xAA\xCA\xBC>\nab\xFF");
    file.close();
    document->open(path);
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    pages->compile();
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(QStringLiteral("第 2 行第 3 列")),
             qPrintable(platform->warnings[0]));
    // The refusal comes before any write: no page file exists.
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("page.htm"))));
    // The preview refuses in the same way: a second warning, and nothing opened.
    pages->openInBrowser();
    QCOMPARE(platform->warnings.size(), 2);
    QVERIFY(platform->openedUrls.isEmpty());
}

// 编译到上次的网页 writes, without a dialog, the page the last compile of
// the same source file wrote, in this run or an earlier one: the bytes
// 编译成网页 would write, nothing else. A character GBK cannot hold is
// refused as before.
void TestPageActions::compileAgainKeptPerSource()
{
    // Two sources, each compiled to its own page in 网页; canCompileAgain is false before a source's
    // first compile and true after it.
    const QString a = writeSource(QStringLiteral("a.rrr"), gbk(QStringLiteral("<开始>甲")));
    const QString b = writeSource(QStringLiteral("b.rrr"), gbk(QStringLiteral("<开始>乙")));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("网页")));
    const QString pageA = dir->filePath(QStringLiteral("网页/甲.htm"));
    const QString pageB = dir->filePath(QStringLiteral("网页/乙.htm"));
    for (const auto &[source, page] : {std::pair {a, pageA}, std::pair {b, pageB}}) {
        document->open(source);
        QVERIFY(!pages->canCompileAgain());
        platform->fileAnswers << page;
        pages->compile();
        QVERIFY(pages->canCompileAgain());
    }

    // start() builds a new editor, document and PageActions over the same settings and data
    // folder, so the pages compileAgain finds must have been kept there.
    start(); // the next run
    // Cleared so that only the dialogs of this run are counted.
    platform->dialogsShown.clear();
    QStringList written;
    connect(pages, &tesselvo::PageActions::pageWritten, this,
            [&](const QString &path) { written << path; });
    document->open(b);
    QVERIFY(pages->canCompileAgain());
    pages->compileAgain();
    document->open(a);
    // Replacing a's text before compileAgain shows that the current editor text is compiled, not
    // the text of the first run.
    editor()->setPlainText(QStringLiteral("<开始><身体>再来</身体><结束>"));
    pages->compileAgain();
    QCOMPARE(platform->dialogsShown, QStringList());
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(written, (QStringList {pageB, pageA}));
    QCOMPARE(readFile(pageB), gbk(QStringLiteral("<html>乙")));

    platform->fileAnswers << dir->filePath(QStringLiteral("by dialog"));
    // A compile by dialog of the same text writes the same bytes that compileAgain wrote to pageA.
    pages->compile();
    QCOMPARE(readFile(pageA), readFile(dir->filePath(QStringLiteral("by dialog.htm"))));
    QCOMPARE(readFile(pageA), gbk(QStringLiteral("<html><body>再来</body></html>")));

    // The dialog's page is the last one now; refused text writes nothing
    // (the offer of character references, declined).
    editor()->setPlainText(QStringLiteral("<开始>😀"));
    // compileAgain now targets "by dialog.htm"; declining the reference question leaves that file
    // with its earlier bytes.
    pages->compileAgain();
    QCOMPARE(platform->referenceQuestions.size(), 1);
    QVERIFY(platform->referenceQuestions[0].contains(QStringLiteral("😀")));
    QVERIFY(platform->referenceQuestions[0].endsWith(QStringLiteral("[写成字符引用并编译]")));
    QCOMPARE(readFile(dir->filePath(QStringLiteral("by dialog.htm"))),
             gbk(QStringLiteral("<html><body>再来</body></html>")));
    // Only the dialog of the compile above was shown; compileAgain showed none.
    QCOMPARE(platform->dialogsShown.size(), 1);
}

// Four states in which compileAgain must not be offered.
void TestPageActions::compileAgainGreyed_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("new text") << "new text";
    QTest::newRow("no page written yet") << "no page";
    QTest::newRow("page written for a new text") << "unsaved";
    QTest::newRow("page's folder gone") << "folder gone";
}

void TestPageActions::compileAgainGreyed()
{
    QFETCH(QString, state);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("网页")));
    const QString page = dir->filePath(QStringLiteral("网页/页"));
    // A page compiled from a text never saved has no source file to be remembered by.
    if (state == u"unsaved") {
        platform->fileAnswers << page;
        pages->compile();
    } else if (state != u"new text") {
        document->open(writeSource(QStringLiteral("a.rrr"), gbk(QStringLiteral("<开始>"))));
        if (state == u"folder gone") {
            platform->fileAnswers << page;
            pages->compile();
            QVERIFY(pages->canCompileAgain());
            // After the compile it was offered; once the folder is gone it is not, so the answer
            // follows what is on disk, not only the remembered path.
            QVERIFY(QDir(dir->filePath(QStringLiteral("网页"))).removeRecursively());
        }
    }
    QVERIFY(!pages->canCompileAgain());
}

void TestPageActions::compileAgainFallsBackToDialog_data()
{
    // Each row: what stands at the remembered page's name now, and the phrase the warning must
    // contain.
    QTest::addColumn<QString>("now"); // what stands at the page's name now
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder" << "它是一个文件夹";
    QTest::newRow("a FIFO") << "fifo" << "不是普通文件";
    QTest::newRow("a link to another file") << "link" << "它现在指向另一个文件";
    QTest::newRow("a link that leads nowhere") << "dangling" << "指向的文件不存在";
}

// The warning says why, nothing is written there or through it, and the
// dialog asks for the page's name as 编译成网页 does.
void TestPageActions::compileAgainFallsBackToDialog()
{
    QFETCH(QString, now);
    QFETCH(QString, reason);
    document->open(writeSource(QStringLiteral("a.rrr"), gbk(QStringLiteral("<开始>"))));
    const QString page = dir->filePath(QStringLiteral("page.htm"));
    platform->fileAnswers << page;
    pages->compile();
    // The page written by the compile is removed, and something that is not a regular file is put
    // at its name.
    QVERIFY(QFile::remove(page));
    const QString other = writeSource(QStringLiteral("other.txt"), "other");
    const QByteArray name = QFile::encodeName(page);
    if (now == u"folder")
        QVERIFY(QDir().mkdir(page));
    else if (now == u"fifo")
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (now == u"link")
        QVERIFY(QFile::link(other, page));
    else
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("gone.htm")), page));

    // The answer for the dialog compileAgain falls back to.
    platform->fileAnswers << dir->filePath(QStringLiteral("chosen"));
    pages->compileAgain();
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(reason), qPrintable(platform->warnings[0]));
    QVERIFY2(platform->warnings[0].contains(page), qPrintable(platform->warnings[0]));
    // Two dialogs with the same title: one from the first compile, one from the fallback.
    QCOMPARE(platform->dialogsShown,
             (QStringList {QStringLiteral("通用对话框3"), QStringLiteral("通用对话框3")}));
    QCOMPARE(readFile(dir->filePath(QStringLiteral("chosen.htm"))), QByteArray("<html>"));
    // Nothing was written through a link: other.txt keeps its bytes and gone.htm was not created.
    QCOMPARE(readFile(other), QByteArray("other"));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("gone.htm"))));
    struct stat info;
    // lstat does not follow links, so it reports what stands at the page's name itself, which must
    // be unchanged.
    QCOMPARE(::lstat(name.constData(), &info), 0);
    QCOMPARE(S_ISDIR(info.st_mode), now == u"folder");
    QCOMPARE(S_ISFIFO(info.st_mode), now == u"fifo");
    QCOMPARE(S_ISLNK(info.st_mode), now == u"link" || now == u"dangling");
    // The chosen page is the one written next time.
    pages->compileAgain();
    // The next compileAgain writes chosen.htm without a dialog, so the count stays at 2.
    QCOMPARE(platform->dialogsShown.size(), 2);
}

// The latest sources are kept; the oldest goes.
void TestPageActions::lastPagesBounded()
{
    const auto source = [](int i) { return QStringLiteral("/源/%1.rrr").arg(i); };
    // i runs from 0 to kCount inclusive, one source more than are kept; with a kCount of 3,
    // sources 0 to 3 are remembered and 0 is dropped.
    for (int i = 0; i <= tesselvo::LastPages::kCount; ++i)
        tesselvo::LastPages::remember(source(i), {QStringLiteral("/页/%1.htm").arg(i), QString()});
    // The oldest source is forgotten and the next one is still kept, so exactly the latest kCount
    // remain.
    QVERIFY(!tesselvo::LastPages::of(source(0)));
    QCOMPARE(tesselvo::LastPages::of(source(1))->path, QStringLiteral("/页/1.htm"));
    QCOMPARE(tesselvo::LastPages::of(source(tesselvo::LastPages::kCount))->path,
             QStringLiteral("/页/%1.htm").arg(tesselvo::LastPages::kCount));
}

// QTEST_MAIN runs every private slot, with the fixture's init before each and cleanup after it.
QTEST_MAIN(TestPageActions)
#include "tst_pageactions.moc"
