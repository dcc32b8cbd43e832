/*
 * Implements Platform for the real desktop with Qt. Questions are QMessageBoxes built only from
 * buttons added by name, and the answer is whichever of those buttons clickedButton reports.
 * runFileDialog runs the dialog, then calls closeCompleterPopups, then reads the selection.
 * closeCompleterPopups gives each dialog one ClosedDialogPopups filter, found again by its object
 * name, and puts it on every completer's popup. The filter hides any popup that shows while the
 * dialog is closed. openFile starts xdg-open on X11 and Wayland and reports failure through
 * signals; elsewhere it reports failure through the desktop services' return value.
 */
#include "shell/platform.h"

#include "shell/programcaption.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace tesselvo {

namespace {

// Keeps a name completer's list from standing on screen while its dialog is
// closed: the list may open late, once the folder's listing arrives, and
// would then lie over the main window and swallow the next click.
class ClosedDialogPopups : public QObject
{
public:
    // The dialog is the QObject parent, so Qt deletes the filter together with the dialog.
    explicit ClosedDialogPopups(QWidget *dialog) : QObject(dialog), m_dialog(dialog)
    {
        // closeCompleterPopups looks the filter up by this exact name; with any other name each
        // call would create another filter.
        setObjectName(QStringLiteral("closedDialogPopups"));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The hiding waits for a zero-delay timer, so it runs after the show has finished. The
        // dialog is checked again then, because it may have been opened in the meantime. Because
        // the popup is the timer's context, the call is dropped if the popup is destroyed first.
        if (event->type() == QEvent::Show && !m_dialog->isVisible())
            if (auto *popup = qobject_cast<QWidget *>(watched))
                QTimer::singleShot(0, popup, [popup, dialog = m_dialog] {
                    if (!dialog->isVisible())
                        popup->hide();
                });
        // The filter only watches: the Show event still reaches the popup.
        return false;
    }

private:
    QWidget *m_dialog;
};

} // namespace

void closeCompleterPopups(QWidget &dialog)
{
    // The filter is made a direct child of the dialog, so a direct-only search is enough, and
    // later runs of the same dialog reuse it.
    QObject *guard = dialog.findChild<QObject *>(QStringLiteral("closedDialogPopups"),
                                                 Qt::FindDirectChildrenOnly);
    if (!guard)
        guard = new ClosedDialogPopups(&dialog);
    // The search is recursive, so it also finds completers that belong to the dialog's inner line
    // edits.
    for (QCompleter *completer : dialog.findChildren<QCompleter *>()) {
        QAbstractItemView *popup = completer->popup();
        // Removing the filter before installing it leaves the popup with a single copy, however
        // often the dialog is run.
        popup->removeEventFilter(guard);
        popup->installEventFilter(guard);
        // A list that is already open when the dialog closes is hidden here; the filter only
        // catches later shows.
        if (!dialog.isVisible())
            popup->hide();
    }
}

std::optional<QString> DesktopPlatform::runFileDialog(QFileDialog &dialog)
{
    const int answer = dialog.exec();
    // This runs whatever the answer was, since a list may open late after an accept or a cancel
    // alike.
    closeCompleterPopups(dialog);
    if (answer != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog with no selection, or with an empty first entry, counts as cancelled.
    // With several files selected, only the first is returned.
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

int DesktopPlatform::runDialog(QDialog &dialog)
{
    return dialog.exec();
}

void DesktopPlatform::showWarning(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, programCaption(), text);
}

void DesktopPlatform::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// On X11 and Wayland desktops xdg-open finds the program; it fails when
// there is none, which the desktop services would not tell.
void DesktopPlatform::openFile(const QString &path, std::function<void()> failed)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The process has no parent and deletes itself with deleteLater in whichever handler fires.
    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    // xdg-open and whatever it starts get no input from this program's standard input.
    opener->setStandardInputFile(QProcess::nullDevice());
    // Only a failure to start is handled here, because then finished never comes. Other errors are
    // followed by finished, which reports them through the exit status.
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         if (failed)
                             failed();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         // A crash or a non-zero exit code means xdg-open found no program, or
                         // could not run it.
                         if ((status != QProcess::NormalExit || code != 0) && failed)
                             failed();
                     });
    // start returns at once; the outcome arrives later through the two signals.
    opener->start();
