#include "platform.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tesselvo {

std::optional<QString> DesktopPlatform::runFileDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

void DesktopPlatform::showWarning(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, QStringLiteral("TesselvoV1.31"), text);
}

} // namespace tesselvo
