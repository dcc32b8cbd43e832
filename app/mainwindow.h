#pragma once

#include "livepreview.h"

#include <QMainWindow>

class QColor;
class QFont;
class QLabel;
class QListWidget;
class QAction;
class QMenu;
class QPlainTextEdit;

namespace tesselvo {

class CommandTree;
class FindReplaceDialog;
class FontColourDialog;
class PaneFocus;
class PageActions;
class Platform;
class SourceDocument;
class SourceEditor;
class SourceHighlighter;
class StructureCheck;
struct StructureMark;

// The main window: the command tree, the code editor and the suggestion
// list, with the file, edit and help menus. It builds the controls and wires
// each menu item and control event to its handler; the source file's life
// is the SourceDocument's, what is done with the page the PageActions'.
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
    LivePreview &livePreview() const { return *m_livePreview; }
    // How the live preview's window is made; until it is given, 实时预览
    // stays greyed out.
    void setPreviewWindowMaker(LivePreview::WindowMaker maker);

public slots:
    void onMainWindowCreated();

    // 文件 menu
    void onNewSource();
    void onOpenSource();
    void onSaveSource();
    void onSaveSourceAs();
    void onChooseFont();
    void onSyntaxColouringToggled(bool on);
    void onShowColourChart();
    void onCompilePage();
    void onPreviewPage();
    void onLivePreview();
    void onCheckStructure();
    void onPageOptions();
    void onQuit();

    // 编辑 menu
    void onFind();
    void onReplace();
    void onFindNext();
    void onFindPrevious();

    // 帮助 menu
    void onShowEditFormat();
    void onShowCommandSuffixes();
    void onShowAbout();

    // Control events
    void onCommandItemChosen();
    void onSourceChanged();
    void onSuggestionChosen();
    void onSourceDropped(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void tellNearEditor(const QString &message);
    void buildControls();
    void nameForScreenReaders();
    void buildMenus();
    QMenu *buildEditMenu();
    void fillRecentMenu();
    void showSourceState();
    // Says in the state line what was just done, until the text changes.
    void showDone(const QString &text);
    void applyFont(const QFont &font, const QColor &colour);
    void appendToSource(const QString &text);
    FindReplaceDialog *findReplace();

    Platform &m_platform;

    QLabel *标签1 = nullptr;
    CommandTree *树型框1 = nullptr;
    QLabel *标签2 = nullptr;
    SourceEditor *编辑框1 = nullptr;
    QLabel *标签3 = nullptr;
    QListWidget *列表框1 = nullptr;
    QLabel *标签4 = nullptr; // the source file's name and whether it is saved
    QPlainTextEdit *编辑框2 = nullptr; // the page buffer, never shown
    FontColourDialog *通用对话框4 = nullptr; // editor font and colour

    SourceHighlighter *m_highlighter = nullptr;
    StructureCheck *m_structure = nullptr;
    bool m_toldStructureOnRequest = false; // that a long text is checked on request
    SourceDocument *m_document = nullptr;
    PageActions *m_pages = nullptr;
    LivePreview *m_livePreview = nullptr;
    QAction *m_livePreviewAction = nullptr;
    QMenu *m_recentMenu = nullptr;
    FindReplaceDialog *m_findReplace = nullptr; // made when first asked for
    PaneFocus *m_paneFocus = nullptr;
    bool m_showingDone = false; // the state line tells what was just done
};

} // namespace tesselvo
