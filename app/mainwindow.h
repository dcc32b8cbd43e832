#pragma once

#include "gbktext.h"

#include <QByteArray>
#include <QMainWindow>

#include <memory>
#include <optional>

class QFileDialog;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTemporaryDir;

namespace tesselvo {

class CommandTree;
class FontColourDialog;
class Platform;
class SourceEditor;
class SourceHighlighter;

// The main window: the command tree, the code editor and the suggestion
// list, with the file and help menus. It wires each menu item and control
// event to its handler.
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

    // The translated text of the last compile, as written to the page file.
    const QByteArray &pageText() const { return m_pageText; }

    // Opens the source file at `path` into the editor, as 打开 does once a
    // name is chosen (same warnings when it cannot be read).
    void openSource(const QString &path);

public slots:
    void onMainWindowCreated();

    // 文件 menu
    void onOpenSource();
    void onSaveSource();
    void onChooseFont();
    void onSyntaxColouringToggled(bool on);
    void onShowColourChart();
    void onCompilePage();
    void onPreviewPage();

    // 帮助 menu
    void onShowEditFormat();
    void onShowCommandSuffixes();
    void onShowAbout();

    // Control events
    void onCommandItemChosen();
    void onSourceChanged();
    void onSuggestionChosen();
    void onSourceDropped(const QString &path);

private:
    void buildControls();
    void buildMenus();

    std::optional<QByteArray> encodedSource(const QString &refusal);
    std::optional<QByteArray> translatedSource(const QString &refusal);
    void saveThroughDialog(QFileDialog &dialog, const QString &extension, const QByteArray &bytes,
                           const QString &failure);
    void appendToSource(const QString &text);

    Platform &m_platform;

    QLabel *标签1 = nullptr;
    CommandTree *树型框1 = nullptr;
    QLabel *标签2 = nullptr;
    SourceEditor *编辑框1 = nullptr;
    QLabel *标签3 = nullptr;
    QListWidget *列表框1 = nullptr;
    QPlainTextEdit *编辑框2 = nullptr; // the page buffer, never shown
    QFileDialog *通用对话框1 = nullptr; // save source
    QFileDialog *通用对话框2 = nullptr; // open source
    QFileDialog *通用对话框3 = nullptr; // save page
    FontColourDialog *通用对话框4 = nullptr; // editor font and colour

    SourceHighlighter *m_highlighter = nullptr;

    LineEnd m_lineEnd = LineEnd::Lf; // line ends the source is written with
    QByteArray m_pageText;
    // Preview pages live here until the program ends; made at the first
    // preview.
    std::unique_ptr<QTemporaryDir> m_previewFolder;
    int m_previewCount = 0;
};

} // namespace tesselvo
