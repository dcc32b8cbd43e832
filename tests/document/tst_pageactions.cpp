// What is done with the page, without a window: the compile, the preview
// and the page options.

#include "documenttest.h"
#include "files/pathbytes.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

private:
    void chooseOptions(bool declare, bool utf8, bool commandsOnly);
    QByteArray compiled(const QString &text);
};

// Sets 网页选项 as the window's dialog hands them over.
void TestPageActions::chooseOptions(bool declare, bool utf8, bool commandsOnly)
{
    tesselvo::PageOptions options;
    options.declareCharset = declare;
    options.utf8 = utf8;
    options.commandsOnly = commandsOnly;
    document->pageSettings().setOptions(options);
}

QByteArray TestPageActions::compiled(const QString &text)
{
    editor()->setPlainText(text);
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    pages->compile();
    return readFile(dir->filePath(QStringLiteral("page.htm")));
}

void TestPageActions::compileWritesPage_data()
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
    QTest::newRow("extension typed") << "<结束>"
                                     << "page.htm"
                                     << "page.htm" << QByteArray("</html>");
    QTest::newRow("extension in capitals") << "<结束>"
                                           << "PAGE.HTM"
                                           << "PAGE.HTM" << QByteArray("</html>");
    QTest::newRow("the longer extension") << "<结束>"
                                          << "page.html"
                                          << "page.html" << QByteArray("</html>");
    QTest::newRow("empty source") << ""
                                  << "empty"
                                  << "empty.htm" << QByteArray();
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
    platform->fileAnswers.append(dir->filePath(chosen));
    pages->compile();
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(readFile(dir->filePath(written)), bytes);
    QCOMPARE(pages->pageText(), bytes);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {written});
}

void TestPageActions::compileCancelledWritesNothing()
{
    editor()->setPlainText(QStringLiteral("<开始>"));
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    pages->compile(); // no answer: cancelled
    QDir::setCurrent(before);
    QCOMPARE(platform->dialogsShown.size(), 1);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(platform->warnings.isEmpty());
}

void TestPageActions::compileOverLongerFile()
{
    const QString path = dir->filePath(QStringLiteral("page.htm"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'x'));
    old.close();

    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers.append(dir->filePath(QStringLiteral("page")));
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
    pages->compile();
    pages->compile();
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
    if (action == QStringLiteral("compile"))
        pages->compile();
    else if (action == QStringLiteral("preview"))
        pages->openInBrowser();
    else
        document->save();
    QVERIFY(platform->dialogsShown.isEmpty());
    QVERIFY(platform->warnings.isEmpty());
    QCOMPARE(platform->referenceQuestions.size(), 1);
    const QString &question = platform->referenceQuestions[0];
    QVERIFY2(question.contains(QStringLiteral("😀")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("第 2 行第 2 列")), qPrintable(question));
    QVERIFY2(question.endsWith(button), qPrintable(question));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n笑😀"));
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
    QVERIFY(platform->openedUrls.isEmpty());
}

// The page shows the character through its reference; the source in the
// editor holds the reference too, unsaved.
void TestPageActions::compileWritesReferences()
{
    editor()->setPlainText(QStringLiteral("<开始>\n笑😀"));
    platform->referenceAnswers << true;
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    pages->compile();
    QCOMPARE(platform->warnings, QStringList());
    QVERIFY2(readFile(dir->filePath(QStringLiteral("page.htm"))).contains("\xD0\xA6&#x1F600;"),
             readFile(dir->filePath(QStringLiteral("page.htm"))).constData());
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n笑&#x1F600;"));
    QVERIFY(document->isModified());
}

void TestPageActions::compileKeepsSource()
{
    const QString source = QStringLiteral("<开始>\n<结束>");
    editor()->setPlainText(source);
    platform->fileAnswers.append(dir->filePath(QStringLiteral("p")));
    pages->compile();
    QCOMPARE(editor()->toPlainText(), source);
}

// The preview is the page a compile writes, opened by the desktop, with no
// question asked and nothing written beside the user's files.
void TestPageActions::previewIsTheCompiledPage()
{
    editor()->setPlainText(
        QStringLiteral("<开始><身体 背景颜色=#FFFFCC>你好，开始吧</身体>\n<结束>"));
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
    QVERIFY(preview.startsWith("<meta charset=\"gbk\"><base href=\"file://"));
    QCOMPARE(preview.mid(preview.indexOf("\">", 21) + 2), compiled);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList {QStringLiteral("page.htm")});

    // A second preview is a new file, so a browser cannot show the old one.
    editor()->appendPlainText(QStringLiteral("<换行>"));
    pages->openInBrowser();
    QCOMPARE(platform->openedUrls.size(), 2);
    QVERIFY(platform->openedUrls[1] != shown);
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
    delete owner;
    owner = nullptr;
    QVERIFY(!QFileInfo::exists(folder));
}

// Relative pictures and links of a previewed page lead to the source's
// folder once there is a source file, to the home folder before.
void TestPageActions::previewLeadsToTheSourceFolder()
{
    editor()->setPlainText(QStringLiteral("<影像 图片位置=a.gif>"));
    pages->openInBrowser();
    const QByteArray home
        = "<base href=\"" + QUrl::fromLocalFile(QDir::homePath() + u'/').toEncoded();
    QVERIFY(readFile(platform->openedUrls[0].toLocalFile()).contains(home));

    QDir(dir->path()).mkdir(QStringLiteral("站点 1"));
    platform->fileAnswers << dir->filePath(QStringLiteral("站点 1/index"));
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
    const QByteArray folder = QFile::encodeName(dir->path()) + "/\xD6\xD0\xCE\xC4";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QByteArray source = folder + "/a.rrr";
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(source.constData());
        ::rmdir(folder.constData());
    });
    const int fd = ::open(source.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0 && ::write(fd, "<img src=a.gif>", 15) == 15 && ::close(fd) == 0);
    document->open(tesselvo::pathFromBytes(source));
    QCOMPARE(platform->warnings, QStringList());
    pages->openInBrowser();
    QCOMPARE(platform->openedUrls.size(), 1);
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
    const QByteArray expected
        = utf8 ? page : tesselvo::encodeGbk(QString::fromUtf8(page), tesselvo::LineEnd::Lf).bytes;
    QCOMPARE(compiled(QStringLiteral("<开始>硬链接<结束>")), expected);
}

// A byte that is no GBK text cannot go into a UTF-8 page: the user is told
// where it stands, and no page is written.
void TestPageActions::utf8PageRefusesStrayBytes()
{
    chooseOptions(false, true, false);
    const QString path = dir->filePath(QStringLiteral("stray.rrr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<\xBF\xAA\xCA\xBC>\nab\xFF");
    file.close();
    document->open(path);
    platform->fileAnswers << dir->filePath(QStringLiteral("page"));
    pages->compile();
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(platform->warnings[0].contains(QStringLiteral("第 2 行第 3 列")),
             qPrintable(platform->warnings[0]));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("page.htm"))));
    pages->openInBrowser();
    QCOMPARE(platform->warnings.size(), 2);
    QVERIFY(platform->openedUrls.isEmpty());
}

QTEST_MAIN(TestPageActions)
#include "tst_pageactions.moc"
