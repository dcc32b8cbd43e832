// The aids that write a command whole: the list at the caret, a tree word
// dragged into the text, the words offered on a mark that is no command,
// and the bar that says visible text will turn English.
#include "document/pagesettings.h"
#include "editor/commandtree.h"
#include "editor/completion.h"
#include "editor/keywordnotice.h"
#include "editor/sourceeditor.h"
#include "editor/sourcehighlighter.h"
#include "editor/sourcepane.h"
#include "fakeplatform.h"

#include <QColorDialog>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <memory>

using namespace tesselvo;

namespace {

// The three panes as the window has them.
struct Panes
{
    QWidget window;
    CommandTree *tree = new CommandTree(&window);
    SourceEditor *editor = new SourceEditor(&window);
    QListWidget *list = new QListWidget(&window);
    PageSettings settings;
    SourcePane pane {tree, editor, list, settings, &window};
    FakePlatform platform;

    Panes()
    {
        editor->setGeometry(0, 0, 400, 300);
        window.resize(420, 320);
        window.show();
        editor->setFocus();
        pane.completion().setPlatform(&platform);
    }
    Completion &completion() { return pane.completion(); }
    // The text with "|" where the caret stands.
    QString shown() const
    {
        QString text = editor->toPlainText();
        return text.insert(editor->textCursor().position(), u'|');
    }
    void start(const QString &text)
    {
        editor->setPlainText(text);
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
    }
};

// Types as a keyboard does; a Chinese character comes as one key with its
// text, as an input method's simplest commit would.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

QTreeWidgetItem *treeItem(CommandTree &tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if ((*it)->text(0) == text)
            return *it;
    }
    return nullptr;
}

} // namespace

class TestWritingAids : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void completionOffersAndWrites_data();
    void completionOffersAndWrites();
    void colourAndFileArePicked();
    void composingKeepsTheKeys();
    void treeWordDroppedIsWrittenWhole();
    void markOffersTheWordMeant();
    void barSaysVisibleTextTurnsEnglishOnce();

private:
    QTemporaryDir m_folder;
    FakePlatform m_settingsPlatform;
};

void TestWritingAids::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    keepProgramFilesIn(m_folder, m_settingsPlatform);
}

// Text before the caret, then keys typed ("^ " is Ctrl+Space, "\n" Enter,
// "\t" Tab): what the list shows, and the text after the last key ("|" the
// caret). An empty list means it is closed.
void TestWritingAids::completionOffersAndWrites_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("listed"); // after the keys but the last
    QTest::addColumn<QString>("after");

    QTest::newRow("after < the commands; a closing one comes with its pair, caret at its methods")
        << "" << "<表\n" << "表格" << "<表格|></表格>";
    QTest::newRow("a closing one without methods: caret between the pair")
        << "<" << "^ 加\n" << "加粗 加行 加列" << "<加粗>|</加粗>";
    QTest::newRow("one that does not close, without methods") << "" << "<换行\t" << "换行"
                                                             << "<换行>|";
    QTest::newRow("after </ the innermost command still open")
        << "<表格><加行><加列>甲</加列>" << "</\n" << "加行 表格" << "<表格><加行><加列>甲</加列></加行>|";
    QTest::newRow("after a space, the methods that command takes")
        << "<表格" << " 框\n" << "框线粗细" << "<表格 框线粗细=|";
    QTest::newRow("the table offers no colour")
        << "<表格" << " " << "框线粗细 宽度 高度 文本与框距离 表格框距" << "<表格 |";
    QTest::newRow("a method's = offers its values")
        << "<标尺" << " 方向\n\n" << "左边 右边" << "<标尺 方向=左边|";
    QTest::newRow("a number's word") << "<文字移动 循环次数" << "=\n" << "无限"
                                     << "<文字移动 循环次数=无限|";
    QTest::newRow("a command continued from the line before")
        << "<影像 图片位置=a.png\n" << " 鼠标\n" << "鼠标文字" << "<影像 图片位置=a.png\n 鼠标文字=|";
    QTest::newRow("after a value in quotes") << "<影像 鼠标文字=\"你 好\"" << " 循环\n"
                                             << "循环次数" << "<影像 鼠标文字=\"你 好\" 循环次数=|";
    QTest::newRow("inside quotes nothing") << "<影像 鼠标文字=\"你" << " " << ""
                                           << "<影像 鼠标文字=\"你 |";
    QTest::newRow("a word that is no command has no methods") << "<图片" << " " << ""
                                                              << "<图片 |";
    QTest::newRow("Esc closes") << "" << "<\x1b" << "" << "<|";
    QTest::newRow("Ctrl+Space in visible text: the commands with their brackets")
        << "你好" << "^ 换\n" << "换行" << "你好<换行>|";
    QTest::newRow("no suffix, no heading is ever written")
        << "" << "<居中\n" << "居中" << "<居中>|</居中>";
}

