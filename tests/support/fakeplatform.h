#pragma once

#include "shell/platform.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>

// Answers dialogs in a person's place and keeps what the desktop was asked.
class FakePlatform : public tesselvo::Platform
{
public:
    // Answers a file dialog with the name it proposes, as a person taking it.
    static inline const QString kTakeProposal = QStringLiteral("<the proposed name>");

    QStringList fileAnswers; // in order; a null string cancels the dialog
    QStringList dialogsShown; // object names
    QStringList dialogFilters;
    QStringList dialogTitles; // of the file dialogs
    QStringList dialogFolders; // the folder each file dialog opened in
    QStringList proposals; // the name each file dialog proposed
    QList<SaveAnswer> saveAnswers; // in order; without one the question is cancelled
    QList<RestoreAnswer> restoreAnswers; // in order; without one the text is restored
    // Runs while a restore question is on screen, before it is answered.
    std::function<void()> whileRestoreAsked;
    QList<bool> replaceAnswers; // in order; without one the file is kept (取消)
    QStringList replaceQuestions;
    QList<EncodingAnswer> encodingAnswers; // in order; without one the question is closed
    QStringList encodingQuestions; // each with its encoding: "…？ [UTF-8]"
    QList<bool> openAnywayAnswers; // in order; without one the file is not opened (取消)
    QStringList openAnywayQuestions;
    QList<bool> referenceAnswers; // in order; without one nothing is changed (取消)
    QStringList referenceQuestions; // each with its button: "…？ [写成字符引用并保存]"
    QList<bool> goAheadAnswers; // in order; without one the answer is 取消
    QStringList goAheadQuestions; // each with its button: "…？ [打开]"
    bool openingFails = false; // no program on the desktop opens a file
    QStringList questions; // the save and restore questions asked
    QStringList warnings;
    QList<QUrl> openedUrls;
    QString documents;
    // Looks at a window while it would be on screen and answers it; without
    // one every window is closed at once (rejected).
    std::function<int(QDialog &)> onDialog;
    // With this, file dialogs are the real ones, run as the desktop runs
    // them: it is called once a dialog is on screen and works it as a person
    // does (typing, clicking, accepting); the dialog's choice is the answer.
    std::function<void(QFileDialog &)> workFileDialog;

    std::optional<QString> runFileDialog(QFileDialog &dialog) override
    {
        dialogsShown << dialog.objectName();
        dialogFilters << dialog.nameFilters().join(QLatin1Char(';'));
        dialogTitles << dialog.windowTitle();
        dialogFolders << dialog.directory().absolutePath();
        const QString proposed = dialog.selectedFiles().value(0);
        proposals << (QFileInfo(proposed).isDir() ? QString() : QFileInfo(proposed).fileName());
        if (workFileDialog) {
            QTimer::singleShot(0, &dialog, [this, &dialog] { workFileDialog(dialog); });
            return tesselvo::DesktopPlatform().runFileDialog(dialog);
        }
        const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        if (answer.isNull())
            return std::nullopt;
        return answer == kTakeProposal ? proposed : answer;
    }

    // Shows each window and hands it to `look`, which may use QVERIFY and the
    // like, then answers it with `answer`.
    void answerWindows(std::function<void(QDialog &)> look, int answer = QDialog::Rejected)
    {
        onDialog = [look = std::move(look), answer](QDialog &dialog) {
            dialog.show();
            look(dialog);
            return answer;
        };
    }

    int runDialog(QDialog &dialog) override
    {
        dialogsShown << dialog.objectName();
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    void showWarning(QWidget *, const QString &text) override { warnings << text; }

    void openUrl(const QUrl &url) override { openedUrls << url; }

    void openFile(const QString &path, std::function<void()> failed) override
    {
        openedUrls << QUrl::fromLocalFile(path);
        if (openingFails)
            failed();
    }

    QString documentsFolder() override { return documents; }

    SaveAnswer askSaveChanges(QWidget *, const QString &text) override
    {
        questions << text;
        return saveAnswers.isEmpty() ? SaveAnswer::Cancel : saveAnswers.takeFirst();
    }

    RestoreAnswer askRestore(QWidget *, const QString &text) override
    {
        questions << text;
        if (whileRestoreAsked)
            whileRestoreAsked();
        return restoreAnswers.isEmpty() ? RestoreAnswer::Restore : restoreAnswers.takeFirst();
    }

    bool askReplace(QWidget *, const QString &text) override
    {
        replaceQuestions << text;
        return !replaceAnswers.isEmpty() && replaceAnswers.takeFirst();
    }

    EncodingAnswer askEncoding(QWidget *, const QString &text, const QString &encoding) override
    {
        encodingQuestions << text + QStringLiteral(" [%1]").arg(encoding);
        return encodingAnswers.isEmpty() ? EncodingAnswer::Cancel : encodingAnswers.takeFirst();
    }

    bool askOpenAnyway(QWidget *, const QString &text) override
    {
        openAnywayQuestions << text;
        return !openAnywayAnswers.isEmpty() && openAnywayAnswers.takeFirst();
    }

    bool askCharacterReferences(QWidget *, const QString &text, const QString &accept) override
    {
        referenceQuestions << text + QStringLiteral(" [%1]").arg(accept);
        return !referenceAnswers.isEmpty() && referenceAnswers.takeFirst();
    }

    bool askGoAhead(QWidget *, const QString &text, const QString &accept) override
    {
        goAheadQuestions << text + QStringLiteral(" [%1]").arg(accept);
        return !goAheadAnswers.isEmpty() && goAheadAnswers.takeFirst();
    }
};

// Keeps the program's settings and its data folder (recovery files) in a
// test's own folder, so each test starts from the defaults and no test
// touches the user's own; the platform's documents folder lies there too,
// not yet made.
inline void keepProgramFilesIn(const QTemporaryDir &folder, FakePlatform &platform)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       folder.filePath(QStringLiteral("settings")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    platform.documents = folder.filePath(QStringLiteral("文档"));
}

// Answers 网页选项 as a person ticking its boxes and saying 确定.
inline void tickPageOptions(FakePlatform &platform, bool declare, bool utf8, bool commandsOnly)
{
    platform.onDialog = [=](QDialog &dialog) {
        dialog.findChild<QCheckBox *>(QStringLiteral("declareCharset"))->setChecked(declare);
        dialog.findChild<QCheckBox *>(QStringLiteral("utf8"))->setChecked(utf8);
        dialog.findChild<QCheckBox *>(QStringLiteral("commandsOnly"))->setChecked(commandsOnly);
        return int(QDialog::Accepted);
    };
}
