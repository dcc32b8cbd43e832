// What screen readers find in each window: they read Qt's accessibility
// tree, the layer AT-SPI and UI Automation pass on.

#include "editor/findreplace.h"
#include "notice/noticewindow.h"
#include "windowtest.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using tesselvo::MainWindow;

// Puts a window on screen and hands it to `look` while it is there.
using Show = std::function<void(const std::function<void(QWidget &)> &look)>;
Q_DECLARE_METATYPE(Show)
// Control → the caption tied to it, by object name.
using Captions = QMap<QString, QString>;

namespace {

bool hasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The texts of the labels tied to the control.
QStringList labelsOf(QAccessibleInterface *control)
{
    QStringList labels;
    for (const auto &[label, relation] : control->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    return labels;
}

QString describe(QAccessibleInterface *iface)
{
    QObject *object = iface->object();
    return QStringLiteral("%1 %2 (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("-"),
             object ? object->objectName() : QString())
        .arg(int(iface->role()));
}

// Looks at every control under `iface` a person can reach with the keyboard
// and adds a line to `unnamed` for each that has no name, or whose name (or
// the label tied to it) is not Chinese.
void findUnnamed(QAccessibleInterface *iface, QStringList &unnamed)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        const QAccessible::State state = child->state();
        // Nothing hidden is reached, nor anything inside it: the items of a
        // closed list do not say they are hidden.
        if (state.invisible)
            continue;
        if (state.focusable) {
            const QString name = child->text(QAccessible::Name);
            const QStringList labels = labelsOf(child);
            if (name.isEmpty() || !hasChinese(labels.isEmpty() ? name : labels.join(u' ')))
                unnamed << describe(child)
                        + QStringLiteral(": “%1” %2").arg(name, labels.join(u'/'));
        }
        findUnnamed(child, unnamed);
    }
}

} // namespace

class TestA11y : public WindowTest
{
    Q_OBJECT

private slots:
    void everyControlNamed_data();
    void everyControlNamed();
    void restoredTextReadWhole();
};

void TestA11y::everyControlNamed_data()
{
    QTest::addColumn<Show>("show");
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<Captions>("captions");

    const auto byPlatform = [this](Handler handler) {
        return Show([this, handler](const std::function<void(QWidget &)> &look) {
            platform->answerWindows([&](QDialog &dialog) { look(dialog); });
            (window->*handler)();
        });
    };

    QTest::newRow("main window") << Show([this](const auto &look) { look(*window); })
                                 << "TesselvoV1.31"
                                 << Captions {{"树型框1", "标签1"},
                                              {"编辑框1", "标签2"},
                                              {"列表框1", "标签3"}};
    QTest::newRow("font") << byPlatform(&MainWindow::onChooseFont) << "字体" << Captions();
    QTest::newRow("page options") << byPlatform(&MainWindow::onPageOptions) << "网页选项"
                                  << Captions();
    QTest::newRow("find and replace") << Show([this](const auto &look) {
        window->findReplace()->showReplace();
        look(*window->findChild<tesselvo::FindReplaceDialog *>());
    }) << "替换" << Captions();
    QTest::newRow("notice") << Show([this](const auto &look) {
        tesselvo::NoticeWindow notice(window, QStringLiteral("停机维护"),
                                      QStringLiteral("今晚十点停机。"));
        notice.show();
        look(notice);
    }) << "通知" << Captions();
    QTest::newRow("edit format") << byPlatform(&MainWindow::onShowEditFormat) << "编辑格式"
                                 << Captions();
    QTest::newRow("command suffixes")
        << byPlatform(&MainWindow::onShowCommandSuffixes) << "命令后缀" << Captions();
    QTest::newRow("about") << byPlatform(&MainWindow::onShowAbout) << "关于" << Captions();
}

// Each window has a name, every control in it a Chinese one (or a Chinese
// label tied to it), and the main window's captions are tied to their
// controls.
void TestA11y::everyControlNamed()
{
    QFETCH(Show, show);
    QFETCH(QString, windowName);
    QFETCH(Captions, captions);

    bool looked = false;
    show([&](QWidget &shown) {
        looked = true;
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&shown);
        QVERIFY(root);
        QCOMPARE(root->text(QAccessible::Name), windowName);
        QStringList unnamed;
        findUnnamed(root, unnamed);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

        for (auto tie = captions.cbegin(); tie != captions.cend(); ++tie) {
            auto *control = shown.findChild<QWidget *>(tie.key());
            auto *caption = shown.findChild<QLabel *>(tie.value());
            QVERIFY2(control && caption, qPrintable(tie.key()));
            QCOMPARE(caption->buddy(), control);
            // Qt's item views do not report who labels them, so the tie is
            // read from the caption's side, as the label of the control.
            QAccessibleInterface *labelled = QAccessible::queryAccessibleInterface(control);
            bool tied = false;
            for (const auto &[target, relation] :
                 QAccessible::queryAccessibleInterface(caption)->relations(QAccessible::Labelled))
                tied = tied || target == labelled;
            QVERIFY2(tied, qPrintable(tie.key()));
        }
    });
    QVERIFY(looked);
}

// A screen reader is handed the editor's text as a C string, which ends at
// a zero character: a recovery copy holding one comes back with it marked,
// and the text after it is read too.
void TestA11y::restoredTextReadWhole()
{
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    QFile copy(data.filePath(QStringLiteral("recovery-1-aaaaaaaa.rrr")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(
        QByteArray("<\xB1\xED>\0"
                   "0;after\n\xB1\xED",
                   15));
    copy.close();
    window->document().offerRecovery();
    QCOMPARE(platform->questions.size(), 1);
    QCOMPARE(platform->warnings.size(), 1);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor());
    QVERIFY(iface && iface->textInterface());
    const QString read = iface->textInterface()->text(0, iface->textInterface()->characterCount());
    QCOMPARE(read, QStringLiteral("<表>\uFFFDafter\n表"));
}

QTEST_MAIN(TestA11y)
#include "tst_a11y.moc"
