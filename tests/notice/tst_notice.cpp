/*
 * Tests the notice check, which fetches a head page and then a body page from a base address and
 * shows them in a modal window that FakePlatform answers. Each test gets a fresh FakePlatform,
 * loopback HttpFixture, owner widget and editor from init(), all freed again in cleanup().
 * runCheck() drives a NoticeCheck through the running event loop while a key press waits in the
 * queue, and gathers what the window showed into a NoticeSeen. The rows cover the head page's
 * deciding text, the forms a server may send a page in, failed and hostile servers, proxies and
 * redirects, size limits, the window's layout and the home page.
 */
#include "fakeplatform.h"
#include "gbkconv.h"
#include "httpfixture.h"
#include "notice/notice.h"
#include "proxyfixture.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;
using Manner = HttpFixture::Manner;
using Page = HttpFixture::Page;
// Lets Page serve as a QTest data column and be taken back with QFETCH.
Q_DECLARE_METATYPE(Page)

namespace {

// HttpFixture matches paths byte for byte as they arrived, so the check gets these pages only if
// it sends exactly this percent-encoding; any other path gets 404.
const QByteArray kHeadPath = "/notice/TesselvoV131%CD%B7.htm"; // 头 is CD B7 in GBK
const QByteArray kBodyPath = "/notice/TesselvoV131%C9%ED.htm"; // 身 is C9 ED

// Turns test text into the GBK bytes a server would send, going through UTF-8.
QByteArray gbk(const QString &text)
{
    return QByteArray::fromStdString(testsupport::utf8ToGbk(text.toStdString()));
}

// libcurl takes its proxies from the environment: the tests reach their
// loopback server directly whatever proxy the machine names, and only the
// proxy test names one.
void clearProxies()
{
    // Both spellings of each name are cleared; cleanup() clears them again because
    // proxiesAndRedirects sets http_proxy and no_proxy.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
}

// The room a busy test machine may need beyond a deadline.
constexpr auto kSlack = 250ms;

// One check's record, filled by the lambdas in runCheck() from the window's answer, finished(),
// the editor's edits and a 10 ms tick.
struct NoticeSeen
{
    bool shown = false;
    QWidget *owner = nullptr;
    QString heading;
    QString body;
    // Stays false if checkNotice() blocked until the whole check was done.
    bool returnedAtOnce = false; // checkNotice() came back before the check ended
    bool ended = false;
    std::chrono::milliseconds took {0};
    QString appName; // the check's, from which the page names are made
    // Rewritten on every edit, so it holds whether the posted key press arrived before finished().
    bool typedWhileChecking = false; // a key pressed at the start arrived first
    // Set when the tick fires at a deeper event loop level than the one the test started from.
    bool ownLoopSeen = false; // something in the check ran an event loop of its own
};

} // namespace

class TestNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headDecides_data();
    void headDecides();
    void pageNamesArriveAsGbkBytes();
    void pageForms_data();
    void pageForms();
    void bodyWithNothingVisibleShowsNothing_data();
    void bodyWithNothingVisibleShowsNothing();
    void failedFetchShowsNothing_data();
    void failedFetchShowsNothing();
    void hostileServers_data();
    void hostileServers();
    void abandonedWhileHanging_data();
    void abandonedWhileHanging();
    void proxiesAndRedirects_data();
    void proxiesAndRedirects();
    void pageFetchEndsOnce_data();
    void pageFetchEndsOnce();
    void pagesCutAtSizeLimit();
    void noticeWindowLayout();
    void emptyAddressFetchesNothing();
    void homePage_data();
    void homePage();

private:
    // Besides the time-out, the check gets a 64 KiB size limit, which the endless-body and
    // size-limit rows expect as the length of the cut text.
    NoticeSeen runCheck(const QString &base, std::chrono::milliseconds timeout = 3000ms);

    // Made in init() and deleted in cleanup(); owner is the editor's parent, so deleting owner
    // also deletes the editor.
    FakePlatform *platform = nullptr;
    HttpFixture *server = nullptr;
    QWidget *owner = nullptr;
    QLineEdit *editor = nullptr; // where the user types meanwhile
};

