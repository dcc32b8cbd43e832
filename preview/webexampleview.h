#pragma once

#include "preview/exampleview.h"

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace tesselvo {

class PreviewSchemeHandler;

// The handbook's example drawn by the browser engine, held tighter than
// the live preview: a profile of its own that keeps nothing on disk, the
// page served from memory by the preview's scheme, no scripts, and no
// request but the page's own, so a picture or a link's address reads
// nothing and reaches no one.
class WebExampleView : public ExampleView
{
    Q_OBJECT

public:
    explicit WebExampleView(QWidget *parent = nullptr);
    ~WebExampleView() override;

    void showExample(const QByteArray &page, const QByteArray &charset) override;

    QWebEngineView *view() const { return m_view; }

private:
    QWebEngineProfile *m_profile = nullptr;
    PreviewSchemeHandler *m_scheme = nullptr;
    QWebEnginePage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
};

} // namespace tesselvo
