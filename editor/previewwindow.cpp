#include "previewwindow.h"

#include "platform.h"
#include "previewscheme.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <functional>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace tesselvo {

namespace {

// The window's own script, in a world of its own that the page's scripts
// cannot see: it reports the text under a click and the links a person
// follows, and scrolls to a text. The
// browser's text nodes are matched with the page's texts (PageTexts) by
// what they read and how many that read the same come before them.
constexpr char kScript[] = R"JS(
(function () {
    if (window.tesselvoShowText)
        return;
    const token = '%1';
    function key(s) { return s.replace(/[\s\u00a0\u3000\ufeff]+/g, ''); }
    function texts() {
        const found = [];
        if (!document.documentElement)
            return found;
        const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const parent = node.parentNode ? node.parentNode.nodeName : '';
            if (parent === 'SCRIPT' || parent === 'STYLE')
                continue;
            const k = key(node.data);
            if (k)
                found.push([node, k]);
        }
        return found;
    }
    document.addEventListener('click', function (event) {
        const range = document.caretRangeFromPoint(event.clientX, event.clientY);
        if (!range || range.startContainer.nodeType !== Node.TEXT_NODE)
            return;
        const node = range.startContainer;
        const k = key(node.data);
        if (!k)
            return;
        let occurrence = 0;
        for (const [other, otherKey] of texts()) {
            if (other === node)
                break;
            if (otherKey === k)
                ++occurrence;
        }
        console.log(token + JSON.stringify({text: k, occurrence: occurrence}));
    }, true);
    // A link a person follows, once the page's own handlers have let it
    // be: the preview itself goes nowhere.
    window.addEventListener('click', function (event) {
        if (!event.isTrusted || event.defaultPrevented || event.button !== 0 || !event.target.closest)
            return;
        const link = event.target.closest('a[href], area[href]');
        if (link)
            console.log(token + JSON.stringify({link: link.href}));
    });
    window.tesselvoShowText = function (k, occurrence) {
        for (const [node, otherKey] of texts()) {
            if (otherKey !== k || occurrence-- > 0)
                continue;
            const range = document.createRange();
            range.selectNodeContents(node);
            const box = range.getBoundingClientRect();
            const dy = box.top < 0 || box.bottom > window.innerHeight
                ? box.top - window.innerHeight / 3 : 0;
            const dx = box.left < 0 || box.right > window.innerWidth
                ? box.left - window.innerWidth / 3 : 0;
            window.scrollBy(dx, dy);
            return true;
        }
        return false;
    };
})();
)JS";

// The engine's drawing process gives way to the editor: typing comes
// first. Each of its threads has a niceness of its own, and those it starts
// later take their starter's.
void yieldToTheEditor(qint64 pid)
{
#ifdef Q_OS_LINUX
    constexpr int kNiceness = 10;
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads)
        setpriority(PRIO_PROCESS, static_cast<id_t>(thread.toULongLong()), kNiceness);
#else
    Q_UNUSED(pid);
#endif
}

} // namespace

// The preview's page: it stays on the page it was given, and opens no
// windows (the engine tells a script's navigation from a person's click no
// better than the window's own script does, which hands clicked links to
// the system browser). Frames inside the page go where they like.
class PreviewPage : public QWebEnginePage
{
public:
    PreviewPage(QWebEngineProfile *profile, std::function<void(const QString &)> console,
                QObject *parent)
        : QWebEnginePage(profile, parent), m_console(std::move(console))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        // The page itself, loaded again, or a place in it.
        return url.adjusted(QUrl::RemoveFragment) == PreviewSchemeHandler::pageUrl()
            && (type != NavigationTypeLinkClicked || url.hasFragment());
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        m_console(message);
    }

private:
    std::function<void(const QString &)> m_console;
};

