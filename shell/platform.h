#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QFileDialog;
class QUrl;
class QWidget;

namespace tesselvo {

// What the handlers ask of the desktop: dialogs and windows a person
// answers, messages a person reads, and the desktop's own services. The
// program uses DesktopPlatform; tests answer in a person's place.
class Platform
{
public:
    virtual ~Platform() = default;

    // Shows the dialog modally; the chosen file, or nothing when cancelled.
    virtual std::optional<QString> runFileDialog(QFileDialog &dialog) = 0;

    // Shows the window modally until it is closed; the dialog's result.
    virtual int runDialog(QDialog &dialog) = 0;

    virtual void showWarning(QWidget *parent, const QString &text) = 0;

    // Hands the address to the desktop (browser, picture viewer) without
    // waiting for the program it starts.
    virtual void openUrl(const QUrl &url) = 0;
    // Opens the file with the program the desktop has for its kind, without
    // waiting for it; `failed` runs, perhaps a little later, when there is
    // no such program or it could not be started.
    virtual void openFile(const QString &path, std::function<void()> failed) = 0;

    // The user's documents folder; the home folder on a system without one.
    virtual QString documentsFolder() = 0;

    enum class SaveAnswer { Save, Discard, Cancel };
    // Asks whether to save changes before they would be lost: 保存, 不保存
    // or 取消.
    virtual SaveAnswer askSaveChanges(QWidget *parent, const QString &text) = 0;

    enum class RestoreAnswer { Restore, Discard };
    // Asks whether to bring back text left by an editor that did not end
    // cleanly: 恢复 or 丢弃.
    virtual RestoreAnswer askRestore(QWidget *parent, const QString &text) = 0;

    // Asks whether an existing file may be replaced: 替换 (true) or 取消.
    virtual bool askReplace(QWidget *parent, const QString &text) = 0;

    enum class EncodingAnswer { AsWritten, AsGbk, Cancel };
    // Asks how to read a file written in `encoding` ("UTF-8"), not GBK:
    // 按 UTF-8 读入 or 按 GBK 读入; closing the question reads nothing.
    virtual EncodingAnswer askEncoding(QWidget *parent, const QString &text,
                                       const QString &encoding) = 0;

    // Asks whether to open a file that does not look like text: 打开 (true)
    // or 取消.
    virtual bool askOpenAnyway(QWidget *parent, const QString &text) = 0;

    // Asks whether to write the characters GBK cannot hold as character
    // references and go on: `accept` ("写成字符引用并保存", true) or 取消.
    virtual bool askCharacterReferences(QWidget *parent, const QString &text,
                                        const QString &accept) = 0;

    // Asks before something only the person may decide (a page's scripts
    // let run, an address handed to the browser): `accept` (true) or 取消.
    // 取消 is the default, so that a key meant for the page says no.
    virtual bool askGoAhead(QWidget *parent, const QString &text, const QString &accept) = 0;
};

// Hides the name completers' lists of a dialog that has closed, now and
// whenever one would open later while the dialog stays closed.
void closeCompleterPopups(QWidget &dialog);

class DesktopPlatform : public Platform
{
public:
    std::optional<QString> runFileDialog(QFileDialog &dialog) override;
    int runDialog(QDialog &dialog) override;
    void showWarning(QWidget *parent, const QString &text) override;
    void openUrl(const QUrl &url) override;
    void openFile(const QString &path, std::function<void()> failed) override;
    QString documentsFolder() override;
    SaveAnswer askSaveChanges(QWidget *parent, const QString &text) override;
    RestoreAnswer askRestore(QWidget *parent, const QString &text) override;
    bool askReplace(QWidget *parent, const QString &text) override;
    EncodingAnswer askEncoding(QWidget *parent, const QString &text,
                               const QString &encoding) override;
    bool askOpenAnyway(QWidget *parent, const QString &text) override;
    bool askCharacterReferences(QWidget *parent, const QString &text,
                                const QString &accept) override;
    bool askGoAhead(QWidget *parent, const QString &text, const QString &accept) override;
};

} // namespace tesselvo
