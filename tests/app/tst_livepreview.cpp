// The live preview as a person uses it, drawn by the real browser engine:
// what it shows, how it follows the text and the caret, what it may reach,
// and how it ends.

#include "bytenames.h"
#include "files/gbktext.h"
#include "files/pathbytes.h"
#include "preview/livepreview.h"
#include "preview/previewrequests.h"
#include "preview/previewscheme.h"
#include "app/handbookopener.h"
#include "app/handbookwindow.h"
#include "preview/webexampleview.h"
#include "preview/webpreviewwindow.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <csignal>

#include <sys/stat.h>

using namespace bytenames;
using tesselvo::LivePreview;
using tesselvo::WebPreviewWindow;

// A web server on this machine that keeps the first line of every request
// it gets. It answers with a picture for /picture.png, and with a text that
// any page may read (CORS) for anything else, so that what stops a request
// is the preview, not the server.
class RecordingServer : public QTcpServer
{
public:
    QList<QByteArray> requests;

    RecordingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                requests.append(QByteArray()); // a connection, whatever it says
                const qsizetype index = requests.size() - 1;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
                    m_received[socket] += socket->readAll();
                    const QByteArray &got = m_received[socket];
                    if (!got.contains("\r\n\r\n"))
                        return;
                    requests[index] = got.left(got.indexOf("\r\n"));
                    socket->write(answer(requests[index]));
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

    QString address(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path);
    }

private:
    static QByteArray answer(const QByteArray &request)
    {
        QByteArray type = "text/plain";
        QByteArray body = "from the server";
        if (request.startsWith("GET /picture.png ")) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::green);
            QBuffer buffer(&body);
            body.clear();
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            type = "image/png";
        }
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type
            + "\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QHash<QTcpSocket *, QByteArray> m_received;
};

class TestLivePreview : public WindowTest
{
    Q_OBJECT

private slots:
    void init();
    void showsThePageAsABrowserDoes();
    void followsTheText();
    void keepsTheScrollPosition();
    void saysWhyItIsNotUpdated();
    void largeTextWaitsLonger();
    void readsNothingOutsideTheFolder();
    void keepsTheFolderToItself();
    void largeFilesStreamWithoutHoldingTheWindow();
    void filesServeTheRangeAsked();
    void namesThatAreNotUtf8();
    void linksGoOnlyWhereTheyMay();
    void scriptsRunOnlyWhenAllowed();
    void scriptsReadAndSendNothing();
    void requestsAreJudged_data();
    void requestsAreJudged();
    void theWebWaitsForThePerson();
    void aNewTextHasNoFolder();
    void linksOpenOnlyFromTheirOwnDrawing();
    void onlyAPersonsClickLeadsToTheSource();
    void followsWhateverThePageDoes();
    void followsTheCaret();
    void clickFindsTheSource_data();
    void clickFindsTheSource();
    void survivesTheEngineEnding();
    void closingEndsItsWork();
    void handbookDrawsItsExampleAlone();

private:
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    QString writeSource(const QString &text) const;
    void openPreview();
    QWebEnginePage *page() const;
    bool waitForLoad(const std::function<void()> &change);
    // Runs in a world of the test's own, which sees the page as it is
    // whether or not its own scripts may run; mainWorld is the page's.
    QVariant js(const QString &code, quint32 world = QWebEngineScript::UserWorld) const;
    QVariant pageJs(const QString &code) const { return js(code, QWebEngineScript::MainWorld); }
    void allowScripts();
    QPoint pointOf(const QString &selector) const;
    void clickAt(QPoint point) const;

    QString folder;
};

void TestLivePreview::init()
{
    WindowTest::init();
    window->setPreviewWindowMaker(
        [this](QWidget *owner) { return new WebPreviewWindow(*platform, owner); });
    folder = dir->filePath(QStringLiteral("站点"));
    QVERIFY(QDir().mkpath(folder));
}

QString TestLivePreview::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The text as a source file in the test's folder, opened in the editor.
QString TestLivePreview::writeSource(const QString &text) const
{
    const QString path
        = writeFile(QStringLiteral("页.rrr"), tesselvo::encodeGbk(text, tesselvo::LineEnd::Lf).bytes);
    window->document().open(path);
    return path;
}

// 文件 → 实时预览, as a person chooses it; the page is in once loaded.
void TestLivePreview::openPreview()
{
    QAction *item = nullptr;
    for (QAction *a : window->menuBar()->actions().first()->menu()->actions())
        if (a->text() == QStringLiteral("实时预览"))
            item = a;
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    QVERIFY(waitForLoad([item] { item->trigger(); }));
    QVERIFY(QTest::qWaitForWindowExposed(window->livePreview().window()));
}

QWebEnginePage *TestLivePreview::page() const
{
    auto *preview = qobject_cast<WebPreviewWindow *>(window->livePreview().window());
    return preview ? preview->view()->page() : nullptr;
}

// Makes the change and waits until the page it leads to has loaded.
bool TestLivePreview::waitForLoad(const std::function<void()> &change)
{
    bool started = false;
    bool loaded = false;
    QMetaObject::Connection watch;
    QMetaObject::Connection finished;
    QMetaObject::Connection start;
    auto watchPage = [&] {
        if (QWebEnginePage *p = page()) {
            start = connect(p, &QWebEnginePage::loadStarted, this, [&] { started = true; });
            watch = connect(p, &QWebEnginePage::loadProgress, this,
                            [&](int progress) { loaded = started && progress == 100; });
            finished = connect(p, &QWebEnginePage::loadFinished, this,
                               [&](bool ok) { loaded = loaded || (started && ok); });
        }
    };
    watchPage();
    const QMetaObject::Connection opened = connect(&window->livePreview(), &LivePreview::pageShown,
                                                   this, [&] {
                                                       if (!watch)
                                                           watchPage();
                                                   });
    change();
    const bool done = QTest::qWaitFor([&] { return loaded; }, 20000);
    disconnect(watch);
    disconnect(finished);
    disconnect(start);
    disconnect(opened);
    return done;
}

QVariant TestLivePreview::js(const QString &code, quint32 world) const
{
    // An answer may come after the wait is over, from a process that was
    // held meanwhile: it lands in what it shares with this call.
    struct Answer
    {
        QVariant result;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page()->runJavaScript(code, world, [answer](const QVariant &value) {
        answer->result = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        qWarning("no answer from the page");
    return answer->result;
}

// 运行网页里的脚本, ticked as a person does; the page is loaded again.
void TestLivePreview::allowScripts()
{
    auto *box = window->livePreview().window()->findChild<QCheckBox *>(QStringLiteral("运行脚本"));
    QVERIFY(box && box->isVisible() && !box->isChecked());
    platform->goAheadAnswers = {true};
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    QVERIFY(platform->goAheadAnswers.isEmpty());
    // The page's own world answers nothing until the page is in again.
    QVERIFY(QTest::qWaitFor([&] { return pageJs("document.readyState").toString() == "complete"; }, 20000));
}

// The middle of the element, in the view's own pixels.
QPoint TestLivePreview::pointOf(const QString &selector) const
{
    const QVariantList box = js(QStringLiteral("(() => { const b = document.querySelector('%1')"
                                               ".getBoundingClientRect();"
                                               " return [b.left + b.width / 2, b.top + b.height / 2]; })()")
                                    .arg(selector))
                                 .toList();
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint(-1, -1);
}

void TestLivePreview::clickAt(QPoint point) const
{
    auto *preview = qobject_cast<WebPreviewWindow *>(window->livePreview().window());
    QWidget *surface = preview->view()->focusProxy();
    QTest::mouseClick(surface, Qt::LeftButton, {}, point);
}

void TestLivePreview::showsThePageAsABrowserDoes()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(QDir(folder).mkpath(QStringLiteral("图")));
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("图/球.png"))));
    writeSource(QStringLiteral("<开始><头部><标题>预览</标题></头部><身体 背景颜色=#FFFFCC>\n"
                               "<h1 id=h>你好，世界</h1>\n"
                               "<表格 框线粗细=1 id=t><tr><td>一</td><td>二</td></tr></表格>\n"
                               "<影像 id=p 图片位置=\"图/球.png\">\n"
                               "<img id=gone src=\"没有.png\">\n"
                               "<文字移动>走马灯</文字移动>\n"
                               "</身体><结束>"));
    openPreview();
    QCOMPARE(window->livePreview().window()->windowTitle(), QStringLiteral("网页预览"));
    QCOMPARE(js("document.characterSet").toString(), QStringLiteral("GBK"));
    QCOMPARE(js("document.body.bgColor").toString(), QStringLiteral("#FFFFCC"));
    QCOMPARE(js("document.getElementById('h').textContent").toString(), QStringLiteral("你好，世界"));
    QCOMPARE(js("document.getElementById('t').rows[0].cells[1].textContent").toString(),
             QStringLiteral("二"));
    QCOMPARE(js("document.getElementById('t').border").toString(), QStringLiteral("1"));
    QVERIFY(QTest::qWaitFor([&] { return js("document.getElementById('p').complete").toBool(); }));
    QCOMPARE(js("document.getElementById('p').naturalWidth").toInt(), 40);
    // A missing picture does not stop the rest.
    QCOMPARE(js("document.getElementById('gone').naturalWidth").toInt(), 0);
    QCOMPARE(js("document.querySelector('marquee').textContent").toString(),
             QStringLiteral("走马灯"));
    QCOMPARE(page()->url(), tesselvo::PreviewSchemeHandler::pageUrl());
}

