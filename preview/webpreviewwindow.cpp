#include "preview/webpreviewwindow.h"

#include "preview/previewfiles.h"
#include "preview/previewrequests.h"
#include "preview/previewscheme.h"
#include "shell/platform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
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
#ifdef Q_OS_UNIX
#include <csignal>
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
        if (!event.isTrusted)
            return;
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
    // Whether the element is drawn where it stands: not hidden, not see-
    // through, up to the link that holds it.
    function seen(element, link) {
        for (let e = element; e; e = e.parentElement) {
            const style = getComputedStyle(e);
            if (style.visibility !== 'visible' || Number(style.opacity) < 0.1)
                return false;
            if (e === link)
                break;
        }
        return true;
    }
    function inside(box, x, y) {
        return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
    }
    // Whether the point lies on the link's own drawn text or picture: a
    // link laid over the page, empty or see-through, catches every click
    // meant for the page's text.
    function onLinkAt(link, x, y) {
        const under = document.elementFromPoint(x, y);
        if (link.localName === 'area')
            return !!under && under.localName === 'img' && seen(under, under);
        if (under && link.contains(under) && ['img', 'svg', 'video', 'canvas', 'input'].includes(under.localName))
            return seen(under, link);
        const range = document.caretRangeFromPoint(x, y);
        if (!range || range.startContainer.nodeType !== Node.TEXT_NODE || !link.contains(range.startContainer))
            return false;
        const text = range.startContainer;
        if (!text.parentElement || !seen(text.parentElement, link))
            return false;
        const alpha = getComputedStyle(text.parentElement).color.match(/^rgba\(.*,\s*([\d.]+)\)$/);
        if (alpha && Number(alpha[1]) < 0.1)
            return false;
        const whole = document.createRange();
        whole.selectNodeContents(text);
        for (const box of whole.getClientRects())
            if (inside(box, x, y))
                return true;
        return false;
    }
    // A link a person follows, once the page's own handlers have let it
    // be: the preview itself goes nowhere.
    window.addEventListener('click', function (event) {
        if (!event.isTrusted || event.defaultPrevented || event.button !== 0 || !event.target.closest)
            return;
        const link = event.target.closest('a[href], area[href]');
        if (link && onLinkAt(link, event.clientX, event.clientY))
            console.log(token + JSON.stringify({link: link.href}));
    });
    window.tesselvoShowText = function (k, occurrence) {
        // The text asked for, or the first drawn one after it: the title
        // and other texts the page does not draw have no place to show.
        let reached = false;
        for (const [node, otherKey] of texts()) {
            if (!reached && (otherKey !== k || occurrence-- > 0))
                continue;
            reached = true;
            const range = document.createRange();
            range.selectNodeContents(node);
            const box = range.getBoundingClientRect();
            if (box.width === 0 && box.height === 0)
                continue;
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

constexpr char kNoPeers[] = R"JS(
for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
                    'RTCSessionDescription', 'RTCIceCandidate'])
    delete window[name];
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
                std::function<void(const QString &)> alert, QObject *parent)
        : QWebEnginePage(profile, parent), m_console(std::move(console)), m_alert(std::move(alert))
    {
    }

    // A page of the folder the window itself was asked to show.
    void allow(const QUrl &url) { m_allowed = url.adjusted(QUrl::RemoveFragment); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        const QUrl bare = url.adjusted(QUrl::RemoveFragment);
        // The person's click on a link to it leads there, whether the
        // window's way or the engine's own arrives first.
        if (!m_allowed.isEmpty() && bare == m_allowed)
            return true;
        // The page itself, loaded again, or a place in it.
        return bare == PreviewSchemeHandler::pageUrl()
            && (type != NavigationTypeLinkClicked || url.hasFragment());
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    // A page's alert, confirm and prompt would each hold the person in a
    // window of their own, one after another for as long as the page
    // likes: the text of an alert shows above the page instead, and
    // questions are answered no.
    void javaScriptAlert(const QUrl &, const QString &message) override { m_alert(message); }
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        m_console(message);
    }