void TestNotice::initTestCase()
{
    clearProxies();
}

// The server listens on any free loopback port; if it cannot listen, the test fails here.
void TestNotice::init()
{
    platform = new FakePlatform;
    server = new HttpFixture;
    QVERIFY(server->listen(QHostAddress::LocalHost));
    owner = new QWidget;
    editor = new QLineEdit(owner);
}

// Owner goes first, which ends any check still running (abandonedWhileHanging expects that) before
// the server closes; abandonedWhileHanging has already set owner to null, so deleting it again
// does nothing.
void TestNotice::cleanup()
{
    delete owner;
    delete server;
    delete platform;
    clearProxies();
}

// Runs a check as the program does, while the user types and the event
// loop goes on; records what the notice window showed.
NoticeSeen TestNotice::runCheck(const QString &base, std::chrono::milliseconds timeout)
{
    NoticeSeen seen;
    // The callback reads the two labels by object name when the check shows its window, and
    // answers it with Accepted.
    platform->answerWindows(
        [&](QDialog &dialog) {
            seen.shown = true;
            seen.owner = dialog.parentWidget();
            if (auto *heading = dialog.findChild<QLabel *>(QStringLiteral("标签2")))
                seen.heading = heading->text();
            if (auto *body = dialog.findChild<QLabel *>(QStringLiteral("标签1")))
                seen.body = body->text();
        },
        QDialog::Accepted);
    // Made with new so it can be deleted below, once it has ended.
    auto *check = new tesselvo::NoticeCheck(*platform, owner, base, {timeout, 64 * 1024});
    QElapsedTimer clock;
    // With check as the context, this lambda and those below are cut off when check is deleted.
    connect(check, &tesselvo::NoticeCheck::finished, check, [&] {
        seen.took = std::chrono::milliseconds(clock.elapsed());
        seen.ended = true;
        seen.appName = check->appName();
    });
    // clear() does not emit textEdited, so only the posted key press can set this.
    connect(editor, &QLineEdit::textEdited, check, [&] { seen.typedWhileChecking = !seen.ended; });
    // A check that waited in an event loop of its own would have this timer
    // fire inside it.
    const int testLoops = QThread::currentThread()->loopLevel();
    QTimer tick;
    connect(&tick, &QTimer::timeout, check,
            [&] { seen.ownLoopSeen |= QThread::currentThread()->loopLevel() > testLoops; });
    tick.start(10ms);
    editor->clear();
    // The posted key waits in the queue, so it reaches the editor only when events are next
    // processed, whether by qWaitFor below or by the check.
    QCoreApplication::postEvent(editor,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));

    clock.start();
    check->checkNotice();
    // Read straight after the call returns: if finished() has already come, the check did its
    // whole work inside checkNotice().
    seen.returnedAtOnce = !seen.ended;
    // Waits up to the time-out plus five seconds; the result is not used because each test checks
    // seen.ended itself.
    static_cast<void>(QTest::qWaitFor([&] { return seen.ended; }, int((timeout + 5s).count())));
    delete check;
    return seen;
}

// A head of exactly "1" shows nothing. "1" with a line end does show, with CR LF read as LF.
// Markup stays as written, and a zero byte ends a page: "1\0more" counts as "1".
void TestNotice::headDecides_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("bodyText");

    QTest::newRow("exactly 1") << QByteArray("1") << QByteArray("unused") << false << ""
                               << "";
    QTest::newRow("1 and a line end") << QByteArray("1\n") << gbk("正文") << true << "1\n"
                                      << "正文";
    QTest::newRow("1 and CR LF") << QByteArray("1\r\n") << gbk("正文") << true << "1\n"
                                 << "正文";
    QTest::newRow("empty head") << QByteArray() << gbk("正文") << true << ""
                                << "正文";
    QTest::newRow("GBK pages") << gbk("新版本发布") << gbk("请到网站下载。\r\n谢谢！") << true
                               << "新版本发布"
                               << "请到网站下载。\n谢谢！";
    QTest::newRow("markup shown as written")
        << gbk("<h1>通知</h1>") << gbk("<b>粗</b><img src=\"http://x/a.png\"><a href=x>链接</a>")
        << true << "<h1>通知</h1>"
        << "<b>粗</b><img src=\"http://x/a.png\"><a href=x>链接</a>";
    QTest::newRow("zero byte after 1") << QByteArray("1\0more", 6) << QByteArray() << false << ""
                                       << "";
    QTest::newRow("zero byte in body")
        << gbk("通知") << gbk("可见") + QByteArray(1, '\0') + gbk("藏") << true << "通知"
        << "可见";
}

