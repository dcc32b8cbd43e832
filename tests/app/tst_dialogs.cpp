/*
 * Checks the windows the main window opens: help and about windows, the font and colour dialog,
 * the three file dialogs and the colour chart. Most tests call a MainWindow handler while the test
 * platform answers each dialog through an answerWindows callback, so the checks run while the
 * dialog is up, and the platform records what was shown, warned and opened. Several tests delete
 * and rebuild the window to prove a choice came back from settings. QtTest runs the private slots
 * in declaration order, which is why the test that installs the Chinese translation comes last.
 */
#include "app/aboutwindow.h"
#include "editor/fontcolourdialog.h"
#include "shell/fontfallback.h"
#include "shell/appsettings.h"
#include "shell/qtchinese.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using tesselvo::MainWindow;

namespace {

struct LabelSeen
{
    QString name;
    QRect geometry;
    QString text;
    // True where the label is expected to word-wrap.
    bool wraps;
};

} // namespace

class TestDialogs : public WindowTest
{
    Q_OBJECT

private slots:
    void helpWindows_data();
    void helpWindows();
    void helpWindowFonts_data();
    void helpWindowFonts();
    void aboutTitleChangesColour();
    void blockingWindowsStayInView_data();
    void blockingWindowsStayInView();

    void fontChoiceCarriedOver();
    void fontChoiceCancelled();
    void fontDialogCompactOverMainWindow();
    void fontSampleShowsChoice();
    void fontChoiceKeptBetweenRuns();
    void unreadableColourRefused_data();
    void unreadableColourRefused();
    void faceBoxTakesInstalledFacesOnly();
    void fileDialogSizeKept();

    void fileDialogLeavesNoPopup();

    void colourChartWrittenAndOpened();
    void colourChartOverwritten();
    void colourChartUnwritable();

    // Last: it puts Qt in Chinese for the rest of the run, as the program is.
    void fileDialogSpeaksChinese();

private:
    // The chart path sits in the 文档 folder under the test directory. The chart tests treat
    // platform->documents as that same folder.
    QString chartPath() const { return dir->filePath(QStringLiteral("文档/tubiao.bmp")); }
};

void TestDialogs::helpWindows_data()
{
    // Handler is used as a pointer to a MainWindow member function taking no arguments, called as
    // window->*handler.
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<bool>("owned");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<LabelSeen>>("labels");

    // Only the edit-format window has no parent; the other two must be owned by the main window.
    QTest::newRow("edit format")
        << &MainWindow::onShowEditFormat << false << QSize(355, 99)
        << QList<LabelSeen> {{"标签1", QRect(8, 8, 336, 56),
                              "本程序的所有命令(除方法外)在前后均需要加上<>,如:<开始>;<结束>;"
                              "而方法需要在所包含的命令后加上,如:<背景音乐 音乐位置="
                              "www.example.com\\123\\3445dfdsfsd\\dkfjss\\hhshda.MP3>;<链接="
                              "www.example.com>",
                              true}};
    QTest::newRow("command suffixes")
        << &MainWindow::onShowCommandSuffixes << true << QSize(410, 230)
        << QList<LabelSeen> {
               {"标签2", QRect(16, 8, 368, 80), "敬告：后缀一定不要写在编辑框内！！", false},
               {"标签1", QRect(8, 104, 384, 80),
                "命令后缀意思:\n"
                "[..]:本命令需要二次封闭,如:<表格>........</表格>;注:后一命令前需加上/。\n"
                "[o]:本命令仅为特殊情况,可以输入其他数字代替本命令。\n"
                "[n]:本命令仅为注释,在代码编辑框内一定不要出现,否则代码将出错!",
                true}};
    // The about row leaves the second label's text null, so that label's text is not compared; its
    // geometry, format and wrapping still are.
    QTest::newRow("about") << &MainWindow::onShowAbout << true << QSize(438, 163)
                           << QList<LabelSeen> {
                                  {"标签1", QRect(56, 16, 304, 48), "TesselvoV1.31", false},
                                  {"标签2", QRect(24, 72, 384, 56), QString(), true}};
}

