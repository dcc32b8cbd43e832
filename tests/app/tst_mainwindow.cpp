#include "notice/addresses.h"
#include "editor/keywordnotice.h"
#include "editor/structuremarker.h"
#include "files/gbktext.h"
#include "shell/panefocus.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <sys/wait.h>

#include <optional>

using tesselvo::MainWindow;

class TestMainWindow : public WindowTest
{
    Q_OBJECT

private slots:
    void windowFrame();
    void builtInAddressesEmptyStartQuietly();
    void controls_data();
    void controls();
    void captionsFit_data();
    void captionsFit();
    void editorHasFocusAtStart();
    void editorScrollsAndDoesNotWrap();
    void menus();
    void fileDialogTitles_data();
    void fileDialogTitles();
    void syntaxColouringRemembered();
    void livePreviewComesBackOpen();
    void closingWaitsForNoCheck();
    void wrapLinesKept();
    void resizableWindowGrowsThePanes();
    void resizableWindowKept();

    void editorKeepsEveryByte();

    void treeItemAppendsAtEnd();
    void treeStaysExpandedAfterPicks();
    void pickedWordShownAndTypedAfter();
    void suggestionsFollowTyping();
    void suggestionReplacesLastCharacter();

private:
    QAction *menuItem(const QString &menu, const QString &item) const;
    QTreeWidget *tree() const
    {
        return window->findChild<QTreeWidget *>(QStringLiteral("树型框1"));
    }
    QListWidget *suggestions() const
    {
        return window->findChild<QListWidget *>(QStringLiteral("列表框1"));
    }
    QStringList suggested() const;
    void type(const QString &text) const;
    void doubleClick(QAbstractItemView *view, const QRect &item) const;
    void pick(QTreeWidgetItem *item) const;
    void activate() const;
    bool anyColouredText() const;
};

QAction *TestMainWindow::menuItem(const QString &menu, const QString &item) const
{
    for (QAction *top : window->menuBar()->actions()) {
        if (top->text() != menu || !top->menu())
            continue;
        for (QAction *a : top->menu()->actions())
            if (a->text() == item)
                return a;
    }
    return nullptr;
}

// A person's double-click: a view reacts to the second press only when the
// first one landed on the same item.
void TestMainWindow::doubleClick(QAbstractItemView *view, const QRect &item) const
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, item.center());
}

// A double-click on the start of a tree word, scrolled into view first as a
// person would; the ends of deep words lie beyond the narrow tree's edge.
void TestMainWindow::pick(QTreeWidgetItem *item) const
{
    tree()->scrollToItem(item);
    const QRect word = tree()->visualItemRect(item);
    doubleClick(tree(), QRect(word.left(), word.top(), 16, word.height()));
}

// Keyboard focus is only given within the active window.
void TestMainWindow::activate() const
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Whether the highlighter gave any character of the editor a colour of its own.
bool TestMainWindow::anyColouredText() const
{
    for (QTextBlock b = editor()->document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange &range : b.layout()->formats())
            if (range.format.hasProperty(QTextFormat::ForegroundBrush))
                return true;
    return false;
}

// Chinese reaches the editor from an input method, as a committed string.
void TestMainWindow::type(const QString &text) const
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(editor(), &commit);
}

QStringList TestMainWindow::suggested() const
{
    QStringList texts;
    for (int i = 0; i < suggestions()->count(); ++i)
        texts << suggestions()->item(i)->text();
    return texts;
}

