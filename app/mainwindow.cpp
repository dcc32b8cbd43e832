#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/editformatwindow.h"
#include "app/editmenu.h"
#include "app/handbookopener.h"
#include "app/pageoptionsdialog.h"
#include "app/problemactions.h"
#include "app/recentmenu.h"
#include "app/stateline.h"
#include "app/suffixwindow.h"
#include "app/viewmenu.h"
#include "document/pageactions.h"
#include "document/sourcedocument.h"
#include "editor/commandtree.h"
#include "editor/completion.h"
#include "editor/keywordnotice.h"
#include "editor/fontcolourdialog.h"
#include "editor/sourceeditor.h"
#include "editor/sourcehighlighter.h"
#include "editor/sourcepane.h"
#include "files/colourchartfile.h"
#include "files/pathbytes.h"
#include "notice/addresses.h"
#include "notice/notice.h"
#include "shell/appsettings.h"
#include "shell/blockingwindow.h"
#include "shell/fontfallback.h"
#include "shell/growingplaces.h"
#include "shell/menukeys.h"
#include "shell/panefocus.h"
#include "shell/placedcontrols.h"
#include "shell/platform.h"
#include "shell/programcaption.h"
#include "shell/windowsizing.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QTextCursor>

#include <optional>

namespace tesselvo {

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
    m_problems = new ProblemActions(m_pane->problems(), *m_stateLine, this);
    m_handbook = new HandbookOpener(this, 编辑框1, *m_document);
    m_paneFocus = new PaneFocus(this, {树型框1, 编辑框1, 列表框1});
    connect(编辑框1, &SourceEditor::sourceFileDropped, m_document, &SourceDocument::open);
    // A picked file is written relative to the source's folder.
    m_pane->completion().setPlatform(&m_platform);
    m_pane->completion().setFolder([this] {
        return m_document->path().isEmpty() ? QString() : QFileInfo(m_document->path()).absolutePath();
    });
    connect(&m_pane->completion(), &Completion::said, m_stateLine,
            [this](const QString &text) { m_stateLine->showDone(text); });
    connect(m_document, &SourceDocument::linesBroken, m_stateLine, &StateLine::showDone);
    connect(编辑框1, &SourceEditor::linesBroken, m_stateLine, &StateLine::showDone);
    // Above the editor, which gives up the bar's height while it shows.
    m_keywordNotice = new KeywordNotice(编辑框1->document(), m_document->pageSettings(), client);
    m_keywordNotice->shareArea(编辑框1, 编辑框1->geometry());
    // When the window may be resized, the editor takes two thirds of the
    // width it gains and the list the rest; the panes take all the height.
    auto *places = new GrowingPlaces(this, client, QSize(kOuterWidth, kOuterHeight));
    places->add(树型框1, {0, 0, 0, 1});
    places->add(编辑框1->geometry(), {0, 2.0 / 3, 0, 1},
                [this](QRect area) { m_keywordNotice->shareArea(编辑框1, area); });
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
    m_problems->addTo(file);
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

    m_editMenu = new EditMenu(编辑框1, this);
    menuBar()->addMenu(m_editMenu);
    m_viewMenu = new ViewMenu(编辑框1, *m_sizing, this);
    menuBar()->addMenu(m_viewMenu);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    m_handbook->addTo(help);
    help->addSeparator();
    help->addAction(QStringLiteral("编辑格式"), this, &MainWindow::onShowEditFormat);
    help->addAction(QStringLiteral("命令后缀"), this, &MainWindow::onShowCommandSuffixes);
    help->addAction(QStringLiteral("关于"), this, &MainWindow::onShowAbout);

    openMenusWithAlt(*this, {{file, Qt::Key_F},
                             {m_editMenu, Qt::Key_E},
                             {m_viewMenu, Qt::Key_V},
                             {help, Qt::Key_H}});
    // Editing keys stay with the window that has the focus: they belong to
    // its own fields (the find window's, the handbook's filter).
    keysFromEveryWindow({file, m_viewMenu, help});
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
    m_editMenu->closeFindReplace();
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

FindReplaceDialog *MainWindow::findReplace()
{
    return m_editMenu->findReplace();
}

} // namespace tesselvo