// Each window is modal, at 50,50, with its labels where the help was laid out;
// markup-like text such as <开始> shows as written.
void TestDialogs::helpWindows()
{
    QFETCH(Handler, handler);
    QFETCH(bool, owned);
    QFETCH(QSize, size);
    QFETCH(QList<LabelSeen>, labels);

    // The checks sit inside the callback because the modal window exists only while the handler is
    // running.
    platform->answerWindows([&](QDialog &dialog) {
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.parentWidget(), owned ? static_cast<QWidget *>(window) : nullptr);
        QCOMPARE(dialog.frameGeometry().topLeft(), QPoint(50, 50));
        QCOMPARE(dialog.frameGeometry().size(), size); // no frame offscreen
        for (const LabelSeen &seen : labels) {
            auto *label = dialog.findChild<QLabel *>(seen.name);
            QVERIFY2(label, qPrintable(seen.name));
            QCOMPARE(label->geometry(), seen.geometry);
            // A null text in the row means the text is not compared.
            if (!seen.text.isNull())
                QCOMPARE(label->text(), seen.text);
            // Plain text is required so that help text such as <开始> shows literally instead of
            // being read as markup.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->wordWrap(), seen.wraps);
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        }
    });
    (window->*handler)();
    // Exactly one window must have been shown, and the lambda checks ran inside it.
    QCOMPARE(platform->dialogsShown.size(), 1);
}

void TestDialogs::helpWindowFonts_data()
{
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<Qt::Alignment>("alignment");

    QTest::newRow("suffix warning") << &MainWindow::onShowCommandSuffixes << "标签2"
                                    << "仿宋_GB2312" << 19 << Qt::Alignment(Qt::AlignCenter);
    QTest::newRow("about title") << &MainWindow::onShowAbout << "标签1"
                                 << "方正舒体" << 29 << Qt::Alignment(Qt::AlignCenter);
}

void TestDialogs::helpWindowFonts()
{
    QFETCH(Handler, handler);
    QFETCH(QString, label);
    QFETCH(QString, face);
    QFETCH(int, pixels);
    QFETCH(Qt::Alignment, alignment);

    platform->answerWindows([&](QDialog &dialog) {
        auto *l = dialog.findChild<QLabel *>(label);
        QVERIFY(l);
        // value(0) yields an empty string when the family list is empty, so the comparison fails
        // instead of reading out of range.
        QCOMPARE(l->font().families().value(0), face);
        QCOMPARE(l->font().pixelSize(), pixels);
        QVERIFY(l->font().bold());
        QCOMPARE(l->alignment(), alignment);
    });
    (window->*handler)();
    QCOMPARE(platform->dialogsShown.size(), 1);
}

void TestDialogs::aboutTitleChangesColour()
{
    platform->answerWindows([&](QDialog &dialog) {
        auto *about = qobject_cast<tesselvo::AboutWindow *>(&dialog);
        QVERIFY(about);
        // The title's timer must run at 1000 ms. The test then calls onAboutTick itself five times
        // rather than waiting five real seconds.
        auto *timer = about->findChild<QTimer *>(QStringLiteral("时钟1"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        auto *title = about->findChild<QLabel *>(QStringLiteral("标签1"));
        QVERIFY(title->autoFillBackground());
        // The background colours are gathered in a set: more than one distinct value means the
        // colour changes, while the text stays black on every tick.
        QSet<QRgb> seen;
        for (int tick = 0; tick < 5; ++tick) {
            about->onAboutTick();
            seen << title->palette().color(QPalette::Window).rgb();
            QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::black));
        }
        QVERIFY2(seen.size() > 1, "the background keeps one colour");
    });
    window->onShowAbout();
    QCOMPARE(platform->dialogsShown, QStringList {QStringLiteral("aboutWindow")});
}

void TestDialogs::blockingWindowsStayInView_data()
{
    QTest::addColumn<Handler>("handler");
    QTest::newRow("edit format") << &MainWindow::onShowEditFormat;
    QTest::newRow("command suffixes") << &MainWindow::onShowCommandSuffixes;
    QTest::newRow("about") << &MainWindow::onShowAbout;
    QTest::newRow("font") << &MainWindow::onChooseFont;
    // The null-handler row checks the file dialogs the window already holds as children, since no
    // handler shows them through answerWindows.
    QTest::newRow("file dialogs") << Handler();
}