// When a window is shown, its parent must be the owner widget passed to the check.
void TestNotice::headDecides()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(bool, shown);
    QFETCH(QString, heading);
    QFETCH(QString, bodyText);

    server->pages[kHeadPath] = {200, head};
    server->pages[kBodyPath] = {200, body};
    const NoticeSeen seen = runCheck(server->baseAddress());
    QCOMPARE(seen.shown, shown);
    if (shown) {
        QCOMPARE(seen.owner, owner);
        QCOMPARE(seen.heading, heading);
        QCOMPARE(seen.body, bodyText);
    }
}

// Each page is fetched once: the head page, then the body page.
void TestNotice::pageNamesArriveAsGbkBytes()
{
    // Only the head page is set; the body path gets the server's 404 page, yet both paths must
    // still be requested, in this order.
    server->pages[kHeadPath] = {200, "notice"};
    runCheck(server->baseAddress());
    QCOMPARE(server->requests, (QList<QByteArray> {kHeadPath, kBodyPath}));
}

// The forms in which an HTTP server may send a page.
void TestNotice::pageForms_data()
{
    // Chunks carry an extension (";x=y") the client has to skip, and a deflated page is a zlib
    // stream. The two "1" rows check that the decision is made on the decoded page.
    QTest::addColumn<Manner>("manner");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("shown");

    QTest::newRow("with its length") << Manner::Answer << gbk("通知") << true;
    QTest::newRow("chunked") << Manner::Chunked << gbk("通知") << true;
    QTest::newRow("chunked 1") << Manner::Chunked << QByteArray("1") << false;
    QTest::newRow("until closed") << Manner::UntilClosed << gbk("通知") << true;
    QTest::newRow("until closed, 1") << Manner::UntilClosed << QByteArray("1") << false;
    QTest::newRow("deflated") << Manner::Deflated << gbk("通知") << true;
}

void TestNotice::pageForms()
{
    QFETCH(Manner, manner);
    QFETCH(QByteArray, head);
    QFETCH(bool, shown);

    server->pages[kHeadPath] = {200, head, manner};
    server->pages[kBodyPath] = {200, gbk("请到网站下载。\r\n谢谢！"), manner};
    const NoticeSeen seen = runCheck(server->baseAddress());
    QCOMPARE(seen.shown, shown);
    if (shown) {
        QCOMPARE(seen.heading, QStringLiteral("通知"));
        QCOMPARE(seen.body, QStringLiteral("请到网站下载。\n谢谢！"));
    }
}

// A body page a person would see nothing of: no window at all, rather
// than an empty one in front of the editor. One visible character is enough.
void TestNotice::bodyWithNothingVisibleShowsNothing_data()
{
    QTest::addColumn<Page>("body");
    QTest::addColumn<bool>("shown");

    // Blanks include a full-width space; a zero byte first leaves nothing before the end of the
    // page.
    QTest::newRow("zero bytes long") << Page {200, ""} << false;
    QTest::newRow("blanks") << Page {200, " \t\r\n" + gbk("　") + "\r\n"} << false;
    QTest::newRow("a zero byte first") << Page {200, QByteArray("\0", 1) + gbk("藏")} << false;
    QTest::newRow("chunked blanks") << Page {200, "\r\n \r\n", Manner::Chunked} << false;
    // A compressed bomb: 16 MiB of zeros or blanks, cut at 64 KiB.
    QTest::newRow("deflated zeros")
        << Page {200, QByteArray(16 << 20, '\0'), Manner::Deflated} << false;
    QTest::newRow("deflated blanks")
        << Page {200, QByteArray(16 << 20, ' '), Manner::Deflated} << false;
    QTest::newRow("one character among blanks") << Page {200, "\r\n  .\r\n"} << true;
    // 1000 blanks lie well inside 64 KiB, so the text after them is reached and shown.
    QTest::newRow("deflated, text after blanks")
        << Page {200, QByteArray(1000, ' ') + gbk("通知"), Manner::Deflated} << true;
}

