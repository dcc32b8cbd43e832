// Unsaved text survives the editor being killed: editors run as child
// processes of this test with the desktop's own dialogs, are typed into,
// killed with SIGKILL and started again, and the text they bring back is
// saved and compared byte for byte.
//
// Run with "--editor type FILE TEXT", "--editor restore SAVE_AS" or
// "--editor show" (which says the restored text instead of saving it), this
// program is such an editor.

#include "app/mainwindow.h"
#include "document/sourcedocument.h"
#include "files/gbktext.h"
#include "shell/platform.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Types as a person does: Latin letters and Enter as keys, Chinese as an
// input method commits it.
void type(QWidget *editor, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        for (const QChar c : lines[i]) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(editor, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QCoreApplication::sendEvent(editor, &commit);
            }
        }
    }
}

// The editor as the program starts it, without the start-up steps towards
// the maker's web server.
int runEditor(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    tesselvo::DesktopPlatform platform;
    tesselvo::MainWindow window(platform);
    window.show();
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));

    if (args.value(2) == QStringLiteral("type")) {
        if (!args.value(3).isEmpty())
            window.document().open(args.value(3));
        editor->moveCursor(QTextCursor::End);
        type(editor, args.value(4));
        say(QStringLiteral("typed"));
        return app.exec(); // until killed
    }

    // Answers the questions and dialogs as a person would.
    bool asked = false;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            asked = true;
            say(QStringLiteral("question: ") + box->text().replace(QLatin1Char('\n'), u' '));
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QStringLiteral("恢复"))
                    button->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The dialog leaves the name field alone while it has the focus.
            if (QWidget *focus = dialog->focusWidget())
                focus->clearFocus();
            if (!args.value(3).isEmpty())
                dialog->selectFile(args.value(3));
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    answering.start(50);
    window.document().offerRecovery();
    if (!asked) {
        say(QStringLiteral("no question"));
        return 0;
    }
    if (args.value(2) == QStringLiteral("show")) {
        say(QStringLiteral("text: ") + QString::fromLatin1(editor->toPlainText().toUtf8().toHex()));
        return 0;
    }
    window.onSaveSource();
    say(window.document().isModified() ? QStringLiteral("unsaved") : QStringLiteral("saved"));
    window.close();
    return 0;
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textSurvivesSigkill_data();
    void textSurvivesSigkill();
    void unencodableTextSurvivesSigkill();

private:
    void start(QProcess &editor, const QStringList &args);
    QStringList output(QProcess &editor);
    QStringList recoveryFiles() const;
    QByteArray recoveryText() const;

    QTemporaryDir *dir = nullptr;
};

void TestRecovery::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

void TestRecovery::cleanup()
{
    delete dir;
}

// Each editor keeps its settings and data in the test's own folders.
void TestRecovery::start(QProcess &editor, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir->filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(QCoreApplication::applicationFilePath(), QStringList {"--editor"} + args);
    QVERIFY(editor.waitForStarted());
}

// What the editor said until it ended.
QStringList TestRecovery::output(QProcess &editor)
{
    if (!editor.waitForFinished(30000))
        editor.kill();
    return QString::fromUtf8(editor.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList TestRecovery::recoveryFiles() const
{
    QStringList files;
    QDirIterator it(dir->filePath(QStringLiteral("data")), {QStringLiteral("recovery-*.rrr")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The one recovery file's bytes, or nothing.
QByteArray TestRecovery::recoveryText() const
{
    const QStringList files = recoveryFiles();
    QFile f(files.value(0));
    return files.size() == 1 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestRecovery::textSurvivesSigkill_data()
{
    QTest::addColumn<QByteArray>("file"); // the source opened first, if any
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("new text") << QByteArray() << QStringLiteral("<b>\n中文你好\nx")
                              << QByteArray("<b>\n\xD6\xD0\xCE\xC4\xC4\xE3\xBA\xC3\nx");
    // CR LF line ends, a stray byte and a carriage return that is no line end.
    const QByteArray odd("<\xBF\xAA\xCA\xBC>\r\n\xFF\r\r\nx", 12);
    QTest::newRow("opened file, CR LF and stray bytes")
        << odd << QStringLiteral("表\nz") << odd + "\xB1\xED\r\nz";
}

void TestRecovery::textSurvivesSigkill()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);

    // Saved back over the opened file by taking the proposed name; a new
    // text is saved under a name given.
    const QString source = dir->filePath(QStringLiteral("odd.rrr"));
    QString saveAs = dir->filePath(QStringLiteral("new"));
    if (!file.isEmpty()) {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        saveAs.clear();
    }

    QProcess killed;
    start(killed, {"type", file.isEmpty() ? QString() : source, typed});
    QVERIFY(killed.waitForReadyRead(30000));
    QCOMPARE(killed.readLine().trimmed(), QByteArray("typed"));
    QTRY_COMPARE_WITH_TIMEOUT(recoveryText().toHex(' '), expected.toHex(' '), 10000);

    // A second editor leaves a running one's text alone.
    QProcess second;
    start(second, {"restore", QString()});
    QCOMPARE(output(second), QStringList {QStringLiteral("no question")});
    QCOMPARE(recoveryFiles().size(), 1);

    killed.kill(); // SIGKILL
    QVERIFY(killed.waitForFinished());
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);

    QProcess restarted;
    start(restarted, {"restore", saveAs});
    const QStringList said = output(restarted);
    QCOMPARE(restarted.exitCode(), 0);
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].startsWith(QStringLiteral("question: ")), qPrintable(said[0]));
    if (!file.isEmpty())
        QVERIFY2(said[0].contains(source), qPrintable(said[0]));
    QCOMPARE(said[1], QStringLiteral("saved"));

    QFile saved(file.isEmpty() ? saveAs + QStringLiteral(".rrr") : source);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll().toHex(' '), expected.toHex(' '));
    QVERIFY(recoveryFiles().isEmpty());
}

// Characters a save refuses until they are gone come back as they were
// typed, not as "?".
void TestRecovery::unencodableTextSurvivesSigkill()
{
    const QString typed = QString::fromUtf8("<b>한😀\n表");
    QProcess killed;
    start(killed, {"type", QString(), typed});
    QVERIFY(killed.waitForReadyRead(30000));
    QCOMPARE(killed.readLine().trimmed(), QByteArray("typed"));
    QTRY_COMPARE_WITH_TIMEOUT(recoveryText().toHex(' '),
                              QByteArray("<b>\0D55C;\0"
                                         "1F600;\n\xB1\xED",
                                         19)
                                  .toHex(' '),
                              10000);
    killed.kill(); // SIGKILL
    QVERIFY(killed.waitForFinished());

    QProcess restarted;
    start(restarted, {"show"});
    const QStringList said = output(restarted);
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].startsWith(QStringLiteral("question: ")), qPrintable(said[0]));
    QCOMPARE(said[1], QStringLiteral("text: ") + QString::fromLatin1(typed.toUtf8().toHex()));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--editor") == 0)
        return runEditor(argc, argv);
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