void TestWritingAids::completionOffersAndWrites()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, listed);
    QFETCH(QString, after);
    Panes panes;
    panes.start(before);
    QVERIFY(!panes.completion().isOpen()); // text put in opens nothing
    QString lastListed;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        lastListed = panes.completion().shownWords().join(u' ');
        if (!panes.completion().isOpen())
            lastListed.clear();
        const QChar key = keys[i];
        if (key == u'^') {
            QTest::keyClick(panes.editor, Qt::Key_Space, Qt::ControlModifier);
            ++i;
        } else if (key == u'\n') {
            QTest::keyClick(panes.editor, Qt::Key_Return);
        } else if (key == u'\t') {
            QTest::keyClick(panes.editor, Qt::Key_Tab);
        } else if (key == u'\x1b') {
            QTest::keyClick(panes.editor, Qt::Key_Escape);
        } else {
            type(panes.editor, QString(key));
        }
    }
    const QString open = panes.completion().isOpen() ? panes.completion().shownWords().join(u' ')
                                                     : QString();
    // The list before the last key taken, or still open after it.
    QVERIFY2(lastListed.startsWith(listed) || open == listed,
             qPrintable(lastListed + QStringLiteral(" / ") + open));
    QCOMPARE(panes.shown(), after);
}

void TestWritingAids::colourAndFileArePicked()
{
    Panes panes;
    panes.platform.onDialog = [](QDialog &dialog) {
        static_cast<QColorDialog &>(dialog).setCurrentColor(QColor(0xFF, 0xFF, 0xCC));
        return int(QDialog::Accepted);
    };
    panes.start("<身体 背景颜色");
    QTest::keyClicks(panes.editor, "=");
    QCOMPARE(panes.completion().shownWords(), QStringList {QStringLiteral("选择颜色…")});
    QTest::keyClick(panes.editor, Qt::Key_Return);
    QCOMPARE(panes.shown(), QStringLiteral("<身体 背景颜色=#FFFFCC|"));

    // A file is written relative to the source's folder; without a file
    // yet, in full, and the state line says so.
    QTemporaryDir folder;
    panes.completion().setFolder([&] { return folder.path(); });
    panes.platform.fileAnswers << folder.filePath(QStringLiteral("图/my pic.png"));
    panes.start("<影像 图片位置");
    QTest::keyClicks(panes.editor, "=");
    QTest::keyClick(panes.editor, Qt::Key_Return);
    QCOMPARE(panes.shown(), QStringLiteral("<影像 图片位置=\"图/my pic.png\"|"));

    panes.completion().setFolder([] { return QString(); });
    panes.platform.fileAnswers << QStringLiteral("/tmp/a.png");
    QSignalSpy said(&panes.completion(), &Completion::said);
    panes.start("<链接");
    QTest::keyClicks(panes.editor, "=");
    QCOMPARE(panes.completion().shownWords(), QStringList {QStringLiteral("选择文件…")});
    QTest::keyClick(panes.editor, Qt::Key_Return);
    QCOMPARE(panes.shown(), QStringLiteral("<链接=/tmp/a.png|"));
    QCOMPARE(said.size(), 1);
}

// Chinese is typed through an input method: while it composes, Enter, Tab,
// Esc and the arrows are its own.
void TestWritingAids::composingKeepsTheKeys()
{
    Panes panes;
    panes.start("");
    QTest::keyClicks(panes.editor, "<");
    QVERIFY(panes.completion().isOpen());
    QInputMethodEvent composing(QStringLiteral("biao"), {});
    QApplication::sendEvent(panes.editor, &composing);
    QTest::keyClick(panes.editor, Qt::Key_Down);
    QTest::keyClick(panes.editor, Qt::Key_Escape);
    QVERIFY(panes.completion().isOpen());
    QCOMPARE(panes.completion().shownWords().value(0), QStringLiteral("开始"));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("表"));
    QApplication::sendEvent(panes.editor, &committed);
    QCOMPARE(panes.completion().shownWords(), QStringList {QStringLiteral("表格")});
    QTest::keyClick(panes.editor, Qt::Key_Return);
    QCOMPARE(panes.shown(), QStringLiteral("<表格|></表格>"));
}