void TestNotice::bodyWithNothingVisibleShowsNothing()
{
    QFETCH(Page, body);
    QFETCH(bool, shown);

    server->pages[kHeadPath] = {200, gbk("通知")};
    server->pages[kBodyPath] = body;
    const NoticeSeen seen = runCheck(server->baseAddress());
    QVERIFY(seen.ended);
    QCOMPARE(seen.shown, shown);
    QCOMPARE(platform->dialogsShown.size(), shown ? 1 : 0);
    // Even with nothing shown, each page is requested exactly once.
    QCOMPARE(server->requests, (QList<QByteArray> {kHeadPath, kBodyPath}));
}

void TestNotice::failedFetchShowsNothing_data()
{
    QTest::addColumn<Page>("head");
    QTest::addColumn<Page>("body");
    QTest::addColumn<bool>("refused");

    const Page fine {200, "notice"};
    // A 302 sent as a plain answer has no Location header, so it counts as a failure; "not 1"
    // heads show that only the failure keeps the window away.
    QTest::newRow("server error") << Page {500, "not 1"} << fine << false;
    QTest::newRow("no such page") << Page {404, "not 1"} << fine << false;
    QTest::newRow("moved") << Page {302, "not 1"} << fine << false;
    QTest::newRow("never answers") << Page {200, "not 1", Manner::Silent} << fine << false;
    QTest::newRow("cut short") << Page {200, "not 1", Manner::CutShort} << fine << false;
    QTest::newRow("connection refused") << fine << fine << true;
    QTest::newRow("no body page") << fine << Page {404, "not here"} << false;
    QTest::newRow("body cut short") << fine << Page {200, "text", Manner::CutShort} << false;
}

void TestNotice::failedFetchShowsNothing()
{
    QFETCH(Page, head);
    QFETCH(Page, body);
    QFETCH(bool, refused);

    server->pages[kHeadPath] = head;
    server->pages[kBodyPath] = body;
    QString base = server->baseAddress();
    // The address is taken before closing, so the check aims at a port where nothing listens.
    if (refused)
        server->close(); // nothing listens on that port any more
    // A 300 ms time-out keeps the rows whose server never answers short.
    const NoticeSeen seen = runCheck(base, 300ms);
    QVERIFY(seen.ended);
    QVERIFY(!seen.shown);
    QVERIFY(platform->dialogsShown.isEmpty());
}

// Servers that would hold a waiting program: the check ends within the
// time-out and a second whatever they do, the editor takes input all the
// while, and no connection is left open.
void TestNotice::hostileServers_data()
{
    QTest::addColumn<Page>("head");
    QTest::addColumn<Page>("body");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("bodyText");

    const Page fine {200, "notice"};
    // An endless body cut at the 64 KiB limit.
    const QString full = QString(64 * 1024, QLatin1Char('B'));
    QTest::newRow("endless headers")
        << Page {200, "", Manner::EndlessHeaders} << fine << 400 << false << ""
        << "";
    QTest::newRow("one byte a second")
        << Page {200, "notice", Manner::Trickle} << fine << 400 << false << ""
        << "";
    // Both bodies are endless, yet the window shows: the size limit ends each fetch before the
    // time-out does.
    QTest::newRow("endless bodies")
        << Page {200, "A", Manner::EndlessBody} << Page {200, "B", Manner::EndlessBody} << 400
        << true << QString(64 * 1024, QLatin1Char('A')) << full;
    QTest::newRow("head fine, body endless headers")
        << fine << Page {200, "", Manner::EndlessHeaders} << 400 << false << ""
        << "";
    QTest::newRow("head fine, body one byte a second")
        << fine << Page {200, "text", Manner::Trickle} << 400 << false << ""
        << "";
    QTest::newRow("head fine, body endless")
        << fine << Page {200, "B", Manner::EndlessBody} << 400 << true << "notice" << full;
    QTest::newRow("head fine, body never answers")
        << fine << Page {200, "text", Manner::Silent} << 400 << false << ""
        << "";
    // Each page just within the time-out: both together take too long.
    QTest::newRow("each page just in time")
        << Page {200, "notice", Manner::Answer, 1400ms}
        << Page {200, "text", Manner::Answer, 1400ms} << 1500 << false << ""
        << "";
}

