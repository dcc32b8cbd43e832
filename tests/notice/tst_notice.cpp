#include "addresses.h"
#include "fakeplatform.h"
#include "gbkconv.h"
#include "httpfixture.h"
#include "mainwindow.h"
#include "notice.h"
#include "programexit.h"

#include <QFontInfo>
#include <QLabel>
#include <QNetworkProxy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QByteArray kHeadPath = "/notice/TesselvoV131%CD%B7.htm"; // 头 is CD B7 in GBK
const QByteArray kBodyPath = "/notice/TesselvoV131%C9%ED.htm"; // 身 is C9 ED

QByteArray gbk(const QString &text)
{
    return QByteArray::fromStdString(testsupport::utf8ToGbk(text.toStdString()));
}

struct NoticeSeen
{
    bool shown = false;
    QWidget *owner = nullptr;
    QString heading;
    QString body;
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
    void failedFetchShowsNothing_data();
    void failedFetchShowsNothing();
    void pagesCutAtSizeLimit();
    void noticeWindowLayout();
    void emptyAddressFetchesNothing();
    void builtInAddressesEmptyStartQuietly();
    void homePage_data();
    void homePage();
    void programNameReleasedAtExit();

private:
    NoticeSeen runCheck(const QString &base, std::chrono::milliseconds timeout = 3000ms);

    FakePlatform *platform = nullptr;
    HttpFixture *server = nullptr;
    QWidget *owner = nullptr;
};

void TestNotice::initTestCase()
{
    // The loopback server is reached directly, whatever proxy the machine has.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestNotice::init()
{
    platform = new FakePlatform;
    server = new HttpFixture;
    QVERIFY(server->listen(QHostAddress::LocalHost));
    owner = new QWidget;
}

void TestNotice::cleanup()
{
    delete owner;
    delete server;
    delete platform;
}

NoticeSeen TestNotice::runCheck(const QString &base, std::chrono::milliseconds timeout)
{
    NoticeSeen seen;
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
    tesselvo::NoticeCheck(*platform, owner, base, {timeout, 64 * 1024}).checkNotice();
    return seen;
}

void TestNotice::headDecides_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("bodyText");

    QTest::newRow("exactly 1") << QByteArray("1") << QByteArray("unused") << false << ""
                               << "";
    QTest::newRow("1 and a line end") << QByteArray("1\n") << QByteArray() << true << "1\n"
                                      << "";
    QTest::newRow("1 and CR LF") << QByteArray("1\r\n") << QByteArray() << true << "1\n"
                                 << "";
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

// The check reads the head page; the window reads both pages.
void TestNotice::pageNamesArriveAsGbkBytes()
{
    server->pages[kHeadPath] = {200, "notice"};
    runCheck(server->baseAddress());
    QCOMPARE(server->requests, (QList<QByteArray> {kHeadPath, kHeadPath, kBodyPath}));
}

void TestNotice::failedFetchShowsNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("refused");

    QTest::newRow("server error") << 500 << false << false;
    QTest::newRow("no such page") << 404 << false << false;
    QTest::newRow("moved") << 302 << false << false;
    QTest::newRow("never answers") << 200 << true << false;
    QTest::newRow("connection refused") << 200 << false << true;
}

void TestNotice::failedFetchShowsNothing()
{
    QFETCH(int, status);
    QFETCH(bool, silent);
    QFETCH(bool, refused);

    server->pages[kHeadPath] = {status, "not 1", silent};
    QString base = server->baseAddress();
    if (refused)
        server->close(); // nothing listens on that port any more
    const NoticeSeen seen = runCheck(base, 300ms);
    QVERIFY(!seen.shown);
    QVERIFY(platform->dialogsShown.isEmpty());
}

void TestNotice::pagesCutAtSizeLimit()
{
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
        QCOMPARE(dialog.frameGeometry(), QRect(50, 50, 433, 264)); // no frame offscreen
        auto *heading = dialog.findChild<QLabel *>(QStringLiteral("标签2"));
        auto *body = dialog.findChild<QLabel *>(QStringLiteral("标签1"));
        QVERIFY(heading && body);
        QCOMPARE(heading->geometry(), QRect(8, 8, 408, 48));
        QCOMPARE(body->geometry(), QRect(16, 64, 392, 160));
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
        QCOMPARE(QFontInfo(body->font()).family(), QStringLiteral("AR PL UMing CN"));
    });
    tesselvo::NoticeCheck(*platform, owner, server->baseAddress()).checkNotice();
    QCOMPARE(platform->dialogsShown.size(), 1);
}

void TestNotice::emptyAddressFetchesNothing()
{
    server->pages[kHeadPath] = {200, "not 1"};
    const NoticeSeen seen = runCheck(QString());
    QVERIFY(!seen.shown);
    QVERIFY(server->requests.isEmpty());
    QCOMPARE(tesselvo::appName(), QStringLiteral("TesselvoV131"));
}

void TestNotice::builtInAddressesEmptyStartQuietly()
{
    if (tesselvo::kHomePageAddress[0] || tesselvo::kNoticeBaseAddress[0])
        QSKIP("this build names a home page or notice server");
    tesselvo::MainWindow window(*platform);
    window.onMainWindowCreated();
    QVERIFY(platform->openedUrls.isEmpty());
    QVERIFY(platform->dialogsShown.isEmpty());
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

void TestNotice::programNameReleasedAtExit()
{
    runCheck(QString());
    QCOMPARE(tesselvo::appName(), QStringLiteral("TesselvoV131"));
    tesselvo::onProgramExit();
    QVERIFY(tesselvo::appName().isEmpty());
}

QTEST_MAIN(TestNotice)
#include "tst_notice.moc"