PreviewWindow::PreviewWindow(Platform &platform, QWidget *parent)
    : PagePreview(parent), m_platform(platform),
      m_token(QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ':')
{
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("网页预览"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    PreviewSchemeHandler::registerScheme();
    // Off the record: nothing of the preview is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_scheme = new PreviewSchemeHandler(this);
    m_profile->installUrlSchemeHandler(PreviewSchemeHandler::kScheme, m_scheme);
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    QWebEngineScript script;
    script.setName(QStringLiteral("tesselvo"));
    script.setSourceCode(QString::fromLatin1(kScript).arg(QString::fromLatin1(m_token)));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    m_profile->scripts()->insert(script);

    m_page = new PreviewPage(
        m_profile, [this](const QString &message) { onConsoleMessage(message); }, this);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("网页"));
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_page, &QWebEnginePage::renderProcessPidChanged, this, [](qint64 pid) {
        if (pid > 0)
            yieldToTheEditor(pid);
    });
    m_loadWait = new QTimer(this);
    m_loadWait->setSingleShot(true);
    m_loadWait->setInterval(kLoadWaitMs);
    connect(m_loadWait, &QTimer::timeout, this, &PreviewWindow::onLoaded);
    // A page that goes on moving may never say it has finished.
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (progress == 100)
            onLoaded();
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, &PreviewWindow::onLoaded);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    onRenderProcessEnded();
            });

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("说明"));
    m_note->setWordWrap(true);
    m_note->hide();
    m_failure = new QLabel(QStringLiteral("显示网页的进程意外结束了。"), this);
    m_failure->setObjectName(QStringLiteral("进程结束"));
    m_reload = new QPushButton(QStringLiteral("重新载入"), this);
    m_reload->setObjectName(QStringLiteral("重新载入"));
    connect(m_reload, &QPushButton::clicked, this, &PreviewWindow::reload);
    auto *failureRow = new QHBoxLayout;
    failureRow->addWidget(m_failure, 1);
    failureRow->addWidget(m_reload);
    m_failure->hide();
    m_reload->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QVBoxLayout;
    bar->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_note);
    bar->addLayout(failureRow);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
}

// The page before its profile: the engine keeps a profile that a page
// still uses.
PreviewWindow::~PreviewWindow()
{
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

// The scheme serves the newest page from now on, even to a load under way.
void PreviewWindow::showPage(const QByteArray &page, const QByteArray &charset,
                             const QString &folder)
{
    m_scheme->setPage(page, "text/html;charset=" + charset);
    m_moved = m_moved || folder != m_scheme->folder();
    m_scheme->setFolder(folder);
    m_waiting = true;
    if (!m_loading)
        load();
}

// A reload keeps the scroll position, and the engine keeps showing the old
// page until the new one is drawn.
void PreviewWindow::load()
{
    const bool again = m_shown && !m_moved && m_failure->isHidden();
    m_waiting = false;
    m_moved = false;
    m_shown = true;
    m_loading = true;
    m_loadWait->start();
    if (again)
        m_page->triggerAction(QWebEnginePage::Reload);
    else
        m_page->setUrl(PreviewSchemeHandler::pageUrl());
}

void PreviewWindow::onLoaded()
{
    if (!m_failure->isHidden())
        return;
    m_loading = false;
    m_loadWait->stop();
    if (m_waiting)
        load();
}

void PreviewWindow::showText(const PageTextPlace &place)
{
    const QByteArray call = QJsonDocument(QJsonArray {place.text, place.occurrence}).toJson(QJsonDocument::Compact);
    m_page->runJavaScript(QStringLiteral("window.tesselvoShowText && window.tesselvoShowText(...%1)")
                              .arg(QString::fromUtf8(call)),
                          QWebEngineScript::ApplicationWorld);
}

void PreviewWindow::setNote(const QString &note)
{
    m_noteText = note;
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    PagePreview::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// Pages wait until the person asks for them again.
void PreviewWindow::onRenderProcessEnded()
{
    m_loadWait->stop();
    m_loading = true;
    m_failure->show();
    m_reload->show();
}

void PreviewWindow::reload()
{
    m_failure->hide();
    m_reload->hide();
    load();
}

// A link to a file of the source's folder: the browser is given that file,
// not the preview's own address. A place in the page itself is left to it.
void PreviewWindow::openLink(const QUrl &url)
{
    if (url.scheme().toLatin1() != PreviewSchemeHandler::kScheme) {
        if (url.isValid())
            m_platform.openUrl(url);
        return;
    }
    if (url.adjusted(QUrl::RemoveFragment) == PreviewSchemeHandler::pageUrl())
        return;
    // The address's path climbs no higher than its root.
    QUrl local = QUrl::fromLocalFile(QDir::cleanPath(m_scheme->folder() + url.path()));
    local.setFragment(url.fragment());
    m_platform.openUrl(local);
}

void PreviewWindow::onConsoleMessage(const QString &message)
{
    if (!message.startsWith(QString::fromLatin1(m_token)))
        return;
    const QJsonObject click
        = QJsonDocument::fromJson(message.mid(m_token.size()).toUtf8()).object();
    if (click.contains(QStringLiteral("link"))) {
        openLink(QUrl(click.value(QStringLiteral("link")).toString()));
        return;
    }
    const QString text = click.value(QStringLiteral("text")).toString();
    if (!text.isEmpty())
        emit textClicked({text, click.value(QStringLiteral("occurrence")).toInt()});
}

} // namespace tesselvo
