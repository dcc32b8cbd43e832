// The texts of a page as a browser shows them, found in the page's bytes:
// what the live preview matches with the browser's own text nodes.

#include "document/pagetexts.h"
#include "files/gbktext.h"

#include <QTest>

using namespace tesselvo;

// Checks that PageTexts finds each browser-visible text in a page's raw bytes, with its byte span
// and how often the same text came before.
class TestPageTexts : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void places();
};

namespace {

// Each text as "start-end:text#occurrence".
QStringList shown(const PageTexts &texts)
{
    QStringList out;
    // Each text is shown as its byte span in the page, end exclusive, then the text and occurrence
    // that place() gives for it.
    for (const PageTexts::Text &t : texts.texts())
        out << QStringLiteral("%1-%2:%3#%4")
                   .arg(t.start)
                   .arg(t.end)
                   .arg(texts.place(t).text)
                   .arg(t.occurrence);
    return out;
}

} // namespace

void TestPageTexts::texts_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QStringList>("expected");

    // In "<p> ab c </p>", 'a' is byte 4 and 'c' byte 7, so the span is 4-8, and the inner spaces
    // are dropped too, giving "abc".
    QTest::newRow("between tags, white space left out")
        << QByteArray("<p> ab c </p>\n<b>d</b>") << false << QStringList {"4-8:abc#0", "17-18:d#0"};
    // 你好 is C4 E3 BA C3 in GBK.
    QTest::newRow("GBK characters")
        << QByteArray("<h1>\xC4\xE3\xBA\xC3</h1>") << false << QStringList {"4-8:你好#0"};
    // The same two characters span six bytes here against four in GBK, so offsets count bytes, not
    // characters.
    QTest::newRow("UTF-8 characters")
        << QByteArray("<h1>\xE4\xBD\xA0\xE5\xA5\xBD</h1>") << true << QStringList {"4-10:你好#0"};
    // The third cell's leading space is skipped, so it starts at 25, and as the second "x" it gets
    // occurrence 1.
    QTest::newRow("the same text again is counted")
        << QByteArray("<td>x</td><td>y</td><td> x</td>") << false
        << QStringList {"4-5:x#0", "14-15:y#0", "25-26:x#1"};
    // The uppercase </SCRIPT> still closes the script, and <style x> with an attribute is still a
    // style.
    QTest::newRow("comments, scripts and styles show nothing")
        << QByteArray("a<!-- b <p>c</p> -->d<script>e<p>f</p></SCRIPT>g<style x>h</style>i")
        << false << QStringList {"0-1:a#0", "20-21:d#0", "47-48:g#0", "66-67:i#0"};
    // An unknown reference such as &bogus; stays as written.
    QTest::newRow("character references read as the browser reads them")
        << QByteArray("<p>a&amp;b&#x4E00;&#20108;&nbsp;c&bogus;</p>") << false
        << QStringList {"3-40:a&b一二c&bogus;#0"};
    QTest::newRow("a < that starts no tag is text")
        << QByteArray("1 < 2 <b>3</b>") << false << QStringList {"0-5:1<2#0", "9-10:3#0"};
    QTest::newRow("a comment or script without end hides the rest")
        << QByteArray("a<!-- b") << false << QStringList {"0-1:a#0"};
    QTest::newRow("only tags and white space") << QByteArray("<html>\n <body> </body>") << false
                                               << QStringList {};
}

void TestPageTexts::texts()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, utf8);
    QFETCH(QStringList, expected);
    QCOMPARE(shown(PageTexts(page, utf8)), expected);
}

void TestPageTexts::places()
{
    // The texts stand at bytes 3, 12 and 21, each one byte long, so 4 falls before "y", 20 before
    // the second "x", and 22 lies past every text.
    const PageTexts texts(QByteArray("<p>x</p>\n<p>y</p>\n<p>x</p>"), false);
    // Inside a text, before one, after the last.
    QCOMPARE(texts.place(*texts.atOrAfter(3)), (PageTextPlace {"x", 0}));
    QCOMPARE(texts.place(*texts.atOrAfter(4)), (PageTextPlace {"y", 0}));
    QCOMPARE(texts.place(*texts.atOrAfter(20)), (PageTextPlace {"x", 1}));
    QVERIFY(!texts.atOrAfter(22));
    QCOMPARE(texts.find({"x", 1})->start, 21u);
    QVERIFY(!texts.find({"x", 2}));
    QVERIFY(!texts.find({"z", 0}));
}

QTEST_GUILESS_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
