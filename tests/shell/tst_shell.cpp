// The shell's own parts, without the program's windows: the faces the
// windows are lettered in, the settings every run reads back, and the
// desktop's questions closed without an answer.

#include "shell/appsettings.h"
#include "shell/toolwindowplace.h"
#include "shell/fontfallback.h"
#include "shell/platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <QFontInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each private slot as a test, with init before every one, so each test starts with
// the settings file under the temporary folder removed.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void namedFontsFallBackToInstalledFaces_data();
    void namedFontsFallBackToInstalledFaces();
    void settingsKeepTheKeysStoredFilesHold();
    void settingsUntilChosen();
    void toolWindowsStandBeside_data();
    void toolWindowsStandBeside();
    void questionsClosedWithoutAnswer_data();
    void questionsClosedWithoutAnswer();

private:
    // One temporary folder serves every test, since it lives as long as the test object; between
    // tests only the settings file in it is deleted.
    QTemporaryDir m_settingsFolder;
};

void TestShell::init()
{
    QVERIFY(m_settingsFolder.isValid());
    // QSettings objects made after this call keep native user-scope settings in the temporary
    // folder, so AppSettings here never reads or writes the user's own file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder.path());
    // Removing the file AppSettings would open means every test begins from the defaults.
    QFile::remove(tesselvo::AppSettings().fileName());
}

void TestShell::namedFontsFallBackToInstalledFaces_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("installed");
    // Each row pairs the face asked for with the installed family it must resolve to; three of the
    // four faces land on the same family.
    QTest::newRow("华文行楷") << "华文行楷"
                              << "AR PL UKai CN";
    QTest::newRow("方正舒体") << "方正舒体"
                              << "AR PL UKai CN";
    QTest::newRow("仿宋_GB2312") << "仿宋_GB2312"
                                 << "AR PL UKai CN";
    QTest::newRow("宋体") << "宋体"
                          << "AR PL UMing CN";
}

// The build machine has the Debian stand-ins and none of the Windows faces.
void TestShell::namedFontsFallBackToInstalledFaces()
{
    QFETCH(QString, face);
    QFETCH(QString, installed);
    // QFontInfo reports the face actually resolved, not the one requested, so these checks show
    // the fallback took effect and kept the 19-pixel size.
    const QFont font = tesselvo::namedFont(face, 19, true);
    QCOMPARE(QFontInfo(font).family(), installed);
    QCOMPARE(QFontInfo(font).pixelSize(), 19);
}

