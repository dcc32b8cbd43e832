// The colours and marks of the code editor, and the keyword finder they
// rest on.

#include "compiler/compile.h"
#include "compiler/pagemaker.h"
#include "compiler/translate.h"
#include "editor/sourceeditor.h"
#include "editor/sourcehighlighter.h"
#include "files/gbktext.h"
#include "formatat.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <random>

using tesselvo::SourceHighlighter;
using Kind = SourceHighlighter::Kind;

Q_DECLARE_METATYPE(Kind)

class TestSourceHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void editorShowsTheMarksToolTip();
    void coloursGiveWayToTheUsers_data();
    void coloursGiveWayToTheUsers();
    void marksAgreeWithTheCompiler();
    void marksAgreeAfterEditsWhileChecking();
};

namespace {

constexpr int kPlain = -1; // no colour, no mark

// A mark is drawn over the colour the character has, so a look without a
// colour of its own leaves the colour open; plain text has neither.
bool hasLook(const QTextCharFormat &actual, const QTextCharFormat &expected, bool plain)
{
    const bool colour = (plain || expected.hasProperty(QTextFormat::ForegroundBrush))
        ? actual.foreground() == expected.foreground()
        : true;
    return colour && actual.underlineStyle() == expected.underlineStyle()
        && actual.underlineColor() == expected.underlineColor();
}

} // namespace

void TestSourceHighlighter::formats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("piece"); // looked at in the text
    QTest::addColumn<int>("occurrence"); // which occurrence of it, from 0
    QTest::addColumn<int>("kind"); // a Kind, or kPlain
    QTest::addColumn<QString>("toolTip"); // part of it, if the mark has one

    const auto row = [](const char *name, const char *text, const char *piece, int occurrence,
                        int kind, const char *tip = "") {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(piece) << occurrence
                            << kind << QString::fromUtf8(tip);
    };
    const int word = int(Kind::CommandWord), bracket = int(Kind::Bracket), value = int(Kind::Value),
              mistake = int(Kind::SuffixMistake), inText = int(Kind::KeywordInText);

    row("command word", "<身体 背景颜色=#FFFFCC>", "身体", 0, word);
    row("method word", "<身体 背景颜色=#FFFFCC>", "背景颜色", 0, word);
    row("opening bracket", "<开始>", "<", 0, bracket);
    row("closing bracket", "<开始>", ">", 0, bracket);
    row("slash of a closing command", "</表格>", "/", 0, bracket);
    row("value", "<身体 背景颜色=#FFFFCC>", "#FFFFCC", 0, value);
    row("value word", "<文字移动 行动类型=来回移动>", "来回移动", 0, value);
    row("equals sign", "<身体 背景颜色=#FFFFCC>", "=", 0, kPlain);
    row("space in a command", "<身体 背景颜色=#FFFFCC>", " ", 0, kPlain);
    row("command word on the next line", "<身体\n背景颜色=#FFFFCC>", "背景颜色", 0, word);
    row("suffix ..", "<表格..>", "..", 0, mistake, "二次封闭");
    row("suffix [n]", "<方法[n]>", "[n]", 0, mistake, "仅为注释");
    row("group heading with its suffix", "<方法[n]>", "方法", 0, mistake, "分组标题");
    row("group heading alone", "<标尺 方法 标准>", "方法", 0, mistake, "分组标题");
    row("heading 排版", "<排版>", "排版", 0, mistake, "分组标题");
    row("suffix [o]", "<循环次数=无限[o]>", "[o]", 0, mistake, "特殊情况");
    row("suffix [s]", "<标尺 标准[s]>", "[s]", 0, mistake, "不要写在编辑框内");
    row("dots of a file name", "<链接=../a.htm>", "..", 0, value);
    row("heading word in a value", "<影像 鼠标文字=方法>", "方法", 0, value);
    row("suffix outside a command", "表格..很好", "..", 0, kPlain);
    row("heading outside a command", "方法很多", "方法", 0, kPlain);
    row("keyword in the text", "我们从今天开始学习。", "开始", 0, inText, "html");
    row("longer keyword wins", "背景颜色很好看", "背景颜色", 0, inText, "bgcolor");
    row("keyword after a command", "<分段>这段文字的颜色是红色", "颜色", 0, inText, "color");
    row("keyword the pass skips", "换行换行", "换行", 1, kPlain);
    row("plain text", "你好", "你好", 0, kPlain);
    // What a save would refuse is marked as it is typed.
    row("character GBK cannot hold", "<b>한</b>", "한", 0, mistake, "(U+D55C)无法用 GBK 编码");
    row("character beyond the basic plane", "a😀b", "😀", 0, mistake, "(U+1F600)无法用 GBK 编码");
    row("in a command", "<身体 背景颜色=한>", "한", 0, mistake, "保存源文件或编译成网页时会被拒绝");
    row("question mark typed", "a?b", "?", 0, kPlain);
}

