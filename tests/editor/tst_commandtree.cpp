/*
 * Checks the command tree widget against a fixed listing of its words, its one-based item
 * positions and its tooltips. It also checks lastCharacter, which reads the final character of a
 * document, and suggestionsFor, which offers tree words beginning with a character. The listing
 * helpers walk the tree in preorder with QTreeWidgetItemIterator and indent by depth, so one
 * string comparison covers wording, order and nesting at once. Each slot builds its own
 * CommandTree, so no state passes between tests.
 */
#include "editor/commandtree.h"
#include "files/gbktext.h"
#include "editor/suggestions.h"

#include <QTest>
#include <QTextDocument>
#include <QTreeWidgetItemIterator>

using tesselvo::CommandTree;

namespace {

// The tree as users know it, one word per line, two spaces per level.
const char *const kTreeListing = R"(开始
头部
  标题..
身体
  方法[n]
    普通字体颜色
    链接字体未被点击颜色
    链接字体被点击时颜色
    链接字体被点击后颜色
    背景颜色
    背景图案
  排版[n]
    空格
    分段
    换行
    居中..
  字体..
    方法[n]
      大小
      颜色
      类型
    加粗..
    倾斜..
    下划线..
    文字偏上..
    文字偏下..
  链接..
    窗口类型
      新窗口
  标尺
    方法[n]
      大小
      颜色
      宽度
      方向
        左边
        右边
      标准[s]
  影像
    方法[n]
      图片位置
      鼠标文字
      旁边文字位置
        顶部
        中部
        底部
      视频位置
      循环次数
        无限
  文字移动..
    方法[n]
      移动方向
        左边
        右边
      行动类型
        移动一次
        循环移动
        来回移动
      循环次数
        无限[o]
      速度
      延时
      背景颜色
      宽度
      高度
  背景音乐
    方法[n]
      音乐位置
      循环次数
        无限[o]
  表格..
    加行..
      方法[n]
        背景颜色
    加列..
      方法[n]
        背景颜色
        合并列数
        合并行数
        文本位置
          左边
          右边
          居中
        文本高度
          顶部
          中部
          下部
    方法[n]
      框线粗细
      宽度
      高度
      文本与框距离
      表格框距
结束)";

// Top-level items count as 1, plus one per parent: 大小 under 方法[n] under 字体.. under 身体 is 4, which
// listing turns into six leading spaces.
int depth(const QTreeWidgetItem *item)
{
    int d = 1;
    for (; item->parent(); item = item->parent())
        ++d;
    return d;
}

QString listing(const CommandTree &tree)
{
    QStringList lines;
    // The iterator takes a non-const tree, hence the cast; it only reads items.
    for (QTreeWidgetItemIterator it(const_cast<CommandTree *>(&tree)); *it; ++it)
        lines << QString(2 * (depth(*it) - 1), QLatin1Char(' ')) + (*it)->text(0);
    // No trailing newline is added, matching the listing, which ends at 结束.
    return lines.join(QLatin1Char('\n'));
}

// Keeps only the decoded text, so rows can feed whatever characters decodeGbk makes from malformed
// GBK bytes.
QString gbkCharacter(const char *bytes)
{
    return tesselvo::decodeGbk(QByteArrayView(bytes)).text;
}

} // namespace

class TestCommandTree : public QObject
{
    Q_OBJECT

private slots:
    void treeHoldsEveryWordAtItsLevel();
    void positionsCountFromOne();
    void lastCharacter_data();
    void lastCharacter();
    void suggestions_data();
    void suggestions();
    void toolTips_data();
    void toolTips();
};

void TestCommandTree::treeHoldsEveryWordAtItsLevel()
{
    CommandTree tree;
    QCOMPARE(listing(tree), QString::fromUtf8(kTreeListing));
    // 94 equals the lines of kTreeListing, so itemCount counts nested items too, not only
    // top-level ones.
    QCOMPARE(tree.itemCount(), 94);
    int methods = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        // Any item with children must start expanded; on failure the message names the word.
        QVERIFY2((*it)->childCount() == 0 || (*it)->isExpanded(), qPrintable((*it)->text(0)));
        methods += (*it)->text(0) == QStringLiteral("方法[n]");
    }
    QCOMPARE(methods, 9);
}

void TestCommandTree::positionsCountFromOne()
{
    CommandTree tree;
    QCOMPARE(tree.itemText(1), QStringLiteral("开始"));
    // Position 3 is a child item, so positions run through the whole tree in preorder, not just
    // over top-level items.
    QCOMPARE(tree.itemText(3), QStringLiteral("标题.."));
    QCOMPARE(tree.itemText(94), QStringLiteral("结束"));
    // Out-of-range positions give a null string, not merely an empty one.
    QVERIFY(tree.itemText(0).isNull());
    QVERIFY(tree.itemText(95).isNull());
}