void TestLivePreview::followsTheText()
{
    writeSource(QStringLiteral("<开始><身体><p id=x>一</p></身体><结束>"));
    openPreview();
    QTextCursor cursor(editor()->document());
    cursor.setPosition(editor()->toPlainText().indexOf(u'一') + 1);
    editor()->setTextCursor(cursor);
    QVERIFY(waitForLoad([&] { QTest::keyClicks(editor(), QStringLiteral("abc")); }));
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("一abc"));
    // Under other page options the page is made again at once.
    QVERIFY(waitForLoad([&] {
        tickPageOptions(*platform, true, true, false);
        window->onPageOptions();
    }));
    QCOMPARE(js("document.characterSet").toString(), QStringLiteral("UTF-8"));
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("一abc"));
}

void TestLivePreview::keepsTheScrollPosition()
{
    QString text = QStringLiteral("<开始><身体>\n");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("<p>第 %1 段</p>\n").arg(i);
    writeSource(text + QStringLiteral("<p id=end>完</p></身体><结束>"));
    openPreview();
    js("window.scrollTo(0, 2000)");
    QVERIFY(QTest::qWaitFor([&] { return js("window.scrollY").toInt() == 2000; }));
    QVERIFY(waitForLoad([&] {
        QTextCursor cursor(editor()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("x"));
    }));
    QVERIFY(QTest::qWaitFor([&] { return js("window.scrollY").toInt() == 2000; }));
}

// A character GBK cannot hold: the page before stays, and the window says
// why until the character is gone.
void TestLivePreview::saysWhyItIsNotUpdated()
{
    writeSource(QStringLiteral("<开始><身体><p id=x>一</p></身体><结束>"));
    openPreview();
    auto *note = window->livePreview().window()->findChild<QLabel *>(QStringLiteral("说明"));
    QVERIFY(note && !note->isVisible());
    QTextCursor cursor(editor()->document());
    cursor.setPosition(editor()->toPlainText().indexOf(u'一') + 1);
    cursor.insertText(QStringLiteral("😀"));
    QTRY_VERIFY(note->isVisible());
    QVERIFY2(note->text().startsWith(QStringLiteral("预览没有更新：第 1 行第 18 列的字符“😀”")),
             qPrintable(note->text()));
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("一"));
    QVERIFY(waitForLoad([&] { cursor.deletePreviousChar(); cursor.insertText(QStringLiteral("二")); }));
    QVERIFY(!note->isVisible());
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("一二"));
}

void TestLivePreview::largeTextWaitsLonger()
{
    QString text = QStringLiteral("<开始><身体>\n");
    const QString line = QStringLiteral("<p>一行文字 0123456789 abcdefghij</p>\n");
    const qsizetype lineBytes = tesselvo::encodeGbk(line, tesselvo::LineEnd::Lf).bytes.size();
    for (qsizetype bytes = 0; bytes <= tesselvo::LivePageMaker::kLargeText; bytes += lineBytes)
        text += line;
    editor()->setPlainText(text + QStringLiteral("<p id=end>完</p></身体><结束>"));
    openPreview();
    auto *note = window->livePreview().window()->findChild<QLabel *>(QStringLiteral("说明"));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("文本超过 2 MB：停止输入 2 秒后才更新预览。"));
    QCOMPARE(js("document.getElementById('end').textContent").toString(), QStringLiteral("完"));
}

// Pictures next to the folder, through a link out of it, or as a file
// address of their own do not load; nor can a script read such a file.
void TestLivePreview::readsNothingOutsideTheFolder()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString outside = dir->filePath(QStringLiteral("外.png"));
    QVERIFY(picture.save(outside));
    QVERIFY(QFile::link(outside, QDir(folder).filePath(QStringLiteral("链.png"))));
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("里.png"))));
    writeSource(QStringLiteral("<开始><身体><img id=in src=\"里.png\"><img id=up src=\"../外.png\">"
                               "<img id=link src=\"链.png\"><img id=file src=\"%1\">"
                               "<img id=deep src=\"../../../../../../../%2\"></身体><结束>")
                    .arg(QUrl::fromLocalFile(outside).toString(), outside));
    openPreview();
    QVERIFY(QTest::qWaitFor([&] {
        return js("[...document.images].every(i => i.complete)").toBool();
    }));
    QCOMPARE(js("document.getElementById('in').naturalWidth").toInt(), 40);
    for (const char *id : {"up", "link", "file", "deep"})
        QVERIFY2(js(QStringLiteral("document.getElementById('%1').naturalWidth").arg(id)).toInt() == 0,
                 id);
    js(QStringLiteral("window.read = 'waiting'; fetch('%1').then(r => r.text())"
                      ".then(t => window.read = t, () => window.read = 'refused')")
           .arg(QUrl::fromLocalFile(outside).toString()));
    QVERIFY(QTest::qWaitFor([&] { return js("window.read").toString() != "waiting"; }));
    QCOMPARE(js("window.read").toString(), QStringLiteral("refused"));
}

namespace {

// A WAV file of `size` bytes: its header, then silence, made without
// writing it (a sparse file), and `mark` at `markAt` and at its very end.
constexpr qint64 kWavHeader = 44;
constexpr qint64 kWavBytesPerSecond = 44100 * 2 * 2;

bool makeWav(const QString &path, qint64 size, qint64 markAt, const QByteArray &mark)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    const QByteArray header = "RIFF" + le(quint32(size - 8), 4) + "WAVEfmt " + le(16, 4) + le(1, 2)
        + le(2, 2) + le(44100, 4) + le(quint32(kWavBytesPerSecond), 4) + le(4, 2) + le(16, 2)
        + "data" + le(quint32(size - kWavHeader), 4);
    return f.write(header) == kWavHeader && f.resize(size) && f.seek(markAt)
        && f.write(mark) == mark.size() && f.seek(size - mark.size())
        && f.write(mark) == mark.size();
}

// The bytes this process has read through the system (all its threads).
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The process's resident size now, or its peak (kB), from /proc.
qint64 memoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

constexpr qint64 kLargeFile = 400LL << 20;
constexpr qint64 kMarkAt = 300LL << 20;
const QByteArray kMark = "TESSELVO-MARK";

} // namespace