void TestSourceHighlighter::formats()
{
    QFETCH(QString, text);
    QFETCH(QString, piece);
    QFETCH(int, occurrence);
    QFETCH(int, kind);
    QFETCH(QString, toolTip);

    QTextDocument document;
    SourceHighlighter highlighter(&document);
    document.setPlainText(text);
    highlighter.rehighlight(); // a new highlighter's first pass waits for the event loop
    int at = -1;
    for (int n = 0; n <= occurrence; ++n)
        at = text.indexOf(piece, at + 1);
    QVERIFY(at >= 0);
    const QTextCharFormat expected
        = kind == kPlain ? QTextCharFormat() : SourceHighlighter::format(Kind(kind));
    for (int i = at; i < at + piece.size(); ++i) {
        const QTextCharFormat actual = formatAt(document, i);
        QVERIFY2(hasLook(actual, expected, kind == kPlain),
                 qPrintable(QStringLiteral("character %1").arg(i)));
        if (toolTip.isEmpty())
            QVERIFY2(actual.toolTip().isEmpty(), qPrintable(actual.toolTip()));
        else
            QVERIFY2(actual.toolTip().contains(toolTip), qPrintable(actual.toolTip()));
    }
}

// The mark's tooltip reaches the person through the editor.
void TestSourceHighlighter::editorShowsTheMarksToolTip()
{
    tesselvo::SourceEditor editor;
    SourceHighlighter highlighter(editor.document());
    editor.setPlainText(QStringLiteral("<表格..>\n颜色"));
    highlighter.rehighlight();
    QVERIFY(editor.toolTipAt(3).contains(QStringLiteral("后缀“..”")));
    QVERIFY(editor.toolTipAt(1).isEmpty());
    QVERIFY(editor.toolTipAt(8).contains(QStringLiteral("color")));
}

void TestSourceHighlighter::coloursGiveWayToTheUsers_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("colouring");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("ownColour");

    const QColor white(Qt::white), black(Qt::black), navy(0x00, 0x00, 0x80), dark(0x20, 0x20, 0x20);
    // clang-format off
    QTest::newRow("black text: command word") << black << white << true << Kind::CommandWord << true;
    QTest::newRow("red text: bracket") << QColor(Qt::red) << white << true << Kind::Bracket << true;
    QTest::newRow("navy text: command word alike") << navy << white << true << Kind::CommandWord << false;
    QTest::newRow("navy text: value apart") << navy << white << true << Kind::Value << true;
    QTest::newRow("dark background: command word") << white << dark << true << Kind::CommandWord << false;
    QTest::newRow("dark background: value") << white << dark << true << Kind::Value << false;
    QTest::newRow("colouring off: bracket") << black << white << false << Kind::Bracket << false;
    QTest::newRow("colouring off: suffix mark") << black << white << false << Kind::SuffixMistake << false;
    // clang-format on
}

// A kind keeps its colour only where it reads on the background and stands
// apart from the chosen text colour; the marks' underlines always stay.
void TestSourceHighlighter::coloursGiveWayToTheUsers()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(bool, colouring);
    QFETCH(Kind, kind);
    QFETCH(bool, ownColour);

    QTextDocument document;
    SourceHighlighter highlighter(&document);
    highlighter.setTextColours(text, background);
    highlighter.setColouring(colouring);
    const QTextCharFormat shown = highlighter.shownFormat(kind);
    const QTextCharFormat meant = SourceHighlighter::format(kind);
    QCOMPARE(shown.hasProperty(QTextFormat::ForegroundBrush), ownColour);
    if (ownColour)
        QCOMPARE(shown.foreground(), meant.foreground());
    QCOMPARE(shown.underlineStyle(), meant.underlineStyle());
    QCOMPARE(shown.underlineColor(), meant.underlineColor());

    // And so in the text itself.
    document.setPlainText(QStringLiteral("<身体 背景颜色=#FFFFCC>开始<表格..>"));
    highlighter.rehighlight();
    const int at = kind == Kind::CommandWord ? 1
        : kind == Kind::Bracket              ? 0
        : kind == Kind::Value                ? 10
                                             : 23;
    QCOMPARE(formatAt(document, at).hasProperty(QTextFormat::ForegroundBrush), ownColour);
}

