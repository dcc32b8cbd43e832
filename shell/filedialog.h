#pragma once

#include <QFileDialog>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tesselvo {

// One of the window's open or save dialogs, with its object name, title and
// filters; it blocks the window and stays in view while open. The file
// dialogs open at the size the user last gave one, at first wide enough to
// show every column of the file list.
QFileDialog *fileDialog(QWidget *owner, const char *name, const QString &title,
                        QFileDialog::AcceptMode mode, const QStringList &filters);
inline constexpr QSize kFileDialogSize {800, 500};

} // namespace tesselvo