void TestNotice::hostileServers()
{
    QFETCH(Page, head);
    QFETCH(Page, body);
    QFETCH(int, timeout);
    QFETCH(bool, shown);
    QFETCH(QString, heading);
    QFETCH(QString, bodyText);

    server->pages[kHeadPath] = head;
    server->pages[kBodyPath] = body;
    const std::chrono::milliseconds limit(timeout);
    const NoticeSeen seen = runCheck(server->baseAddress(), limit);
    QVERIFY(seen.ended);
    // For a 400 ms time-out the check must end within 1650 ms; the message shows the time it took.
    QVERIFY2(seen.took < limit + 1s + kSlack, QByteArray::number(seen.took.count()));
    QVERIFY(seen.returnedAtOnce);
    QVERIFY(seen.typedWhileChecking);
    // The key press reached the editor untouched while the check ran.
    QCOMPARE(editor->text(), QStringLiteral("a"));
    QVERIFY(!seen.ownLoopSeen);
    QCOMPARE(seen.shown, shown);
    QCOMPARE(platform->dialogsShown.size(), shown ? 1 : 0);
    QCOMPARE(seen.heading, heading);
    QCOMPARE(seen.body, bodyText);
    // Polls until the client has closed every connection the server saw.
    QTRY_COMPARE(server->openConnections(), 0);
}

// The program ends (its main window goes) while a page hangs: the check
// lets go at once and closes its connection.
void TestNotice::abandonedWhileHanging_data()
{
    QTest::addColumn<Manner>("manner");
    QTest::newRow("one byte a second") << Manner::Trickle;
    QTest::newRow("never answers") << Manner::Silent;
}

void TestNotice::abandonedWhileHanging()
{
    QFETCH(Manner, manner);

    // A ten-second time-out, so only deleting the owner can end the check this soon; the check is
    // made with new and never deleted here.
    server->pages[kHeadPath] = {200, "notice", Manner::Answer};
    server->pages[kBodyPath] = {200, "B", manner};
    (new tesselvo::NoticeCheck(*platform, owner, server->baseAddress(), {10s, 64 * 1024}))
        ->checkNotice();
    QTRY_COMPARE(server->requests.size(), 2);
    QTest::qWait(100); // the body page is under way
    // The head page's answer closed its connection, so the one still open carries the hanging body
    // page.
    QCOMPARE(server->openConnections(), 1);

    QElapsedTimer clock;
    clock.start();
    delete owner;
    // Set to null so that cleanup()'s delete does nothing.
    owner = nullptr;
    QVERIFY2(clock.elapsed() < 1000, QByteArray::number(clock.elapsed()));
    QTRY_COMPARE(server->openConnections(), 0);
    QVERIFY(platform->dialogsShown.isEmpty());
}

// The proxy the environment names carries each page, unless no_proxy names
// the page's host; the notice may stand up to three redirects away. The
// proxy here passes every request on to the test server.
void TestNotice::proxiesAndRedirects_data()
{
    // The .invalid name never resolves, so only the proxy, which forwards to the test server
    // whatever the host, can carry these requests.
    QTest::addColumn<bool>("unresolvable"); // the notice's host is a name only the proxy can reach
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<bool>("proxied"); // the proxy carries the requests
    QTest::addColumn<int>("redirects"); // before the head page

    QTest::newRow("through the proxy") << true << QByteArray() << true << 0;
    QTest::newRow("no_proxy names the host") << false << QByteArray("127.0.0.1") << false << 0;
    QTest::newRow("no_proxy names another") << false << QByteArray("notice.invalid") << true << 0;
    QTest::newRow("three redirects") << false << QByteArray("127.0.0.1") << false << 3;
    QTest::newRow("four redirects") << false << QByteArray("127.0.0.1") << false << 4;
    QTest::newRow("redirects through the proxy") << true << QByteArray() << true << 3;
}