// A film of 400 MB beside the page, in a video the page updates again and
// again: the window's thread never reads it (between two turns of its
// event loop the process reads no more than a small part of the file), it
// is never held in memory, and the video still learns its whole length.
void TestLivePreview::largeFilesStreamWithoutHoldingTheWindow()
{
    QVERIFY(
        makeWav(QDir(folder).filePath(QStringLiteral("movie.wav")), kLargeFile, kMarkAt, kMark));
    const qint64 residentBefore = memoryKb("VmRSS:");
    {
        // The peak from here on.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    qint64 lastRead = bytesRead();
    qint64 largestRead = 0;
    int turns = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        const qint64 now = bytesRead();
        largestRead = qMax(largestRead, now - lastRead);
        lastRead = now;
        ++turns;
    });
    probe.start(1);
    writeSource(
        QStringLiteral("<开始><身体><p id=x>片</p><video id=v src=\"movie.wav\" "
                       "preload=auto></video></身体><结束>"));
    openPreview();
    const QString ready = QStringLiteral("document.getElementById('v').readyState >= 1");
    QVERIFY(QTest::qWaitFor([&] { return js(ready).toBool(); }, 20000));
    QTextCursor cursor(editor()->document());
    cursor.setPosition(editor()->toPlainText().indexOf(u'片') + 1);
    editor()->setTextCursor(cursor);
    for (int update = 0; update < 4; ++update) {
        QTest::keyClick(editor(), Qt::Key_A);
        const QString shown = QStringLiteral("片") + QString(update + 1, u'a');
        QVERIFY(QTest::qWaitFor([&] {
            return js("document.getElementById('x').textContent").toString() == shown && js(ready).toBool();
        }, 20000));
    }
    probe.stop();
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("片aaaa"));
    QCOMPARE(qRound64(js("document.getElementById('v').duration").toDouble()),
             qRound64(double(kLargeFile - kWavHeader) / kWavBytesPerSecond));
    QVERIFY(turns > 0);
    QVERIFY2(largestRead < kLargeFile / 4, QByteArray::number(largestRead));
    const qint64 peak = memoryKb("VmHWM:");
    qInfo(
        "turns of the window's loop: %d; largest read between two: %lld bytes; resident "
        "before %lld kB, peak since %lld kB",
        turns, largestRead, residentBefore, peak);
    QVERIFY2((peak - residentBefore) * 1024 < kLargeFile / 4, QByteArray::number(peak));
}

// A video seeks far into a large film: the engine asks for the part it
// needs (a Range request) and gets that part. (The page's own scripts may
// not ask for a file at all.)
void TestLivePreview::filesServeTheRangeAsked()
{
    QVERIFY(
        makeWav(QDir(folder).filePath(QStringLiteral("movie.wav")), kLargeFile, kMarkAt, kMark));
    writeSource(QStringLiteral("<开始><身体><video id=v src=\"movie.wav\"></video></身体><结束>"));
    openPreview();
    QVERIFY(QTest::qWaitFor(
        [&] { return js("document.getElementById('v').readyState >= 1").toBool(); }, 20000));
    js("window.seekedTo = -1; const v = document.getElementById('v');"
       " v.onseeked = () => window.seekedTo = v.currentTime; v.currentTime = 2000;");
    QVERIFY(QTest::qWaitFor([&] { return js("window.seekedTo").toInt() >= 0; }, 20000));
    QCOMPARE(js("window.seekedTo").toInt(), 2000);
}

// A source file in a folder whose name is GBK bytes (中文), as an archive
// made on Windows unpacks: it opens, its page reaches the folder's files
// and those of a sub-folder with a GBK name, by the address's bytes or by
// the name written in the text, and a save writes the same file. A FIFO
// there is refused without holding the window.
void TestLivePreview::namesThatAreNotUtf8()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    const QByteArray site = QFile::encodeName(folder) + "/\xD6\xD0\xCE\xC4";
    QVERIFY(makeFolder(site));
    const auto removeSite = qScopeGuard([&] { removeTree(site); });
    QVERIFY(makeFolder(site + "/\xCD\xBC")); // 图
    QVERIFY(makeFile(site + "/\xCD\xBC/\xC7\xF2.png", png)); // 球.png
    QVERIFY(makeFile(site + "/near.png", png));
    QVERIFY(::mkfifo((site + "/pipe.png").constData(), 0600) == 0);
    const QString text = QStringLiteral(
        "<开始><身体><img id=near src=\"near.png\">"
        "<img id=bytes src=\"%CD%BC/%C7%F2.png\">"
        "<img id=written src=\"图/球.png\"><img id=pipe src=\"pipe.png\">"
        "</身体><结束>");
    const QByteArray source = site + "/\xD2\xB3.rrr"; // 页.rrr
    QVERIFY(makeFile(source, tesselvo::encodeGbk(text, tesselvo::LineEnd::Lf).bytes));
    window->document().open(tesselvo::pathFromBytes(source));
    QCOMPARE(platform->warnings, QStringList());
    QCOMPARE(editor()->toPlainText(), text);
    openPreview();
    QVERIFY(QTest::qWaitFor(
        [&] { return js("[...document.images].every(i => i.complete)").toBool(); }, 20000));
    for (const char *id : {"near", "bytes", "written"})
        QVERIFY2(js(QStringLiteral("document.getElementById('%1').naturalWidth").arg(id)).toInt()
                     == 40,
                 id);
    QCOMPARE(js("document.getElementById('pipe').naturalWidth").toInt(), 0);

    QTextCursor cursor(editor()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("存"));
    QVERIFY(window->document().save());
    QCOMPARE(platform->warnings, QStringList());
    QFile saved;
    const int fd = ::open(source.constData(), O_RDONLY);
    QVERIFY(fd >= 0 && saved.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(saved.readAll(),
             tesselvo::encodeGbk(text + QStringLiteral("存"), tesselvo::LineEnd::Lf).bytes);
}

