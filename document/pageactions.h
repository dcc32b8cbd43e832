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
// the user names, 预览网页 hands it to the system's browser. Both make it
// through the one page function, with the document's page settings.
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
    void openInBrowser();

signals:
    // The compiled page was written to the file at `path`.
    void pageWritten(const QString &path);

private:
    std::optional<QByteArray> madePage(const PageOptions &options, const QString &refusal,
                                       const QString &accept);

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
