#pragma once

#include "document/longlines.h"
#include "document/pagesettings.h"
#include "files/gbktext.h"
#include "files/textencoding.h"
#include "shell/appsettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QTextDocument;
class QTimer;
class QWidget;

namespace tesselvo {

class DecodingReader;
class LeftRecovery;
class Platform;
class RecoveryFile;
class RecoveryWriter;

// The source text's life as a file: which file it came from and the line
// ends it is written with, whether it has unsaved changes, opening and
// saving it, its recovery file, the recent files and the folders the file
// dialogs propose. It works on the editor's document and asks its questions
// through the platform, so it needs no window beyond an owner for its
// dialogs.
class SourceDocument : public QObject
{
    Q_OBJECT

public:
    // How many source files the recent list keeps.
    static constexpr int kRecentCount = 8;
    // Unsaved text reaches the recovery file this long after a change.
    static constexpr int kRecoveryDelayMs = 2000;

    // Which kind of file a dialog is for: each has its last folder.
    using Folder = AppSettings::Folder;

    // `owner` owns the open and save dialogs (通用对话框2, 通用对话框1) and
    // the messages.
    SourceDocument(QTextDocument *text, Platform &platform, QWidget *owner);
    ~SourceDocument() override;

    // The source file the text was last opened from or saved to; empty for a
    // new text.
    QString path() const { return m_path; }
    // The editor's text this document is the life of.
    QTextDocument *text() const { return m_text; }
    // Whether the text differs from what was last opened or saved.
    bool isModified() const;
    LineEnd lineEnd() const { return m_pageSettings->lineEnd(); }
    // How the text's page is made: the page options and the line ends.
    PageSettings &pageSettings() const { return *m_pageSettings; }
    // What was told of the lines longer than kLongestLine that were broken
    // as the text was opened or restored, until it is saved or replaced;
    // empty when none were.
    QString brokenLines() const { return m_broken; }

    // 打开: asks for a file and opens it.
    void openThroughDialog();
    // Opens the source file at `path`, however it was chosen: the same
    // warnings when it cannot be read, the same question when the text has
    // unsaved changes. A file written in UTF-8 or UTF-16 is read so only
    // when the user says so, and then counts as unsaved: the file still
    // holds it in that encoding, and a save writes GBK. A file that looks
    // like no text is read only when the user says so. A file read whole
    // goes to the recent files; one cut at a zero byte does not. Lines
    // longer than kLongestLine are broken, told with linesBroken, and the
    // text then counts as unsaved.
    void open(const QString &path);
    // A file from the recent list; one that is gone leaves the list.
    void openRecent(const QString &path);
    // 新建: an empty text that belongs to no file yet, once unsaved changes
    // are settled. Whether the text was emptied.
    bool newText();
    // A new text that starts as `text` (an example to learn from): as after
    // 新建 it belongs to no file, and it counts as unsaved, so it is asked
    // about before it goes and saving asks for a name. Whether it came in.
    bool newTextFrom(const QString &text);
    // 保存: writes the text back to its file; a text that has none is asked a
    // name for. Whether it was written.
    bool save();
    // 另存为: asks for a name and writes the text there.
    bool saveAs();
    // Whether nothing unsaved stands in the way any more: there were no
    // changes, they were saved just now, or the user lets them go.
    bool settleUnsavedChanges();
    // The program ends cleanly: nothing is left to recover.
    void close();

    // At start: offers to bring back text that an editor which did not end
    // cleanly left in its recovery file. The file it came from stays, held,
    // until the text is saved or the user lets it go: a crash before that
    // leaves both it and this editor's own recovery file for the next start.
    void offerRecovery();

    // The text as GBK bytes. When characters GBK cannot hold stand in the
    // way, the user is told how many and where (`refusal` with %1 for the
    // reason) and may have them written as character references first,
    // with the button `accept` ("写成字符引用并保存"); a refusal, or
    // characters no reference stands for, give nothing.
    std::optional<QByteArray> encoded(const QString &refusal, const QString &accept);

    // Asks for a name with `dialog` and writes `bytes` to it, with
    // `extension` appended unless it already ends with it. A file that is
    // there already is replaced only when the user agrees. The name proposed
    // is the source file's without its extension. The path written, or
    // nothing.
    std::optional<QString> writeThroughDialog(QFileDialog &dialog, Folder folder,
                                              const QString &extension, const QByteArray &bytes,
                                              const QString &failure);
    // The folder a file of this kind was last chosen in, in this run or an
    // earlier one; empty when none was.
    QString rememberedFolder(Folder folder) const;
    // The file a name chosen in a dialog stands for: the name with
    // `extension` appended, unless it ends with it already (in any letter
    // case; for pages ".html" too).
    static QString withExtension(const QString &chosen, const QString &extension);

    // The recent source files, newest first.
    QStringList recentFiles() const;

signals:
    // The file's name or the unsaved state changed.
    void stateChanged();
    // The whole text was replaced by an opened or recovered one.
    void textReplaced();
    void recentFilesChanged();
    // Long lines of an opened or restored text were broken: `summary` for
    // the state line, `message` the whole of it.
    void linesBroken(const QString &summary, const QString &message);

private:
    std::optional<QString> load(const QString &path, std::optional<qsizetype> &cutAt);
    std::optional<QString> loadWhole(const QString &path, TextEncoding encoding,
                                     std::optional<qsizetype> &cutAt);
    void replaceText(const std::function<LineEnd()> &lineEnd,
                     const std::function<std::optional<QString>()> &next);
    void tellBrokenLines(const QString &where);
    bool askCharacterReferences(const QString &text, const QString &refusal,
                                const QString &accept);
    void writeCharacterReferences(const QString &text, qsizetype count);
    void restore(std::unique_ptr<LeftRecovery> left);
    void setPath(const QString &path);
    bool writeSource(const QString &path, const QByteArray &bytes);
    void setLineEnd(LineEnd lineEnd);
    void proposeFolder(QFileDialog &dialog, Folder folder) const;
    void rememberFolder(Folder folder, const QString &chosen) const;
    void rememberRecent(const QString &path);
    void onEdited();
    void writeRecovery();
    void onRecoveryWritten(bool ok, const QString &reason);
    void dropRecovery();
    void letRestoredGo();

    QTextDocument *m_text;
    Platform &m_platform;
    QWidget *m_owner;
    QFileDialog *通用对话框1 = nullptr; // save source
    QFileDialog *通用对话框2 = nullptr; // open source

    QString m_path;
    PageSettings *m_pageSettings; // the line ends saves write, with the page options
    // Unsaved text goes to the recovery file a little after it changed.
    QTimer *m_recoveryTimer = nullptr;
    std::unique_ptr<RecoveryFile> m_recovery;
    RecoveryWriter *m_recoveryWriter = nullptr; // writes it between events
    bool m_recoveryFailureShown = false;
    // The left recovery file the text was restored from, held until the
    // text is saved or let go.
    std::unique_ptr<LeftRecovery> m_restoredFrom;
    // What the last replaceText() broke, and what was told of it while the
    // text holds it unsaved.
    LineBreaks m_replacedBreaks;
    QString m_broken;
};

} // namespace tesselvo