void TestMainWindow::windowFrame()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("TesselvoV1.31"));
    // The offscreen platform has no frame: the window itself has the outer size.
    QCOMPARE(window->frameGeometry().size(), QSize(613, 429));
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(50, 50));
    QCOMPARE(window->minimumSize(), window->maximumSize());
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("标签1")   << "标签1"   << "QLabel"         << QRect(16, 32, 56, 16)    << "HTML函数:";
    QTest::newRow("树型框1") << "树型框1" << "QTreeWidget"    << QRect(16, 56, 120, 304)  << "";
    QTest::newRow("标签2")   << "标签2"   << "QLabel"         << QRect(152, 32, 64, 16)   << "代码编辑框:";
    QTest::newRow("编辑框1") << "编辑框1" << "QPlainTextEdit" << QRect(152, 56, 288, 304) << "";
    QTest::newRow("标签3")   << "标签3"   << "QLabel"         << QRect(456, 32, 48, 24)   << "选择框:";
    QTest::newRow("列表框1") << "列表框1" << "QListWidget"    << QRect(448, 56, 144, 304) << "";
    // clang-format on
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    QWidget *w = window->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QVERIFY2(w->inherits(qPrintable(kind)), w->metaObject()->className());
    // Positions are within the client area, below the menu bar.
    QCOMPARE(w->parentWidget(), window->centralWidget());
    QCOMPARE(w->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(w)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
        QVERIFY(edit->toPlainText().isEmpty());
    if (auto *list = qobject_cast<QListWidget *>(w)) {
        QCOMPARE(list->count(), 0);
        QVERIFY(list->isVisible());
    }
}

void TestMainWindow::captionsFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("标签1") << "标签1";
    QTest::newRow("标签2") << "标签2";
    QTest::newRow("标签3") << "标签3";
}

// Each caption shows whole, colon included, within the label's place.
void TestMainWindow::captionsFit()
{
    QFETCH(QString, name);
    auto *label = window->findChild<QLabel *>(name);
    QVERIFY(label);
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    QVERIFY2(metrics.horizontalAdvance(label->text()) <= room.width(),
             qPrintable(QStringLiteral("%1 px for %2 px")
                            .arg(metrics.horizontalAdvance(label->text()))
                            .arg(room.width())));
    QVERIFY(metrics.height() <= room.height());
}

void TestMainWindow::editorHasFocusAtStart()
{
    activate();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()));
    QTest::keyClicks(QApplication::focusWidget(), "<b>");
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<b>"));
}