private:
    std::function<void(const QString &)> m_console;
    std::function<void(const QString &)> m_alert;
    QUrl m_allowed;
};

WebPreviewWindow::WebPreviewWindow(Platform &platform, QWidget *parent)
    : PreviewWindow(parent), m_platform(platform),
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
    m_requests = new PreviewRequests(m_profile);
    m_profile->setUrlRequestInterceptor(m_requests);
    connect(m_requests, &PreviewRequests::heldChanged, this, &WebPreviewWindow::showHeld);
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    QWebEngineScript script;
    script.setName(QStringLiteral("tesselvo"));
    script.setSourceCode(QString::fromLatin1(kScript).arg(QString::fromLatin1(m_token)));
    // Before any script of the page's own, which could otherwise keep it
    // out by starting to leave the page while it loads.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    m_profile->scripts()->insert(script);
    // Peer connections reach any host without a request the engine lets
    // the window see: the page's own world, in every frame, goes without.
    QWebEngineScript noPeers;
    noPeers.setName(QStringLiteral("tesselvo-no-peers"));
    noPeers.setSourceCode(QString::fromLatin1(kNoPeers));
    noPeers.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noPeers.setWorldId(QWebEngineScript::MainWorld);
    noPeers.setRunsOnSubFrames(true);
    m_profile->scripts()->insert(noPeers);

    m_page = new PreviewPage(
        m_profile, [this](const QString &message) { onConsoleMessage(message); },
        [this](const QString &message) {
            setEvent(QStringLiteral("网页说：%1").arg(message.left(500)));
        },
        this);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("网页"));
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // The person's own clicks reach the page through the view's drawing
    // surface, which the view may make anew.
    m_view->installEventFilter(this);
    if (QWidget *surface = m_view->focusProxy())
        surface->installEventFilter(this);
    connect(m_page, &QWebEnginePage::renderProcessPidChanged, this, [](qint64 pid) {
        if (pid > 0)
            yieldToTheEditor(pid);
    });
    m_loadWait = new QTimer(this);
    m_loadWait->setSingleShot(true);
    m_loadWait->setInterval(kLoadWaitMs);
    connect(m_loadWait, &QTimer::timeout, this, &WebPreviewWindow::onLoaded);
    m_answerWait = new QTimer(this);
    m_answerWait->setSingleShot(true);
    m_answerWait->setInterval(kAnswerWaitMs);
    connect(m_answerWait, &QTimer::timeout, this, &WebPreviewWindow::checkAnswer);
    // A page that goes on moving may never say it has finished.
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (progress == 100)
            onLoaded();
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok)
            m_answered = true;
        onLoaded();
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus || m_dropping)
                    onRenderProcessEnded();
            });

    m_scripts = new QCheckBox(QStringLiteral("运行网页里的脚本"), this);
    m_scripts->setObjectName(QStringLiteral("运行脚本"));
    m_scripts->setToolTip(QStringLiteral(
        "网页里的脚本（<script> 和 onclick 等）只在勾选时运行，只对这个打开的文件有效。"
        "运行时，它们读不到文件夹里文件的内容，也不能向外发送任何东西，网上的东西也不显示。"));
    // Only a click of the person's reaches it: a key meant for the page
    // (a Tab past its last field, then a space) would tick it.
    m_scripts->setFocusPolicy(Qt::NoFocus);
    connect(m_scripts, &QCheckBox::clicked, this, &WebPreviewWindow::onScriptsClicked);
    m_webHeld = new QLabel(this);
    m_webHeld->setObjectName(QStringLiteral("网上的东西"));
    m_webHeld->setWordWrap(true);
    m_showWeb = new QPushButton(QStringLiteral("显示"), this);
    m_showWeb->setObjectName(QStringLiteral("显示网上的东西"));
    m_showWeb->setFocusPolicy(Qt::NoFocus);
    m_showWeb->setToolTip(QStringLiteral(
        "显示网页里来自网上的图片、样式和框架。它们只取一次：之后修改网页，预览不再向网上要任何东西。"
        "网上的字体从不载入。"));
    connect(m_showWeb, &QPushButton::clicked, this, [this] {
        setWebShown(true);
        emit webShownChosen();
    });
    auto *webRow = new QHBoxLayout;
    webRow->addWidget(m_webHeld, 1);
    webRow->addWidget(m_showWeb);
    m_webHeld->hide();
    m_showWeb->hide();
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("说明"));
    m_note->setWordWrap(true);
    m_note->hide();
    m_event = new QLabel(this);
    m_event->setObjectName(QStringLiteral("提示"));
    // One line, whatever its length (a wrapped label would take the page's
    // room); the whole text is its tooltip.
    m_event->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_event->hide();
    m_failure = new QLabel(QStringLiteral("显示网页的进程意外结束了。"), this);
    m_failure->setObjectName(QStringLiteral("进程结束"));
    m_reload = new QPushButton(QStringLiteral("重新载入"), this);
    m_reload->setObjectName(QStringLiteral("重新载入"));
    connect(m_reload, &QPushButton::clicked, this, &WebPreviewWindow::reload);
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
    bar->addWidget(m_scripts);
    bar->addLayout(webRow);
    bar->addWidget(m_note);
    bar->addWidget(m_event);
    bar->addLayout(failureRow);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
}