// Windows that block the main window offer no minimising, and where a window
// manager minimises one all the same it comes straight back.
void TestDialogs::blockingWindowsStayInView()
{
    QFETCH(Handler, handler);
    // Each window is first checked for its flags (no minimise button, customised, closable). It is
    // then shown, minimised on purpose, and QTRY polls until it is restored while staying visible.
    const auto check = [](QWidget &blocker) {
        const Qt::WindowFlags flags = blocker.windowFlags();
        QVERIFY2(!(flags & Qt::WindowMinimizeButtonHint), qPrintable(blocker.objectName()));
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        blocker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&blocker));
        blocker.setWindowState(blocker.windowState() | Qt::WindowMinimized);
        QTRY_VERIFY2(!blocker.isMinimized(), qPrintable(blocker.objectName()));
        QVERIFY(blocker.isVisible());
        blocker.hide();
    };
    if (!handler) {
        const QList<QFileDialog *> dialogs = window->findChildren<QFileDialog *>();
        // The window is expected to own exactly three file dialogs.
        QCOMPARE(dialogs.size(), 3);
        for (QFileDialog *dialog : dialogs)
            check(*dialog);
        return;
    }
    platform->answerWindows([&](QDialog &dialog) { check(dialog); });
    (window->*handler)();
    QCOMPARE(platform->dialogsShown.size(), 1);
}

void TestDialogs::fontChoiceCarriedOver()
{
    const QString text = QStringLiteral("<开始>\n保留原文");
    editor()->setPlainText(text);
    // The dialog offers the styles a face has: take one with a bold style.
    QString face;
    // The first installed family with a style named Bold is taken, so the bold weight can really
    // be chosen; the test is skipped if no such family exists.
    for (const QString &family : QFontDatabase::families())
        if (QFontDatabase::styles(family).contains(QStringLiteral("Bold"))) {
            face = family;
            break;
        }
    if (face.isEmpty())
        QSKIP("no installed face has a bold style");
    QFont chosen(face);
    chosen.setPointSize(17);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    const QColor colour(0x80, 0x00, 0x80);

    // The second argument accepts the dialog. Without it, as in fontChoiceCancelled, the choice
    // must leave the editor unchanged.
    platform->answerWindows(
        [&](QDialog &dialog) {
            auto *fonts = qobject_cast<tesselvo::FontColourDialog *>(&dialog);
            QVERIFY(fonts);
            fonts->setCurrent(chosen, colour);
        },
        QDialog::Accepted);
    window->onChooseFont();
    QCOMPARE(platform->dialogsShown, QStringList {QStringLiteral("通用对话框4")});

    const QFont now = editor()->font();
    QCOMPARE(now.family(), chosen.family());
    QCOMPARE(now.pointSize(), 17);
    QCOMPARE(now.weight(), QFont::Bold);
    QVERIFY(now.italic());
    QVERIFY(now.underline());
    QVERIFY(now.strikeOut());
    QCOMPARE(editor()->palette().color(QPalette::Text), colour);
    // Changing the font must not touch the text.
    QCOMPARE(editor()->toPlainText(), text);

    // The dialog opens on the editor's present choice.
    platform->answerWindows([&](QDialog &dialog) {
        auto *fonts = qobject_cast<tesselvo::FontColourDialog *>(&dialog);
        QVERIFY(fonts);
        QCOMPARE(fonts->selectedFont().pointSize(), 17);
        QCOMPARE(fonts->selectedColour(), colour);
    });
    window->onChooseFont();
}

void TestDialogs::fontChoiceCancelled()
{
    const QFont before = editor()->font();
    const QColor colourBefore = editor()->palette().color(QPalette::Text);
    platform->answerWindows([&](QDialog &dialog) {
        auto *fonts = qobject_cast<tesselvo::FontColourDialog *>(&dialog);
        QVERIFY(fonts);
        QFont other(QStringLiteral("AR PL UMing CN"));
        other.setPointSize(30);
        fonts->setCurrent(other, Qt::red);
    });
    window->onChooseFont();
    // After cancelling, both font and text colour must equal what they were before.
    QCOMPARE(editor()->font(), before);
    QCOMPARE(editor()->palette().color(QPalette::Text), colourBefore);
}

