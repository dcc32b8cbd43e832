#pragma once

#include "compiler/compile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QTemporaryDir;
class QWidget;

namespace tesselvo {

class Platform;
class SourceDocument;

// What is done with the page the source makes: 编译成网页 writes it to a file
// the user names, 编译到上次的网页 to the file last written for the same
// source, 预览网页 hands it to the system's browser. All make it through the
// one page function, with the document's page settings.
class PageActions : public QObject
{
    Q_OBJECT

public:
    // `owner` owns the save-page dialog (通用对话框3) and the messages.
    PageActions(SourceDocument &document, Platform &platform, QWidget *owner);
    ~PageActions() override;

    // The translated text of the last compile, as written to the page file.
    const QByteArray &pageText() const { return m_pageText; }

    void compile();
    // Writes the page where the last compile of this source file wrote it,
    // in this run or an earlier one, without a dialog. When that is no
    // longer a place for it (a folder or a FIFO stands there now, a link
    // leads elsewhere, the write fails) the warning says why and the dialog
    // asks as 编译成网页 does.
    void compileAgain();
    // Whether there is such a page, in a folder that is still there.
    bool canCompileAgain() const;
    void openInBrowser();

signals:
    // The compiled page was written to the file at `path`.
    void pageWritten(const QString &path);

private:
    std::optional<QByteArray> madePage(const PageOptions &options, const QString &refusal,
                                       const QString &accept);
    bool makePageText();
    void writeThroughDialog();
    void written(const QString &path);

    SourceDocument &m_document;
    Platform &m_platform;
    QWidget *m_owner;
    QFileDialog *通用对话框3 = nullptr; // save page
    QByteArray m_pageText;
    // Preview pages live here until the program ends; made at the first
    // preview.
    std::unique_ptr<QTemporaryDir> m_previewFolder;
    int m_previewCount = 0;
};

} // namespace tesselvo
