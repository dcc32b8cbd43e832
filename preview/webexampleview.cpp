#include "preview/webexampleview.h"

#include "preview/previewscheme.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace tesselvo {

namespace {

// The example's page itself, and nothing else: its pictures, sounds and
// frames have no folder to come from, and nothing is fetched from the web.
class OwnPageOnly : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
        if (info.requestMethod() != "GET" || url != PreviewSchemeHandler::pageUrl())
            info.block(true);
    }
};

// Stays on its example: a link clicked goes nowhere, and no window opens.
class ExamplePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return isMainFrame && type != NavigationTypeLinkClicked
            && url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment)
            == PreviewSchemeHandler::pageUrl();
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

WebExampleView::WebExampleView(QWidget *parent) : ExampleView(parent)
{
    PreviewSchemeHandler::registerScheme();
    // Off the record: nothing of it is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_scheme = new PreviewSchemeHandler(this);
    m_profile->installUrlSchemeHandler(PreviewSchemeHandler::kScheme, m_scheme);
    m_profile->setUrlRequestInterceptor(new OwnPageOnly(m_profile));
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    m_page = new ExamplePage(m_profile, this);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("示例"));
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

// The page before its profile: the engine keeps a profile that a page
// still uses.
WebExampleView::~WebExampleView()
{
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

void WebExampleView::showExample(const QByteArray &page, const QByteArray &charset)
{
    m_scheme->setPage(page, "text/html;charset=" + charset);
    m_page->load(PreviewSchemeHandler::pageUrl());
}

} // namespace tesselvo
