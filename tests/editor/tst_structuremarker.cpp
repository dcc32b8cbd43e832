// The check of the page's structure in the editor: its places in the
// editor's text, when it runs, and its marks.

#include "editor/sourcehighlighter.h"
#include "editor/structuremarker.h"
#include "formatat.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>

#include <sys/wait.h>

using tesselvo::LineEnd;
using tesselvo::PageOptions;
using tesselvo::SourceHighlighter;
using tesselvo::StructureMarker;
using tesselvo::StructureMark;

class TestStructureMarker : public QObject
{
    Q_OBJECT

private slots:
    void placesInTheText_data();
    void placesInTheText();
    void runsAfterAPauseOnly();
    void dropsFindingsOfAChangedText();
    void longTextOnRequestOnly();
    void deepNestingSaysSo();
    void checkThatRunsOverIsStopped();
    void closingEndsTheCheck();
    void marksWithTheMessage();
};

namespace {

const QString kHead = QStringLiteral("<开始><头部><标题>网页</标题></头部><身体>\n");
const QString kTail = QStringLiteral("</身体><结束>\n");

QList<StructureMark> marksReady(QSignalSpy &spy)
{
    return spy.takeFirst().at(0).value<QList<StructureMark>>();
}

// <字体><div> 3,200 times: Tidy copies every open font into each new block,
// and would take twelve minutes and a gigabyte on it.
QString fontsAroundBlocks()
{
    return kHead + QStringLiteral("<字体><div>").repeated(3200) + kTail;
}

// Whether this program has a child, running or not yet waited for.
bool hasChild()
{
    siginfo_t info {};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

} // namespace

// Places counted by hand in UTF-16 units of the text: the head line is 28
// units and its line end one more, so the second line starts at 29; a
// character outside the BMP takes two units (and one "?" byte in GBK).
void TestStructureMarker::placesInTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lineEnd");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");

    QTest::newRow("unclosed table")
        << kHead + QStringLiteral("中文<表格>\n") + kTail << int(LineEnd::Lf) << 29 + 3 << 2;
    QTest::newRow("crlf saves") << kHead + QStringLiteral("中文<表格>\n") + kTail
                                << int(LineEnd::CrLf) << 29 + 3 << 2;
    QTest::newRow("unencodable before")
        << kHead + QStringLiteral("€😀<表格>\n") + kTail << int(LineEnd::Lf) << 29 + 4 << 2;
    QTest::newRow("unknown method") << kHead + QStringLiteral("<表格 颜色=红></表格>\n") + kTail
                                    << int(LineEnd::Lf) << 29 + 4 << 2;
}

void TestStructureMarker::placesInTheText()
{
    QFETCH(QString, text);
    QFETCH(int, lineEnd);
    QFETCH(int, position);
    QFETCH(int, length);
    QCOMPARE(kHead.size(), 29);
    const QList<StructureMark> marks
        = tesselvo::structureMarks(text, static_cast<LineEnd>(lineEnd), PageOptions());
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].position, position);
    QCOMPARE(marks[0].length, length);
    QVERIFY(!marks[0].message.isEmpty());
}

// Typing restarts the pause: no check while the keystrokes come, one for
// the burst once they stop.
void TestStructureMarker::runsAfterAPauseOnly()
{
    QTextDocument document;
    StructureMarker check(&document);
    check.setPause(60 * 1000);
    QSignalSpy ready(&check, &StructureMarker::marksReady);
    QTextCursor cursor(&document);
    cursor.insertText(kHead + kTail);
    int at = 29;
    for (QChar c : QStringLiteral("<表格>")) {
        cursor.setPosition(at++);
        cursor.insertText(c);
        QCoreApplication::processEvents();
        QVERIFY(!check.busy());
    }
    check.setPause(10); // the pause now ends
    QVERIFY(ready.wait(5000));
    const QList<StructureMark> marks = marksReady(ready);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].position, 30); // 表格 of "<表格>" on the second line
    QTest::qWait(200);
    QCOMPARE(ready.count(), 0);
}

// The text taken for a check changed before its findings came back: they
// are not handed on, and the text as it now stands is checked instead.
void TestStructureMarker::dropsFindingsOfAChangedText()
{
    QTextDocument document;
    StructureMarker check(&document);
    check.setPause(60 * 1000);
    QSignalSpy ready(&check, &StructureMarker::marksReady);
    document.setPlainText(kHead + QStringLiteral("<表格>\n") + kTail);
    check.checkNow();
    QVERIFY(check.busy());
    QTextCursor cursor(&document);
    cursor.setPosition(29);
    cursor.insertText(QStringLiteral("文字"));
    QVERIFY(ready.wait(5000));
    const QList<StructureMark> marks = marksReady(ready);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].position, 32); // after 文字 and "<"
    QCOMPARE(ready.count(), 0);
}