void TestNotice::proxiesAndRedirects()
{
    QFETCH(bool, unresolvable);
    QFETCH(QByteArray, noProxy);
    QFETCH(bool, proxied);
    QFETCH(int, redirects);

    ProxyFixture proxy(server->serverPort());
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    qputenv("http_proxy", proxy.address());
    if (!noProxy.isEmpty())
        qputenv("no_proxy", noProxy);

    // The head page's address moves on, alternately for good and for now.
    QList<QByteArray> asked {kHeadPath};
    for (int i = 1; i <= redirects; ++i) {
        const QByteArray next = "/notice/moved" + QByteArray::number(i) + ".htm";
        // Odd steps answer 301 and even steps 302, with the next path as the Location.
        server->pages[asked.last()] = {i % 2 ? 301 : 302, next, Manner::Redirect};
        asked << next;
    }
    server->pages[asked.last()] = {200, gbk("通知")};
    server->pages[kBodyPath] = {200, gbk("正文")};
    const bool shown = redirects <= 3;
    // With four redirects the list holds five paths; the first four are kept (the head path and
    // moved1 to moved3), since the check stops before following a fourth.
    asked = asked.first(qMin(redirects, 3) + 1); // the fourth address is never asked for
    if (shown)
        asked << kBodyPath;

    const QString origin = unresolvable
        ? QStringLiteral("http://notice.invalid")
        : QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort());
    const NoticeSeen seen = runCheck(origin + QStringLiteral("/notice/"));
    QCOMPARE(seen.shown, shown);
    if (shown) {
        QCOMPARE(seen.heading, QStringLiteral("通知"));
        QCOMPARE(seen.body, QStringLiteral("正文"));
    }
    QCOMPARE(server->requests, asked);
    QList<QByteArray> throughProxy;
    if (proxied) {
        // The proxy records whole addresses, such as origin followed by kHeadPath.
        for (const QByteArray &path : asked)
            throughProxy << origin.toLatin1() + path;
    }
    QCOMPARE(proxy.requests, throughProxy);
}

// A fetch on its own: finished() comes once, never from inside start(), and
// not again when the time-out passes after it.
void TestNotice::pageFetchEndsOnce_data()
{
    QTest::addColumn<QString>("address"); // %1: the test server's port
    QTest::addColumn<Page>("page");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<bool>("arrives"); // cut to maxBytes

    // %1 is filled with the port in pageFetchEndsOnce.
    const QString http = QStringLiteral("http://127.0.0.1:%1/page");
    QTest::newRow("a page") << http << Page {200, "text"} << 1024 << true;
    QTest::newRow("just the limit") << http << Page {200, QByteArray(10, 'x')} << 10 << true;
    // A page announcing more than sixteen times the limit is no notice: it
    // fails at once rather than coming back cut.
    QTest::newRow("over the limit") << http << Page {200, QByteArray(150, 'x')} << 10 << true;
    QTest::newRow("announced far over") << http << Page {200, QByteArray(170, 'x')} << 10 << false;
    QTest::newRow("not found") << http << Page {404, "text"} << 1024 << false;
    QTest::newRow("never answers") << http << Page {200, "text", Manner::Silent} << 1024 << false;
    // A scheme other than HTTP fails, though the server would answer it.
    QTest::newRow("not HTTP") << QStringLiteral("ftp://127.0.0.1:%1/page") << Page {200, "text"}
                              << 1024 << false;
}

void TestNotice::pageFetchEndsOnce()
{
    QFETCH(QString, address);
    QFETCH(Page, page);
    QFETCH(int, maxBytes);
    QFETCH(bool, arrives);

    server->pages["/page"] = page;
    const auto timeout = 300ms;
    tesselvo::PageFetch fetch(QUrl(address.arg(server->serverPort())), {timeout, maxBytes});
    int heard = 0;
    connect(&fetch, &tesselvo::PageFetch::finished, this, [&] { ++heard; });
    fetch.start();
    // Zero right after start() shows finished() was not emitted inside it.
    QCOMPARE(heard, 0);
    QTRY_COMPARE(heard, 1);
    // Waits out the time-out and 100 ms more, to see that no second finished() comes.
    QTest::qWait(int((timeout + 100ms).count()));
    QCOMPARE(heard, 1);
    QCOMPARE(fetch.page().has_value(), arrives);
    if (arrives)
        QCOMPARE(*fetch.page(), page.body.left(maxBytes));
}

