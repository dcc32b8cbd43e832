#pragma once

#include "preview/exampleview.h"
#include "preview/livepreview.h"

#include <QMainWindow>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

class QAction;
class QLabel;
class QListWidget;
class QMenu;

namespace tesselvo {

class CommandTree;
class FindReplaceDialog;
class FontColourDialog;
class HandbookWindow;
class KeywordNotice;
class PaneFocus;
class PageActions;
class Platform;
class ProblemWindow;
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
    // How the handbook's examples are drawn; until it is given, the
    // handbook shows them as text alone. Before the handbook is first
    // opened.
    void setExampleViewMaker(ExampleViewMaker maker);
    // 命令手册, open at the tree word `word` (its suffix left off), or where
    // it was when the tree holds no such word.
    void showHandbook(const QString &word);
    // The handbook, once it has been opened.
    HandbookWindow *handbook() const { return m_handbook; }
    // The example sources 示例网页 offers, as the resources that hold them,
    // each with its name in the menu.
    static const std::array<std::pair<const char16_t *, const char16_t *>, 3> kExamples;

public slots:
    // The start-up steps towards the maker: its home page, then its notice.
    void onMainWindowCreated();

    // 文件 menu
    void onSaveSource();
    void onSaveSourceAs();
    void onPageOptions();
    void onShowProblems();
    void onChooseFont();
    void onSyntaxColouringToggled(bool on);
    void onShowColourChart();

    // 帮助 menu
    void onShowHandbookAtCaret();
    void onOpenExample(const QString &resource);
    void onShowEditFormat();
    void onShowCommandSuffixes();
    void onShowAbout();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void placeEditorArea();
    void nameForScreenReaders();
    void buildMenus();
    QMenu *buildEditMenu();
    void showHandbookAt(std::optional<std::size_t> index);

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
    FindReplaceDialog *m_findReplace = nullptr; // made when first asked for
    ExampleViewMaker m_exampleViewMaker;
    HandbookWindow *m_handbook = nullptr; // made when first asked for
    PaneFocus *m_paneFocus = nullptr;
    StateLine *m_stateLine = nullptr;
    KeywordNotice *m_keywordNotice = nullptr;
    ProblemWindow *m_problemWindow = nullptr; // made when first asked for
    QList<QAction *> m_problemKeys; // F8 and Shift+F8, in that window too
    WindowSizing *m_sizing = nullptr;
    ViewMenu *m_viewMenu = nullptr;
    QRect m_editorArea {152, 56, 288, 304}; // the editor's, with the bar above it
    QAction *m_compileAgainAction = nullptr;
};

} // namespace tesselvo