void TestMainWindow::editorScrollsAndDoesNotWrap()
{
    QPlainTextEdit *e = editor();
    QCOMPARE(e->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(e->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(e->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestMainWindow::menus()
{
    const QList<QAction *> tops = window->menuBar()->actions();
    QStringList seen;
    for (QAction *top : tops)
        seen << top->text();
    QCOMPARE(seen, (QStringList {"文件", "编辑", "查看", "帮助"}));
    const QList<QStringList> items
        = {{"新建", "打开…", "最近打开", "保存", "另存为…", "编译成网页…", "编译到上次的网页",
            "预览网页", "实时预览", "检查网页结构", "问题列表", "下一处问题", "上一处问题",
            "网页选项…", "字体…", "语法着色", "查看颜色图表", "退出"},
           {"撤销", "重做", "剪切", "复制", "粘贴", "全选", "查找…", "替换…", "查找下一个",
            "查找上一个"},
           {"自动换行", "可调整窗口大小"},
           {"命令手册", "示例网页", "编辑格式", "命令后缀", "关于"}};
    for (int i = 0; i < tops.size(); ++i) {
        seen.clear();
        for (QAction *a : tops[i]->menu()->actions())
            if (!a->isSeparator())
                seen << a->text();
        QCOMPARE(seen, items[i]);
    }
    // Every item of 文件 and 帮助 is wired to its handler; 编辑's follow the
    // editor's state; 实时预览 waits for the program to say how its window
    // is made.
    QAction *live = menuItem(QStringLiteral("文件"), QStringLiteral("实时预览"));
    QVERIFY(!live->isEnabled());
    window->setPreviewWindowMaker([](QWidget *) -> tesselvo::PreviewWindow * { return nullptr; });
    QVERIFY(live->isEnabled());
    // 编译到上次的网页 waits for a page written for the text's file.
    for (QAction *top : {tops[0], tops[2], tops[3]})
        for (QAction *a : top->menu()->actions())
            QVERIFY2(a->isEnabled() == (a->text() != QStringLiteral("编译到上次的网页")),
                     qPrintable(a->text()));

    editor()->setPlainText(QStringLiteral("<开始>"));
    platform->fileAnswers.append(dir->filePath(QStringLiteral("viaMenu")));
    menuItem(QStringLiteral("文件"), QStringLiteral("编译成网页…"))->trigger();
    QCOMPARE(platform->dialogsShown, QStringList {QStringLiteral("通用对话框3")});
    QCOMPARE(platform->dialogFilters,
             QStringList {QStringLiteral("网页 (*.htm *.html);所有文件 (*)")});
    QCOMPARE(readFile(dir->filePath(QStringLiteral("viaMenu.htm"))), QByteArray("<html>"));

    // The page's structure on request (F7): the unclosed 表格 gets its mark.
    QAction *check = menuItem(QStringLiteral("文件"), QStringLiteral("检查网页结构"));
    QCOMPARE(check->shortcut(), QKeySequence(Qt::Key_F7));
    editor()->setPlainText(
        QStringLiteral("<开始><头部><标题>网页</标题></头部><身体><表格></身体><结束>"));
    check->trigger();
    const QTextBlock block = editor()->document()->firstBlock();
    const auto tipAt = [&](int offset) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (offset >= range.start && offset < range.start + range.length
                && range.format.hasProperty(QTextFormat::TextToolTip))
                return range.format.toolTip();
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(tipAt(29).contains(QStringLiteral("“表格”没有结束")), 10000);
}

void TestMainWindow::fileDialogTitles_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::newRow("open") << "打开…" << "打开源文件";
    QTest::newRow("save") << "保存" << "保存源文件";
    QTest::newRow("compile") << "编译成网页…" << "编译成网页";
}

void TestMainWindow::fileDialogTitles()
{
    QFETCH(QString, item);
    QFETCH(QString, title);
    menuItem(QStringLiteral("文件"), item)->trigger(); // cancelled
    QCOMPARE(platform->dialogTitles, QStringList {title});
}

// On at first; turned off, the whole text takes the editor's colour, at
// this start and the next.
namespace {

// A preview window without the engine, enough to be opened and closed.
class BlankPreview : public tesselvo::PreviewWindow
{
public:
    using PreviewWindow::PreviewWindow;
    void showPage(const QByteArray &, const QByteArray &, const QString &) override {}
    void showText(const tesselvo::PageTextPlace &) override {}
    void setNote(const QString &) override {}
    void setScriptsAllowed(bool) override {}
    void setWebShown(bool) override {}
};

} // namespace

// 实时预览 open as the program ends comes back at the next start; closed,
// it stays closed.
void TestMainWindow::livePreviewComesBackOpen()
{
    const auto maker = [](QWidget *owner) -> tesselvo::PreviewWindow * {
        return new BlankPreview(owner);
    };
    for (const bool leftOpen : {true, false}) {
        window->setPreviewWindowMaker(maker);
        if (leftOpen)
            menuItem(QStringLiteral("文件"), QStringLiteral("实时预览"))->trigger();
        QCOMPARE(window->livePreview().isOpen(), leftOpen);
        QVERIFY(window->close());
        delete window;
        window = new MainWindow(*platform);
        window->setPreviewWindowMaker(maker);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->restoreLivePreview();
        QCOMPARE(window->livePreview().isOpen(), leftOpen);
        window->livePreview().close();
    }
}

// The window closes (at Ctrl+Q, before the program ends) while the
// structure check works on `<字体><div>` repeated, which would hold Tidy for
// twelve minutes, and here may take half an hour: the window's end ends the
// check, and leaves nothing for the program's end to wait on.
void TestMainWindow::closingWaitsForNoCheck()
{
    const auto hasChild = [] {
        siginfo_t info {};
        return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    };
    auto *marker = window->findChild<tesselvo::StructureMarker *>();
    QVERIFY(marker);
    marker->setLimits({std::chrono::minutes(30)});
    editor()->setPlainText(QStringLiteral("<字体><div>").repeated(3200));
    menuItem(QStringLiteral("文件"), QStringLiteral("检查网页结构"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(hasChild(), 60 * 1000);
    editor()->document()->setModified(false); // no question about saving
    menuItem(QStringLiteral("文件"), QStringLiteral("退出"))->trigger();
    QVERIFY(!window->isVisible());
    delete window; // as main() ends
    window = nullptr;
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60 * 1000));
    QVERIFY(!hasChild());
}

void TestMainWindow::syntaxColouringRemembered()
{
    QAction *colouring = menuItem(QStringLiteral("文件"), QStringLiteral("语法着色"));
    QVERIFY(colouring);
    QVERIFY(colouring->isCheckable());
    QVERIFY(colouring->isChecked());
    editor()->setPlainText(QStringLiteral("<开始><身体 背景颜色=#FFFFCC>你好</身体>"));
    QTRY_VERIFY(anyColouredText());

    colouring->trigger();
    QVERIFY(!colouring->isChecked());
    QVERIFY(!anyColouredText());

    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    colouring = menuItem(QStringLiteral("文件"), QStringLiteral("语法着色"));
    QVERIFY(!colouring->isChecked());
    editor()->setPlainText(QStringLiteral("<开始><身体 背景颜色=#FFFFCC>你好</身体>"));
    QTest::qWait(50);
    QVERIFY(!anyColouredText());

    colouring->trigger();
    QTRY_VERIFY(anyColouredText());
}

// The stand-ins for bytes that are not text survive the editor widget, so a
// file shown in it and written back keeps every byte.
void TestMainWindow::editorKeepsEveryByte()
{
    QByteArray bytes("\xB1\xED\r\xFF\xFE\x80\x81\n\xAA\xA1", 10);
    const tesselvo::DecodedText decoded = tesselvo::decodeGbk(bytes);
    editor()->setPlainText(decoded.text);
    QCOMPARE(tesselvo::encodeGbk(editor()->toPlainText(), decoded.lineEnd).bytes.toHex(' '),
             bytes.toHex(' '));
}

// Double-click and Enter both pick an item; the word goes to the very end,
// suffix and all, wherever the caret stood, and the caret follows it.
void TestMainWindow::treeItemAppendsAtEnd()
{
    editor()->setPlainText(QStringLiteral("<>"));
    QTextCursor caret = editor()->textCursor();
    caret.setPosition(1);
    editor()->setTextCursor(caret);

    auto item = [this](const QString &text) {
        return tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).first();
    };
    QTreeWidgetItem *start = item(QStringLiteral("开始"));
    doubleClick(tree(), tree()->visualItemRect(start));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<>开始"));

    tree()->setFocus();
    for (const QString &text : {QStringLiteral("表格.."), QStringLiteral("方法[n]")}) {
        tree()->setCurrentItem(item(text));
        QTest::keyClick(tree(), Qt::Key_Return);
    }
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<>开始表格..方法[n]"));
    QCOMPARE(editor()->textCursor().position(), editor()->toPlainText().size());
}

// Picking a word with words under it leaves every branch open; the arrows
// still fold.
void TestMainWindow::treeStaysExpandedAfterPicks()
{
    QList<QTreeWidgetItem *> branches;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        if ((*it)->childCount() > 0)
            branches << *it;
    QVERIFY(branches.size() > 20);
    QString picked;
    for (QTreeWidgetItem *branch : branches) {
        pick(branch);
        picked += branch->text(0);
    }
    QCOMPARE(editor()->toPlainText(), picked);
    for (QTreeWidgetItem *branch : branches)
        QVERIFY2(branch->isExpanded(), qPrintable(branch->text(0)));

    tree()->collapseItem(branches[0]);
    QVERIFY(!branches[0]->isExpanded());
}

// With the end of a long text out of view and the caret at its start, a
// pick shows the word, and typing goes on right after it.
void TestMainWindow::pickedWordShownAndTypedAfter()
{
    activate();
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    editor()->setPlainText(lines.join(u'\n'));
    editor()->moveCursor(QTextCursor::Start);
    tree()->setFocus();

    pick(
        tree()->findItems(QStringLiteral("表格.."), Qt::MatchExactly | Qt::MatchRecursive).first());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()));
    QVERIFY(editor()->toPlainText().endsWith(QStringLiteral("第199行表格..")));
    QCOMPARE(editor()->textCursor().position(), editor()->toPlainText().size());
    QVERIFY(editor()->viewport()->rect().contains(editor()->cursorRect()));

    QTest::keyClicks(QApplication::focusWidget(), "<x>");
    QVERIFY(editor()->toPlainText().endsWith(QStringLiteral("第199行表格..<x>")));
}

