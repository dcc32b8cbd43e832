#include "app/handbookopener.h"
#include "app/handbookwindow.h"
#include "compiler/vocabulary.h"
#include "editor/handbook.h"
#include "files/gbktext.h"
#include "windowtest.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using tesselvo::HandbookOpener;
using tesselvo::HandbookWindow;
using tesselvo::MainWindow;

namespace {

// Keeps the pages it is asked to draw.
class RecordingView : public tesselvo::ExampleView
{
public:
    using ExampleView::ExampleView;
    void showExample(const QByteArray &page, const QByteArray &charset) override
    {
        pages << page;
        charsets << charset;
    }
    QByteArrayList pages;
    QByteArrayList charsets;
};

std::size_t indexOf(const char *command, const char *method = nullptr)
{
    const tesselvo::CommandEntry *entry = tesselvo::commandEntry(command);
    return method ? entry->method(method)->index : entry->index;
}

} // namespace

class TestHandbook : public WindowTest
{
    Q_OBJECT

private slots:
    void opensBesideTheEditor();
    void f1OpensAtTheCaret_data();
    void f1OpensAtTheCaret();
    void drawsTheChosenExample();
    void filterKeepsWhatItFinds();
    void examplesOpenAsNewTexts();

private:
    QAction *helpItem(const QString &text) const
    {
        for (QAction *top : window->menuBar()->actions()) {
            if (top->text() != QStringLiteral("帮助"))
                continue;
            for (QAction *a : top->menu()->actions())
                if (a->text() == text)
                    return a;
        }
        return nullptr;
    }
};

// Open while the person writes, and at the word asked for; without a view
// the examples are text alone.
void TestHandbook::opensBesideTheEditor()
{
    window->handbook().show(QStringLiteral("大小"));
    HandbookWindow *handbook = window->handbook().window();
    QVERIFY(handbook);
    QVERIFY(QTest::qWaitForWindowExposed(handbook));
    QVERIFY(!handbook->isModal());
    QCOMPARE(handbook->windowType(), Qt::Tool);
    QCOMPARE(handbook->currentEntry(), indexOf("字体", "大小"));
    QVERIFY(!handbook->exampleView());
    QCOMPARE(handbook->findChild<QLineEdit *>(QStringLiteral("例子"))->text(),
             tesselvo::handbookEntry(indexOf("字体", "大小")).example.toString());
    // The editor keeps working with it open.
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("ab"));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("ab"));
    // A word the tree does not hold leaves it where it was.
    window->handbook().show(QStringLiteral("欢迎"));
    QCOMPARE(handbook->currentEntry(), indexOf("字体", "大小"));
}

void TestHandbook::f1OpensAtTheCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<qulonglong>("entry");
    QTest::newRow("method of its command")
        << QStringLiteral("甲\n<标尺 大小=4>") << 7 << qulonglong(indexOf("标尺", "大小"));
    QTest::newRow("just after the command") << QStringLiteral("<表格>") << 4
                                            << qulonglong(indexOf("表格"));
    QTest::newRow("no word: the top") << QStringLiteral("欢迎光临") << 2 << qulonglong(0);
}

void TestHandbook::f1OpensAtTheCaret()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(qulonglong, entry);
    QCOMPARE(helpItem(QStringLiteral("命令手册"))->shortcut(), QKeySequence(Qt::Key_F1));
    editor()->setPlainText(text);
    QTextCursor cursor = editor()->textCursor();
    cursor.setPosition(caret);
    editor()->setTextCursor(cursor);
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_F1);
    QVERIFY(window->handbook().window());
    QCOMPARE(window->handbook().window()->currentEntry(), std::optional<std::size_t>(entry));
}