// Smaller than the main window, centred over it, not resizable.
void TestDialogs::fontDialogCompactOverMainWindow()
{
    platform->answerWindows([&](QDialog &dialog) {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The dialog must be smaller than the main window on both sides, with its centre within 4
        // pixels (Manhattan) of the main window's centre. Equal minimum and maximum sizes, plus no
        // visible size grip, mean it cannot be resized.
        const QRect main = window->frameGeometry();
        const QRect own = dialog.frameGeometry();
        QVERIFY2(own.width() < main.width() && own.height() < main.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(own.width()).arg(own.height())));
        QVERIFY2((own.center() - main.center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(own.left()).arg(own.top())));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        for (const QSizeGrip *grip : dialog.findChildren<QSizeGrip *>())
            QVERIFY(!grip->isVisible());
    });
    window->onChooseFont();
    QCOMPARE(platform->dialogsShown, QStringList {QStringLiteral("通用对话框4")});
}

// The sample shows Chinese and Latin text as the editor will: in the face,
// size, style and colour handed in, and in what the user then changes.
void TestDialogs::fontSampleShowsChoice()
{
    // Built without a main window, so only the dialog's own behaviour is under test.
    tesselvo::FontColourDialog dialog;
    auto *sample = dialog.findChild<QLabel *>(QStringLiteral("sample"));
    QVERIFY(sample);
    QVERIFY(sample->text().contains(QStringLiteral("中文")));
    QVERIFY(sample->text().contains(QStringLiteral("AaBb")));

    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPointSize(13);
    font.setItalic(true);
    dialog.setCurrent(font, QColor(0x00, 0x80, 0x80));
    QCOMPARE(sample->font(), font);
    QCOMPARE(sample->palette().color(sample->foregroundRole()), QColor(0x00, 0x80, 0x80));

    dialog.findChild<QSpinBox *>(QStringLiteral("sizeChoice"))->setValue(20);
    dialog.findChild<QCheckBox *>(QStringLiteral("boldChoice"))->setChecked(true);
    dialog.findChild<QCheckBox *>(QStringLiteral("underlineChoice"))->setChecked(true);
    auto *colours = dialog.findChild<QComboBox *>(QStringLiteral("colourChoice"));
    const int red = colours->findText(QStringLiteral("红色"));
    colours->setCurrentIndex(red);
    // setCurrentIndex does not emit activated, which fires only on user interaction, so the signal
    // is emitted by hand as a user pick would.
    emit colours->activated(red);

    // The expected font is built by applying the same three changes to the font handed in.
    font.setPointSize(20);
    font.setWeight(QFont::Bold);
    font.setUnderline(true);
    QCOMPARE(dialog.selectedFont(), font);
    QCOMPARE(dialog.selectedColour(), QColor(Qt::red));
    QCOMPARE(sample->font(), font);
    QCOMPARE(sample->palette().color(sample->foregroundRole()), QColor(Qt::red));
}

