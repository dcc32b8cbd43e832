/*
 * Answers the Platform calls on a real desktop, each one passed straight to Qt's modal dialogs,
 * warning box, desktop services or standard paths.
 */
#include "platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

namespace tesselvo {

std::optional<QString> DesktopPlatform::runFileDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog with no file, or an empty name, counts as cancelled.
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
    QMessageBox::warning(parent, QStringLiteral("TesselvoV1.31"), text);
}

void DesktopPlatform::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

QString DesktopPlatform::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder where the system names no documents folder.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace tesselvo