// A page from elsewhere, its scripts let run: it shows the folder's
// picture and page and a picture from the web, but it can neither read a
// file of the folder as data nor send anything to any host.
void TestLivePreview::keepsTheFolderToItself()
{
    writeFile(QStringLiteral("秘密.txt"), "CANARY");
    writeFile(QStringLiteral("框.htm"), "<body>CANARY FRAME</body>");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("图.png"))));
    RecordingServer server;
    QVERIFY(server.isListening());
    QUdpSocket stun; // where a peer connection would look for its address
    QVERIFY(stun.bind(QHostAddress::LocalHost));
    const QString script = QStringLiteral(R"JS(
window.results = {};
function note(name, value) { window.results[name] = String(value); }
try { const x = new XMLHttpRequest(); x.open('GET', '秘密.txt', false); x.send(); note('sync XHR', x.status + x.responseText); }
catch (e) { note('sync XHR', 'refused'); }
{ const x = new XMLHttpRequest(); x.onload = () => note('XHR', x.responseText); x.onerror = () => note('XHR', 'refused');
  x.open('GET', '秘密.txt'); x.send(); }
fetch('秘密.txt').then(r => r.text()).then(t => note('fetch', t), () => note('fetch', 'refused'));
fetch('秘密.txt', {mode: 'no-cors'}).then(r => r.text()).then(t => note('fetch no-cors', t || 'refused'), () => note('fetch no-cors', 'refused'));
window.addEventListener('load', () => {
    const frame = document.getElementById('frame');
    try { const d = frame.contentDocument; note('frame', d ? d.body.textContent : 'refused'); } catch (e) { note('frame', 'refused'); }
    try { note('frame window', frame.contentWindow.document.body.textContent); } catch (e) { note('frame window', 'refused'); }
    const canvas = document.createElement('canvas');
    const context = canvas.getContext('2d');
    context.drawImage(document.getElementById('picture'), 0, 0);
    try { note('canvas', context.getImageData(0, 0, 1, 1).data.join(',')); } catch (e) { note('canvas', 'refused'); }
    try { note('canvas URL', canvas.toDataURL().length); } catch (e) { note('canvas URL', 'refused'); }
    note('beacon', navigator.sendBeacon('%1', 'data'));
    { const x = new XMLHttpRequest(); x.onload = () => note('XHR out', x.responseText); x.onerror = () => note('XHR out', 'refused');
      x.open('POST', '%2'); x.send('data'); }
    fetch('%3', {mode: 'no-cors'}).then(() => note('fetch out', 'sent'), () => note('fetch out', 'refused'));
    try { const w = new WebSocket('%4'); w.onopen = () => note('WebSocket', 'open'); w.onerror = () => note('WebSocket', 'refused'); }
    catch (e) { note('WebSocket', 'refused'); }
    try { const s = new EventSource('%5'); s.onerror = () => note('EventSource', 'refused'); } catch (e) { note('EventSource', 'refused'); }
    document.getElementById('form').submit();
    try { const o = new OffscreenCanvas(4, 4); const c = o.getContext('2d'); c.drawImage(document.getElementById('picture'), 0, 0);
          note('offscreen canvas', c.getImageData(0, 0, 1, 1).data.join(',')); } catch (e) { note('offscreen canvas', 'refused'); }
    const ice = {iceServers: [{urls: 'stun:127.0.0.1:%6'},
                              {urls: 'turn:127.0.0.1:%7?transport=tcp', username: 'a', credential: 'b'}]};
    function peer(Peer, name) {
        try { const c = new Peer(ice); c.createDataChannel('out'); c.createOffer().then(o => c.setLocalDescription(o)); note(name, 'made'); }
        catch (e) { note(name, 'refused'); }
    }
    peer(window.RTCPeerConnection, 'peer');
    // A frame the script made itself, empty: its window is the page's own.
    const blank = document.createElement('iframe');
    document.body.append(blank);
    try { peer(blank.contentWindow.RTCPeerConnection, 'empty frame peer'); } catch (e) { note('empty frame peer', 'refused'); }
    createImageBitmap(document.getElementById('picture')).then(b => {
        const source = 'onmessage = e => { try { const o = new OffscreenCanvas(4, 4); const c = o.getContext("2d"); c.drawImage(e.data, 0, 0);'
            + ' postMessage(c.getImageData(0, 0, 1, 1).data.join(",")); } catch (x) { postMessage("refused"); } };';
        try { const w = new Worker(URL.createObjectURL(new Blob([source]))); w.onmessage = e => note('worker canvas', e.data);
              w.onerror = () => note('worker canvas', 'refused'); w.postMessage(b, [b]); } catch (e) { note('worker canvas', 'refused'); }
    }, () => note('worker canvas', 'refused'));
    try { const c2 = document.createElement('canvas').getContext('2d'); c2.drawImage(document.getElementById('web'), 0, 0);
          note('web canvas', c2.getImageData(0, 0, 1, 1).data.join(',')); } catch (e) { note('web canvas', 'refused'); }
    note('done', 1);
});
)JS")
                               .arg(server.address(QStringLiteral("beacon")),
                                    server.address(QStringLiteral("xhr")),
                                    server.address(QStringLiteral("fetch")),
                                    server.address(QStringLiteral("ws")).replace(QStringLiteral("http:"), QStringLiteral("ws:")),
                                    server.address(QStringLiteral("events")))
                               .arg(stun.localPort())
                               .arg(server.serverPort());
    writeSource(QStringLiteral("<开始><身体><img id=picture src=\"图.png\">"
                               "<img id=web src=\"%1\">"
                               "<iframe id=frame src=\"框.htm\"></iframe>"
                               "<iframe name=sink></iframe>"
                               "<iframe src=\"data:text/html,<script>try { const c = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:%6'}]});"
                               " c.createDataChannel('out'); c.createOffer().then(o => c.setLocalDescription(o)); } catch (e) {}</script>\"></iframe>"
                               "<form id=form method=post target=sink action=\"%2\"><input name=a value=b></form>"
                               "<link rel=prefetch href=\"%3\">"
                               "<a id=ping ping=\"%4\" href=\"#here\">这里</a><p id=here>此处</p>"
                               "<script>%5</script></身体><结束>")
                    .arg(server.address(QStringLiteral("picture.png")),
                         server.address(QStringLiteral("form")),
                         server.address(QStringLiteral("prefetch")),
                         server.address(QStringLiteral("ping")), script)
                    .arg(stun.localPort()));
    openPreview();
    allowScripts();
    QVERIFY(QTest::qWaitFor([&] { return pageJs("window.results && window.results.done").toString() == "1"; }));
    clickAt(pointOf("#ping"));
    QTRY_COMPARE(js("location.hash").toString(), QStringLiteral("#here"));
    // What was sent would have arrived by now.
    QTest::qWait(1500);
    const QVariantMap results = pageJs("window.results").toMap();
    const QStringList channels = {"sync XHR", "XHR", "fetch", "fetch no-cors", "frame", "frame window",
                                  "canvas", "canvas URL", "offscreen canvas", "worker canvas",
                                  "XHR out", "fetch out", "WebSocket", "EventSource",
                                  "peer"};
    for (const QString &channel : channels)
        QVERIFY2(QTest::qWaitFor([&] { return pageJs("window.results").toMap().value(channel) == "refused"; }, 3000),
                 qPrintable(channel + QStringLiteral(": ") + pageJs("window.results").toMap().value(channel).toString()));
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        QVERIFY2(!it.value().toString().contains(QStringLiteral("CANARY")), qPrintable(it.key()));
    // Shown all the same: the folder's picture and page; nothing of the
    // web while the page's scripts run.
    QCOMPARE(js("document.getElementById('picture').naturalWidth").toInt(), 40);
    QCOMPARE(js("document.getElementById('web').naturalWidth").toInt(), 0);
    QVERIFY2(server.requests.isEmpty(), server.requests.join('\n').constData());
    QVERIFY(!stun.hasPendingDatagrams());
}

