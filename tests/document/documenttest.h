#pragma once

#include "document/pageactions.h"
#include "document/sourcedocument.h"
#include "fakeplatform.h"
#include "files/gbktext.h"

#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The source document and its page actions over a plain text editor, with
// no main window: what a person answers comes from a FakePlatform. Every
// test function gets a fresh folder for the files it writes, with the
// program's settings and data folder (recovery files) inside it, so each
// test starts from the defaults and no test touches the user's own.
class DocumentTest : public QObject
{
    Q_OBJECT

protected slots:
    void init()
    {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        platform = new FakePlatform;
        keepProgramFilesIn(*dir, *platform);
        start();
    }

    void cleanup()
    {
        delete owner;
        owner = nullptr;
        delete platform;
        delete dir;
    }

protected:
    // The program's next start: a new editor and document, with the same
    // settings and data folder.
    void start()
    {
        delete owner;
        owner = new QPlainTextEdit;
        owner->show();
        document = new tesselvo::SourceDocument(owner->document(), *platform, owner);
        pages = new tesselvo::PageActions(*document, *platform, owner);
        // As in the window: a text put in starts with the caret at its top.
        connect(document, &tesselvo::SourceDocument::textReplaced, owner,
                [this] { owner->setTextCursor(QTextCursor(owner->document())); });
    }

    QPlainTextEdit *editor() const { return owner; }

    // Typed as a person does: Latin letters and Enter as keys, Chinese
    // committed by an input method.
    void type(const QString &text) const
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(owner, Qt::Key_Return);
            if (lines[i].isEmpty())
                continue;
            QInputMethodEvent commit;
            commit.setCommitString(lines[i]);
            QCoreApplication::sendEvent(owner, &commit);
        }
    }

    // `name` within the test's folder, or a whole path.
    QString writeSource(const QString &name, const QByteArray &bytes) const
    {
        const QString path = QDir(dir->path()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static QByteArray gbk(const QString &text, tesselvo::LineEnd lineEnd = tesselvo::LineEnd::Lf)
    {
        return tesselvo::encodeGbk(text, lineEnd).bytes;
    }

    FakePlatform *platform = nullptr;
    QTemporaryDir *dir = nullptr;
    QPlainTextEdit *owner = nullptr; // the editor, owner of the dialogs
    tesselvo::SourceDocument *document = nullptr;
    tesselvo::PageActions *pages = nullptr;
};