// Every choice lands under the key the settings files of earlier runs hold
// it under, written out here by hand, and reads back as it was given.
void TestShell::settingsKeepTheKeysStoredFilesHold()
{
    // Trust in a page's scripts that an earlier run kept is not kept.
    QSettings(QStringLiteral("Tesselvo"), QStringLiteral("Tesselvo"))
        .setValue(QStringLiteral("preview/scriptsFor"), QStringList {QStringLiteral("/c.rrr")});
    {
        // The scope ends before the raw read below, so the file is inspected only after this
        // AppSettings object is gone.
        tesselvo::AppSettings settings;
        settings.setSyntaxColouring(false);
        settings.setKeywordNotice(false);
        QFont font(QStringLiteral("AR PL UMing CN"), 14);
        font.setBold(true);
        settings.setEditorFont({font, QColor(0x12, 0x34, 0x56)});
        // Flags in the order declareCharset, utf8, commandsOnly, matching the page/ keys in the
        // table below.
        settings.setPageFlags({true, false, true});
        settings.setRecentFiles({QStringLiteral("/a/一.rrr"), QStringLiteral("/b.rrr")});
        settings.setLastFolder(tesselvo::AppSettings::Folder::Source, QStringLiteral("/源"));
        settings.setLastFolder(tesselvo::AppSettings::Folder::Page, QStringLiteral("/页"));
        settings.setFileDialogSize(QSize(900, 640));
        settings.setPreviewGeometry(QByteArray("\x01\x02", 2));
        settings.setPreviewOpen(true);
        // One kept page; its keys below follow QSettings's array layout, a size entry and entries
        // numbered from 1.
        settings.setLastPages({{QStringLiteral("/a/一.rrr"), QStringLiteral("/p/一.htm"),
                                QStringLiteral("/q/一.htm")}});
        settings.setWrapLines(true);
        settings.setResizableWindow(true);
        settings.setWindowGeometry(QByteArray("\x03\x04", 2));
    }
    // A plain QSettings with the same names reads the same file, so keys and values are checked as
    // stored rather than as AppSettings interprets them.
    QSettings raw(QStringLiteral("Tesselvo"), QStringLiteral("Tesselvo"));
    // editor/font is not in the table; it is checked below by prefix only, since the font's string
    // carries further fields after family and size.
    const QList<std::pair<QString, QVariant>> stored = {
        {"editor/syntaxColouring", false},
        {"editor/keywordNotice", false},
        {"editor/colour", QStringLiteral("#123456")},
        {"page/declareCharset", true},
        {"page/utf8", false},
        {"page/commandsOnly", true},
        {"files/recent", QStringList {"/a/一.rrr", "/b.rrr"}},
        {"folders/source", QStringLiteral("/源")},
        {"folders/page", QStringLiteral("/页")},
        {"dialogs/fileSize", QSize(900, 640)},
        {"preview/geometry", QByteArray("\x01\x02", 2)},
        {"preview/open", true},
        {"pages/last/size", 1},
        {"pages/last/1/source", QStringLiteral("/a/一.rrr")},
        {"pages/last/1/page", QStringLiteral("/p/一.htm")},
        {"pages/last/1/reached", QStringLiteral("/q/一.htm")},
        {"view/wrapLines", true},
        {"view/resizableWindow", true},
        {"window/geometry", QByteArray("\x03\x04", 2)},
    };
    for (const auto &[key, value] : stored) {
        QVERIFY2(raw.contains(key), qPrintable(key));
        // Every value is compared as text; string lists are then compared again element by
        // element.
        QCOMPARE(raw.value(key).toString(), value.toString());
        if (value.typeId() == QMetaType::QStringList)
            QCOMPARE(raw.value(key).toStringList(), value.toStringList());
    }
    QVERIFY(raw.value(QStringLiteral("editor/font")).toString().startsWith(u"AR PL UMing CN,14"));
    // The 19 table entries plus editor/font give 20 keys, which also shows the preview/scriptsFor
    // key written at the start is no longer there.
    QCOMPARE(raw.allKeys().size(), stored.size() + 1);

    const tesselvo::AppSettings settings;
    QVERIFY(!settings.syntaxColouring());
    QVERIFY(!settings.keywordNotice());
    // editorFont() is used like an optional: dereferenced here because a font was set above.
    QCOMPARE(settings.editorFont()->font.family(), QStringLiteral("AR PL UMing CN"));
    QVERIFY(settings.editorFont()->font.bold());
    QCOMPARE(settings.editorFont()->colour, QColor(0x12, 0x34, 0x56));
    const tesselvo::AppSettings::PageFlags flags = settings.pageFlags();
    QVERIFY(flags.declareCharset && !flags.utf8 && flags.commandsOnly);
    QCOMPARE(settings.lastFolder(tesselvo::AppSettings::Folder::Page), QStringLiteral("/页"));
    QCOMPARE(settings.lastPages().size(), 1);
    QCOMPARE(settings.lastPages()[0].reached, QStringLiteral("/q/一.htm"));
    QVERIFY(settings.wrapLines() && settings.resizableWindow());
}

// A first run: colouring on, no font, every page option off, no page kept,
// lines not wrapped and the window fixed; a kept font
// whose colour does not read as one counts as none.
void TestShell::settingsUntilChosen()
{
    {
        // init removed the file, so each getter returns its default.
        const tesselvo::AppSettings settings;
        QVERIFY(settings.syntaxColouring());
        QVERIFY(settings.keywordNotice());
        QVERIFY(!settings.editorFont());
        const tesselvo::AppSettings::PageFlags flags = settings.pageFlags();
        QVERIFY(!flags.declareCharset && !flags.utf8 && !flags.commandsOnly);
        // A default QSize is invalid, which stands for no stored dialog size.
        QVERIFY(!settings.fileDialogSize().isValid());
        QVERIFY(settings.recentFiles().isEmpty());
        QVERIFY(settings.lastPages().isEmpty());
        QVERIFY(!settings.wrapLines());
        QVERIFY(!settings.resizableWindow());
    }
    QSettings raw(QStringLiteral("Tesselvo"), QStringLiteral("Tesselvo"));
    // The font string is a valid one but the colour text is not a colour, so this checks that a
    // bad colour discards the kept font too.
    raw.setValue(QStringLiteral("editor/font"), QFont().toString());
    raw.setValue(QStringLiteral("editor/colour"), QStringLiteral("no colour"));
    // sync puts the values on disk before a new AppSettings reads the file.
    raw.sync();
    QVERIFY(!tesselvo::AppSettings().editorFont());
}

