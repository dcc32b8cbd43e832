// The problem list: every mark of the text in the text's order with its
// line and column, a cause's consequences under it, and F8's way through
// them.

#include "editor/problemlist.h"
#include "editor/sourcehighlighter.h"
#include "editor/structuremarker.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <memory>

using tesselvo::Problem;
using tesselvo::ProblemKind;
using tesselvo::ProblemList;
using tesselvo::SourceHighlighter;
using tesselvo::StructureKind;

class TestProblemList : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryMarkInTextOrder_data();
    void listsEveryMarkInTextOrder();
    void causeHoldsWhatItMade();
    void followsEdits();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void boundedList();
};

namespace {

const QString kHead = QStringLiteral("<开始><头部><标题>网页</标题></头部><身体>\n");
const QString kTail = QStringLiteral("</身体><结束>\n");

// An editor with its marks and their list, the text checked whole and its
// structure checked at once (not after a pause on a thread).
struct Checked
{
    explicit Checked(const QString &text)
    {
        editor.setPlainText(text);
        highlighter.rehighlight();
        highlighter.setStructureMarks(
            tesselvo::structureMarks(text, tesselvo::LineEnd::Lf, tesselvo::PageOptions()));
        list.refresh();
    }
    int at(int line, int column) const
    {
        return editor.document()->findBlockByNumber(line - 1).position() + column - 1;
    }
    QStringList listed() const
    {
        static const char *const names[]
            = {"Mistake", "KeywordInText", "BrowserNote", "Unencodable", "Structure"};
        QStringList out;
        for (const ProblemList::Entry &e : list.shown())
            out << QStringLiteral("%1 %2:%3")
                       .arg(QLatin1String(names[int(e.problem.kind)]))
                       .arg(e.line)
                       .arg(e.column);
        return out;
    }

    QPlainTextEdit editor;
    SourceHighlighter &highlighter = *new SourceHighlighter(editor.document());
    ProblemList list {&editor, highlighter, nullptr};
};

} // namespace

// Lines and columns counted by hand; the head is line 1, so what each case
// writes stands on line 2. A character outside the BMP is one column.
void TestProblemList::listsEveryMarkInTextOrder_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("nothing wrong") << QStringLiteral("<分段>你好") << QStringList();
    // <1 分2 段3 >4 我5 们6 从7 今8 天9 开10
    QTest::newRow("keyword in the text")
        << QStringLiteral("<分段>我们从今天开始学习。") << QStringList {"KeywordInText 2:10"};
    QTest::newRow("space command") << QStringLiteral("<分段><空格>") << QStringList {"Mistake 2:5"};
    QTest::newRow("suffix") << QStringLiteral("<标尺 标准[s]>") << QStringList {"Mistake 2:7"};
    QTest::newRow("ignored by browsers")
        << QStringLiteral("<背景音乐 音乐位置=a.mid>") << QStringList {"BrowserNote 2:2"};
    // 😀1 <2 图3
    QTest::newRow("not GBK, then no command")
        << QStringLiteral("😀<图片>") << QStringList {"Unencodable 2:1", "Mistake 2:3"};
    // <表格><加行><加列> 12, 甲13, </加列></加行> 23, 开24
    QTest::newRow("unclosed, then a keyword after it")
        << QStringLiteral("<表格><加行><加列>甲</加列></加行>开始")
        << QStringList {"Structure 2:2", "KeywordInText 2:24"};
    QTest::newRow("lines in order")
        << QStringLiteral("<加粗>粗\n<分段><空格>\n한")
        << QStringList {"Structure 2:2", "Mistake 3:5", "Unencodable 4:1"};
}

void TestProblemList::listsEveryMarkInTextOrder()
{
    QFETCH(QString, written);
    QFETCH(QStringList, listed);
    const Checked checked(kHead + written + QStringLiteral("\n") + kTail);
    QCOMPARE(checked.listed(), listed);
    QCOMPARE(checked.list.count(), listed.size());
    for (const ProblemList::Entry &e : checked.list.shown())
        QVERIFY(!e.problem.message.isEmpty());
}

