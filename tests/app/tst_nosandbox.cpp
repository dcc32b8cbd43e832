// Run as root, the browser engine starts only without its sandbox, and
// otherwise ends the whole program. Here the editor runs as root without
// leave to go without the sandbox (the suite's CI runs as root): 实时预览
// and 命令手册 say why they cannot draw, and the editor goes on, with what
// was typed.

#include "app/handbookopener.h"
#include "app/handbookwindow.h"
#include "preview/browserengine.h"
#include "preview/livepreview.h"
#include "preview/previewmakers.h"
#include "windowtest.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

#include <unistd.h>

class TestNoSandbox : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whenTheEngineMayStart_data();
    void whenTheEngineMayStart();
    void theEditorGoesOnAsRoot();

private:
    QAction *menuItem(const QString &text) const;
};

// Runs once before every row and test: with QTEST_DISABLE_SANDBOX unset and "--no-sandbox" taken
// out of the engine flags, a root run here has no leave to go without the sandbox.
void TestNoSandbox::initTestCase()
{
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags.replace("--no-sandbox", "");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void TestNoSandbox::whenTheEngineMayStart_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<bool>("refused");
    // Rows pair who runs with the leave given; only root without either the variable or the exact
    // flag is refused.
    QTest::newRow("a user") << false << false << QByteArray() << false;
    QTest::newRow("root") << true << false << QByteArray() << true;
    // A flag that merely begins like "--no-sandbox" grants nothing: "--no-sandboxes" is still
    // refused.
    QTest::newRow("root, other flags")
        << true << false << QByteArray("--log-level=3 --no-sandboxes") << true;
    QTest::newRow("root, without the sandbox") << true << true << QByteArray() << false;
    QTest::newRow("root, --no-sandbox")
        << true << false << QByteArray("--log-level=3 --no-sandbox") << false;
}

void TestNoSandbox::whenTheEngineMayStart()
{
    QFETCH(bool, root);
    QFETCH(bool, disabled);
    QFETCH(QByteArray, flags);
    QFETCH(bool, refused);
    // Only whether a refusal came back is checked, not its wording.
    QCOMPARE(tesselvo::browserEngineRefusal(root, disabled, flags).has_value(), refused);
}

// Walks each top-level menu's items in order and returns the first whose text matches exactly, or
// nullptr when none does.
QAction *TestNoSandbox::menuItem(const QString &text) const
{
    for (QAction *menu : window->menuBar()->actions())
        for (QAction *a : menu->menu()->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

void TestNoSandbox::theEditorGoesOnAsRoot()
{
    // Only as root is a refusal expected, so other users skip rather than pass vacuously.
    if (::geteuid() != 0)
        QSKIP("Only root's engine needs leave to run without its sandbox.");
    // The real preview and example-view makers are put in, so triggering the items really reaches
    // the engine's start.
    window->setPreviewWindowMaker(tesselvo::previewWindowMaker(*platform));
    window->handbook().setExampleViewMaker(tesselvo::exampleViewMaker());
    editor()->insertPlainText(QStringLiteral("<开始>写了一半"));
    QAction *preview = menuItem(QStringLiteral("实时预览"));
    QVERIFY(preview);
    preview->trigger();
    QWidget *previewWindow = window->livePreview().window();
    QVERIFY(previewWindow);
    QVERIFY(QTest::qWaitForWindowExposed(previewWindow));
    auto *why = previewWindow->findChild<QLabel *>(QStringLiteral("不能显示网页"));
    QVERIFY(why && why->isVisible());
    QVERIFY(why->text().contains(QStringLiteral("root")));
    QVERIFY(why->text().contains(QStringLiteral("沙箱")));
    QAction *handbook = menuItem(QStringLiteral("命令手册"));
    QVERIFY(handbook);
    handbook->trigger();
    // The handbook window is polled for until it shows, not checked once.
    QTRY_VERIFY(window->handbook().window() && window->handbook().window()->isVisible());
    auto *handbookWhy
        = window->handbook().window()->findChild<QLabel *>(QStringLiteral("不能显示网页"));
    QVERIFY(handbookWhy && handbookWhy->isVisible());
    // The engine would have ended the process by now.
    QTest::qWait(1000);
    // Typing on after the wait, and the whole text comparing equal, shows the process lived on
    // with the earlier text kept.
    editor()->insertPlainText(QStringLiteral("，接着写"));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<开始>写了一半，接着写"));
}

QTEST_MAIN(TestNoSandbox)
#include "tst_nosandbox.moc"
