#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/editformatwindow.h"
#include "app/handbookwindow.h"
#include "app/pageoptionsdialog.h"
#include "app/problemwindow.h"
#include "app/recentmenu.h"
#include "app/stateline.h"
#include "app/suffixwindow.h"
#include "app/viewmenu.h"
#include "document/pageactions.h"
#include "document/sourcedocument.h"
#include "editor/commandtree.h"
#include "editor/completion.h"
#include "editor/keywordnotice.h"
#include "editor/findreplace.h"
#include "editor/fontcolourdialog.h"
#include "editor/handbookplace.h"
#include "editor/problemlist.h"
#include "editor/sourceeditor.h"
#include "editor/sourcehighlighter.h"
#include "editor/sourcepane.h"
#include "files/colourchartfile.h"
#include "files/gbktext.h"
#include "files/pathbytes.h"
#include "notice/addresses.h"
#include "notice/notice.h"
#include "shell/appsettings.h"
#include "shell/blockingwindow.h"
#include "shell/fontfallback.h"
#include "shell/growingplaces.h"
#include "shell/panefocus.h"
#include "shell/placedcontrols.h"
#include "shell/platform.h"
#include "shell/programcaption.h"
#include "shell/toolwindowplace.h"
#include "shell/windowsizing.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTextCursor>

#include <optional>