void TestMainWindow::suggestionsFollowTyping()
{
    QVERIFY(suggestions()->isVisible());
    editor()->setFocus();
    QTest::keyClicks(editor(), "<");
    type(QStringLiteral("身体"));
    QTest::keyClick(editor(), Qt::Key_Space);
    type(QStringLiteral("背"));
    QCOMPARE(
        suggested(),
        (QStringList {"背景颜色", "背景图案", "背景颜色", "背景音乐", "背景颜色", "背景颜色"}));
    type(QStringLiteral("景颜色"));
    QTest::keyClick(editor(), '=');
    QCOMPARE(suggested(), QStringList());
    type(QStringLiteral("表"));
    QCOMPARE(suggested(), (QStringList {"表格..", "表格框距"}));
    // 氨's second byte is the first byte of 标, 背 and 表; it is not their character.
    editor()->insertPlainText(tesselvo::decodeGbk("\xB0\xB1").text);
    QCOMPARE(suggested(), QStringList());
    editor()->clear();
    QCOMPARE(suggested(), QStringList());
    QVERIFY(suggestions()->isVisible());
}

void TestMainWindow::suggestionReplacesLastCharacter()
{
    editor()->setPlainText(QStringLiteral("<开始>\n<表"));
    QCOMPARE(suggested(), (QStringList {"表格..", "表格框距"}));
    emit suggestions()->itemDoubleClicked(nullptr); // nothing selected: nothing happens
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n<表"));

    activate();
    QListWidgetItem *table = suggestions()->item(0);
    doubleClick(suggestions(), suggestions()->visualItemRect(table));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n<表格.."));
    QCOMPARE(suggested(), QStringList());
    // The next keys go on after the word, in the editor.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()));
    QTest::keyClicks(QApplication::focusWidget(), ">x");
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>\n<表格..>x"));
    QCOMPARE(tesselvo::encodeGbk(editor()->toPlainText(), tesselvo::LineEnd::Lf).bytes,
             QByteArray("<\xBF\xAA\xCA\xBC>\n<\xB1\xED\xB8\xF1..>x"));
}