// Only the web's pages and mail go to the desktop, and only when a person
// clicks; a page of the folder is shown in the preview; nothing else is
// opened, however the address is written.
void TestLivePreview::linksGoOnlyWhereTheyMay()
{
    writeFile(QStringLiteral("下一页.htm"), "<p id=next>NEXT</p>");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("图.png"))));
    struct Link
    {
        const char *id;
        QString href;
        QUrl opened; // empty: nothing
    };
    const QList<Link> links = {
        {"web", QStringLiteral("https://example.org/x"), QUrl(QStringLiteral("https://example.org/x"))},
        {"plain", QStringLiteral("http://example.org/y"), QUrl(QStringLiteral("http://example.org/y"))},
        {"new", QStringLiteral("https://example.org/z\" target=\"_blank"), QUrl(QStringLiteral("https://example.org/z"))},
        {"mail", QStringLiteral("mailto:a@example.org"), QUrl(QStringLiteral("mailto:a@example.org"))},
        {"climb", QStringLiteral("..%2f..%2f..%2f..%2f..%2fetc%2fpasswd"), {}},
        {"up", QStringLiteral("../../../../../../etc/passwd"), {}},
        {"file", QStringLiteral("file:///etc/passwd"), {}},
        {"script", QStringLiteral("javascript:confirm(1)"), {}},
        {"ftp", QStringLiteral("ftp://example.org/f"), {}},
        {"picture", QStringLiteral("图.png"), {}},
    };
    QString body;
    for (const Link &link : links)
        body += QStringLiteral("<p><a id=%1 href=\"%2\">%1</a></p>").arg(QLatin1String(link.id), link.href);
    writeSource(QStringLiteral("<开始><身体>%1<p><a id=near href=\"下一页.htm\">下一页</a></p>"
                               "<script>setTimeout(() => location.href = 'https://example.org/moved', 10);"
                               "document.getElementById('web').click();</script></身体><结束>")
                    .arg(body));
    openPreview();
    allowScripts();
    // Neither the page's script nor its own click leads anywhere.
    QTest::qWait(500);
    QCOMPARE(page()->url(), tesselvo::PreviewSchemeHandler::pageUrl());
    QCOMPARE(platform->openedUrls.size(), 0);
    auto *event = window->livePreview().window()->findChild<QLabel *>(QStringLiteral("提示"));
    for (const Link &link : links) {
        platform->openedUrls.clear();
        platform->goAheadQuestions.clear();
        platform->goAheadAnswers = {true};
        event->clear();
        clickAt(pointOf(QStringLiteral("#") + QLatin1String(link.id)));
        if (link.opened.isEmpty()) {
            QTRY_VERIFY2(!event->text().isEmpty(), link.id);
            QVERIFY2(event->text().startsWith(QStringLiteral("没有打开链接")), qPrintable(event->text()));
            QVERIFY(platform->goAheadQuestions.isEmpty());
        } else {
            QTRY_COMPARE(platform->openedUrls.size(), 1);
            QCOMPARE(platform->openedUrls[0], link.opened);
            // Only once the person has seen the whole address.
            QCOMPARE(platform->goAheadQuestions.size(), 1);
            QVERIFY2(platform->goAheadQuestions[0].contains(link.opened.toString() + QStringLiteral("？ [打开]")),
                     qPrintable(platform->goAheadQuestions[0]));
        }
        QCOMPARE(platform->openedUrls.size(), link.opened.isEmpty() ? 0 : 1);
        QCOMPARE(page()->url(), tesselvo::PreviewSchemeHandler::pageUrl());
    }
    // 取消: nothing is opened.
    platform->openedUrls.clear();
    platform->goAheadQuestions.clear();
    platform->goAheadAnswers.clear();
    clickAt(pointOf("#web"));
    QTRY_COMPARE(platform->goAheadQuestions.size(), 1);
    QVERIFY(platform->goAheadQuestions[0].startsWith(QStringLiteral("在浏览器中打开 https://example.org/x？")));
    QTest::qWait(200);
    QVERIFY(platform->openedUrls.isEmpty());
    // The folder's page, in the preview, until the source changes.
    QVERIFY(waitForLoad([&] { clickAt(pointOf("#near")); }));
    QCOMPARE(js("document.getElementById('next').textContent").toString(), QStringLiteral("NEXT"));
    QVERIFY(event->text().contains(QStringLiteral("下一页.htm")));
    QCOMPARE(platform->openedUrls.size(), 0);
    QVERIFY(waitForLoad([&] { editor()->moveCursor(QTextCursor::End); QTest::keyClicks(editor(), QStringLiteral("x")); }));
    QCOMPARE(page()->url(), tesselvo::PreviewSchemeHandler::pageUrl());
    QCOMPARE(js("document.getElementById('near').textContent").toString(), QStringLiteral("下一页"));
}

// The page's scripts run only when the person lets them: a click on the
// tick, and a question answered. Keys meant for the page never reach the
// tick (a form whose second field is only drawn: Tab leaves the page), and
// the leave lasts while the file stays open, never for another file under
// its name.
void TestLivePreview::scriptsRunOnlyWhenAllowed()
{
    const QString page = QStringLiteral(
        "<开始><身体><form><input id=first> <span id=second style=\"display:inline-block;"
        "border:1px solid gray;width:12em;height:1.2em\"></span></form><p id=x>静</p>"
        "<script>document.getElementById('x').textContent = '动';</script></身体><结束>");
    const QString first = writeSource(page);
    openPreview();
    auto *preview = window->livePreview().window();
    auto *box = preview->findChild<QCheckBox *>(QStringLiteral("运行脚本"));
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("静"));
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));
    clickAt(pointOf("#first"));
    QTRY_COMPARE(js("document.activeElement.id").toString(), QStringLiteral("first"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zhang"));
    QTRY_COMPARE(js("document.getElementById('first').value").toString(), QStringLiteral("Zhang"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(300);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" San Li "));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::qWait(500);
    QVERIFY(!box->isChecked());
    QVERIFY(platform->goAheadQuestions.isEmpty());
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("静"));

    // A click asks, naming what the scripts may do; 取消 leaves them off.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCOMPARE(platform->goAheadQuestions.size(), 1);
    for (const char *said : {"运行这个网页里的脚本吗", "编辑框里写的文字", "读不到文件夹里任何文件的内容",
                             "不向网上要任何东西", "只对现在打开的这个文件有效"})
        QVERIFY2(platform->goAheadQuestions[0].contains(QString::fromUtf8(said)), said);
    QVERIFY(!box->isChecked());
    QTest::qWait(300);
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("静"));
    allowScripts();
    QTRY_COMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("动"));

    // Another file, and the first opened again: not unless allowed anew.
    const QString second = QDir(folder).filePath(QStringLiteral("另一页.rrr"));
    QVERIFY(QFile::copy(first, second));
    QVERIFY(waitForLoad([&] { window->document().open(second); }));
    QVERIFY(!box->isChecked());
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("静"));
    QVERIFY(waitForLoad([&] { window->document().open(first); }));
    QVERIFY(!box->isChecked());
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("静"));
    // Allowed, then another file lands under its name and is opened.
    allowScripts();
    QTRY_COMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("动"));
    QVERIFY(QFile::remove(first));
    QVERIFY(QFile::copy(second, first));
    QVERIFY(waitForLoad([&] { window->document().open(first); }));
    QVERIFY(!box->isChecked());
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("静"));
}

// A page whose scripts run, with every way a review found to read the
// folder's files or the person's typing and send them to a host: the host
// gets nothing at all, not even a connection, and no file's words reach the
// page's scripts.
void TestLivePreview::scriptsReadAndSendNothing()
{
    writeFile(QStringLiteral("data.json"), "{\"secret\": \"CANARY-JSON\"}");
    writeFile(QStringLiteral("style.css"), ".CANARY-CSS { color: red }");
    writeFile(QStringLiteral(".env"), "TOKEN CANARY-ENV");
    writeFile(QStringLiteral("pin.txt"), "MyBankPassword:CANARY-PIN");
    writeFile(QStringLiteral("sub/lib.js"), "var fromLib = 'lib';");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("图.png"))));
    RecordingServer server;
    QVERIFY(server.isListening());
    const QString script = QStringLiteral(R"JS(
window.results = {};
function note(name, value) {
    results[name] = String(value);
    new Image().src = '%1?' + encodeURIComponent(name + '=' + value);
}
window.addEventListener('error', e => { if (e instanceof ErrorEvent) note('error ' + Object.keys(results).length, e.message); }, true);
import('./data.json', {assert: {type: 'json'}}).then(m => note('json', JSON.stringify(m.default)), () => note('json', 'refused'));
import('./style.css', {assert: {type: 'css'}}).then(m => note('css module', [...m.default.cssRules].map(r => r.cssText).join()), () => note('css module', 'refused'));
import('./sub/lib.js').then(() => note('js module', 'loaded'), () => note('js module', 'refused'));
window.addEventListener('load', () => {
    for (const sheet of document.styleSheets)
        try { note('css rules', [...sheet.cssRules].map(r => r.cssText).join()); } catch (e) { note('css rules', 'refused'); }
    note('VideoFrame', typeof VideoFrame);
    try { const f = new VideoFrame(document.getElementById('picture'), {timestamp: 0});
          const b = new Uint8Array(f.allocationSize()); f.copyTo(b).then(() => note('pixels', b.join(',')), () => note('pixels', 'refused')); }
    catch (e) { note('pixels', 'refused'); }
    setInterval(() => note('typed', document.body.innerText), 100);
    const frame = document.createElement('iframe'); frame.src = '%1?frame'; document.body.append(frame);
    note('done', 1);
});
)JS").arg(server.address(QString()));
    writeSource(QStringLiteral("<开始><头部><link rel=stylesheet href=\"style.css\"><link rel=stylesheet href=\"pin.txt\">"
                               "<link rel=preconnect href=\"%1\"><link rel=dns-prefetch href=\"%1\"></头部>"
                               "<身体><img id=picture src=\"图.png\"><p>写：</p>"
                               "<script src=\".env\"></script><script charset=utf-16le src=\"pin.txt\"></script>"
                               "<script src=\"sub/lib.js\"></script><script>%2</script></身体><结束>\n")
                    .arg(server.address(QString()), script));
    openPreview();
    allowScripts();
    QVERIFY(QTest::qWaitFor([&] { return pageJs("window.results && window.results.done").toString() == "1"; }));
    // The person's typing, each pause a page shown again.
    QTextCursor end(editor()->document());
    end.movePosition(QTextCursor::End);
    editor()->setTextCursor(end);
    for (const QString &typed : {QStringLiteral("张三"), QStringLiteral("13800138000")}) {
        editor()->insertPlainText(typed);
        QTRY_VERIFY_WITH_TIMEOUT(js("document.body.innerText").toString().contains(typed), 10000);
    }
    QTRY_VERIFY(pageJs("window.results.typed").toString().contains(QStringLiteral("张三13800138000")));
    QTest::qWait(1500);
    QVERIFY2(server.requests.isEmpty(), server.requests.join('\n').constData());
    const QVariantMap results = pageJs("window.results").toMap();
    for (const char *refused : {"json", "css module", "js module", "css rules", "pixels"})
        QVERIFY2(results.value(QString::fromLatin1(refused)) == "refused",
                 qPrintable(QStringLiteral("%1: %2").arg(refused, results.value(QString::fromLatin1(refused)).toString())));
    QCOMPARE(results.value(QStringLiteral("VideoFrame")).toString(), QStringLiteral("undefined"));
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        QVERIFY2(!it.value().toString().contains(QStringLiteral("CANARY")), qPrintable(it.key() + ": " + it.value().toString()));
    // A script of the folder still runs, as from a page opened from disk.
    QCOMPARE(pageJs("window.fromLib").toString(), QStringLiteral("lib"));
}