namespace tesselvo {

// Together they use every command of the tree.
const std::array<std::pair<const char16_t *, const char16_t *>, 3> MainWindow::kExamples {{
    {u":/examples/personal.rrr", u"个人主页"},
    {u":/examples/tables.rrr", u"表格和图片"},
    {u":/examples/colours.rrr", u"颜色和移动的文字"},
}};

MainWindow::MainWindow(Platform &platform, QWidget *parent)
    : QMainWindow(parent), m_platform(platform)
{
    setWindowTitle(programCaption());
    m_sizing = new WindowSizing(this, QSize(kOuterWidth, kOuterHeight));
    buildControls();
    buildMenus();
    move(kLeft, kTop);
    m_sizing->restoreGeometry();
    m_stateLine->showState();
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
    // In the strip below the controls, where the eye falls from the editor;
    // the caption stays the program's name.
    标签4 = textLabel(client, "标签4", QString(), 16, 364, 576, 16);
    标签4->setFont(namedFont(QStringLiteral("宋体"), kCaptionPixels));
    nameForScreenReaders();

    m_document = new SourceDocument(编辑框1->document(), m_platform, this);
    m_pages = new PageActions(*m_document, m_platform, this);
    m_livePreview = new LivePreview(编辑框1, *m_document, m_platform, this);
    通用对话框4 = new FontColourDialog(this);
    通用对话框4->setObjectName(QStringLiteral("通用对话框4"));
    keepBlockingWindowInView(通用对话框4);

    m_pane = new SourcePane(树型框1, 编辑框1, 列表框1, m_document->pageSettings(), this);
    const AppSettings settings;
    if (const std::optional<AppSettings::FontChoice> font = settings.editorFont())
        m_pane->setFont(font->font, font->colour);
    m_pane->highlighter().setColouring(settings.syntaxColouring());

    m_stateLine = new StateLine(标签4, *m_document, this);
    connect(&m_pane->problems(), &ProblemList::changed, m_stateLine,
            [this] { m_stateLine->setProblemCount(m_pane->problems().count()); });
    m_paneFocus = new PaneFocus(this, {树型框1, 编辑框1, 列表框1});
    connect(编辑框1, &SourceEditor::sourceFileDropped, m_document, &SourceDocument::open);
    // A picked file is written relative to the source's folder.
    m_pane->completion().setPlatform(&m_platform);
    m_pane->completion().setFolder([this] {
        return m_document->path().isEmpty() ? QString() : QFileInfo(m_document->path()).absolutePath();
    });
    connect(&m_pane->completion(), &Completion::said, m_stateLine, &StateLine::showDone);
    // Above the editor, which gives up the bar's height while it shows.
    m_keywordNotice = new KeywordNotice(编辑框1->document(), m_document->pageSettings(), client);
    connect(m_keywordNotice, &KeywordNotice::shownChanged, this, &MainWindow::placeEditorArea);
    // When the window may be resized, the editor takes two thirds of the
    // width it gains and the list the rest; the panes take all the height.
    auto *places = new GrowingPlaces(this, client, QSize(kOuterWidth, kOuterHeight));
    places->add(树型框1, {0, 0, 0, 1});
    places->add(m_editorArea, {0, 2.0 / 3, 0, 1}, [this](QRect area) {
        m_editorArea = area;
        placeEditorArea();
    });
    places->add(标签3, {2.0 / 3, 0, 0, 0});
    places->add(列表框1, {2.0 / 3, 1.0 / 3, 0, 1});
    places->add(标签4, {0, 1, 1, 0});
    // The caret at the start, as with any text newly put in; the bar may
    // come once for it.
    connect(m_document, &SourceDocument::textReplaced, this, [this] {
        编辑框1->setTextCursor(QTextCursor(编辑框1->document()));
        m_keywordNotice->forgetShown();
    });
    connect(m_pages, &PageActions::pageWritten, this, [this](const QString &path) {
        m_stateLine->showDone(QStringLiteral("网页已保存到 %1").arg(QDir::toNativeSeparators(path)));
    });

    // The user types first; the tree is there to pick from.
    编辑框1->setFocus();
}

// The bar, while it shows, stands over the editor's top.
void MainWindow::placeEditorArea()
{
    const bool shown = m_keywordNotice && !m_keywordNotice->isHidden();
    const int wanted = shown ? m_keywordNotice->heightForWidth(m_editorArea.width()) : 0;
    const int height = shown ? (wanted > 0 ? wanted : m_keywordNotice->sizeHint().height()) : 0;
    if (m_keywordNotice)
        m_keywordNotice->setGeometry(m_editorArea.x(), m_editorArea.y(), m_editorArea.width(), height);
    编辑框1->setGeometry(m_editorArea.adjusted(0, height, 0, 0));
}

// Screen readers find each pane by its caption (the panes name themselves).
// The captions keep their text as it is: a buddy's '&' would change it.
void MainWindow::nameForScreenReaders()
{
    标签1->setBuddy(树型框1);
    标签2->setBuddy(编辑框1);
    标签3->setBuddy(列表框1);
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("新建"), QKeySequence(Qt::CTRL | Qt::Key_N), m_document,
                    &SourceDocument::newText);
    file->addAction(QStringLiteral("打开…"), QKeySequence(Qt::CTRL | Qt::Key_O), m_document,
                    &SourceDocument::openThroughDialog);
    file->addMenu(new RecentMenu(*m_document, file));
    file->addAction(QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                    &MainWindow::onSaveSource);
    file->addAction(QStringLiteral("另存为…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                    &MainWindow::onSaveSourceAs);
    file->addSeparator();
    file->addAction(QStringLiteral("编译成网页…"), QKeySequence(Qt::CTRL | Qt::Key_B), m_pages,
                    &PageActions::compile);
    m_compileAgainAction
        = file->addAction(QStringLiteral("编译到上次的网页"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
                          m_pages, &PageActions::compileAgain);
    // The page's folder may go while the program runs: looked at again each
    // time the menu opens.
    const auto compileAgainFollows = [this] {
        m_compileAgainAction->setEnabled(m_pages->canCompileAgain());
    };
    compileAgainFollows();
    connect(m_document, &SourceDocument::stateChanged, this, compileAgainFollows);
    connect(m_pages, &PageActions::pageWritten, this, compileAgainFollows);
    connect(file, &QMenu::aboutToShow, this, compileAgainFollows);
    file->addAction(QStringLiteral("预览网页"), QKeySequence(Qt::Key_F5), m_pages,
                    &PageActions::openInBrowser);
    m_livePreviewAction
        = file->addAction(QStringLiteral("实时预览"), QKeySequence(Qt::CTRL | Qt::Key_F5),
                          m_livePreview, &LivePreview::open);
    m_livePreviewAction->setEnabled(m_livePreview->available());
    file->addAction(QStringLiteral("检查网页结构"), QKeySequence(Qt::Key_F7), m_pane,
                    &SourcePane::checkStructure);
    file->addAction(QStringLiteral("问题列表"), this, &MainWindow::onShowProblems);
    m_problemKeys = {
        file->addAction(QStringLiteral("下一处问题"), QKeySequence(Qt::Key_F8), this,
                        [this] { m_stateLine->showDone(m_pane->problems().goToNext()); }),
        file->addAction(QStringLiteral("上一处问题"), QKeySequence(Qt::SHIFT | Qt::Key_F8), this,
                        [this] { m_stateLine->showDone(m_pane->problems().goToPrevious()); })};
    file->addAction(QStringLiteral("网页选项…"), this, &MainWindow::onPageOptions);
    file->addSeparator();
    file->addAction(QStringLiteral("字体…"), this, &MainWindow::onChooseFont);
    QAction *colouring = file->addAction(QStringLiteral("语法着色"));
    colouring->setCheckable(true);
    colouring->setChecked(m_pane->highlighter().colouring());
    connect(colouring, &QAction::toggled, this, &MainWindow::onSyntaxColouringToggled);
    file->addAction(QStringLiteral("查看颜色图表"), this, &MainWindow::onShowColourChart);
    file->addSeparator();
    // As the window's close button: unsaved changes are asked about first.
    file->addAction(QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                    &MainWindow::close);

    QMenu *edit = buildEditMenu();
    m_viewMenu = new ViewMenu(编辑框1, *m_sizing, this);
    menuBar()->addMenu(m_viewMenu);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("命令手册"), QKeySequence(Qt::Key_F1), this,
                    &MainWindow::onShowHandbookAtCaret);
    QMenu *examples = help->addMenu(QStringLiteral("示例网页"));
    for (const auto &[resource, name] : kExamples)
        examples->addAction(QString::fromUtf16(name), this,
                            [this, resource = QString::fromUtf16(resource)] {
                                onOpenExample(resource);
                            });
    help->addSeparator();
    help->addAction(QStringLiteral("编辑格式"), this, &MainWindow::onShowEditFormat);
    help->addAction(QStringLiteral("命令后缀"), this, &MainWindow::onShowCommandSuffixes);
    help->addAction(QStringLiteral("关于"), this, &MainWindow::onShowAbout);

    // The menus' texts carry no "&", so their keys are given here.
    const std::pair<QMenu *, int> keyed[]
        = {{file, Qt::Key_F}, {edit, Qt::Key_E}, {m_viewMenu, Qt::Key_V}, {help, Qt::Key_H}};
    for (const auto &[menu, key] : keyed) {
        auto *opens = new QShortcut(QKeySequence(Qt::ALT | key), this);
        opens->setContext(Qt::ApplicationShortcut);
        connect(opens, &QShortcut::activated, menu, [this, menu = menu] {
            raise();
            activateWindow();
            menuBar()->setActiveAction(menu->menuAction());
        });
    }
    // The program's keys work from each of its windows (the preview, the
    // handbook, the problems), not only from this one. Editing keys stay
    // with the window that has the focus: they belong to its own fields.
    for (QMenu *menu : {file, static_cast<QMenu *>(m_viewMenu), help}) {
        for (QAction *action : menu->actions())
            action->setShortcutContext(Qt::ApplicationShortcut);
    }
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
    // Ctrl+Y as well, as on the desktop most people learned on; nothing else
    // in the window answers to it.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QAction *redo = item(QStringLiteral("重做"), redoKeys, [this] { 编辑框1->redo(); });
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
    item(QStringLiteral("查找…"), {QKeySequence(Qt::CTRL | Qt::Key_F)},
         [this] { findReplace()->showFind(); });
    item(QStringLiteral("替换…"), {QKeySequence(Qt::CTRL | Qt::Key_H)},
         [this] { findReplace()->showReplace(); });
    item(QStringLiteral("查找下一个"), {QKeySequence(Qt::Key_F3)},
         [this] { findReplace()->findNext(); });
    item(QStringLiteral("查找上一个"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         [this] { findReplace()->findPrevious(); });
    return edit;
}

// The notice check belongs to this window and runs while the user works;
// the notice stands in front of this window once its pages have arrived.
void MainWindow::onMainWindowCreated()
{
    restoreLivePreview();
    launchHomePage(m_platform, QString::fromUtf8(kHomePageAddress));
    (new NoticeCheck(m_platform, this, QString::fromUtf8(kNoticeBaseAddress)))->checkNotice();
}

// 实时预览 comes back at start when it was open as the program ended.
void MainWindow::restoreLivePreview()
{
    if (AppSettings().previewOpen() && m_livePreview->available())
        m_livePreview->open();
}

// A refused save needs no announcement: its warning box is read out.
void MainWindow::onSaveSource()
{
    if (m_document->save())
        m_stateLine->showDone(QStringLiteral("源文件已保存到 %1")
                     .arg(QDir::toNativeSeparators(readablePath(m_document->path()))));
}

void MainWindow::onSaveSourceAs()
{
    if (m_document->saveAs())
        m_stateLine->showDone(QStringLiteral("源文件已保存到 %1")
                     .arg(QDir::toNativeSeparators(readablePath(m_document->path()))));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_document->settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    m_document->close();
    AppSettings().setPreviewOpen(m_livePreview->isOpen());
    m_livePreview->close();
    if (m_findReplace)
        m_findReplace->close();
    QMainWindow::closeEvent(event);
}

// Carries the whole choice over: face, size, weight, slant, underline and
// strike-out, and the text colour. The text itself is left alone.
void MainWindow::onChooseFont()
{
    通用对话框4->setCurrent(编辑框1->font(), 编辑框1->palette().color(QPalette::Text));
    通用对话框4->setBackground(编辑框1->palette().color(QPalette::Base));
    if (m_platform.runDialog(*通用对话框4) != QDialog::Accepted)
        return;
    m_pane->setFont(通用对话框4->selectedFont(), 通用对话框4->selectedColour());
    AppSettings().setEditorFont({通用对话框4->selectedFont(), 通用对话框4->selectedColour()});
}

// Off, the whole text shows in the chosen colour; the choice is kept for the
// next start.
void MainWindow::onSyntaxColouringToggled(bool on)
{
    m_pane->highlighter().setColouring(on);
    AppSettings().setSyntaxColouring(on);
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

// Beside this window and off the live preview; F8 and Shift+F8 work there
// as here.
void MainWindow::onShowProblems()
{
    if (!m_problemWindow) {
        m_problemWindow = new ProblemWindow(m_pane->problems(), this);
        m_problemWindow->addActions(m_problemKeys);
    }
    QList<QRect> others;
    if (const PreviewWindow *preview = m_livePreview->window(); preview && preview->isVisible())
        others << preview->frameGeometry();
    m_problemWindow->showBeside(others);
}

void MainWindow::setPreviewWindowMaker(LivePreview::WindowMaker maker)
{
    m_livePreview->setWindowMaker(std::move(maker));
    m_livePreviewAction->setEnabled(m_livePreview->available());
}

// How pages are made, kept for the next start; the marks and the preview
// follow at once.
void MainWindow::onPageOptions()
{
    PageOptionsDialog dialog(this);
    dialog.setOptions(m_document->pageSettings().options());
    if (m_platform.runDialog(dialog) == QDialog::Accepted)
        m_document->pageSettings().setOptions(dialog.options());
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

void MainWindow::setExampleViewMaker(ExampleViewMaker maker)
{
    m_exampleViewMaker = std::move(maker);
}

void MainWindow::showHandbook(const QString &word)
{
    showHandbookAt(handbookIndexOf(word));
}

// At the word the caret is on or just after; at the top when there is none.
void MainWindow::onShowHandbookAtCaret()
{
    const QTextCursor caret = 编辑框1->textCursor();
    const std::optional<std::size_t> index
        = handbookIndexAt(caret.block().text(), caret.positionInBlock());
    showHandbookAt(index ? index : std::optional<std::size_t>(0));
}

void MainWindow::showHandbookAt(std::optional<std::size_t> index)
{
    if (!m_handbook) {
        m_handbook = new HandbookWindow(m_exampleViewMaker, this);
        m_handbook->setObjectName(QStringLiteral("命令手册"));
        placeToolWindow(*m_handbook, *this, m_handbook->size());
    }
    if (index)
        m_handbook->showEntry(*index);
    m_handbook->show();
    m_handbook->raise();
    m_handbook->activateWindow();
}

// An example comes in as a new text of its own, not as the resource's
// file: saving it asks for a name.
void MainWindow::onOpenExample(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_document->newTextFrom(decodeGbk(file.readAll()).text);
}

FindReplaceDialog *MainWindow::findReplace()
{
    if (!m_findReplace)
        m_findReplace = new FindReplaceDialog(编辑框1, this);
    return m_findReplace;
}

} // namespace tesselvo