void TestCommandTree::lastCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("last");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("ascii") << "<开始>"
                           << ">";
    QTest::newRow("chinese") << "<开始>表"
                             << "表";
    QTest::newRow("only one") << "背"
                              << "背";
    // A trailing newline ends a block, so the expected last character is the paragraph separator,
    // not the newline.
    QTest::newRow("line end") << "表\n" << QString(QChar::ParagraphSeparator);
    // 😀 is two UTF-16 units and must come back as one whole pair.
    QTest::newRow("outside the BMP") << "a😀"
                                     << "😀";
    QTest::newRow("stand-in for a lone byte") << gbkCharacter("\xB1") << gbkCharacter("\xB1");
}

void TestCommandTree::lastCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, last);
    QTextDocument document(text);
    QCOMPARE(tesselvo::lastCharacter(document), last);
}

void TestCommandTree::suggestions_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("nothing") << "" << QStringList();
    QTest::newRow("bracket") << "<" << QStringList();
    QTest::newRow("letter") << "a" << QStringList();
    QTest::newRow("表") << "表" << QStringList {"表格..", "表格框距"};
    // Repeats stay: 背景颜色 sits in four branches, and 背景音乐 falls between them in preorder.
    QTest::newRow("背, in tree order") << "背" << QStringList {"背景颜色", "背景图案", "背景颜色",
                                                               "背景音乐", "背景颜色", "背景颜色"};
    // Nine 方法[n] headings, with 方向 from 标尺 coming after the third.
    QTest::newRow("方, repeats kept")
        << "方" << QStringList {"方法[n]", "方法[n]", "方法[n]", "方向",    "方法[n]",
                                "方法[n]", "方法[n]", "方法[n]", "方法[n]", "方法[n]"};
    // 氨 is B0 B1; B1 starts 标, 背 and 表. Only whole characters match.
    QTest::newRow("trail byte equal to a lead byte") << gbkCharacter("\xB0\xB1") << QStringList();
    QTest::newRow("lone lead byte") << gbkCharacter("\xB1") << QStringList();
}

void TestCommandTree::suggestions()
{
    QFETCH(QString, character);
    QFETCH(QStringList, offered);
    CommandTree tree;
    QCOMPARE(tesselvo::suggestionsFor(tree, character), offered);
}

void TestCommandTree::toolTips_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("says");
    // Each row lists fragments the tooltip must contain, not its full text.
    QTest::newRow("method") << "背景颜色" << QStringList {"网页中变成：bgcolor"};
    QTest::newRow("upper case") << "文本位置" << QStringList {"网页中变成：ALIGN"};
    QTest::newRow("closed twice") << "表格.."
                                  << QStringList {"网页中变成：table", "[..]", "二次封闭"};
    QTest::newRow("special value")
        << "无限[o]" << QStringList {"网页中变成：infinite", "[o]", "特殊情况"};
    QTest::newRow("unexplained suffix")
        << "标准[s]" << QStringList {"网页中变成：noshade", "[s]", "去掉"};
    QTest::newRow("group heading") << "方法[n]" << QStringList {"分组标题", "[n]", "仅为注释"};
    QTest::newRow("layout heading") << "排版[n]" << QStringList {"分组标题", "仅为注释"};
    QTest::newRow("ignored by browsers")
        << "背景音乐" << QStringList {"网页中变成：bgsound", "不被今天的浏览器支持"};
    QTest::newRow("read the other way")
        << "移动一次" << QStringList {"网页中变成：scroll", "反复移动"};
}

// Every item says what it becomes; the tooltips checked here are those of
// the items in the tree.
void TestCommandTree::toolTips()
{
    QFETCH(QString, word);
    QFETCH(QStringList, says);
    CommandTree tree;
    QTreeWidgetItem *item = nullptr;
    // The loop stops at the first match, so for a repeated word such as 背景颜色 only its earliest
    // item in preorder is checked.
    for (QTreeWidgetItemIterator it(&tree); *it && !item; ++it)
        if ((*it)->text(0) == word)
            item = *it;
    QVERIFY(item);
    const QString tip = item->toolTip(0);
    for (const QString &part : says)
        QVERIFY2(tip.contains(part), qPrintable(tip));
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        QVERIFY2(!(*it)->toolTip(0).isEmpty(), qPrintable((*it)->text(0)));
}

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(TestCommandTree)
#include "tst_commandtree.moc"