using Type = tesselvo::PreviewRequests::Type;
using Verdict = tesselvo::PreviewRequests::Verdict;
Q_DECLARE_METATYPE(Verdict)

// What each request meets, by its address and kind and the person's two
// choices; and the copy of a web address leads back to it.
void TestLivePreview::requestsAreJudged_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("scripts");
    QTest::addColumn<bool>("web");
    QTest::addColumn<Verdict>("verdict");
    const QString page = QStringLiteral("tesselvo-preview://page/");
    const QString web = QStringLiteral("http://example.org/a/b.png?x=1");
    struct Row
    {
        const char *name;
        QString url;
        Type type;
        bool scripts, web;
        Verdict verdict;
    };
    const Row rows[] = {
        {"folder picture", page + "a.png", Type::ResourceTypeImage, false, false, Verdict::Go},
        {"folder script", page + "sub/a.JS", Type::ResourceTypeScript, true, false, Verdict::Go},
        {"folder text as a script", page + "pin.txt", Type::ResourceTypeScript, true, false, Verdict::Refuse},
        {"folder .env as a script", page + ".env", Type::ResourceTypeScript, true, false, Verdict::Refuse},
        {"folder style", page + "a.css", Type::ResourceTypeStylesheet, false, false, Verdict::Go},
        {"folder text as a style", page + "a.txt", Type::ResourceTypeStylesheet, false, false, Verdict::Refuse},
        {"folder fetch", page + "a.json", Type::ResourceTypeXhr, true, false, Verdict::Refuse},
        {"web picture", web, Type::ResourceTypeImage, false, false, Verdict::Hold},
        {"web picture shown", web, Type::ResourceTypeImage, false, true, Verdict::Copy},
        {"web picture, scripts", web, Type::ResourceTypeImage, true, true, Verdict::Hold},
        {"web frame shown", web, Type::ResourceTypeSubFrame, false, true, Verdict::Copy},
        {"web font shown", web, Type::ResourceTypeFontResource, false, true, Verdict::Refuse},
        {"web page", web, Type::ResourceTypeMainFrame, false, true, Verdict::Refuse},
        {"web fetch", web, Type::ResourceTypeXhr, false, true, Verdict::Refuse},
        {"copy", QStringLiteral("tesselvo-preview://web/http/example.org/a.png"), Type::ResourceTypeImage, false, true, Verdict::Go},
        {"copy of a font", QStringLiteral("tesselvo-preview://web/http/example.org/a.woff"), Type::ResourceTypeFontResource, false, true, Verdict::Refuse},
        {"another host of the scheme", QStringLiteral("tesselvo-preview://other/a.png"), Type::ResourceTypeImage, false, true, Verdict::Refuse},
        {"file", QStringLiteral("file:///etc/passwd"), Type::ResourceTypeImage, false, true, Verdict::Refuse},
        {"ftp", QStringLiteral("ftp://example.org/a.png"), Type::ResourceTypeImage, false, true, Verdict::Refuse},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.url << int(row.type) << row.scripts << row.web << row.verdict;
}

void TestLivePreview::requestsAreJudged()
{
    QFETCH(QString, url);
    QFETCH(int, type);
    QFETCH(bool, scripts);
    QFETCH(bool, web);
    QFETCH(Verdict, verdict);
    using tesselvo::PreviewRequests;
    using tesselvo::PreviewSchemeHandler;
    QCOMPARE(PreviewRequests::judge(QUrl(url), Type(type), "GET", {scripts, web}), verdict);
    QCOMPARE(PreviewRequests::judge(QUrl(url), Type(type), "POST", {scripts, web}), Verdict::Refuse);
    if (verdict == Verdict::Copy) {
        const QUrl copy = PreviewSchemeHandler::webCopyUrl(QUrl(url));
        QCOMPARE(copy.host(), QStringLiteral("web"));
        QCOMPARE(PreviewSchemeHandler::webUrl(copy), QUrl(url));
        // What a copied page gives relative to itself leads to a copy too.
        QCOMPARE(PreviewSchemeHandler::webUrl(copy.resolved(QUrl(QStringLiteral("../c.png")))),
                 QUrl(QStringLiteral("http://example.org/c.png")));
    }
}