// The page before its profile: the engine keeps a profile that a page
// still uses.
WebPreviewWindow::~WebPreviewWindow()
{
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

// The scheme serves the newest page from now on, even to a load under way.
void WebPreviewWindow::showPage(const QByteArray &page, const QByteArray &charset,
                             const QString &folder)
{
    m_scheme->setPage(page, "text/html;charset=" + charset);
    m_moved = m_moved || folder != m_scheme->folder();
    m_scheme->setFolder(folder);
    m_waiting = true;
    if (!m_loading)
        load();
}

// Whether the page made from the source is the one shown, not a page of
// the folder, nor an address the page's script moved to.
bool WebPreviewWindow::onPage() const
{
    return m_page->url().adjusted(QUrl::RemoveFragment) == PreviewSchemeHandler::pageUrl();
}

// A reload keeps the scroll position, and the engine keeps showing the old
// page until the new one is drawn. A page that moved its own address
// (history.pushState) or a page of the folder shown meanwhile is left for
// the preview's own address.
void WebPreviewWindow::load()
{
    const bool again = m_shown && !m_moved && m_failure->isHidden() && onPage();
    m_waiting = false;
    m_moved = false;
    m_shown = true;
    m_loading = true;
    m_loadWait->start();
    m_requests->startCounting();
    if (m_scripts->isChecked()) {
        // A process held by a script that never ends takes no new page:
        // it is asked whether it still answers.
        m_answered = false;
        const int asked = ++m_asked;
        m_page->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                              [this, asked](const QVariant &) {
                                  if (asked == m_asked)
                                      m_answered = true;
                              });
        m_answerWait->start();
    }
    if (again) {
        m_page->triggerAction(QWebEnginePage::Reload);
    } else {
        m_page->allow(QUrl());
        m_page->setUrl(PreviewSchemeHandler::pageUrl());
    }
}

void WebPreviewWindow::onLoaded()
{
    if (!m_failure->isHidden())
        return;
    m_loading = false;
    m_loadWait->stop();
    if (m_waiting)
        load();
}

void WebPreviewWindow::checkAnswer()
{

    if (!m_answered && m_scripts->isChecked() && m_failure->isHidden())
        dropUnanswering();
}