// The chosen word's example reaches the view as 编译成网页 makes it.
void TestHandbook::drawsTheChosenExample()
{
    RecordingView *view = nullptr;
    window->handbook().setExampleViewMaker([&view](QWidget *parent) {
        view = new RecordingView(parent);
        return view;
    });
    window->handbook().show(QStringLiteral("框线粗细"));
    QVERIFY(view);
    QCOMPARE(window->handbook().window()->exampleView(), view);
    QCOMPARE(view->pages.last(),
             QByteArray("<table border=2><tr><td>\xBC\xD7</td><td>\xD2\xD2</td></tr></table>"));
    QCOMPARE(view->charsets.last(), QByteArray("GBK"));
    // A value has no example: nothing is drawn.
    window->handbook().window()->showEntry(indexOf("标尺", "方向") + 1);
    QCOMPARE(view->pages.last(), QByteArray());
}

void TestHandbook::filterKeepsWhatItFinds()
{
    window->handbook().show(QStringLiteral("开始"));
    HandbookWindow *handbook = window->handbook().window();
    auto *words = handbook->findChild<QTreeWidget *>(QStringLiteral("命令"));
    handbook->findChild<QLineEdit *>(QStringLiteral("查找"))->insert(QStringLiteral("框线"));
    QStringList shown;
    for (QTreeWidgetItemIterator it(words); *it; ++it)
        if (!(*it)->isHidden())
            shown << (*it)->text(0);
    QCOMPARE(shown, (QStringList {QStringLiteral("身体"), QStringLiteral("表格.."),
                                  QStringLiteral("加行.."), QStringLiteral("方法[n]"),
                                  QStringLiteral("背景颜色"), QStringLiteral("加列.."),
                                  QStringLiteral("方法[n]"), QStringLiteral("背景颜色"),
                                  QStringLiteral("合并列数"), QStringLiteral("合并行数"),
                                  QStringLiteral("文本位置"), QStringLiteral("文本高度"),
                                  QStringLiteral("方法[n]"), QStringLiteral("框线粗细"),
                                  QStringLiteral("宽度"), QStringLiteral("高度"),
                                  QStringLiteral("文本与框距离"), QStringLiteral("表格框距")}));
    // Asked for a word the filter hides, the handbook shows everything again.
    window->handbook().show(QStringLiteral("开始"));
    QCOMPARE(handbook->currentEntry(), std::optional<std::size_t>(0));
    QVERIFY(handbook->findChild<QLineEdit *>(QStringLiteral("查找"))->text().isEmpty());
}

// Each example comes in as a text of no file, unsaved: saving asks for a
// name, and the text before it is asked about first.
void TestHandbook::examplesOpenAsNewTexts()
{
    QMenu *examples = helpItem(QStringLiteral("示例网页"))->menu();
    QVERIFY(examples);
    QCOMPARE(examples->actions().size(), int(HandbookOpener::kExamples.size()));
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("ab"));
    platform->saveAnswers = {tesselvo::Platform::SaveAnswer::Discard};
    for (std::size_t i = 0; i < HandbookOpener::kExamples.size(); ++i) {
        QFile resource(QString::fromUtf16(HandbookOpener::kExamples[i].first));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QString text = tesselvo::decodeGbk(resource.readAll()).text;
        QVERIFY(text.startsWith(QStringLiteral("<开始>")));
        if (i > 0)
            platform->saveAnswers = {tesselvo::Platform::SaveAnswer::Discard};
        examples->actions()[int(i)]->trigger();
        QCOMPARE(platform->questions.size(), int(i) + 1);
        QCOMPARE(editor()->toPlainText(), text);
        QVERIFY(window->document().path().isEmpty());
        QVERIFY(window->document().isModified());
        QCOMPARE(editor()->textCursor().position(), 0);
    }
    platform->fileAnswers = {QString()}; // the person cancels
    window->onSaveSource();
    QCOMPARE(platform->dialogsShown, QStringList {QStringLiteral("通用对话框1")});
    QVERIFY(window->document().isModified());
}

QTEST_MAIN(TestHandbook)
#include "tst_handbookwindow.moc"
