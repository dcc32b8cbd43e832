#pragma once

#include "gbktext.h"
#include "page.h"

#include <QByteArray>
#include <QMainWindow>

#include <memory>
#include <optional>

class QFileDialog;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTemporaryDir;
class QTimer;

namespace tesselvo {

class CommandTree;
class FindReplaceDialog;
class FontColourDialog;
class Platform;
class RecoveryFile;
class RecoveryWriter;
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
    // name is chosen (same warnings when it cannot be read, same question
    // when the text has unsaved changes).
    void openSource(const QString &path);

    // At start: offers to bring back text that an editor which did not end
    // cleanly left in its recovery file.
    void offerRecovery();

    // The source file the text was last opened from or saved to; empty for a
    // new text.
    QString sourcePath() const { return m_sourcePath; }
    // Whether the text differs from what was last opened or saved.
    bool hasUnsavedChanges() const;

    // How many source files 最近打开 keeps.
    static constexpr int kRecentCount = 8;
    // Unsaved text reaches the recovery file this long after a change.
    static constexpr int kRecoveryDelayMs = 2000;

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
    void onPageOptions();
    void onOpenRecentSource(const QString &path);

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
    void buildControls();
    void buildMenus();
    void buildEditMenu();

    std::optional<QString> surveySource(const QString &path, TextSurvey &survey);
    std::optional<QString> loadSource(const QString &path, const TextSurvey &survey);
    bool saveSource();
    bool unsavedChangesSettled();
    void setSourceFile(const QString &path);
    void showSourceState();
    void proposeFolder(QFileDialog &dialog) const;
    void rememberFolder(const QFileDialog &dialog, const QString &chosen) const;
    void rememberRecent(const QString &path);
    void fillRecentMenu();
    void onSourceEdited();
    void writeRecovery();
    void onRecoveryWritten(bool ok, const QString &reason);
    void dropRecovery();
    FindReplaceDialog *findReplace();

    std::optional<QByteArray> encodedSource(const QString &refusal);
    std::optional<QByteArray> madePage(const PageOptions &options, const QString &refusal);
    void setLineEnd(LineEnd lineEnd);
    std::optional<QString> saveThroughDialog(QFileDialog &dialog, const QString &extension,
                                             const QByteArray &bytes, const QString &failure);
    void appendToSource(const QString &text);

    Platform &m_platform;

    QLabel *标签1 = nullptr;
    CommandTree *树型框1 = nullptr;
    QLabel *标签2 = nullptr;
    SourceEditor *编辑框1 = nullptr;
    QLabel *标签3 = nullptr;
    QListWidget *列表框1 = nullptr;
    QLabel *标签4 = nullptr; // the source file's name and whether it is saved
    QPlainTextEdit *编辑框2 = nullptr; // the page buffer, never shown
    QFileDialog *通用对话框1 = nullptr; // save source
    QFileDialog *通用对话框2 = nullptr; // open source
    QFileDialog *通用对话框3 = nullptr; // save page
    FontColourDialog *通用对话框4 = nullptr; // editor font and colour

    SourceHighlighter *m_highlighter = nullptr;

    LineEnd m_lineEnd = LineEnd::Lf; // line ends the source is written with
    QString m_sourcePath;
    QMenu *m_recentMenu = nullptr;
    FindReplaceDialog *m_findReplace = nullptr; // made when first asked for
    // Unsaved text goes to the recovery file a little after it changed.
    QTimer *m_recoveryTimer = nullptr;
    std::unique_ptr<RecoveryFile> m_recovery;
    RecoveryWriter *m_recoveryWriter = nullptr; // writes it between events
    bool m_recoveryFailureShown = false;
    QByteArray m_pageText;
    PageOptions m_pageOptions; // how pages are made, kept between runs
    // Preview pages live here until the program ends; made at the first
    // preview.
    std::unique_ptr<QTemporaryDir> m_previewFolder;
    int m_previewCount = 0;
};

} // namespace tesselvo
