#include "mainwindow.h"

#include "aboutwindow.h"
#include "addresses.h"
#include "announce.h"
#include "colourchartfile.h"
#include "commandtree.h"
#include "controls.h"
#include "editformatwindow.h"
#include "findreplace.h"
#include "fontcolourdialog.h"
#include "fontfallback.h"
#include "notice.h"
#include "outersize.h"
#include "pageactions.h"
#include "panefocus.h"
#include "pathbytes.h"
#include "platform.h"
#include "settings.h"
#include "sourcedocument.h"
#include "sourceeditor.h"
#include "sourcehighlighter.h"
#include "structurecheck.h"
#include "suffixwindow.h"
#include "suggestions.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextCursor>
#include <QToolTip>
#include <QUrl>

namespace tesselvo {

namespace {

constexpr char16_t kColouringKey[] = u"editor/syntaxColouring";

} // namespace

MainWindow::MainWindow(Platform &platform, QWidget *parent)
    : QMainWindow(parent), m_platform(platform)
{
    setWindowTitle(QStringLiteral("TesselvoV1.31"));
    buildControls();
    buildMenus();
    keepOuterSize(this, QSize(kOuterWidth, kOuterHeight));
    move(kLeft, kTop);
    showSourceState();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    标签1 = textLabel(client, "标签1", QStringLiteral("HTML函数:"), 16, 32, 56, 16);
    树型框1 = place(client, new CommandTree, "树型框1", 16, 56, 120, 304);
    标签2 = textLabel(client, "标签2", QStringLiteral("代码编辑框:"), 152, 32, 64, 16);
    编辑框1 = editBox<SourceEditor>(client, "编辑框1", 152, 56, 288, 304);
    标签3 = textLabel(client, "标签3", QStringLiteral("选择框:"), 456, 32, 48, 24);
    // The captions were laid out for a song face at this size; a wider
    // desktop face would cut them off at the label's edge.
    for (QLabel *caption : {标签1, 标签2, 标签3})
        caption->setFont(namedFont(QStringLiteral("宋体"), kCaptionPixels));
    列表框1 = place(client, new QListWidget, "列表框1", 448, 56, 144, 304);
    编辑框2 = editBox<QPlainTextEdit>(client, "编辑框2", 16, 400, 424, 168);
    编辑框2->setReadOnly(true);
    编辑框2->setFocusPolicy(Qt::NoFocus);
    编辑框2->hide();
    // In the strip below the controls, where the eye falls from the editor;
    // the caption stays the program's name.
    标签4 = textLabel(client, "标签4", QString(), 16, 364, 576, 16);
    标签4->setFont(namedFont(QStringLiteral("宋体"), kCaptionPixels));
    nameForScreenReaders();

    m_document = new SourceDocument(编辑框1->document(), m_platform, this);
    m_pages = new PageActions(*m_document, m_platform, this);
    m_livePreview = new LivePreview(编辑框1, *m_document, *m_pages, m_platform, this);
    通用对话框4 = new FontColourDialog(this);
    通用对话框4->setObjectName(QStringLiteral("通用对话框4"));
    keepBlockingWindowInView(通用对话框4);

    m_highlighter = new SourceHighlighter(编辑框1->document());
    m_highlighter->setView(编辑框1);
    m_highlighter->setTextColours(编辑框1->palette().color(QPalette::Text),
                                  编辑框1->palette().color(QPalette::Base));
    QFont font;
    QColor colour;
    if (FontColourDialog::loadChoice(*programSettings(), font, colour))
        applyFont(font, colour);
    m_highlighter->setColouring(programSettings()->value(kColouringKey, true).toBool());
    m_highlighter->setPageOptions(m_pages->options());
    m_structure = new StructureCheck(编辑框1->document());
    m_structure->setPageOptions(m_pages->options());

    connect(树型框1, &QTreeWidget::itemActivated, this, &MainWindow::onCommandItemChosen);
    connect(编辑框1, &QPlainTextEdit::textChanged, this, &MainWindow::onSourceChanged);
    connect(列表框1, &QListWidget::itemDoubleClicked, this, &MainWindow::onSuggestionChosen);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), 列表框1, nullptr, nullptr, Qt::WidgetShortcut),
                &QShortcut::activated, this, &MainWindow::onSuggestionChosen);
    m_paneFocus = new PaneFocus(this, {树型框1, 编辑框1, 列表框1});
    connect(编辑框1, &SourceEditor::sourceFileDropped, this, &MainWindow::onSourceDropped);
    connect(m_document, &SourceDocument::stateChanged, this, &MainWindow::showSourceState);
    connect(m_document, &SourceDocument::lineEndChanged, m_highlighter,
            &SourceHighlighter::setLineEnd);
    // The caret at the start, as with any text newly put in.
    connect(m_document, &SourceDocument::textReplaced, this,
            [this] { 编辑框1->setTextCursor(QTextCursor(编辑框1->document())); });
    connect(m_pages, &PageActions::compiled, this,
            [this](const QByteArray &page) { 编辑框2->setPlainText(decodeGbk(page).text); });
    connect(m_pages, &PageActions::optionsChanged, m_highlighter,
            &SourceHighlighter::setPageOptions);
    connect(m_document, &SourceDocument::lineEndChanged, m_structure, &StructureCheck::setLineEnd);
    connect(m_pages, &PageActions::optionsChanged, m_structure, &StructureCheck::setPageOptions);
    connect(m_structure, &StructureCheck::marksReady, this,
            [this](const QList<StructureMark> &marks, bool requested) {
                m_highlighter->setStructureMarks(marks);
                if (m_structure->automatic())
                    m_toldStructureOnRequest = false;
                if (requested) {
                    tellNearEditor(
                        marks.isEmpty()
                            ? QStringLiteral("网页结构没有发现问题。")
                            : QStringLiteral("网页结构有 %1 处问题，已在代码里用紫色点线标出。")
                                  .arg(marks.size()));
                }
            });
    connect(m_structure, &StructureCheck::waitingForRequest, this, [this] {
        if (m_toldStructureOnRequest)
            return;
        m_toldStructureOnRequest = true;
        tellNearEditor(QStringLiteral("代码很长，网页结构只在按 F7（文件→检查网页结构）时检查。"));
    });
    connect(m_pages, &PageActions::pageWritten, this, [this](const QString &path) {
        showDone(QStringLiteral("网页已保存到 %1").arg(QDir::toNativeSeparators(path)));
    });
    // Only an edit ends it; the marks changing look do not.
    connect(编辑框1->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                if (m_showingDone && (removed != 0 || added != 0))
                    showSourceState();
            });

    // The user types first; the tree is there to pick from.
    编辑框1->setFocus();
}

