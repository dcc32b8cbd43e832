// The live preview as a person uses it, drawn by the real browser engine:
// what it shows, how it follows the text and the caret, what it may reach,
// and how it ends.

#include "gbktext.h"
#include "livepreview.h"
#include "previewscheme.h"
#include "previewwindow.h"
#include "windowtest.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>

using tesselvo::LivePreview;
using tesselvo::PreviewWindow;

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
    void linksOpenInTheSystemBrowser();
    void followsTheCaret();
    void clickFindsTheSource_data();
    void clickFindsTheSource();
    void survivesTheEngineEnding();
    void closingEndsItsWork();

private:
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    QString writeSource(const QString &text) const;
    void openPreview();
    QWebEnginePage *page() const;
    bool waitForLoad(const std::function<void()> &change);
    QVariant js(const QString &code) const;
    QPoint pointOf(const QString &selector) const;
    void clickAt(QPoint point) const;

    QString folder;
};

void TestLivePreview::init()
{
    WindowTest::init();
    window->setPreviewWindowMaker(
        [this](QWidget *owner) { return new PreviewWindow(*platform, owner); });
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
    auto *preview = qobject_cast<PreviewWindow *>(window->livePreview().window());
    return preview ? preview->view()->page() : nullptr;
}

// Makes the change and waits until the page it leads to has loaded.
bool TestLivePreview::waitForLoad(const std::function<void()> &change)
{
    bool loaded = false;
    QMetaObject::Connection watch;
    auto watchPage = [&] {
        if (QWebEnginePage *p = page())
            watch = connect(p, &QWebEnginePage::loadProgress, this,
                            [&loaded](int progress) { loaded = progress == 100; });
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
    disconnect(opened);
    return done;
}

QVariant TestLivePreview::js(const QString &code) const
{
    QVariant result;
    bool done = false;
    page()->runJavaScript(code, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("no answer from the page");
    return result;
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
    auto *preview = qobject_cast<PreviewWindow *>(window->livePreview().window());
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
        window->pages().chooseOptions();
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
    for (qsizetype bytes = 0; bytes <= LivePreview::kLargeText; bytes += lineBytes)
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

// The preview stays on the page; the browser is given the link, a page of
// the folder as its file.
void TestLivePreview::linksOpenInTheSystemBrowser()
{
    writeSource(QStringLiteral("<开始><身体><a id=near href=\"下一页.htm\">下一页</a> "
                               "<a id=far href=\"https://example.org/x\">外面</a> "
                               "<a id=new target=_blank href=\"https://example.org/y\">新窗口</a>"
                               "<script>setTimeout(() => location.href = 'https://example.org/z', 10);"
                               "</script></身体><结束>"));
    openPreview();
    // Nor can a script of its own, unasked.
    QTest::qWait(500);
    QCOMPARE(page()->url(), tesselvo::PreviewSchemeHandler::pageUrl());
    QCOMPARE(platform->openedUrls.size(), 0);
    clickAt(pointOf("#near"));
    QTRY_COMPARE(platform->openedUrls.size(), 1);
    QCOMPARE(platform->openedUrls[0],
             QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("下一页.htm"))));
    clickAt(pointOf("#far"));
    QTRY_COMPARE(platform->openedUrls.size(), 2);
    QCOMPARE(platform->openedUrls[1], QUrl(QStringLiteral("https://example.org/x")));
    clickAt(pointOf("#new"));
    QTRY_COMPARE(platform->openedUrls.size(), 3);
    QCOMPARE(platform->openedUrls[2], QUrl(QStringLiteral("https://example.org/y")));
    QCOMPARE(page()->url(), tesselvo::PreviewSchemeHandler::pageUrl());
}

void TestLivePreview::followsTheCaret()
{
    QString text = QStringLiteral("<开始><身体>\n");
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
    window->pages().chooseOptions();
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
    QPointer<tesselvo::PagePreview> preview = window->livePreview().window();
    preview->resize(500, 400);
    preview->move(700, 120);
    QTest::qWait(100);
    const QRect place = preview->geometry();
    preview->close();
    QTRY_VERIFY(!preview);
    QVERIFY(!window->livePreview().window());
    QSignalSpy shown(&window->livePreview(), &LivePreview::pageShown);
    QTest::keyClicks(editor(), QStringLiteral("abc"));
    QTest::qWait(LivePreview::kLongestWaitMs + 200);
    QCOMPARE(shown.count(), 0);
    // Its shortcut, pressed while writing.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(waitForLoad([&] { QTest::keySequence(editor(), QKeySequence(Qt::CTRL | Qt::Key_F5)); }));
    QCOMPARE(window->livePreview().window()->geometry().size(), place.size());
}

QTEST_MAIN(TestLivePreview)
#include "tst_livepreview.moc"