// A build that names no home page and no notice server opens nothing and
// fetches nothing at start.
void TestMainWindow::builtInAddressesEmptyStartQuietly()
{
    if (tesselvo::kHomePageAddress[0] || tesselvo::kNoticeBaseAddress[0])
        QSKIP("this build names a home page or notice server");
    window->onMainWindowCreated();
    QVERIFY(platform->openedUrls.isEmpty());
    QVERIFY(platform->dialogsShown.isEmpty());
}

// 查看 → 自动换行: off at first; on, a long line breaks at the editor's
// width and there is nothing to scroll sideways; kept for the next start.
void TestMainWindow::wrapLinesKept()
{
    QAction *wrap = menuItem(QStringLiteral("查看"), QStringLiteral("自动换行"));
    QVERIFY(wrap->isCheckable() && !wrap->isChecked());
    editor()->setPlainText(QString(400, QLatin1Char('x')));
    const QTextBlock line = editor()->document()->firstBlock();
    QCOMPARE(line.layout()->lineCount(), 1);
    wrap->trigger();
    QCOMPARE(editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QTRY_VERIFY(line.layout()->lineCount() > 1);
    QCOMPARE(editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    delete window;
    window = new MainWindow(*platform);
    QVERIFY(menuItem(QStringLiteral("查看"), QStringLiteral("自动换行"))->isChecked());
    QCOMPARE(editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    menuItem(QStringLiteral("查看"), QStringLiteral("自动换行"))->trigger();
    QCOMPARE(editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// 查看 → 可调整窗口大小: the editor and the list grow with the window, the
// tree in height, the state line stays below them and the bar over the
// editor's top; turned off, the window and every control are as laid out.
void TestMainWindow::resizableWindowGrowsThePanes()
{
    QAction *resizable = menuItem(QStringLiteral("查看"), QStringLiteral("可调整窗口大小"));
    QVERIFY(resizable->isCheckable() && !resizable->isChecked());
    const QStringList names = {"树型框1", "编辑框1", "列表框1", "标签3", "标签4"};
    const auto geometries = [&] {
        QList<QRect> all;
        for (const QString &name : names)
            all << window->findChild<QWidget *>(name)->geometry();
        return all;
    };
    const QList<QRect> laidOut = geometries();
    window->resize(1000, 700); // refused while fixed
    QCOMPARE(window->frameGeometry().size(), QSize(613, 429));

    resizable->trigger();
    window->resize(1000, 700);
    QTRY_COMPARE(window->size(), QSize(1000, 700));
    const QList<QRect> grown = geometries();
    QCOMPARE(grown[0].width(), laidOut[0].width());
    QVERIFY(grown[0].height() > laidOut[0].height() + 250);
    for (int i : {1, 2}) {
        QVERIFY2(grown[i].width() > laidOut[i].width() + 100, qPrintable(names[i]));
        QVERIFY2(grown[i].height() > laidOut[i].height() + 250, qPrintable(names[i]));
    }
    QVERIFY(grown[1].right() < grown[2].left()); // side by side, not over each other
    QCOMPARE(grown[3].left(), grown[2].left() + (laidOut[3].left() - laidOut[2].left()));
    QVERIFY(grown[4].top() > grown[1].bottom());
    QVERIFY(grown[4].bottom() < window->centralWidget()->height());
    // The focus frame goes round the editor as it is now.
    activate();
    editor()->setFocus();
    QRect frame;
    for (QWidget *strip : window->findChildren<QWidget *>(QStringLiteral("paneFrame")))
        if (strip->isVisible())
            frame |= strip->geometry();
    const int margin = tesselvo::PaneFocus::kFrameWidth + 1;
    QCOMPARE(frame, grown[1].adjusted(-margin, -margin, margin, margin));

    editor()->setPlainText(QStringLiteral("<开始><身体>祝大家身体健康</身体><结束>"));
    window->keywordNotice().checkNow();
    QTRY_VERIFY(window->keywordNotice().isVisible());
    const QRect bar = window->keywordNotice().geometry();
    QCOMPARE(bar.left(), editor()->geometry().left());
    QCOMPARE(bar.width(), editor()->geometry().width());
    QCOMPARE(bar.top(), grown[1].top());
    QCOMPARE(editor()->geometry().top(), bar.bottom() + 1);
    QCOMPARE(editor()->geometry().bottom(), grown[1].bottom());

    window->showMaximized();
    resizable->trigger();
    QTRY_COMPARE(window->frameGeometry().size(), QSize(613, 429));
    QVERIFY(!window->isMaximized());
    const QList<QRect> fixed = geometries();
    for (int i : {0, 2, 3, 4})
        QCOMPARE(fixed[i], laidOut[i]);
    QCOMPARE(window->keywordNotice().geometry().united(fixed[1]), laidOut[1]);
}

// Turned on, the window opens at the size it was closed at; the choice is
// kept too.
void TestMainWindow::resizableWindowKept()
{
    menuItem(QStringLiteral("查看"), QStringLiteral("可调整窗口大小"))->trigger();
    window->resize(900, 650);
    QTRY_COMPARE(window->size(), QSize(900, 650));
    QVERIFY(window->close());
    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(menuItem(QStringLiteral("查看"), QStringLiteral("可调整窗口大小"))->isChecked());
    QTRY_COMPARE(window->size(), QSize(900, 650));
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("编辑框1"))->width() > 288);

    menuItem(QStringLiteral("查看"), QStringLiteral("可调整窗口大小"))->trigger();
    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->frameGeometry().size(), QSize(613, 429));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
