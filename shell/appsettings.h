#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace tesselvo {

// Every choice the program keeps between runs, each under its one key
// (~/.config/Tesselvo/Tesselvo.conf). Each call reads or writes the store
// at once, so two editors running side by side see each other's recent
// files and folders. Windows and dialogs show and return choices; the
// objects that own a choice keep it here.
class AppSettings
{
public:
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings &) = delete;
    AppSettings &operator=(const AppSettings &) = delete;

    // The store's file, for messages and tests.
    QString fileName() const;

    // 文件 → 语法着色: on until turned off.
    bool syntaxColouring() const;
    void setSyntaxColouring(bool on);

    // The bar that says visible text will turn English: shown until 不再提示.
    bool keywordNotice() const;
    void setKeywordNotice(bool on);

    // 文件 → 字体…: the editor's font and text colour; nothing until chosen.
    struct FontChoice
    {
        QFont font;
        QColor colour;
    };
    std::optional<FontChoice> editorFont() const;
    void setEditorFont(const FontChoice &choice);

    // 文件 → 网页选项…, one flag per option; all off until chosen.
    struct PageFlags
    {
        bool declareCharset = false;
        bool utf8 = false;
        bool commandsOnly = false;
    };
    PageFlags pageFlags() const;
    void setPageFlags(const PageFlags &flags);

    // 文件 → 最近打开, newest first, in the form the document stores them.
    QStringList recentFiles() const;
    void setRecentFiles(const QStringList &entries);

    // The folder a source, or a page, was last chosen in.
    enum class Folder { Source, Page };
    QString lastFolder(Folder folder) const;
    void setLastFolder(Folder folder, const QString &path);

    // The size the user last gave a file dialog; invalid until then.
    QSize fileDialogSize() const;
    void setFileDialogSize(QSize size);

    // 实时预览's window, as QWidget::saveGeometry gives it.
    QByteArray previewGeometry() const;
    // Whether 实时预览 was open when the program last ended.
    bool previewOpen() const;
    void setPreviewOpen(bool open);
    void setPreviewGeometry(const QByteArray &geometry);

    // 文件 → 编译到上次的网页: for each source file, the page last written
    // for it and the file that write reached (through a link, if the page's
    // name was one), newest first, in the form the document stores paths.
    struct LastPage
    {
        QString source;
        QString page;
        QString reached;
    };
    QList<LastPage> lastPages() const;
    void setLastPages(const QList<LastPage> &pages);

    // 查看 → 自动换行: off until turned on.
    bool wrapLines() const;
    void setWrapLines(bool on);
    // 查看 → 可调整窗口大小: off until turned on; the window's place and size
    // as QWidget::saveGeometry gives it, kept while it may be resized.
    bool resizableWindow() const;
    void setResizableWindow(bool on);
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray &geometry);

private:
    std::unique_ptr<QSettings> m_store;
};

} // namespace tesselvo