// Typing a name that an existing file starts with opens the name completer's
// list; when Return accepts the dialog, no list of it stays on screen, not
// even one that opens late.
void TestDialogs::fileDialogLeavesNoPopup()
{
    // An empty page.rrr gives the completer something to match the typed pa.
    QFile existing(dir->filePath(QStringLiteral("page.rrr")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QFileDialog dialog(window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(dir->path());
    QCompleter *completer = nullptr;
    bool listShown = false;
    // The single shot runs once runFileDialog has entered the dialog's own event loop, which
    // blocks until the dialog closes.
    QTimer::singleShot(0, &dialog, [&] {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        completer = name->completer();
        QVERIFY(completer);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        name->setFocus();
        // The list opens once the folder's listing has come in.
        QTest::keyClicks(name, "pa");
        // Waits up to 5 s for the folder listing to reach the completer before typing on.
        QVERIFY(QTest::qWaitFor([&] { return completer->completionCount() > 0; }, 5000));
        QTest::keyClicks(name, "g");
        listShown = completer->popup()->isVisible();
        QTest::keyClick(name, Qt::Key_Return);
        // The first Return may only close the completer list, so a second Return is sent to accept
        // the dialog.
        if (dialog.isVisible()) // the first Return only closed the list
            QTest::keyClick(name, Qt::Key_Return);
    });
    tesselvo::DesktopPlatform desktop;
    // The real desktop platform runs this dialog. A returned value means it was accepted.
    const std::optional<QString> chosen = desktop.runFileDialog(dialog);
    QVERIFY(chosen);
    QVERIFY(listShown);

    // Counts visible top-level widgets of popup type, which is what a completer list is.
    const auto popupsShown = [] {
        int shown = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            shown += w->isVisible() && (w->windowType() == Qt::Popup);
        return shown;
    };
    QCOMPARE(popupsShown(), 0);
    // complete() after the dialog has closed imitates a list opening late; after 50 ms there must
    // still be no popup.
    completer->complete();
    QTest::qWait(50);
    QCOMPARE(popupsShown(), 0);
}

// The documents folder does not exist yet; it is made, the chart written
// exactly, and the desktop asked to open that file.
void TestDialogs::colourChartWrittenAndOpened()
{
    window->onShowColourChart();
    QCOMPARE(platform->warnings, QStringList());
    const QByteArray written = readFile(chartPath());
    // The chart must be 381078 bytes and identical to the file at TESSELVO_CHART_PATH.
    QCOMPARE(written.size(), 381078);
    QCOMPARE(written, readFile(QStringLiteral(TESSELVO_CHART_PATH)));
    QCOMPARE(platform->openedUrls, QList<QUrl> {QUrl::fromLocalFile(chartPath())});
}

void TestDialogs::colourChartOverwritten()
{
    QVERIFY(QDir().mkpath(platform->documents));
    QFile changed(chartPath());
    QVERIFY(changed.open(QIODevice::WriteOnly));
    // The planted 500000-byte file is larger than the 381078-byte chart. Comparing whole files
    // therefore catches any leftover tail if the write does not truncate.
    changed.write(QByteArray(500000, 'x'));
    changed.close();

    window->onShowColourChart();
    window->onShowColourChart();
    QCOMPARE(readFile(chartPath()), readFile(QStringLiteral(TESSELVO_CHART_PATH)));
    // Each of the two calls asks the desktop to open the chart, even when it already exists.
    QCOMPARE(platform->openedUrls.size(), 2);
}

void TestDialogs::colourChartUnwritable()
{
    // A plain file where the documents folder should be: nothing can be
    // written under it, not even by root.
    QFile blocker(platform->documents);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    window->onShowColourChart();
    // Exactly one warning, beginning with the message that names the chart path; nothing may be
    // handed to the desktop.
    QCOMPARE(platform->warnings.size(), 1);
    QVERIFY2(
        platform->warnings[0].startsWith(QStringLiteral("无法写入颜色图表“%1”：").arg(chartPath())),
        qPrintable(platform->warnings[0]));
    QVERIFY(platform->openedUrls.isEmpty());
}

// Like the other settings, the font and colour outlast the window.
void TestDialogs::fontChoiceKeptBetweenRuns()
{
    QFont chosen = editor()->font();
    chosen.setPointSize(21);
    chosen.setItalic(true);
    const QColor colour(0x00, 0x60, 0x00);
    platform->answerWindows(
        [&](QDialog &dialog) {
            // The result is not null-checked, so the dialog must be a FontColourDialog.
            qobject_cast<tesselvo::FontColourDialog *>(&dialog)->setCurrent(chosen, colour);
        },
        QDialog::Accepted);
    window->onChooseFont();

    // Rebuilding the window means the font and colour can only come from saved settings.
    delete window;
    window = new tesselvo::MainWindow(*platform);
    window->show();
    QCOMPARE(editor()->font().family(), chosen.family());
    QCOMPARE(editor()->font().pointSize(), 21);
    QVERIFY(editor()->font().italic());
    QCOMPARE(editor()->palette().color(QPalette::Text), colour);
}

void TestDialogs::unreadableColourRefused_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("taken");
    // Contrast on white, worked out by hand: 1.07, 1.80, 2.94, 3.95, 21.
    QTest::newRow("yellow") << QColor(0xFF, 0xFF, 0x00) << false;
    QTest::newRow("silver") << QColor(0xC0, 0xC0, 0xC0) << false;
    // This row sits just below the 3:1 threshold that the refusal text names, while grey at 3.95
    // is above it and is taken.
    QTest::newRow("just under 3:1") << QColor(0x96, 0x96, 0x96) << false;
    QTest::newRow("grey") << QColor(0x80, 0x80, 0x80) << true;
    QTest::newRow("black") << QColor(Qt::black) << true;
}

// 确定 does not take a colour the text could not be read in; a line says
// why, and goes once the colour reads.
void TestDialogs::unreadableColourRefused()
{
    QFETCH(QColor, colour);
    QFETCH(bool, taken);
    tesselvo::FontColourDialog dialog(window);
    // The background is set to white so contrast is measured against it, matching the figures in
    // the row comment.
    dialog.setBackground(Qt::white);
    dialog.setCurrent(editor()->font(), colour);
    dialog.show();
    auto *why = dialog.findChild<QLabel *>(QStringLiteral("colourRefusal"));
    QVERIFY(why);
    // The refusal line is visible exactly when the colour is refused, as soon as the colour is
    // set.
    QCOMPARE(why->isVisible(), !taken);
    if (!taken)
        QVERIFY2(why->text().contains(QStringLiteral("低于 3:1")), qPrintable(why->text()));
    // After clicking OK, a refused colour must keep the dialog open with the result still
    // Rejected.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.isVisible(), !taken);
    QCOMPARE(dialog.result(), taken ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (!taken) {
        // Setting a readable colour alone hides the refusal line, with no further click.
        dialog.setCurrent(editor()->font(), Qt::black);
        QVERIFY(!why->isVisible());
    }
}

// A typed face that is not installed is not taken; an installed one is, in
// any letter case.
void TestDialogs::faceBoxTakesInstalledFacesOnly()
{
    tesselvo::FontColourDialog dialog(window);
    dialog.setCurrent(editor()->font(), Qt::black);
    dialog.show();
    auto *faces = dialog.findChild<QFontComboBox *>(QStringLiteral("faceChoice"));
    QVERIFY(faces && faces->count() > 1);
    const QString before = faces->currentText();
    // A different installed face is needed: index 1 when index 0 is current, otherwise index 0,
    // which is why count must exceed 1.
    const QString other = faces->itemText(faces->currentIndex() == 0 ? 1 : 0);

    faces->lineEdit()->setText(QStringLiteral("没有这个字体"));
    // setText does not emit editingFinished, so it is emitted as if the user left the field.
    emit faces->lineEdit()->editingFinished();
    QCOMPARE(faces->currentText(), before);
    QVERIFY(dialog.selectedFont().family() != QStringLiteral("没有这个字体"));

    // The upper-cased name must still be found, and the box must then show the installed spelling.
    faces->lineEdit()->setText(other.toUpper());
    emit faces->lineEdit()->editingFinished();
    QCOMPARE(faces->currentText(), other);
    QCOMPARE(dialog.selectedFont().family(), faces->currentFont().family());
}

// Wide enough at first for every column; then the size the user leaves a
// file dialog at, for all of them and at the next start.
void TestDialogs::fileDialogSizeKept()
{
    // The file dialogs are found by object name. The shortcut test maps 1 to save, 2 to open and 3
    // to compile.
    auto *save = window->findChild<QFileDialog *>(QStringLiteral("通用对话框1"));
    auto *open = window->findChild<QFileDialog *>(QStringLiteral("通用对话框2"));
    save->show();
    // The first show is 800 by 500.
    QCOMPARE(save->size(), QSize(800, 500));
    save->resize(900, 640);
    save->hide();
    open->show();
    // A size left on one dialog carries over to the others.
    QCOMPARE(open->size(), QSize(900, 640));
    open->hide();

    delete window;
    window = new tesselvo::MainWindow(*platform);
    // The compile dialog of the rebuilt window gets 900 by 640 from settings.
    auto *page = window->findChild<QFileDialog *>(QStringLiteral("通用对话框3"));
    page->show();
    QCOMPARE(page->size(), QSize(900, 640));
    page->hide();
}

// Qt's own file dialog, as the program shows it, says nothing in English
// whatever the system's language (here the C locale): not the kinds of the
// files ("Folder", "plain text document"), their sizes ("bytes") or their
// dates ("14 Dec 2026"). Every text it shows is looked at: labels, buttons,
// boxes, the column heads and the shown columns of each list.
void TestDialogs::fileDialogSpeaksChinese()
{
    // As the program starts: Qt in Chinese before the window is made.
    tesselvo::installQtChinese(*QCoreApplication::instance());
    // The window is rebuilt after installing the translation, so its dialogs are made with Chinese
    // already in place.
    delete window;
    window = new MainWindow(*platform);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QDir folder(dir->filePath(QStringLiteral("网页")));
    QVERIFY(folder.mkpath(QStringLiteral("子文件夹")));
    // The folder holds a subfolder, a .rrr file and a .txt file, which gives the three rows the
    // filled check waits for.
    for (const auto &[name, bytes] : {std::pair {"首页.rrr", QByteArray("<开始>")},
                                      std::pair {"说明.txt", QByteArray("hello")}}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // The remembered source folder makes the open dialog start in this folder.
    tesselvo::AppSettings().setLastFolder(tesselvo::AppSettings::Folder::Source, folder.path());

    QStringList texts;
    // The platform hands the dialog to this callback, which reads it and then rejects it.
    platform->workFileDialog = [&](QFileDialog &dialog) {
        // All files are shown so the .txt appears. The detail view adds the size, kind and date
        // columns.
        dialog.selectNameFilter(QStringLiteral("所有文件 (*)"));
        dialog.setViewMode(QFileDialog::Detail);
        auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QAbstractItemModel *model = list->model();
        // The listing counts as filled when there are three rows and columns 0, 2 and 3 of each
        // row have text. Column 1 is not required.
        const auto filled = [&] {
            if (model->rowCount(list->rootIndex()) != 3)
                return false;
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    if (column != 1 && model->index(row, column, list->rootIndex()).data().toString().isEmpty())
                        return false;
            return true;
        };
        // The file system model fills in asynchronously, so this polls for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(filled(), 10000);
        texts << dialog.windowTitle();
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            // Only widgets visible within the dialog count, since hidden ones show nothing.
            if (!widget->isVisibleTo(&dialog))
                continue;
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts << label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                texts << button->text() << button->toolTip();
            else if (auto *edit = qobject_cast<QLineEdit *>(widget))
                texts << edit->text() << edit->placeholderText();
            else if (auto *box = qobject_cast<QComboBox *>(widget))
                for (int i = 0; i < box->count(); ++i)
                    texts << box->itemText(i);
            else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
                QAbstractItemModel *shown = view->model();
                auto *tree = qobject_cast<QTreeView *>(view);
                auto *list = qobject_cast<QListView *>(view);
                for (int row = 0; row < shown->rowCount(view->rootIndex()); ++row)
                    for (int column = 0; column < shown->columnCount(view->rootIndex()); ++column) {
                        // Tree views skip their hidden columns. Other views read only the one
                        // model column they display: the list's modelColumn, or 0.
                        if (tree ? tree->isColumnHidden(column)
                                 : column != (list ? list->modelColumn() : 0))
                            continue;
                        texts << shown->index(row, column, view->rootIndex()).data().toString();
                        // Header texts are read only on row 0, so each column head is taken once.
                        if (tree && row == 0)
                            texts << shown->headerData(column, Qt::Horizontal).toString();
                    }
            }
        }
        // Rejecting makes the open do nothing, so only the dialog's texts are tested.
        dialog.reject();
    };
    window->document().openThroughDialog();
    QVERIFY(!texts.isEmpty());

    // What is the user's own: the folder's path and the files' names.
    QString all = texts.join(QLatin1Char('\n'));
    for (const QString &own : {QDir::toNativeSeparators(folder.path()), folder.path(),
                               QDir::homePath(), QFileInfo(QDir::homePath()).fileName()})
        all.replace(own, QStringLiteral("…"));
    // Chinese kind and size words, and the created names, must actually appear, which proves the
    // lists were read.
    for (const char *expected : {"文件夹", "字节", "纯文本文档", "首页.rrr", "说明.txt", "子文件夹"})
        QVERIFY2(all.contains(QString::fromUtf8(expected)), qPrintable(all));
    QStringList english;
    // Any run of two or more ASCII letters counts as English unless it is an allowed extension or
    // size unit. A single letter such as B passes.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList allowed = {"rrr", "txt", "htm", "html", "KB", "MB", "GB"};
    for (auto match = word.globalMatch(all); match.hasNext();)
        if (const QString w = match.next().captured(); !allowed.contains(w))
            english << w;
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u' ') + QStringLiteral("\n") + all));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
