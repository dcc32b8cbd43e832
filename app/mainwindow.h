#pragma once

#include "preview/livepreview.h"

#include <QMainWindow>


class QAction;
class QLabel;
class QListWidget;
class QMenu;

namespace tesselvo {

class CommandTree;
class EditMenu;
class FindReplaceDialog;
class FontColourDialog;
class HandbookOpener;
class KeywordNotice;
class PaneFocus;
class PageActions;
class Platform;
class ProblemActions;
class SourceDocument;
class SourceEditor;
class SourcePane;
class StateLine;
class ViewMenu;
class WindowSizing;

// The main window: the command tree, the code editor and the suggestion
// list, with the file, edit and help menus. It places the controls and
// hands each menu item to the object that does it: the text's life as a
// file to the SourceDocument, the page to the PageActions, the panes to
// the SourcePane, 实时预览 to the LivePreview.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Outer size (frame included) and place of the window.
    static constexpr int kOuterWidth = 613;
    static constexpr int kOuterHeight = 429;
    static constexpr int kLeft = 50;
    static constexpr int kTop = 50;
    // Pixel size of the captions over the controls.
    static constexpr int kCaptionPixels = 11;

    explicit MainWindow(Platform &platform, QWidget *parent = nullptr);
    ~MainWindow() override;

    SourceDocument &document() const { return *m_document; }
    PageActions &pages() const { return *m_pages; }
    SourcePane &sourcePane() const { return *m_pane; }
    KeywordNotice &keywordNotice() const { return *m_keywordNotice; }
    LivePreview &livePreview() const { return *m_livePreview; }
    ViewMenu &viewMenu() const { return *m_viewMenu; }
    // 查找 and 替换's window, made when first asked for.
    FindReplaceDialog *findReplace();
    // How the live preview's window is made; until it is given, 实时预览
    // stays greyed out.
    void setPreviewWindowMaker(LivePreview::WindowMaker maker);
    // Opens 实时预览 when it was open as the program last ended.
    void restoreLivePreview();
    // 命令手册 and 示例网页.
    HandbookOpener &handbook() const { return *m_handbook; }
    // 问题列表 and the keys that go from problem to problem.
    ProblemActions &problems() const { return *m_problems; }

public slots:
    // The start-up steps towards the maker: its home page, then its notice.
    void onMainWindowCreated();

    // 文件 menu
    void onSaveSource();
    void onSaveSourceAs();
    void onPageOptions();
    void onChooseFont();
    void onSyntaxColouringToggled(bool on);
    void onShowColourChart();

    // 帮助 menu
    void onShowEditFormat();
    void onShowCommandSuffixes();
    void onShowAbout();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void nameForScreenReaders();
    void buildMenus();

    Platform &m_platform;

    QLabel *标签1 = nullptr;
    CommandTree *树型框1 = nullptr;
    QLabel *标签2 = nullptr;
    SourceEditor *编辑框1 = nullptr;
    QLabel *标签3 = nullptr;
    QListWidget *列表框1 = nullptr;
    QLabel *标签4 = nullptr; // the source file's name and whether it is saved
    FontColourDialog *通用对话框4 = nullptr; // editor font and colour

    SourcePane *m_pane = nullptr;
    SourceDocument *m_document = nullptr;
    PageActions *m_pages = nullptr;
    LivePreview *m_livePreview = nullptr;
    QAction *m_livePreviewAction = nullptr;
    EditMenu *m_editMenu = nullptr;
    HandbookOpener *m_handbook = nullptr;
    PaneFocus *m_paneFocus = nullptr;
    StateLine *m_stateLine = nullptr;
    KeywordNotice *m_keywordNotice = nullptr;
    ProblemActions *m_problems = nullptr;
    WindowSizing *m_sizing = nullptr;
    ViewMenu *m_viewMenu = nullptr;
    QAction *m_compileAgainAction = nullptr;
};

} // namespace tesselvo