namespace {

// Keywords, pieces of them, brackets, line ends and plain text, as `pieces`
// random picks. Passes that skip after a replacement or contain one another
// come up half of the time.
QString randomText(std::mt19937 &rng, int pieces)
{
    const auto &table = tesselvo::translationTable();
    const int hot[] = {3, 8, 13, 14, 42, 44, 62, 64};
    QString text;
    for (int n = pieces; n > 0; --n) {
        const std::size_t pass
            = (rng() & 1) ? hot[rng() % std::size(hot)] - 1 : rng() % table.size();
        const std::string_view k = table[pass].keyword;
        const QString keyword
            = tesselvo::decodeGbk(QByteArrayView(k.data(), qsizetype(k.size()))).text;
        switch (rng() % 9) {
        case 0:
        case 1:
            text += keyword;
            break;
        case 8:
            // A keyword whose pass resumes beyond the line end.
            text += QStringLiteral("换行\n");
            break;
        case 2:
            text += keyword.left(1 + int(rng() % (keyword.size() - 1)));
            break;
        case 3:
            text += QLatin1Char('<');
            break;
        case 4:
            text += QLatin1Char('>');
            break;
        case 5:
            text += QLatin1Char('\n');
            break;
        case 6:
            text += QLatin1Char('a');
            break;
        default:
            text += QStringLiteral("盎");
            break;
        }
    }
    return text;
}

// Compares what the highlighter shows as replaced (a command word, or a
// keyword marked in the text) with what the compiler replaces when it
// makes the page of the document's whole text.
void compareWithCompiler(const QTextDocument &document, const SourceHighlighter &highlighter,
                         const tesselvo::PageOptions &options, tesselvo::LineEnd lineEnd)
{
    const QString text = document.toPlainText();
    // The compiler's replacements, as characters of the text.
    const QByteArray bytes = tesselvo::encodeGbk(text, lineEnd).bytes;
    std::vector<int> charOfByte;
    for (int i = 0; i < text.size(); ++i) {
        const QByteArray one = tesselvo::encodeGbk(text.mid(i, 1), lineEnd).bytes;
        charOfByte.insert(charOfByte.end(), std::size_t(one.size()), i);
    }
    QCOMPARE(charOfByte.size(), std::size_t(bytes.size()));
    std::vector<tesselvo::Replacement> replaced;
    tesselvo::PageMaker maker(options);
    maker.setRecord(&replaced);
    std::string page;
    maker.feed(std::string_view(bytes.constData(), std::size_t(bytes.size())), page);
    maker.finish(page);
    QString expected(text.size(), QLatin1Char('.'));
    for (const auto &r : replaced) {
        for (std::size_t b = r.start; b < r.start + r.length; ++b)
            expected[charOfByte[b]] = QLatin1Char('R');
    }

    QString shown(text.size(), QLatin1Char('.'));
    const QTextCharFormat word = highlighter.shownFormat(Kind::CommandWord);
    const QTextCharFormat inText = highlighter.shownFormat(Kind::KeywordInText);
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            continue;
        const QTextCharFormat f = formatAt(document, i);
        if (f.foreground() == word.foreground()
            || (f.underlineStyle() == inText.underlineStyle()
                && f.underlineColor() == inText.underlineColor()))
            shown[i] = QLatin1Char('R');
    }
    QVERIFY2(shown == expected,
             qPrintable(QStringLiteral("%1\nshown    %2\nexpected %3").arg(text, shown, expected)));
}

} // namespace

// What the highlighter shows as replaced is, character for character, what
// the compiler replaces, line ends and the passes' resume points across them
// included.
void TestSourceHighlighter::marksAgreeWithTheCompiler()
{
    std::mt19937 rng(13);
    for (int round = 0; round < 400; ++round) {
        const tesselvo::LineEnd lineEnd
            = (rng() & 1) ? tesselvo::LineEnd::CrLf : tesselvo::LineEnd::Lf;
        tesselvo::PageOptions options;
        options.commandsOnly = rng() % 3 == 0;
        const QString text = randomText(rng, int(rng() % 30));
        tesselvo::PageSettings settings;
        settings.setOptions(options);
        settings.setLineEnd(lineEnd);
        QTextDocument document;
        SourceHighlighter highlighter(&document);
        highlighter.follow(settings);
        document.setPlainText(text);
        highlighter.rehighlight();
        compareWithCompiler(document, highlighter, options, lineEnd);
        if (QTest::currentTestFailed())
            return;
    }
}

// A long text is checked a few lines at a time between events, and edits
// land anywhere meanwhile: above the checked part, inside it, beyond it.
// Once the check has come to the end, the marks are the compiler's.
void TestSourceHighlighter::marksAgreeAfterEditsWhileChecking()
{
    std::mt19937 rng(29);
    for (int round = 0; round < 200; ++round) {
        const tesselvo::LineEnd lineEnd
            = (rng() & 1) ? tesselvo::LineEnd::CrLf : tesselvo::LineEnd::Lf;
        tesselvo::PageOptions options;
        options.commandsOnly = rng() % 3 == 0;
        tesselvo::PageSettings settings;
        settings.setOptions(options);
        settings.setLineEnd(lineEnd);
        QTextDocument document;
        SourceHighlighter highlighter(&document);
        highlighter.setStepLines(1 + int(rng() % 3));
        highlighter.follow(settings);
        document.setPlainText(randomText(rng, 10 + int(rng() % 40)));
        for (int edit = int(rng() % 8); edit > 0; --edit) {
            for (int steps = int(rng() % 3); steps > 0; --steps)
                QCoreApplication::processEvents();
            const int size = document.characterCount() - 1;
            const int at = int(rng() % unsigned(size + 1));
            QTextCursor cursor(&document);
            cursor.setPosition(at);
            if ((rng() & 1) && at < size) {
                cursor.setPosition(std::min(size, at + 1 + int(rng() % 8)),
                                   QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            } else {
                cursor.insertText(randomText(rng, 1 + int(rng() % 4)));
            }
        }
        QTRY_VERIFY(highlighter.settled());
        compareWithCompiler(document, highlighter, options, lineEnd);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestSourceHighlighter)
#include "tst_sourcehighlighter.moc"
