// Finding and replacing on whole characters, in Chinese text.

#include "editor/findreplace.h"
#include "files/gbktext.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tesselvo;

class TestFindReplace : public QObject
{
    Q_OBJECT

private slots:
    void findWhole_data();
    void findWhole();
    void findWrapsAround();
    void replaceAllIsOneUndoStep();
    void dialogFindsAndReplaces();
    void placedBesideWindow_data();
    void placedBesideWindow();
};

void TestFindReplace::findWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("found");

    // 氨 is B0 B1, 砀 is ED B8: their bytes hold 表 (B1 ED), their characters do not.
    const QString ammonia = decodeGbk("\xB0\xB1\xED\xB8").text;
    // A stray byte's stand-in is a surrogate pair; half of it is no character.
    const QString stray = decodeGbk(
                              "a\xFF"
                              "b")
                              .text;
    // decodeGbk gives a, a surrogate pair for FF, then b; index 2 is the pair's second unit.
    const QString lowHalf(QChar(stray.at(2)));

    // clang-format off
    QTest::newRow("Chinese")           << "<开始><身体>你好</身体>" << "身体" << 0 << false << false << 5;
    // Forward matches start at or after from: 身体 at 5 starts before 6, so the next one, at 12, is
    // found.
    QTest::newRow("from past a match") << "<开始><身体>你好</身体>" << "身体" << 6 << false << false << 12;
    // A backward match must end at or before from: from 14 the match at 12, which ends at 14, is
    // found, but from 13 it ends too late, so the next row finds 5.
    QTest::newRow("backward")          << "<开始><身体>你好</身体>" << "身体" << 14 << true << false << 12;
    QTest::newRow("backward, before")  << "<开始><身体>你好</身体>" << "身体" << 13 << true << false << 5;
    QTest::newRow("ignoring case")     << "<Table>表格" << "TABLE" << 0 << false << false << 1;
    QTest::newRow("matching case")     << "<Table>表格" << "TABLE" << 0 << false << true << -1;
    QTest::newRow("bytes, not a char") << ammonia << "表" << 0 << false << false << -1;
    // Doubled, the text is a, pair at 1 and 2, b, a, pair at 5 and 6, b; from 2 lands inside the
    // first pair, so the next whole pair, at 5, is found.
    QTest::newRow("whole stand-in")    << stray + stray << stray.mid(1, 2) << 2 << false << false << 5;
    // A lone low surrogate matches nowhere, forward or backward, because it is only half of a
    // character.
    QTest::newRow("half a stand-in")   << stray << lowHalf << 0 << false << false << -1;
    QTest::newRow("half, backward")    << stray << lowHalf << 4 << true << false << -1;
    // 😀 takes indices 1 and 2, so the needle starting with it is found at 1.
    QTest::newRow("beyond the plane")  << "笑😀笑" << "😀笑" << 0 << false << false << 1;
    QTest::newRow("empty needle")      << "abc" << "" << 0 << false << false << -1;
    // clang-format on
}

void TestFindReplace::findWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(int, from);
    QFETCH(bool, backward);
    QFETCH(bool, matchCase);
    QFETCH(int, found);
    QCOMPARE(tesselvo::findWhole(text, needle, from, backward,
                                 matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive),
             qsizetype(found));
}

void TestFindReplace::findWrapsAround()
{
    QPlainTextEdit editor;
    editor.setPlainText(QStringLiteral("表格\n<表格>\n结束"));
    auto selected = [&] {
        const QTextCursor c = editor.textCursor();
        return qMakePair(c.selectionStart(), c.selectedText());
    };
    QTextCursor caret = editor.textCursor();
    // Position 2 ends the first line, past the first 表格, so the first forward search finds the one
    // at 4.
    caret.setPosition(2);
    editor.setTextCursor(caret);
    QCOMPARE(findInEditor(editor, QStringLiteral("表格"), false, Qt::CaseSensitive, true),
             FindResult::Found);
    QCOMPARE(selected(), qMakePair(4, QStringLiteral("表格")));
    // With wrapping on, nothing follows the match at 4, so the search restarts at the top and
    // reports the wrap.
    QCOMPARE(findInEditor(editor, QStringLiteral("表格"), false, Qt::CaseSensitive, true),
             FindResult::FoundAfterWrapping);
    QCOMPARE(selected(), qMakePair(0, QStringLiteral("表格")));
    // Backward from the selection at 0 nothing precedes it, so the search wraps from the end to
    // the match at 4.
    QCOMPARE(findInEditor(editor, QStringLiteral("表格"), true, Qt::CaseSensitive, true),
             FindResult::FoundAfterWrapping);
    QCOMPARE(selected().first, 4);
    QCOMPARE(findInEditor(editor, QStringLiteral("表格"), false, Qt::CaseSensitive, false),
             FindResult::NotFound);
    QCOMPARE(selected().first, 4); // left where it was
}

