// Lines too long to edit are broken as they come in: nothing but line ends
// put in, each line within the limit, a character of two units never cut,
// and the page the same as the unbroken line's but for those line ends,
// whatever kind of page is made of it.

#include "compiler/compile.h"
#include "document/longlines.h"
#include "files/gbktext.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kLimit = 200;

// The bytes a page is made of: as a save writes them, but a character GBK
// cannot hold as "?", which a page of it would need written otherwise.
std::string sourceBytes(const QString &text, tesselvo::LineEnd lineEnd)
{
    std::vector<qsizetype> unitOfByte;
    QByteArray bytes = tesselvo::encodeGbkLine(text, unitOfByte);
    if (lineEnd == tesselvo::LineEnd::CrLf)
        bytes.replace("\n", "\r\n");
    return bytes.toStdString();
}

std::string withoutLineEnds(std::string page)
{
    page.erase(
        std::remove_if(page.begin(), page.end(), [](char c) { return c == '\n' || c == '\r'; }),
        page.end());
    return page;
}

} // namespace

class TestLongLines : public QObject
{
    Q_OBJECT

private slots:
    void pageKept_data();
    void pageKept();
    void shortLinesLeftAlone();
};

void TestLongLines::pageKept_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("quiet"); // every break where a line end shows as nothing

    // Commands within a line of the page back to back: between them a
    // browser may show a space.
    QTest::newRow("commands") << QStringLiteral(
                                     "<加粗>粗体</加粗><倾斜>斜体</倾斜><字体 颜色=red>红字</字体>")
                                     .repeated(100)
                              << false;
    // Commands of every kind: the breaks beside lines and blocks of the page
    // come first.
    QTest::newRow("mixed commands")
        << QStringLiteral(
               "<分段><加粗>粗体</加粗><倾斜>斜体</倾斜><字体 颜色=red>红字</字体>"
               "<表格 宽度=100><加行><加列>格子</加列></加行></表格><换行>")
               .repeated(60)
        << true;
    // English words and spaces: a line end beside a space is none more.
    QTest::newRow("spaces")
        << QStringLiteral("some words <加粗>in bold</加粗> and more ").repeated(150) << true;
    // Nothing but the breaks between lines and blocks of the page.
    QTest::newRow("blocks") << QStringLiteral("<分段>一段话<换行>又一行<标尺>").repeated(120)
                            << true;
    // No ASCII at all, command words in the visible text: a break may not
    // cut one.
    QTest::newRow("words in text")
        << QStringLiteral("祝大家身体健康，背景颜色和表格都在这里，文字移动下划线").repeated(120)
        << false;
    // After "<换行>" the pass resumes two bytes on, past the ">": the word
    // right after it stays as it is written, and must stay so; before the
    // next "<换行>" it does.
    QTest::newRow("after a line break") << QStringLiteral("<换行>换行字").repeated(500) << true;
    QTest::newRow("resumes past a word")
        << QStringLiteral("字") + QStringLiteral("换行").repeated(2000) << false;
    // Characters of two units, and one GBK cannot hold.
    QTest::newRow("two units") << QStringLiteral("字😀한").repeated(1000) << false;
    // One command longer than the limit: only breaks inside it are left.
    QTest::newRow("one command") << QStringLiteral("<字体 颜色=")
            + QStringLiteral("红").repeated(3000) + QStringLiteral(">字</字体>")
                                 << false;
}

void TestLongLines::pageKept()
{
    QFETCH(QString, line);
    QFETCH(bool, quiet);

    const QString text = QStringLiteral("<开始>\n") + line + QStringLiteral("\n<结束>");
    tesselvo::LineBreaks breaks;
    const QString broken = tesselvo::breakLongLines(text, false, 1, breaks, kLimit);

    QCOMPARE(QString(broken).remove(u'\n'), QString(text).remove(u'\n'));
    const QStringList lines = broken.split(u'\n');
    QCOMPARE(breaks.lines, 1);
    QCOMPARE(breaks.breaks, lines.size() - 3);
    QVERIFY(breaks.breaks >= (line.size() - 1) / kLimit);
    QCOMPARE(breaks.changePage, 0);
    QCOMPARE(breaks.mayShow == 0, quiet);
    // Where a break may show is named by the line it ends.
    QCOMPARE(breaks.mayShowAt.size(), std::min(breaks.mayShow, 5));
    for (const int n : breaks.mayShowAt) {
        QVERIFY(n >= 2 && n < lines.size() - 1);
        QVERIFY(!lines[n - 1].endsWith(u' ') && !lines[n].startsWith(u' '));
    }
    for (const QString &one : lines) {
        QVERIFY2(one.size() <= kLimit, qPrintable(one));
        QVERIFY2(!one.isEmpty() && !one.front().isLowSurrogate(), qPrintable(one));
    }

    for (const bool commandsOnly : {false, true}) {
        for (const tesselvo::LineEnd lineEnd : {tesselvo::LineEnd::Lf, tesselvo::LineEnd::CrLf}) {
            tesselvo::PageOptions options;
            options.commandsOnly = commandsOnly;
            const tesselvo::MadePage before
                = tesselvo::makePage(sourceBytes(text, lineEnd), options);
            const tesselvo::MadePage after
                = tesselvo::makePage(sourceBytes(broken, lineEnd), options);
            QVERIFY(!before.failure && !after.failure);
            QCOMPARE(withoutLineEnds(after.page), withoutLineEnds(before.page));
        }
    }

    const QString message = breaks.message(QStringLiteral("源文件里"));
    QVERIFY2(message.contains(QStringLiteral("%1 处加了换行").arg(breaks.breaks)),
             qPrintable(message));
    QCOMPARE(message.contains(QStringLiteral("可能多出一个空格")), !quiet);
    if (!quiet)
        QVERIFY2(message.contains(QStringLiteral("第 %1、").arg(breaks.mayShowAt.value(0))),
                 qPrintable(message));
}

void TestLongLines::shortLinesLeftAlone()
{
    const QString text = QStringLiteral("字").repeated(kLimit) + u'\n'
        + QStringLiteral("<加粗>").repeated(kLimit / 4);
    QVERIFY(!tesselvo::hasLongLine(text, kLimit));
    QVERIFY(tesselvo::hasLongLine(text + u'x', kLimit));
    tesselvo::LineBreaks breaks;
    QCOMPARE(tesselvo::breakLongLines(text, false, 1, breaks, kLimit), text);
    QVERIFY(!breaks);
    QCOMPARE(breaks.lines, 0);
}

QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