void TestNotice::pagesCutAtSizeLimit()
{
    // 100,000 and 200,000 one-byte characters, each cut to 65,536.
    server->pages[kHeadPath] = {200, QByteArray(100000, 'A')};
    server->pages[kBodyPath] = {200, QByteArray(200000, 'B')};
    const NoticeSeen seen = runCheck(server->baseAddress());
    QVERIFY(seen.shown);
    QCOMPARE(seen.heading, QString(64 * 1024, QLatin1Char('A')));
    QCOMPARE(seen.body, QString(64 * 1024, QLatin1Char('B')));
}

void TestNotice::noticeWindowLayout()
{
    server->pages[kHeadPath] = {200, gbk("通知")};
    server->pages[kBodyPath] = {200, gbk("正文")};
    platform->answerWindows([&](QDialog &dialog) {
        QVERIFY(dialog.isModal());
        // The frame must match the window's own geometry, as no window frame is drawn offscreen.
        QCOMPARE(dialog.frameGeometry(), QRect(50, 50, 433, 264)); // no frame offscreen
        auto *heading = dialog.findChild<QLabel *>(QStringLiteral("标签2"));
        auto *body = dialog.findChild<QLabel *>(QStringLiteral("标签1"));
        QVERIFY(heading && body);
        QCOMPARE(heading->geometry(), QRect(8, 8, 408, 48));
        QCOMPARE(body->geometry(), QRect(16, 64, 392, 160));
        // Plain text is why the markup in headDecides shows as written.
        QCOMPARE(heading->textFormat(), Qt::PlainText);
        QCOMPARE(body->textFormat(), Qt::PlainText);
        QCOMPARE(heading->alignment(), Qt::AlignCenter);
        QVERIFY(!heading->wordWrap());
        QVERIFY(body->wordWrap());
        QVERIFY(body->alignment() & Qt::AlignLeft);
        QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(body->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(heading->font().families().value(0), QStringLiteral("华文行楷"));
        QCOMPARE(heading->font().pixelSize(), 29);
        QVERIFY(heading->font().bold());
        QCOMPARE(body->font().families().value(0), QStringLiteral("宋体"));
        QCOMPARE(body->font().pixelSize(), 16);
        QVERIFY(body->font().bold());
        // The family the body font actually resolves to on the test machine, not only the one
        // asked for.
        QCOMPARE(QFontInfo(body->font()).family(), QStringLiteral("AR PL UMing CN"));
    });
    (new tesselvo::NoticeCheck(*platform, owner, server->baseAddress()))->checkNotice();
    // The check is made with new and left running; cleanup() deletes its owner.
    QTRY_COMPARE(platform->dialogsShown.size(), 1);
}

void TestNotice::emptyAddressFetchesNothing()
{
    server->pages[kHeadPath] = {200, "not 1"};
    // With an empty base nothing is requested, yet the check still reports the name the page paths
    // are made from.
    const NoticeSeen seen = runCheck(QString());
    QVERIFY(!seen.shown);
    QVERIFY(server->requests.isEmpty());
    QCOMPARE(seen.appName, QStringLiteral("TesselvoV131"));
}

void TestNotice::homePage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("none") << "" << QList<QUrl>();
    QTest::newRow("host name") << "www.example.com"
                               << QList<QUrl> {QUrl(QStringLiteral("http://www.example.com"))};
    QTest::newRow("full address") << "https://www.example.com/zh/"
                                  << QList<QUrl> {
                                         QUrl(QStringLiteral("https://www.example.com/zh/"))};
}

void TestNotice::homePage()
{
    QFETCH(QString, address);
    QFETCH(QList<QUrl>, opened);
    tesselvo::launchHomePage(*platform, address);
    QCOMPARE(platform->openedUrls, opened);
}

QTEST_MAIN(TestNotice)
#include "tst_notice.moc"