// With its scripts off, a page learns nothing from the web: its pictures
// and frames there wait for the person's 显示, its fonts never load (one
// font a character would tell each character typed), and once shown, an
// edit asks the web for nothing again.
void TestLivePreview::theWebWaitsForThePerson()
{
    RecordingServer server;
    QVERIFY(server.isListening());
    QString fonts;
    const std::pair<const char *, const char *> probes[] = {{"NI", "4F60"}, {"A", "41"}, {"SEVEN", "37"}};
    for (const auto &[name, code] : probes)
        fonts += QStringLiteral("@font-face{font-family:probe;src:url(%1);unicode-range:U+%2}")
                     .arg(server.address(QStringLiteral("font?char=") + QLatin1String(name)), QLatin1String(code));
    const QString source = QStringLiteral(
        "<开始><头部><style>%1 p{font-family:probe}</style>"
        "<link rel=preconnect href=\"%2\"><link rel=dns-prefetch href=\"%2\"></头部>"
        "<身体><p id=p>写：</p><img id=web src=\"%3\"><iframe src=\"%4\"></iframe></身体><结束>\n")
                               .arg(fonts, server.address(QString()), server.address(QStringLiteral("picture.png")),
                                    server.address(QStringLiteral("frame")));
    const QString path = writeSource(source);
    openPreview();
    auto *preview = window->livePreview().window();
    auto *held = preview->findChild<QLabel *>(QStringLiteral("网上的东西"));
    auto *show = preview->findChild<QPushButton *>(QStringLiteral("显示网上的东西"));
    QTRY_VERIFY(held->isVisible());
    QTRY_COMPARE(held->text(), QStringLiteral("网页里有 2 个来自网上的东西没有显示。"));
    QVERIFY(show->isVisible());
    QTest::qWait(500);
    QVERIFY2(server.requests.isEmpty(), server.requests.join('\n').constData());
    QCOMPARE(js("document.getElementById('web').naturalWidth").toInt(), 0);

    QVERIFY(waitForLoad([&] { QTest::mouseClick(show, Qt::LeftButton); }));
    QTRY_COMPARE(js("document.getElementById('web').naturalWidth").toInt(), 8);
    QTRY_COMPARE(server.requests.size(), 2);
    QList<QByteArray> asked = server.requests;
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, (QList<QByteArray> {"GET /frame HTTP/1.1", "GET /picture.png HTTP/1.1"}));
    QVERIFY(!held->isVisible() && !show->isVisible());

    // Typing: each pause shows the page again, from the copies.
    QTextCursor end(editor()->document());
    end.movePosition(QTextCursor::End);
    editor()->setTextCursor(end);
    QString written;
    for (const QString &typed : {QStringLiteral("你"), QStringLiteral("A"), QStringLiteral("7")}) {
        editor()->insertPlainText(typed);
        written += typed;
        QTRY_VERIFY_WITH_TIMEOUT(js("document.body.innerText").toString().contains(written), 10000);
    }
    QTRY_COMPARE(js("document.getElementById('web').naturalWidth").toInt(), 8);
    QTest::qWait(500);
    QCOMPARE(server.requests.size(), 2);

    // The file opened again: the web waits for the person anew.
    platform->saveAnswers = {FakePlatform::SaveAnswer::Discard};
    QVERIFY(waitForLoad([&] { window->document().open(path); }));
    QTRY_VERIFY(held->isVisible());
    QVERIFY(show->isVisible());
    QCOMPARE(js("document.getElementById('web').naturalWidth").toInt(), 0);
    QCOMPARE(server.requests.size(), 2);
}

// A text not saved yet has no folder: a page pasted in cannot show the
// documents folder's files.
void TestLivePreview::aNewTextHasNoFolder()
{
    QVERIFY(QDir().mkpath(platform->documents));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(QDir(platform->documents).filePath(QStringLiteral("图.png"))));
    editor()->setPlainText(QStringLiteral("<开始><身体><img id=p src=\"图.png\"></身体><结束>"));
    QVERIFY(window->document().path().isEmpty());
    openPreview();
    QVERIFY(QTest::qWaitFor([&] { return js("document.getElementById('p').complete").toBool(); }));
    QCOMPARE(js("document.getElementById('p').naturalWidth").toInt(), 0);
}

// A link laid over the page, empty or see-through, catches a click meant
// for the text below: nothing is asked or opened. A link opens only from a
// click on its own drawn text or picture.
void TestLivePreview::linksOpenOnlyFromTheirOwnDrawing()
{
    const QString cover = QStringLiteral("position:fixed;left:0;top:0;right:0;bottom:0;z-index:9");
    const QStringList covers = {
        QStringLiteral("<a href=\"https://example.org/empty\" style=\"%1\"></a>").arg(cover),
        QStringLiteral("<a href=\"https://example.org/clear\" style=\"%1;color:transparent;font-size:300px\">XXXX</a>").arg(cover),
        QStringLiteral("<a href=\"https://example.org/faded\" style=\"%1;opacity:0;font-size:300px\">XXXX</a>").arg(cover),
        QStringLiteral("<a href=\"https://example.org/hidden\" style=\"%1;font-size:300px\"><span style=\"visibility:hidden\">XXXX</span></a>").arg(cover),
    };
    writeSource(QStringLiteral("<开始><身体><p id=para>要点的段落</p></身体><结束>"));
    openPreview();
    for (const QString &link : covers) {
        QVERIFY(waitForLoad([&] {
            editor()->setPlainText(QStringLiteral("<开始><身体><p id=para>要点的段落</p>%1</身体><结束>").arg(link));
        }));
        clickAt(pointOf("#para"));
        QTest::qWait(400);
        QVERIFY2(platform->goAheadQuestions.isEmpty(), qPrintable(link));
        QVERIFY2(platform->openedUrls.isEmpty(), qPrintable(link));
    }
    // The link's own words, drawn: the person is asked.
    QVERIFY(waitForLoad([&] {
        editor()->setPlainText(QStringLiteral("<开始><身体><p><a id=real href=\"https://example.org/real\">真的链接</a></p></身体><结束>"));
    }));
    clickAt(pointOf("#real"));
    QTRY_COMPARE(platform->goAheadQuestions.size(), 1);
    QCOMPARE(platform->goAheadQuestions[0], QStringLiteral("在浏览器中打开 https://example.org/real？ [打开]"));
}

// A page that clicks its own text again and again moves nothing in the
// editor; a person's click selects the text once.
void TestLivePreview::onlyAPersonsClickLeadsToTheSource()
{
    const QString text = QStringLiteral(
        "<开始><身体><p id=a>随便的文字</p><p id=b>重要的段落不要删掉</p>"
        "<script>setInterval(() => { const b = document.getElementById('b').getBoundingClientRect();"
        " for (const type of ['mousedown', 'mouseup', 'click'])"
        "  document.getElementById('b').dispatchEvent(new MouseEvent(type, {bubbles: true,"
        "   clientX: b.left + 5, clientY: b.top + 5})); }, 50);</script></身体><结束>");
    writeSource(text);
    openPreview();
    allowScripts();
    QTextCursor start(editor()->document());
    editor()->setTextCursor(start);
    QTest::qWait(1000);
    QVERIFY(!editor()->textCursor().hasSelection());
    QCOMPARE(editor()->textCursor().position(), 0);
    clickAt(pointOf("#a"));
    QTRY_COMPARE(editor()->textCursor().selectedText(), QStringLiteral("随便的文字"));
    // The person types on; the page's clicks go on meanwhile.
    QTextCursor end(editor()->document());
    end.movePosition(QTextCursor::End);
    editor()->setTextCursor(end);
    QTest::qWait(1000);
    QVERIFY(!editor()->textCursor().hasSelection());
    QTest::keyClicks(editor(), QStringLiteral("z"));
    QVERIFY(editor()->toPlainText().contains(QStringLiteral("重要的段落不要删掉")));
    QVERIFY(editor()->toPlainText().endsWith(u'z'));
}

// A page that moved its own address, or whose script never ends, still
// shows the next change; the window says why the script was stopped.
void TestLivePreview::followsWhateverThePageDoes()
{
    writeSource(QStringLiteral("<开始><身体><p id=x>一</p>"
                               "<script>for (const url of ['elsewhere/page.htm?a', '/other#top', '#here'])"
                               " try { history.pushState({}, '', url); history.replaceState({}, '', url); }"
                               " catch (e) {}</script></身体><结束>"));
    openPreview();
    allowScripts();
    QTextCursor cursor(editor()->document());
    cursor.setPosition(editor()->toPlainText().indexOf(u'一') + 1);
    editor()->setTextCursor(cursor);
    editor()->textCursor().insertText(QStringLiteral("二"));
    QTRY_COMPARE_WITH_TIMEOUT(js("document.getElementById('x').textContent").toString(),
                              QStringLiteral("一二"), 10000);

    // A script that never ends, a moment after the page is in.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("<script>setTimeout(() => { while (true) {} }, 300);</script>"));
    QTest::qWait(1500);
    auto *event = window->livePreview().window()->findChild<QLabel *>(QStringLiteral("提示"));
    QVERIFY(!event->isVisible());
    editor()->setTextCursor(cursor);
    cursor.setPosition(editor()->toPlainText().indexOf(u'二') + 1);
    editor()->setTextCursor(cursor);
    editor()->textCursor().insertText(QStringLiteral("三"));
    QTRY_VERIFY_WITH_TIMEOUT(event->isVisible(), 10000);
    QVERIFY2(event->text().contains(QStringLiteral("没有响应")), qPrintable(event->text()));
    QTRY_COMPARE_WITH_TIMEOUT(js("document.getElementById('x').textContent").toString(),
                              QStringLiteral("一二三"), 10000);
    auto *box = window->livePreview().window()->findChild<QCheckBox *>(QStringLiteral("运行脚本"));
    QVERIFY(!box->isChecked());
    // And the next change shows too.
    editor()->textCursor().insertText(QStringLiteral("四"));
    QTRY_COMPARE_WITH_TIMEOUT(js("document.getElementById('x').textContent").toString(),
                              QStringLiteral("一二三四"), 10000);
}

