#pragma once

#include "preview/exampleview.h"
#include "preview/previewwindow.h"

class QLabel;

namespace tesselvo {

// 网页预览 where the browser engine may not start (browserEngineRefusal):
// the window says why, and the editor goes on without it.
class RefusedPreviewWindow : public PreviewWindow
{
    Q_OBJECT

public:
    RefusedPreviewWindow(const QString &why, QWidget *parent = nullptr);

    void showPage(const QByteArray &, const QByteArray &, const QString &) override {}
    void showText(const PageTextPlace &) override {}
    void setNote(const QString &) override {}
    void setScriptsAllowed(bool) override {}
    void setWebShown(bool) override {}

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The handbook's drawing of an example, where the engine may not start.
class RefusedExampleView : public ExampleView
{
    Q_OBJECT

public:
    RefusedExampleView(const QString &why, QWidget *parent = nullptr);

    void showExample(const QByteArray &, const QByteArray &) override {}
};

} // namespace tesselvo