void TestFindReplace::replaceAllIsOneUndoStep()
{
    QPlainTextEdit editor;
    const QString before = QStringLiteral("<身体>一\n<身体>二😀<身体>");
    editor.setPlainText(before);
    QCOMPARE(
        replaceAllInEditor(editor, QStringLiteral("身体"), QStringLiteral("体"), Qt::CaseSensitive),
        3);
    QCOMPARE(editor.toPlainText(), QStringLiteral("<体>一\n<体>二😀<体>"));
    editor.undo();
    QCOMPARE(editor.toPlainText(), before);
    // setPlainText clears the undo history, so having no step left after one undo shows that all
    // three replacements formed a single step.
    QVERIFY(!editor.document()->isUndoAvailable());
}

void TestFindReplace::dialogFindsAndReplaces()
{
    QPlainTextEdit editor;
    editor.setPlainText(QStringLiteral("颜色 Colour 颜色"));
    FindReplaceDialog dialog(&editor);
    auto field = [&](const char *name) { return dialog.findChild<QLineEdit *>(name); };
    auto status = [&] { return dialog.findChild<QLabel *>("findStatus")->text(); };

    dialog.showReplace();
    QVERIFY(dialog.isVisible());
    QVERIFY(field("replaceText")->isVisible());
    field("findText")->setText(QStringLiteral("颜色"));
    field("replaceText")->setText(QStringLiteral("色"));
    dialog.replace(); // nothing selected yet: finds the first
    QCOMPARE(editor.toPlainText(), QStringLiteral("颜色 Colour 颜色"));
    QCOMPARE(editor.textCursor().selectionStart(), 0);
    // With the first match selected, replace changes it and selects the next match, the second 颜色.
    dialog.replace();
    QCOMPARE(editor.toPlainText(), QStringLiteral("色 Colour 颜色"));
    QCOMPARE(editor.textCursor().selectedText(), QStringLiteral("颜色"));

    field("findText")->setText(QStringLiteral("colour"));
    dialog.findChild<QCheckBox *>("matchCase")->setChecked(true);
    dialog.findNext();
    QCOMPARE(status(), QStringLiteral("找不到“colour”。"));
    dialog.findChild<QCheckBox *>("matchCase")->setChecked(false);
    // With case now ignored, replaceAll changes Colour to 色 and reports one replacement.
    dialog.replaceAll();
    QCOMPARE(editor.toPlainText(), QStringLiteral("色 色 颜色"));
    QCOMPARE(status(), QStringLiteral("已替换 1 处。"));

    // Opened for finding, with the selection as what to find.
    dialog.hide();
    QTextCursor c = editor.textCursor();
    c.setPosition(4);
    c.setPosition(6, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    dialog.showFind();
    QVERIFY(!field("replaceText")->isVisible());
    QCOMPARE(field("findText")->text(), QStringLiteral("颜色"));
}

void TestFindReplace::placedBesideWindow_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("at"); // for a window of 400 × 150
    const QRect window(50, 50, 613, 429);
    // The window ends at x 663, and the dialog goes 8 pixels past it at 671, top aligned at 50,
    // even though there is room below too.
    QTest::newRow("right") << window << QRect(0, 0, 1600, 1000) << QPoint(671, 50);
    // Right has no room, since 1521 + 400 exceeds 1600, so it goes left: 900 − 8 − 400 = 492.
    QTest::newRow("left") << QRect(900, 50, 613, 429) << QRect(0, 0, 1600, 1000) << QPoint(492, 50);
    // Neither side fits on an 800-wide screen, so it goes 8 below the bottom edge at 479.
    QTest::newRow("below") << window << QRect(0, 0, 800, 1000) << QPoint(50, 487);
    // Below would need 737 + 150 = 887, past 768, so it sits above: 300 − 8 − 150 = 142.
    QTest::newRow("above") << QRect(50, 300, 613, 429) << QRect(0, 0, 800, 768) << QPoint(50, 142);
    // The screen starts at x 1600; the dialog goes right of the edge at 2263 and ends at 2671,
    // still inside it.
    QTest::newRow("a screen beside another")
        << QRect(1650, 50, 613, 429) << QRect(1600, 0, 1280, 1024) << QPoint(2271, 50);
}

// The window never lies over the main window when the screen has room
// beside, below or above it, so it hides no match.
void TestFindReplace::placedBesideWindow()
{
    QFETCH(QRect, window);
    QFETCH(QRect, screen);
    QFETCH(QPoint, at);
    const QSize size(400, 150);
    const QPoint placed = besideWindow(window, size, screen);
    QCOMPARE(placed, at);
    QVERIFY(!QRect(placed, size).intersects(window));
    QVERIFY(screen.contains(QRect(placed, size)));
}

QTEST_MAIN(TestFindReplace)
#include "tst_findreplace.moc"