// A 1280 x 720 screen with the main window (613 x 455 with its frame) at
// (50, 50): a tool window goes beside it, never over it or the others.
void TestShell::toolWindowsStandBeside_data()
{
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QList<QRect>>("shown");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("placed");
    const QRect screen(0, 0, 1280, 720), wide(0, 0, 1920, 1080);
    // The preview starts 4 pixels right of the main window (50 + 613 = 663, so 667) and reaches
    // 1280, the screen's right edge.
    const QRect preview(667, 50, 613, 600);
    // The handbook below the main window, from its left edge.
    const QRect handbook(50, 509, 600, 400);
    // Right of the main window at x 667, a 720-wide window would end at 1387, so its width is cut
    // to 1280 − 667 = 613; 520 high fits below 720.
    QTest::newRow("right of the main window, shrunk to the screen")
        << screen << QList<QRect> {} << QSize(720, 520) << QRect(667, 50, 613, 520);
    // With the right taken, the window goes 4 pixels below the main window (50 + 455 + 4 = 509);
    // its height is cut to 720 − 509 = 211.
    QTest::newRow("the preview on the right: below the main window")
        << screen << QList<QRect> {preview} << QSize(500, 300) << QRect(50, 509, 500, 211);
    // On the wide screen both right of the preview (667 + 613 + 4 = 1284) and below it would fit;
    // the expected place is to its right, so that side is tried first.
    QTest::newRow("the preview right, the handbook below: right of the preview")
        << wide << QList<QRect> {preview, handbook} << QSize(460, 300)
        << QRect(1284, 50, 460, 300);
    // Only 1280 wide, so right of the preview no longer fits and the window goes below it at y 650
    // + 4 = 654, ending at 954.
    QTest::newRow("the preview right, the handbook below: below the preview")
        << QRect(0, 0, 1280, 1080) << QList<QRect> {preview, handbook} << QSize(460, 300)
        << QRect(667, 654, 460, 300);
}

void TestShell::toolWindowsStandBeside()
{
    QFETCH(QRect, room);
    QFETCH(QList<QRect>, shown);
    QFETCH(QSize, wanted);
    QFETCH(QRect, placed);
    const QRect owner(50, 50, 613, 455);
    const QRect got = tesselvo::toolWindowPlace(owner, shown, wanted, QSize(320, 160), room);
    QCOMPARE(got, placed);
    // Beyond the exact rectangle, every row must stay within the room and clear the main window
    // and every window already shown.
    QVERIFY(room.contains(got));
    QVERIFY(!got.intersects(owner));
    for (const QRect &other : shown)
        QVERIFY(!got.intersects(other));
}

// Esc, or the window's close button, answers each question with the
// choice that changes nothing: no file is read, none opened, no text
// changed.
void TestShell::questionsClosedWithoutAnswer_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("escape"); // else closed
    QTest::addColumn<QStringList>("buttons");
    // Each question is run twice, closed once by Esc and once by the close button.
    for (const bool escape : {true, false}) {
        const char *how = escape ? "Esc" : "closed";
        QTest::addRow("encoding, %s", how)
            << "encoding" << escape << QStringList {"按 UTF-8 读入", "按 GBK 读入"};
        QTest::addRow("open anyway, %s", how)
            << "open anyway" << escape << QStringList {"打开", "取消"};
        QTest::addRow("references, %s", how)
            << "references" << escape << QStringList {"写成字符引用并保存", "取消"};
    }
}

void TestShell::questionsClosedWithoutAnswer()
{
    QFETCH(QString, question);
    QFETCH(bool, escape);
    QFETCH(QStringList, buttons);
    QStringList shown;
    bool answered = false;
    QTimer closer;
    // The ask calls block in a modal loop, so the timer's timeouts are what reach the box; it
    // polls every 10 ms until the box is up.
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The answered flag keeps the handler from acting twice while the box is still visible
        // after it has been answered.
        if (!box || !box->isVisible() || answered)
            return;
        for (QAbstractButton *button : box->buttons())
            if (!button->isHidden())
                shown << button->text();
        answered = true;
        // Esc and close() take different paths through the box; both must give the answer that
        // changes nothing.
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    closer.start();
    tesselvo::DesktopPlatform platform;
    bool changed = true;
    if (question == u"encoding")
        changed = platform.askEncoding(nullptr, QStringLiteral("?"), QStringLiteral("UTF-8"))
            != tesselvo::Platform::EncodingAnswer::Cancel;
    else if (question == u"open anyway")
        changed = platform.askOpenAnyway(nullptr, QStringLiteral("?"));
    else
        changed = platform.askCharacterReferences(nullptr, QStringLiteral("?"),
                                                  QStringLiteral("写成字符引用并保存"));
    // answered proves a box really appeared and was closed by the handler rather than the call
    // returning without asking.
    QVERIFY(answered);
    QVERIFY(!changed);
    // Both lists are sorted so the order the box lays out its buttons in does not matter.
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

// The widget tests need the application object QTEST_MAIN creates; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
