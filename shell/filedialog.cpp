#include "shell/filedialog.h"

#include "shell/appsettings.h"
#include "shell/blockingwindow.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace tesselvo {

namespace {

QSize keptFileDialogSize()
{
    const QSize kept = AppSettings().fileDialogSize();
    return kept.isValid() && !kept.isEmpty() ? kept : kFileDialogSize;
}

// Every file dialog opens at the size the user last left one at, in this run
// or an earlier one.
class KeepFileDialogSize : public QObject
{
public:
    explicit KeepFileDialogSize(QWidget *dialog) : QObject(dialog), m_dialog(dialog) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog)
            return false;
        if (event->type() == QEvent::Show) {
            m_dialog->resize(keptFileDialogSize());
            // The name gives way, not the size, type and date.
            if (auto *details = m_dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
                QHeaderView *header = details->header();
                header->setStretchLastSection(false);
                header->setSectionResizeMode(QHeaderView::ResizeToContents);
                header->setSectionResizeMode(0, QHeaderView::Stretch);
            }
        } else if (event->type() == QEvent::Hide)
            AppSettings().setFileDialogSize(m_dialog->size());
        return false;
    }

private:
    QWidget *m_dialog;
};

// Qt's file list writes sizes and times in the system's language; the
// program's is Chinese (qtchinese.h), whatever the system runs in.
class FileListInChinese : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        switch (index.column()) {
        case 1:
            if (!files->isDir(file))
                return QLocale().formattedDataSize(files->size(file), 1,
                                                   QLocale::DataSizeTraditionalFormat);
            break;
        case 3:
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QFileDialog *fileDialog(QWidget *owner, const char *name, const QString &title,
                        QFileDialog::AcceptMode mode, const QStringList &filters)
{
    auto *dialog = new QFileDialog(owner);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new FileListInChinese(dialog));
    dialog->setObjectName(QString::fromUtf8(name));
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    keepBlockingWindowInView(dialog, true);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    dialog->installEventFilter(new KeepFileDialogSize(dialog));
    dialog->resize(keptFileDialogSize());
    // A file is saved to the chosen name with its extension, which may not be
    // the name the dialog sees: the question about replacing a file is asked
    // of the file that will be written, once the dialog is closed.
    if (mode == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

} // namespace tesselvo
