// 问题: the list window beside the main window, a click or Enter taking the
// caret to a problem, a cause folding what it made, and F8 from anywhere.

#include "windowtest.h"

#include "app/problemactions.h"
#include "app/problemwindow.h"
#include "editor/problemlist.h"
#include "editor/sourcepane.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

using tesselvo::ProblemList;
using tesselvo::ProblemWindow;

class TestProblemWindow : public WindowTest
{
    Q_OBJECT

private slots:
    void clickAndEnterTakeTheCaret();
    void causeFoldsWhatItMade();
    void nextProblemFromEitherWindow();

private:
    ProblemList &problems() const { return window->sourcePane().problems(); }
    ProblemWindow *openList()
    {
        window->problems().showList();
        return window->findChild<ProblemWindow *>();
    }
    // The text, its structure checked at once.
    void write(const QString &text)
    {
        editor()->setPlainText(text);
        window->sourcePane().checkStructure();
        QTRY_VERIFY(problems().count() > 0);
    }
};

namespace {

const QString kHead = QStringLiteral("<开始><头部><标题>网页</标题></头部><身体>\n");
const QString kTail = QStringLiteral("</身体><结束>\n");

} // namespace

void TestProblemWindow::clickAndEnterTakeTheCaret()
{
    write(kHead + QStringLiteral("<分段><空格>\n<表格>开始\n") + kTail);
    ProblemWindow *list = openList();
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QVERIFY(!list->frameGeometry().intersects(window->frameGeometry()));
    QTreeWidget *tree = list->tree();
    // The structure check's finding comes after a pause, on a thread.
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 3, 20000);
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("3:2"));

    // A click.
    const QTreeWidgetItem *second = tree->topLevelItem(1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(second).center());
    QCOMPARE(editor()->textCursor().position(), problems().shown()[1].problem.position);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()));

    // Enter on the list.
    list->activateWindow();
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(2));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(editor()->textCursor().position(), problems().shown()[2].problem.position);
}

// One unclosed 表格 made 7 marks: one row in the list, the six it made
// folded under it.
void TestProblemWindow::causeFoldsWhatItMade()
{
    write(kHead
          + QStringLiteral("<表格 框线粗细=1><加行><加列>甲</加列></加行>\n"
                           "<分段>一\n<居中>二</居中>\n<标尺>\n<分段>三\n<居中>四</居中>\n<分段>五\n")
          + kTail);
    QTRY_COMPARE_WITH_TIMEOUT(problems().count(), 7, 20000);
    QTreeWidget *tree = openList()->tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *cause = tree->topLevelItem(0);
    QCOMPARE(cause->childCount(), 6);
    QVERIFY(!cause->isExpanded());
    QVERIFY2(cause->text(2).startsWith(QStringLiteral("（引起下面 6 处）“表格”没有结束")), qPrintable(cause->text(2)));
    QCOMPARE(cause->child(0)->text(0), QStringLiteral("3:2"));
    // F8 to a folded one unfolds its cause.
    QTextCursor caret(editor()->document());
    caret.setPosition(problems().shown()[0].problem.position);
    editor()->setTextCursor(caret);
    problems().goToNext();
    QVERIFY(cause->isExpanded());
    QCOMPARE(tree->currentItem(), cause->child(0));
}

// F8 and Shift+F8 are the main window's, and the list window's too; the
// state line says where they went and counts the problems.
void TestProblemWindow::nextProblemFromEitherWindow()
{
    auto *state = window->findChild<QLabel *>(QStringLiteral("标签4"));
    write(kHead + QStringLiteral("<分段><空格>\n<表格>开始\n") + kTail);
    QTRY_VERIFY2(state->text().endsWith(QStringLiteral("· 3 处问题")), qPrintable(state->text()));
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(window));
    QTest::keyClick(editor(), Qt::Key_F8);
    QCOMPARE(editor()->textCursor().position(), problems().shown()[0].problem.position);
    QVERIFY2(state->text().startsWith(QStringLiteral("第 1 处问题，共 3 处")),
             qPrintable(state->text()));

    ProblemWindow *list = openList();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(list));
    QTest::keyClick(list->tree(), Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(editor()->textCursor().position(), problems().shown()[2].problem.position);
    QVERIFY2(state->toolTip().startsWith(QStringLiteral("第 3 处问题，共 3 处（第 3 行第 5 列）")),
             qPrintable(state->toolTip()));
}

QTEST_MAIN(TestProblemWindow)
#include "tst_problemwindow.moc"