// Screen readers otherwise say only "tree", "text" and "list": each control
// says what it is and how it is used, and its caption is tied to it. The
// captions keep their text as it is: a buddy's '&' would change it.
void MainWindow::nameForScreenReaders()
{
    树型框1->setAccessibleName(QStringLiteral("命令树"));
    树型框1->setAccessibleDescription(QStringLiteral("双击或按回车把命令加到代码末尾"));
    编辑框1->setAccessibleName(QStringLiteral("代码编辑框"));
    编辑框1->setAccessibleDescription(QStringLiteral("网页的源代码，用中文命令写成"));
    列表框1->setAccessibleName(QStringLiteral("选择框"));
    列表框1->setAccessibleDescription(
        QStringLiteral("以代码最后一个字开头的命令；双击一项，用它换掉这个字"));
    标签1->setBuddy(树型框1);
    标签2->setBuddy(编辑框1);
    标签3->setBuddy(列表框1);
    // Its name stays its text, the state itself.
    标签4->setAccessibleDescription(QStringLiteral("源文件的名字和是否已保存"));
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("新建"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                    &MainWindow::onNewSource);
    file->addAction(QStringLiteral("打开…"), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                    &MainWindow::onOpenSource);
    m_recentMenu = file->addMenu(QStringLiteral("最近打开"));
    // Another editor may have opened files since.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    connect(m_document, &SourceDocument::recentFilesChanged, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();
    file->addAction(QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                    &MainWindow::onSaveSource);
    file->addAction(QStringLiteral("另存为…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                    &MainWindow::onSaveSourceAs);
    file->addSeparator();
    file->addAction(QStringLiteral("编译成网页…"), QKeySequence(Qt::CTRL | Qt::Key_B), this,
                    &MainWindow::onCompilePage);
    file->addAction(QStringLiteral("预览网页"), QKeySequence(Qt::Key_F5), this,
                    &MainWindow::onPreviewPage);
    m_livePreviewAction
        = file->addAction(QStringLiteral("实时预览"), QKeySequence(Qt::CTRL | Qt::Key_F5), this,
                          &MainWindow::onLivePreview);
    m_livePreviewAction->setEnabled(m_livePreview->available());
    file->addAction(QStringLiteral("检查网页结构"), QKeySequence(Qt::Key_F7), this,
                    &MainWindow::onCheckStructure);
    file->addAction(QStringLiteral("网页选项…"), this, &MainWindow::onPageOptions);
    file->addSeparator();
    file->addAction(QStringLiteral("字体…"), this, &MainWindow::onChooseFont);
    QAction *colouring = file->addAction(QStringLiteral("语法着色"));
    colouring->setCheckable(true);
    colouring->setChecked(m_highlighter->colouring());
    connect(colouring, &QAction::toggled, this, &MainWindow::onSyntaxColouringToggled);
    file->addAction(QStringLiteral("查看颜色图表"), this, &MainWindow::onShowColourChart);
    file->addSeparator();
    file->addAction(QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                    &MainWindow::onQuit);

    QMenu *edit = buildEditMenu();

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("编辑格式"), this, &MainWindow::onShowEditFormat);
    help->addAction(QStringLiteral("命令后缀"), this, &MainWindow::onShowCommandSuffixes);
    help->addAction(QStringLiteral("关于"), this, &MainWindow::onShowAbout);

    // The menus' texts carry no "&", so their keys are given here.
    const std::pair<QMenu *, int> keyed[]
        = {{file, Qt::Key_F}, {edit, Qt::Key_E}, {help, Qt::Key_H}};
    for (const auto &[menu, key] : keyed)
        connect(new QShortcut(QKeySequence(Qt::ALT | key), this), &QShortcut::activated, menu,
                [this, menu = menu] { menuBar()->setActiveAction(menu->menuAction()); });
}

// The editing every text editor offers. Each item works on the code editor,
// wherever the focus stands.
QMenu *MainWindow::buildEditMenu()
{
    QMenu *edit = menuBar()->addMenu(QStringLiteral("编辑"));
    auto item = [&](const QString &text, QList<QKeySequence> keys, auto slot) {
        QAction *action = edit->addAction(text);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QAction *undo = item(QStringLiteral("撤销"), QKeySequence::keyBindings(QKeySequence::Undo),
                         [this] { 编辑框1->undo(); });
    QAction *redo = item(QStringLiteral("重做"), QKeySequence::keyBindings(QKeySequence::Redo),
                         [this] { 编辑框1->redo(); });
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(编辑框1, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(编辑框1, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    edit->addSeparator();
    QAction *cut = item(QStringLiteral("剪切"), QKeySequence::keyBindings(QKeySequence::Cut),
                        [this] { 编辑框1->cut(); });
    QAction *copy = item(QStringLiteral("复制"), QKeySequence::keyBindings(QKeySequence::Copy),
                         [this] { 编辑框1->copy(); });
    cut->setEnabled(false);
    copy->setEnabled(false);
    connect(编辑框1, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(编辑框1, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
    item(QStringLiteral("粘贴"), QKeySequence::keyBindings(QKeySequence::Paste),
         [this] { 编辑框1->paste(); });
    item(QStringLiteral("全选"), QKeySequence::keyBindings(QKeySequence::SelectAll),
         [this] { 编辑框1->selectAll(); });
    edit->addSeparator();
    item(QStringLiteral("查找…"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, &MainWindow::onFind);
    item(QStringLiteral("替换…"), {QKeySequence(Qt::CTRL | Qt::Key_H)}, &MainWindow::onReplace);
    item(QStringLiteral("查找下一个"), {QKeySequence(Qt::Key_F3)}, &MainWindow::onFindNext);
    item(QStringLiteral("查找上一个"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         &MainWindow::onFindPrevious);
    return edit;
}

// The start-up steps towards the maker: its home page, then its notice. The
// notice check belongs to this window and runs while the user works; the
// notice stands in front of this window once its pages have arrived.
void MainWindow::onMainWindowCreated()
{
    launchHomePage(m_platform, QString::fromUtf8(kHomePageAddress));
    (new NoticeCheck(m_platform, this, QString::fromUtf8(kNoticeBaseAddress)))->checkNotice();
}

void MainWindow::onNewSource()
{
    m_document->newText();
}

void MainWindow::onOpenSource()
{
    m_document->openThroughDialog();
}

void MainWindow::onSourceDropped(const QString &path)
{
    m_document->open(path);
}

// A refused save needs no announcement: its warning box is read out.
void MainWindow::onSaveSource()
{
    if (m_document->save())
        showDone(QStringLiteral("源文件已保存到 %1")
                     .arg(QDir::toNativeSeparators(readablePath(m_document->path()))));
}

void MainWindow::onSaveSourceAs()
{
    if (m_document->saveAs())
        showDone(QStringLiteral("源文件已保存到 %1")
                     .arg(QDir::toNativeSeparators(readablePath(m_document->path()))));
}

// As the window's close button: unsaved changes are asked about first.
void MainWindow::onQuit()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_document->settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    m_document->close();
    m_livePreview->close();
    if (m_findReplace)
        m_findReplace->close();
    QMainWindow::closeEvent(event);
}

// The file's name, whether the text has unsaved changes, and the file's
// folder, which gives way first when space is short.
void MainWindow::showSourceState()
{
    const QString path = readablePath(m_document->path());
    QString state = path.isEmpty() ? QStringLiteral("未命名") : QFileInfo(path).fileName();
    if (m_document->isModified())
        state += QStringLiteral("（有未保存的修改）");
    if (!m_document->path().isEmpty()) {
        const QFontMetrics metrics(标签4->font());
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        const int room = 标签4->width() - metrics.horizontalAdvance(state + QStringLiteral("　　"));
        state += QStringLiteral("　　") + metrics.elidedText(folder, Qt::ElideMiddle, room);
    }
    标签4->setText(state);
    标签4->setToolTip(QDir::toNativeSeparators(path));
    m_showingDone = false;
}

// Read out as well, for those who do not see the line.
void MainWindow::showDone(const QString &text)
{
    标签4->setText(QFontMetrics(标签4->font()).elidedText(text, Qt::ElideMiddle, 标签4->width()));
    标签4->setToolTip(text);
    m_showingDone = true;
    announce(*this, text);
}

void MainWindow::fillRecentMenu()
{
    // Later: the menu may be refilled by one of its own items.
    for (QAction *old : m_recentMenu->actions()) {
        m_recentMenu->removeAction(old);
        old->deleteLater();
    }
    const QStringList recent = m_document->recentFiles();
    for (int i = 0; i < recent.size(); ++i) {
        QString shown = QDir::toNativeSeparators(readablePath(recent[i]));
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        action->setData(recent[i]);
        connect(action, &QAction::triggered, m_document,
                [this, path = recent[i]] { m_document->openRecent(path); });
    }
    if (recent.isEmpty())
        m_recentMenu->addAction(QStringLiteral("（无）"))->setEnabled(false);
}

// Carries the whole choice over: face, size, weight, slant, underline and
// strike-out, and the text colour. The text itself is left alone.
void MainWindow::onChooseFont()
{
    通用对话框4->setCurrent(编辑框1->font(), 编辑框1->palette().color(QPalette::Text));
    通用对话框4->setBackground(编辑框1->palette().color(QPalette::Base));
    if (m_platform.runDialog(*通用对话框4) != QDialog::Accepted)
        return;
    applyFont(通用对话框4->selectedFont(), 通用对话框4->selectedColour());
    FontColourDialog::saveChoice(*programSettings(), 通用对话框4->selectedFont(),
                                 通用对话框4->selectedColour());
}

void MainWindow::applyFont(const QFont &font, const QColor &colour)
{
    编辑框1->setFont(font);
    QPalette palette = 编辑框1->palette();
    palette.setColor(QPalette::Text, colour);
    编辑框1->setPalette(palette);
    m_highlighter->setTextColours(palette.color(QPalette::Text), palette.color(QPalette::Base));
}

// Off, the whole text shows in the chosen colour; the choice is kept for the
// next start.
void MainWindow::onSyntaxColouringToggled(bool on)
{
    m_highlighter->setColouring(on);
    programSettings()->setValue(kColouringKey, on);
}

void MainWindow::onShowColourChart()
{
    const ChartFile chart = writeColourChart(m_platform.documentsFolder());
    if (chart.error) {
        m_platform.showWarning(
            this, QStringLiteral("无法写入颜色图表“%1”：%2").arg(chart.path, *chart.error));
        return;
    }
    m_platform.openFile(chart.path, [self = QPointer<MainWindow>(this), path = chart.path] {
        if (self)
            self->m_platform.showWarning(
                self,
                QStringLiteral("无法打开颜色图表“%1”：系统里没有能打开图片的程序，"
                               "或它没能启动。")
                    .arg(QDir::toNativeSeparators(path)));
    });
}

void MainWindow::onCompilePage()
{
    m_pages->compile();
}

void MainWindow::onPreviewPage()
{
    m_pages->preview();
}

void MainWindow::onLivePreview()
{
    m_livePreview->open();
}

void MainWindow::setPreviewWindowMaker(LivePreview::WindowMaker maker)
{
    m_livePreview->setWindowMaker(std::move(maker));
    m_livePreviewAction->setEnabled(m_livePreview->available());
}

// Checked after each pause in typing anyway; a long text only this way.
void MainWindow::onCheckStructure()
{
    m_structure->checkNow();
}

// Said beside the editor for a while, and to screen readers.
void MainWindow::tellNearEditor(const QString &message)
{
    QToolTip::showText(编辑框1->mapToGlobal(QPoint(0, 0)), message, 编辑框1, QRect(), 5000);
    announce(*this, message);
}

void MainWindow::onPageOptions()
{
    m_pages->chooseOptions();
}

// The edit-format help has no owner window; the other two belong to the
// main window.
void MainWindow::onShowEditFormat()
{
    EditFormatWindow window;
    m_platform.runDialog(window);
}

void MainWindow::onShowCommandSuffixes()
{
    SuffixWindow window(this);
    m_platform.runDialog(window);
}

void MainWindow::onShowAbout()
{
    AboutWindow window(this);
    m_platform.runDialog(window);
}

FindReplaceDialog *MainWindow::findReplace()
{
    if (!m_findReplace)
        m_findReplace = new FindReplaceDialog(编辑框1, this);
    return m_findReplace;
}

void MainWindow::onFind()
{
    findReplace()->showFind();
}

void MainWindow::onReplace()
{
    findReplace()->showReplace();
}

void MainWindow::onFindNext()
{
    findReplace()->findNext();
}

void MainWindow::onFindPrevious()
{
    findReplace()->findPrevious();
}

void MainWindow::onCommandItemChosen()
{
    if (const QTreeWidgetItem *item = 树型框1->currentItem()) {
        appendToSource(item->text(0));
        announce(*this, QStringLiteral("已插入“%1”").arg(item->text(0)));
    }
}

void MainWindow::onSourceChanged()
{
    列表框1->clear();
    列表框1->addItems(suggestionsFor(*树型框1, lastCharacter(*编辑框1->document())));
}

// The chosen word takes the place of the character it was offered for.
void MainWindow::onSuggestionChosen()
{
    const QListWidgetItem *item = 列表框1->currentItem();
    if (!item)
        return;
    const QString word = item->text();
    QTextDocument *document = 编辑框1->document();
    const int end = document->characterCount() - 1;
    QTextCursor cursor(document);
    cursor.setPosition(end - lastCharacter(*document).size());
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(word);
    列表框1->clear();
    // Typing goes on after the word, in the editor.
    编辑框1->setTextCursor(cursor);
    编辑框1->ensureCursorVisible();
    编辑框1->setFocus(Qt::OtherFocusReason);
    announce(*this, QStringLiteral("已换成“%1”").arg(word));
}

// Appends at the very end of the text, wherever the caret stands, with
// nothing added around the text; the user goes on typing after the word,
// which is scrolled into view.
void MainWindow::appendToSource(const QString &text)
{
    QTextCursor cursor(编辑框1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    编辑框1->setTextCursor(cursor);
    编辑框1->ensureCursorVisible();
    编辑框1->setFocus(Qt::OtherFocusReason);
}

} // namespace tesselvo