#else
    // Here the failure is known at once from openUrl's return value.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && failed)
        failed();
#endif
}

QString DesktopPlatform::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation returns an empty string when the location cannot be determined.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

Platform::SaveAnswer DesktopPlatform::askSaveChanges(QWidget *parent, const QString &text)
{
    // NoButton leaves only the buttons added below.
    QMessageBox box(QMessageBox::Warning, programCaption(), text,
                    QMessageBox::NoButton, parent);
    QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Enter saves and Esc cancels. Closing the box also reports the escape button, so it answers
    // Cancel.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    if (box.clickedButton() == discard)
        return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

// Closing the question without an answer restores the text, the choice that
// loses nothing.
Platform::RestoreAnswer DesktopPlatform::askRestore(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, programCaption(), text,
                    QMessageBox::NoButton, parent);
    QPushButton *restore = box.addButton(QStringLiteral("恢复"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("丢弃"), QMessageBox::DestructiveRole);
    box.setDefaultButton(restore);
    // 恢复 is also the escape button, so Esc or closing the box restores. Only a click on 丢弃
    // discards.
    box.setEscapeButton(restore);
    box.exec();
    return box.clickedButton() == restore ? RestoreAnswer::Restore : RestoreAnswer::Discard;
}

} // namespace tesselvo

namespace tesselvo {

// Closing the question without an answer keeps the file.
bool DesktopPlatform::askReplace(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, programCaption(), text,
                    QMessageBox::NoButton, parent);
    QPushButton *replace = box.addButton(QStringLiteral("替换"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // 取消 is the default, so a stray Enter never replaces the file.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

// Esc and the window's close button answer through a button that is not
// shown: the question has two answers, and closing it gives neither.
Platform::EncodingAnswer DesktopPlatform::askEncoding(QWidget *parent, const QString &text,
                                                      const QString &encoding)
{
    QMessageBox box(QMessageBox::Question, programCaption(), text, QMessageBox::NoButton, parent);
    QPushButton *asWritten
        = box.addButton(QStringLiteral("按 %1 读入").arg(encoding), QMessageBox::AcceptRole);
    QPushButton *asGbk = box.addButton(QStringLiteral("按 GBK 读入"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // The hidden button still serves as the escape button. That makes Esc and closing the box
    // return Cancel without showing a third choice.
    cancel->hide();
    box.setDefaultButton(asWritten);
    box.setEscapeButton(cancel);
    box.exec();
    // Both reading choices have AcceptRole, so they are told apart by button identity, not by
    // role.
    if (box.clickedButton() == asWritten)
        return EncodingAnswer::AsWritten;
    if (box.clickedButton() == asGbk)
        return EncodingAnswer::AsGbk;
    return EncodingAnswer::Cancel;
}

// Closing the question without an answer opens nothing.
bool DesktopPlatform::askOpenAnyway(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, programCaption(), text, QMessageBox::NoButton, parent);
    QPushButton *open = box.addButton(QStringLiteral("打开"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Enter and Esc both choose 取消 here.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == open;
}

namespace {

// `accept` or 取消; closing the question is 取消.
bool askAcceptOrCancel(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                       const QString &accept, bool acceptIsDefault)
{
    QMessageBox box(icon, programCaption(), text, QMessageBox::NoButton, parent);
    QPushButton *go = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // acceptIsDefault chooses which button Enter presses; Esc always presses 取消.
    box.setDefaultButton(acceptIsDefault ? go : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}

} // namespace

// Closing the question without an answer changes nothing and writes nothing.
bool DesktopPlatform::askCharacterReferences(QWidget *parent, const QString &text,
                                             const QString &accept)
{
    // The accept button is the default, so Enter writes the references and goes on.
    return askAcceptOrCancel(parent, QMessageBox::Warning, text, accept, true);
}

bool DesktopPlatform::askGoAhead(QWidget *parent, const QString &text, const QString &accept)
{
    // 取消 is the default here, so a key press meant for something else declines.
    return askAcceptOrCancel(parent, QMessageBox::Question, text, accept, false);
}

} // namespace tesselvo