void TestWritingAids::treeWordDroppedIsWrittenWhole()
{
    const struct
    {
        const char *item;
        const char *written;
    } cases[] = {
        {"表格..", "ab<表格|></表格>cd"},
        {"换行", "ab<换行>|cd"},
        {"加粗..", "ab<加粗>|</加粗>cd"},
        {"框线粗细", "ab框线粗细=|cd"},
        {"无限[o]", "ab无限|cd"},
        {"空格", "ab空格|cd"},
    };
    for (const auto &c : cases) {
        Panes panes;
        panes.start("abcd");
        QTreeWidgetItem *item = treeItem(*panes.tree, QString::fromUtf8(c.item));
        QVERIFY(item);
        QVERIFY(item->toolTip(0).contains(QStringLiteral("拖到代码里")));
        // The tree's own drag data, dropped between "ab" and "cd".
        std::unique_ptr<QMimeData> data(panes.tree->model()->mimeData(
            {panes.tree->indexFromItem(item)}));
        QVERIFY(data);
        QTextCursor at(panes.editor->document());
        at.setPosition(2);
        const QPoint point = panes.editor->cursorRect(at).center();
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panes.editor->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panes.editor->viewport(), &move);
        QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panes.editor->viewport(), &drop);
        QCOMPARE(panes.shown(), QString::fromUtf8(c.written));
    }
    // A group heading is never written: it cannot be dragged.
    Panes panes;
    QVERIFY(!(treeItem(*panes.tree, QStringLiteral("方法[n]"))->flags() & Qt::ItemIsDragEnabled));
}

// A word that is no command, and a method the table does not take: the
// mark's menu writes the word meant in one click.
void TestWritingAids::markOffersTheWordMeant()
{
    Panes panes;
    panes.start("<图片 图片位置=a.png>");
    panes.pane.highlighter().rehighlight();
    QTextCursor at(panes.editor->document());
    at.setPosition(2);
    std::unique_ptr<QMenu> menu(panes.editor->contextMenuAt(panes.editor->cursorRect(at).center()));
    QAction *replace = menu->actions().value(0);
    QVERIFY(replace);
    QCOMPARE(replace->text(), QStringLiteral("换成“影像”"));
    replace->trigger();
    QCOMPARE(panes.editor->toPlainText(), QStringLiteral("<影像 图片位置=a.png>"));
    QVERIFY(panes.editor->toolTipAt(2).isEmpty());
}

void TestWritingAids::barSaysVisibleTextTurnsEnglishOnce()
{
    QTextDocument document;
    PageSettings settings;
    KeywordNotice notice(&document, settings);
    document.setPlainText(QStringLiteral("<开始>我从去年开始学做网页\n祝大家身体健康<结束>"));
    notice.checkNow();
    QVERIFY(notice.isVisibleTo(nullptr) || !notice.isHidden());
    QCOMPARE(notice.message(), QStringLiteral("正文里有 2 处命令词（如“开始”），编译时会换成英文。"));

    // One click keeps them: the page option, kept as the dialog keeps it.
    QSignalSpy changed(&settings, &PageSettings::changed);
    const auto buttons = notice.findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == QStringLiteral("只翻译命令里的词"))
            button->click();
    }
    QVERIFY(settings.options().commandsOnly);
    QVERIFY(notice.isHidden());

    // Once per text: not again for this one, even with the option off.
    settings.setOptions({});
    notice.checkNow();
    QVERIFY(notice.isHidden());
    // A new text may show it; with the option on it never shows.
    notice.forgetShown();
    notice.checkNow();
    QVERIFY(!notice.isHidden());
    notice.forgetShown();
    PageOptions only;
    only.commandsOnly = true;
    settings.setOptions(only);
    notice.checkNow();
    QVERIFY(notice.isHidden());
    // Text without keywords outside commands says nothing.
    settings.setOptions({});
    document.setPlainText(QStringLiteral("<开始><身体>你好</身体><结束>"));
    notice.checkNow();
    QVERIFY(notice.isHidden());
}

QTEST_MAIN(TestWritingAids)
#include "tst_writingaids.moc"