// One unclosed 表格 made 7 marks: the blocks it swallowed name it as their
// cause, and it counts them.
void TestProblemList::causeHoldsWhatItMade()
{
    const Checked checked(kHead
                          + QStringLiteral("<表格 框线粗细=1><加行><加列>甲</加列></加行>\n"
                                           "<分段>一\n<居中>二</居中>\n<标尺>\n<分段>三\n"
                                           "<居中>四</居中>\n<分段>五\n")
                          + kTail);
    const QList<ProblemList::Entry> &shown = checked.list.shown();
    QCOMPARE(checked.listed(),
             (QStringList {"Structure 2:2", "Structure 3:2", "Structure 4:2", "Structure 5:2",
                           "Structure 6:2", "Structure 7:2", "Structure 8:2"}));
    QCOMPARE(shown[0].structure, StructureKind::Unclosed);
    QCOMPARE(shown[0].cause, -1);
    QCOMPARE(shown[0].consequences, 6);
    for (int i = 1; i < shown.size(); ++i) {
        QCOMPARE(shown[i].structure, StructureKind::Misplaced);
        QCOMPARE(shown[i].cause, 0);
    }
}

// The list is gathered again once the marks have settled after an edit;
// structure marks move with the text until the next check.
void TestProblemList::followsEdits()
{
    Checked checked(kHead + QStringLiteral("<表格>\n") + kTail);
    QCOMPARE(checked.listed(), QStringList {"Structure 2:2"});
    QTextCursor cursor(checked.editor.document()->findBlockByNumber(1));
    cursor.insertText(QStringLiteral("<空格>\n"));
    QTRY_COMPARE(checked.listed(), (QStringList {"Mistake 2:1", "Structure 3:2"}));
}

// Caret places by line and column; each row presses F8 (or Shift+F8) four
// times. The problems: <空格> at 2:5, the unclosed 表格 at 3:2, 开始 at 3:5.
void TestProblemList::nextAndPrevious_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QList<int>>("visited");

    QTest::newRow("from the top") << 1 << 1 << true << QList<int> {0, 1, 2, 0};
    QTest::newRow("back from the top") << 1 << 1 << false << QList<int> {2, 1, 0, 2};
    QTest::newRow("between two") << 3 << 3 << true << QList<int> {2, 0, 1, 2};
    QTest::newRow("back between two") << 3 << 3 << false << QList<int> {1, 0, 2, 1};
    QTest::newRow("on one") << 3 << 2 << true << QList<int> {2, 0, 1, 2};
    QTest::newRow("back on one") << 3 << 2 << false << QList<int> {0, 2, 1, 0};
    QTest::newRow("from the end") << 4 << 8 << true << QList<int> {0, 1, 2, 0};
}

void TestProblemList::nextAndPrevious()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, forward);
    QFETCH(QList<int>, visited);
    Checked checked(kHead + QStringLiteral("<分段><空格>\n<表格>开始\n") + kTail);
    QCOMPARE(checked.listed(),
             (QStringList {"Mistake 2:5", "Structure 3:2", "KeywordInText 3:5"}));
    QTextCursor caret(checked.editor.document());
    caret.setPosition(checked.at(line, column));
    checked.editor.setTextCursor(caret);
    for (int index : visited) {
        const QString said = forward ? checked.list.goToNext() : checked.list.goToPrevious();
        const ProblemList::Entry &e = checked.list.shown()[index];
        QCOMPARE(checked.editor.textCursor().position(), e.problem.position);
        QVERIFY2(said.startsWith(QStringLiteral("第 %1 处问题，共 3 处（第 %2 行第 %3 列）：")
                                     .arg(index + 1)
                                     .arg(e.line)
                                     .arg(e.column)),
                 qPrintable(said));
        QVERIFY(said.endsWith(e.problem.message.section(QLatin1Char('\n'), 0, 0)));
    }
}

// Past the shown ones the list only counts, and F8 still goes everywhere.
void TestProblemList::boundedList()
{
    QString text = kHead;
    for (int i = 0; i < ProblemList::kShown + 5; ++i)
        text += QStringLiteral("<空格>\n");
    Checked checked(text + kTail);
    QCOMPARE(checked.list.shown().size(), ProblemList::kShown);
    QCOMPARE(checked.list.count(), ProblemList::kShown + 5);
    QTextCursor caret(checked.editor.document());
    caret.setPosition(checked.at(ProblemList::kShown + 4, 2));
    checked.editor.setTextCursor(caret);
    const QString said = checked.list.goToNext();
    QVERIFY2(said.startsWith(
                 QStringLiteral("第 %1 处问题，共 %2 处（第 %3 行第 1 列）")
                     .arg(ProblemList::kShown + 4)
                     .arg(ProblemList::kShown + 5)
                     .arg(ProblemList::kShown + 5)),
             qPrintable(said));
}

QTEST_MAIN(TestProblemList)
#include "tst_problemlist.moc"