void TestStructureMarker::longTextOnRequestOnly()
{
    QTextDocument document;
    StructureMarker check(&document);
    check.setPause(100);
    QSignalSpy ready(&check, &StructureMarker::marksReady);
    QSignalSpy waiting(&check, &StructureMarker::waitingForRequest);
    document.setPlainText(kHead + QStringLiteral("<表格>")
                          + QString(StructureMarker::kAutomaticLimit, QLatin1Char('x')) + kTail);
    QVERIFY(!check.automatic());
    QVERIFY(waiting.wait(5000));
    QCOMPARE(ready.count(), 0);
    check.checkNow();
    QVERIFY(ready.wait(30000));
    const QList<StructureMark> marks = ready.at(0).at(0).value<QList<StructureMark>>();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(ready.at(0).at(1).toBool(), true); // asked for
}

// Tables nested in cells 32,000 deep (once the editor's end, twenty
// seconds after such a page was opened, and at every start that restored
// it): the check, made after a pause as while typing, says it did not look.
void TestStructureMarker::deepNestingSaysSo()
{
    QTextDocument document;
    StructureMarker check(&document);
    check.setPause(10);
    QSignalSpy ready(&check, &StructureMarker::marksReady);
    document.setPlainText(kHead + QStringLiteral("<表格><加行><加列>").repeated(32000) + kTail);
    QVERIFY(check.automatic());
    QVERIFY(ready.wait(60000));
    const QList<StructureMark> marks = marksReady(ready);
    QCOMPARE(marks.size(), 1);
    QVERIFY2(marks[0].message.startsWith(QStringLiteral("命令嵌套太深（超过 ")), qPrintable(marks[0].message));
    QVERIFY(marks[0].message.endsWith(QStringLiteral("层），没有检查网页结构。")));
}

// Made after a pause as while typing, the check is ended within its limits
// and says so, on the first command.
void TestStructureMarker::checkThatRunsOverIsStopped()
{
    QTextDocument document;
    StructureMarker check(&document);
    check.setPause(10);
    QSignalSpy ready(&check, &StructureMarker::marksReady);
    document.setPlainText(fontsAroundBlocks());
    QVERIFY(check.automatic());
    QVERIFY(ready.wait(5 * 60 * 1000));
    const QList<StructureMark> marks = marksReady(ready);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].kind, tesselvo::StructureKind::Stopped);
    QCOMPARE(marks[0].position, 0); // "<开始>", the first command
    QCOMPARE(marks[0].length, 4);
    QCOMPARE(marks[0].message,
             QStringLiteral("网页结构检查在这个网页上用时太长（超过 5 秒），已停止，没有检查网页结构。"));
    QVERIFY(!hasChild());
}

// The window that holds a check closes (as at Ctrl+Q): the check's worker
// is ended and waited for, and nothing is left for the program's end to
// wait on, though the check had half an hour to run.
void TestStructureMarker::closingEndsTheCheck()
{
    auto *document = new QTextDocument;
    auto *check = new StructureMarker(document);
    check->setLimits({std::chrono::minutes(30)});
    document->setPlainText(fontsAroundBlocks());
    check->checkNow();
    QVERIFY(check->busy());
    QTRY_VERIFY_WITH_TIMEOUT(hasChild(), 60 * 1000);
    delete document;
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60 * 1000));
    QVERIFY(!hasChild());
}

// The mark of its own, with the message for its tooltip; a word finding at
// the same place keeps its own.
void TestStructureMarker::marksWithTheMessage()
{
    QTextDocument document;
    SourceHighlighter highlighter(&document);
    document.setPlainText(kHead + QStringLiteral("<表格>\n<表格..>\n") + kTail);
    highlighter.rehighlight();
    // "<表格>" from 29, "<表格..>" from 34 with its suffix at 37.
    const QList<StructureMark> marks
        = {{30, 2, QStringLiteral("表格没有结束")}, {37, 2, QStringLiteral("不该盖过后缀")}};
    highlighter.setStructureMarks(marks);
    const QTextCharFormat mark = formatAt(document, 30);
    const QTextCharFormat expected
        = SourceHighlighter::format(SourceHighlighter::Kind::StructureMistake);
    QCOMPARE(mark.underlineStyle(), expected.underlineStyle());
    QCOMPARE(mark.underlineColor(), expected.underlineColor());
    QCOMPARE(mark.toolTip(), QStringLiteral("表格没有结束"));
    QVERIFY(formatAt(document, 29).underlineStyle() == QTextCharFormat::NoUnderline);
    QVERIFY(!formatAt(document, 37).toolTip().isEmpty());
    QVERIFY(formatAt(document, 37).toolTip() != QStringLiteral("不该盖过后缀"));
    // The marks move with the text.
    QTextCursor cursor(&document);
    cursor.setPosition(29);
    cursor.insertText(QStringLiteral("文字"));
    QCOMPARE(formatAt(document, 32).toolTip(), QStringLiteral("表格没有结束"));
    QVERIFY(formatAt(document, 30).toolTip().isEmpty());
    // A new text, taken in as a file is opened, keeps none of the old text's
    // marks, not even squeezed onto its first character.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor open(&document);
    open.beginEditBlock();
    open.insertText(kHead + QStringLiteral("<表格>\n") + kTail);
    open.endEditBlock();
    highlighter.rehighlight();
    for (int at = 0; at < document.characterCount() - 1; ++at)
        QCOMPARE(formatAt(document, at).toolTip(), QString());
}

QTEST_MAIN(TestStructureMarker)
#include "tst_structuremarker.moc"