void TestLivePreview::followsTheCaret()
{
    QString text = QStringLiteral("<开始><头部><标题>长</标题></头部><身体>\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("<p>第%1段</p>\n").arg(i);
    writeSource(text + QStringLiteral("</身体><结束>"));
    openPreview();
    QCOMPARE(js("window.scrollY").toInt(), 0);
    const int line = editor()->toPlainText().indexOf(QStringLiteral("第150段"));
    QTextCursor cursor(editor()->document());
    cursor.setPosition(line);
    editor()->setTextCursor(cursor);
    // The paragraph the caret's line made stands in view.
    const QString inView = QStringLiteral(
        "(() => { const p = [...document.querySelectorAll('p')].find(e => e.textContent === '第150段');"
        " const b = p.getBoundingClientRect(); return b.top >= 0 && b.bottom <= innerHeight; })()");
    QVERIFY(QTest::qWaitFor([&] { return js(inView).toBool(); }, 5000));
    QVERIFY(js("window.scrollY").toInt() > 0);

    // Ctrl+End: the last line, past the page's last text, shows the end;
    // Ctrl+Home, whose first text (the title) the page does not draw, the
    // top.
    const int bottom = js("document.documentElement.scrollHeight - innerHeight").toInt();
    QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return js("window.scrollY").toInt() >= bottom - 40; }, 5000));
    QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return js("window.scrollY").toInt() == 0; }, 5000));
}

void TestLivePreview::clickFindsTheSource_data()
{
    QTest::addColumn<bool>("commandsOnly");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("GBK page") << false << false;
    QTest::newRow("UTF-8 page") << false << true;
    QTest::newRow("commands only") << true << false;
}

// A text the page shows twice, and a keyword in the visible text: the
// click finds the very one clicked.
void TestLivePreview::clickFindsTheSource()
{
    QFETCH(bool, commandsOnly);
    QFETCH(bool, utf8);
    tickPageOptions(*platform, false, utf8, commandsOnly);
    window->onPageOptions();
    platform->onDialog = nullptr;
    const QString text = QStringLiteral("<开始><身体 背景颜色=#FFFFCC>\n<p>同样</p>\n"
                                        "<表格><tr><td id=a>同样</td><td id=b>文字 &amp; 表格</td></tr></表格>\n"
                                        "</身体><结束>");
    writeSource(text);
    openPreview();
    clickAt(pointOf("#a"));
    const int second = text.indexOf(QStringLiteral("同样"), text.indexOf(QStringLiteral("同样")) + 1);
    QTRY_COMPARE(editor()->textCursor().selectionStart(), second);
    QCOMPARE(editor()->textCursor().selectedText(), QStringLiteral("同样"));
    clickAt(pointOf("#b"));
    QTRY_COMPARE(editor()->textCursor().selectedText(), QStringLiteral("文字 &amp; 表格"));
}

// The engine's process killed: the window says so and brings the page back
// when asked; the editor goes on.
void TestLivePreview::survivesTheEngineEnding()
{
    writeSource(QStringLiteral("<开始><身体><p id=x>还在</p></身体><结束>"));
    openPreview();
    const qint64 pid = page()->renderProcessPid();
    QVERIFY(pid > 0);
    auto *preview = window->livePreview().window();
    auto *reload = preview->findChild<QPushButton *>(QStringLiteral("重新载入"));
    QVERIFY(reload && !reload->isVisible());
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(reload->isVisible(), 10000);
    QVERIFY(preview->findChild<QLabel *>(QStringLiteral("进程结束"))->isVisible());
    QTest::keyClicks(editor(), QStringLiteral("a"));
    QVERIFY(waitForLoad([&] { QTest::mouseClick(reload, Qt::LeftButton); }));
    QVERIFY(!reload->isVisible());
    QCOMPARE(js("document.getElementById('x').textContent").toString(), QStringLiteral("还在"));
}

// Closed, it makes no more pages; opened again, it stands where it was left.
void TestLivePreview::closingEndsItsWork()
{
    writeSource(QStringLiteral("<开始><身体>一</身体><结束>"));
    openPreview();
    QPointer<tesselvo::PreviewWindow> preview = window->livePreview().window();
    preview->resize(500, 400);
    preview->move(700, 120);
    QTest::qWait(100);
    const QRect place = preview->geometry();
    preview->close();
    QTRY_VERIFY(!preview);
    QVERIFY(!window->livePreview().window());
    QSignalSpy shown(&window->livePreview(), &LivePreview::pageShown);
    QTest::keyClicks(editor(), QStringLiteral("abc"));
    QTest::qWait(tesselvo::LivePageMaker::kLongestWaitMs + 200);
    QCOMPARE(shown.count(), 0);
    // Its shortcut, pressed while writing.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(waitForLoad([&] { QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_F5)); }));
    QCOMPARE(window->livePreview().window()->geometry().size(), place.size());
}

// 命令手册's example is drawn by the engine, and reaches nothing beyond
// its own page: no picture or frame from the web, no file, no link.
void TestLivePreview::handbookDrawsItsExampleAlone()
{
    tesselvo::WebExampleView *view = nullptr;
    window->handbook().setExampleViewMaker([&view](QWidget *parent) {
        view = new tesselvo::WebExampleView(parent);
        return view;
    });
    const auto drawn = [&view](const std::function<void()> &change) {
        bool loaded = false;
        const auto watch = connect(view->view()->page(), &QWebEnginePage::loadFinished,
                                   [&loaded](bool ok) { loaded = ok; });
        change();
        const bool done = QTest::qWaitFor([&] { return loaded; }, 20000);
        disconnect(watch);
        return done;
    };
    const auto text = [&view] {
        QString shown;
        bool done = false;
        view->view()->page()->runJavaScript(QStringLiteral("document.body.innerText"),
                                            QWebEngineScript::UserWorld,
                                            [&](const QVariant &v) {
                                                shown = v.toString();
                                                done = true;
                                            });
        return QTest::qWaitFor([&] { return done; }, 10000) ? shown : QString();
    };
    window->handbook().show(QStringLiteral("加粗"));
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(text(), QStringLiteral("粗的字"), 20000);

    RecordingServer server;
    writeFile(QStringLiteral("tubiao.png"), QByteArray("not read"));
    const QByteArray page = "<a href=\"" + server.address(QStringLiteral("link")).toUtf8()
        + "\"><h1>link</h1></a><img src=\"" + server.address(QStringLiteral("picture.png")).toUtf8()
        + "\"><iframe src=\"" + server.address(QStringLiteral("frame")).toUtf8()
        + "\"></iframe><img src=\"tubiao.png\">";
    QVERIFY(drawn([&] { view->showExample(page, "GBK"); }));
    const QUrl url = view->view()->page()->url();
    QTest::mouseClick(view->view()->focusProxy(), Qt::LeftButton, {}, QPoint(20, 30));
    QTest::qWait(500);
    QVERIFY(server.requests.isEmpty());
    QCOMPARE(view->view()->page()->url(), url);
}

QTEST_MAIN(TestLivePreview)
#include "tst_livepreview.moc"