// The engine's process is ended and the page shown again, its scripts
// stopped: a script that never ends would hold the next one too.
void WebPreviewWindow::dropUnanswering()
{
    const qint64 pid = m_page->renderProcessPid();
    if (pid <= 0)
        return;
    m_dropping = true;
    {
        const QSignalBlocker quiet(m_scripts);
        m_scripts->setChecked(false);
    }
    applyScripts(false);
    emit scriptsAllowedChosen(false);
    setEvent(QStringLiteral("网页里的脚本 %1 秒没有响应（可能在无休止地运行），"
                            "预览已结束它并停止运行脚本。")
                 .arg(kAnswerWaitMs / 1000));
#ifdef Q_OS_UNIX
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

void WebPreviewWindow::showText(const PageTextPlace &place)
{
    if (!onPage())
        return;
    const QByteArray call = QJsonDocument(QJsonArray {place.text, place.occurrence}).toJson(QJsonDocument::Compact);
    m_page->runJavaScript(QStringLiteral("window.tesselvoShowText && window.tesselvoShowText(...%1)")
                              .arg(QString::fromUtf8(call)),
                          QWebEngineScript::ApplicationWorld);
}

void WebPreviewWindow::setNote(const QString &note)
{
    m_noteText = note;
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void WebPreviewWindow::setEvent(const QString &text)
{
    m_event->setText(text);
    m_event->setToolTip(text);
    m_event->setVisible(!text.isEmpty());
}

void WebPreviewWindow::setScriptsAllowed(bool allowed)
{
    if (m_scripts->isChecked() == allowed)
        return;
    {
        const QSignalBlocker quiet(m_scripts);
        m_scripts->setChecked(allowed);
    }
    applyScripts(allowed);
}

// A person's click on the tick: letting the scripts run is asked once,
// naming what they may then do; stopping them is not.
void WebPreviewWindow::onScriptsClicked(bool allowed)
{
    // Not ticked while the question stands.
    if (allowed) {
        const QSignalBlocker quiet(m_scripts);
        m_scripts->setChecked(false);
    }
    if (allowed
        && !m_platform.askGoAhead(
            this,
            QStringLiteral(
                "运行这个网页里的脚本吗？\n\n"
                "只在你信任写这个网页的人时才运行。运行后，脚本可以改变网页显示的一切，"
                "读到网页本身，也就是你在编辑框里写的文字，"
                "可以运行文件夹里的 .js 文件，显示文件夹里的图片和声音，"
                "但读不到文件夹里任何文件的内容。"
                "运行脚本时，预览不向网上要任何东西，所以脚本什么也发送不出去，网上的图片也不显示。\n\n"
                "这只对现在打开的这个文件有效：关闭它或打开别的文件后，要重新勾选。"),
            QStringLiteral("运行脚本")))
        return;
    if (allowed) {
        const QSignalBlocker quiet(m_scripts);
        m_scripts->setChecked(true);
    }
    applyScripts(allowed);
    emit scriptsAllowedChosen(allowed);
}

// The page is loaded again, with or without its scripts from the start.
void WebPreviewWindow::applyScripts(bool allowed)
{
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, allowed);
    applyWeb();
    loadAgain();
}

// The page shown is loaded again as soon as the one loading lets it.
void WebPreviewWindow::loadAgain()
{
    if (!m_shown)
        return;
    m_waiting = true;
    if (!m_loading)
        load();
}

void WebPreviewWindow::setWebShown(bool shown)
{
    if (m_webShown == shown)
        return;
    m_webShown = shown;
    if (!shown)
        m_scheme->forgetWeb();
    applyWeb();
    loadAgain();
}

// What reaches the web follows the two choices: nothing while the page's
// scripts run, copies once the person said so, else nothing.
void WebPreviewWindow::applyWeb()
{
    const bool scripts = m_scripts->isChecked();
    m_requests->setChoices({scripts, m_webShown});
    m_scheme->setWeb(m_webShown, !scripts);
    showHeld(m_requests->held());
}

void WebPreviewWindow::showHeld(int count)
{
    const bool scripts = m_scripts->isChecked();
    if (count > 0) {
        m_webHeld->setText(
            QStringLiteral("网页里有 %1 个来自网上的东西没有显示").arg(count)
            + (scripts ? QStringLiteral("：运行网页里的脚本时，预览不向网上要任何东西。")
                       : QStringLiteral("。")));
    }
    m_webHeld->setVisible(count > 0);
    m_showWeb->setVisible(count > 0 && !scripts && !m_webShown);
}

void WebPreviewWindow::closeEvent(QCloseEvent *event)
{
    PreviewWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// A click of the person's own, on the page's drawing surface: the window's
// script may report one text and one link for it.
bool WebPreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded)
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
    } else if (event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_textClick = m_linkClick = QDateTime::currentDateTimeUtc();
    }
    return PreviewWindow::eventFilter(watched, event);
}

// Whether a click of the person's own is waiting for its report; it is
// taken. A report comes within moments of its click, or not at all.
bool WebPreviewWindow::takeClick(QDateTime &click)
{
    constexpr qint64 kReportWaitMs = 3000;
    const bool taken = click.isValid()
        && click.msecsTo(QDateTime::currentDateTimeUtc()) <= kReportWaitMs;
    click = QDateTime();
    return taken;
}

// Pages wait until the person asks for them again; a process ended for not
// answering is followed at once by the page without its scripts.
void WebPreviewWindow::onRenderProcessEnded()
{
    m_answerWait->stop();
    if (m_dropping) {
        m_dropping = false;
        m_answered = true;
        m_loading = false;
        m_moved = true;
        m_waiting = true;
        load();
        return;
    }
    m_loadWait->stop();
    m_loading = true;
    m_failure->show();
    m_reload->show();
}

void WebPreviewWindow::reload()
{
    m_failure->hide();
    m_reload->hide();
    load();
}

// Only the web's own pages and mail go to the desktop; a page of the
// source's folder is shown here, in place of the page, until the source
// changes; anything else (a file of the system, a script's address, a
// picture of the folder) is opened nowhere.
void WebPreviewWindow::openLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Asked first, with the whole address: a page may make any text or
    // picture look like something else.
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        if (!url.isValid())
            return;
        const QString address = url.toString(QUrl::FullyEncoded);
        const QString question = scheme == u"mailto"
            ? QStringLiteral("用邮件程序打开 %1？").arg(address)
            : QStringLiteral("在浏览器中打开 %1？").arg(address);
        if (m_platform.askGoAhead(this, question, QStringLiteral("打开")))
            m_platform.openUrl(url);
        return;
    }
    if (scheme.toLatin1() == PreviewSchemeHandler::kScheme) {
        if (url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == PreviewSchemeHandler::pageUrl())
            return;
        const std::optional<QByteArray> file = PreviewFiles::localFile(m_scheme->folder(), url);
        const QByteArray name = file ? file->toLower() : QByteArray();
        if (name.endsWith(".htm") || name.endsWith(".html")) {
            showFolderPage(url);
            return;
        }
    }
    // The preview's own addresses are named by their path in the folder.
    const QString shown = scheme.toLatin1() == PreviewSchemeHandler::kScheme
        ? url.path().mid(1)
        : url.toDisplayString();
    setEvent(QStringLiteral("没有打开链接“%1”：预览只打开网上的网页（http、https）、"
                            "邮件地址和源文件文件夹里的网页。")
                 .arg(shown.left(200)));
}

void WebPreviewWindow::showFolderPage(const QUrl &url)
{
    setEvent(QStringLiteral("正在显示文件夹里的网页“%1”；源文件一有修改，就回到它的网页。")
                 .arg(QFileInfo(url.path()).fileName()));
    m_page->allow(url);
    m_page->setUrl(url);
}

void WebPreviewWindow::onConsoleMessage(const QString &message)
{
    if (!message.startsWith(QString::fromLatin1(m_token)))
        return;
    const QJsonObject click
        = QJsonDocument::fromJson(message.mid(m_token.size()).toUtf8()).object();
    if (click.contains(QStringLiteral("link"))) {
        if (takeClick(m_linkClick))
            openLink(QUrl(click.value(QStringLiteral("link")).toString()));
        return;
    }
    const QString text = click.value(QStringLiteral("text")).toString();
    if (text.isEmpty() || !takeClick(m_textClick) || !onPage())
        return;
    emit textClicked({text, click.value(QStringLiteral("occurrence")).toInt()});
}

} // namespace tesselvo
