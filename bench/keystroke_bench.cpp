// What a keystroke costs the editor as its text grows: the suggestion list
// refilled from the last character, on a 1 KB and on a 10 MB text; what
// colouring a whole opened text costs; what the check of the page's
// structure adds to a keystroke while it runs beside the typing; and a key
// and a click in a source file that is one line of 10 MB, opened as a
// person opens it.

#include "app/mainwindow.h"
#include "corpus.h"
#include "document/sourcedocument.h"
#include "editor/sourcehighlighter.h"
#include "editor/structuremarker.h"
#include "files/gbktext.h"
#include "quietplatform.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// A window holding `bytes` bytes of pages, ending in a character that is
// offered suggestions, as while typing a command.
struct EditorWithText
{
    explicit EditorWithText(std::size_t bytes)
    {
        std::string text = benchcorpus::makeCorpus(benchcorpus::Shape::Pages, bytes);
        text.resize(bytes);
        const QString source = tesselvo::decodeGbk(QByteArrayView(text.data(), text.size())).text
            + QStringLiteral("\n<表");
        editor()->setPlainText(source);
        window.show();
        QApplication::processEvents();
    }
    QPlainTextEdit *editor()
    {
        return window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    }

    QuietPlatform platform;
    tesselvo::MainWindow window {platform};
};

void sourceChanged(benchmark::State &state)
{
    EditorWithText editor(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        emit editor.editor()->textChanged();
}

// A whole keystroke as the editor takes it: a character typed at the end and
// taken away again, each edit running the handler through the editor's
// change signal.
void typeAtEnd(benchmark::State &state)
{
    EditorWithText editor(static_cast<std::size_t>(state.range(0)));
    QTextCursor cursor(editor.editor()->document());
    cursor.movePosition(QTextCursor::End);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("表"));
        cursor.deletePreviousChar();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2));
}

// Keystrokes with the events between them handled, as a person types: with
// the structure check's pause ended at once, a check runs on its thread
// all the while and its findings come back between keystrokes; without it,
// the pause never ends. The difference is what the check costs typing.
void typeWithStructureCheck(benchmark::State &state, bool checking)
{
    EditorWithText editor(static_cast<std::size_t>(state.range(0)));
    auto *check = editor.editor()->document()->findChild<tesselvo::StructureMarker *>();
    check->setPause(checking ? 0 : 24 * 3600 * 1000);
    QTextCursor cursor(editor.editor()->document());
    cursor.movePosition(QTextCursor::End);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("表"));
        QApplication::processEvents();
        cursor.deletePreviousChar();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2));
    check->setPause(24 * 3600 * 1000);
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
}

// A whole text coloured and marked, as after opening a file.
void highlightText(benchmark::State &state)
{
    std::string text = benchcorpus::makeCorpus(benchcorpus::Shape::Pages,
                                               static_cast<std::size_t>(state.range(0)));
    text.resize(static_cast<std::size_t>(state.range(0)));
    QTextDocument document;
    document.setPlainText(
        tesselvo::decodeGbk(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))).text);
    tesselvo::SourceHighlighter highlighter(&document);
    for (auto _ : state)
        highlighter.rehighlight();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A source file that is one line of `bytes` bytes of pages, opened in the
// window through the document as 打开 opens it, the caret in its middle.
struct WindowWithOneLine
{
    explicit WindowWithOneLine(std::size_t bytes)
    {
        std::string text = benchcorpus::makeCorpus(benchcorpus::Shape::OneLine, bytes);
        text.resize(bytes);
        const QString path = folder.filePath(QStringLiteral("one-line.rrr"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(text.data(), static_cast<qint64>(text.size()))
                != static_cast<qint64>(text.size()))
            std::abort();
        file.close();
        window.show();
        QApplication::processEvents();
        window.document().open(path);
        QApplication::processEvents();
        QTextCursor cursor(editor()->document());
        cursor.setPosition(editor()->document()->characterCount() / 2);
        editor()->setTextCursor(cursor);
        editor()->ensureCursorVisible();
        QApplication::processEvents();
    }
    QPlainTextEdit *editor()
    {
        return window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    }
    void press(Qt::Key key, const QString &text)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor(), &down);
        QApplication::sendEvent(editor(), &up);
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    QuietPlatform platform;
    tesselvo::MainWindow window {platform};
};

// A key typed in the middle of the line and taken back, each until the
// editor has taken it and painted.
void typeInOneLine(benchmark::State &state)
{
    WindowWithOneLine window(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        window.press(Qt::Key_A, QStringLiteral("a"));
        window.press(Qt::Key_Backspace, QString());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2));
}

// A click in the middle of the shown text, moving the caret there.
void clickInOneLine(benchmark::State &state)
{
    WindowWithOneLine window(static_cast<std::size_t>(state.range(0)));
    QWidget *viewport = window.editor()->viewport();
    int round = 0;
    for (auto _ : state) {
        const QPointF at(viewport->width() / 2 + (round++ % 2) * 20, viewport->height() / 2);
        QMouseEvent down(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &down);
        QApplication::sendEvent(viewport, &up);
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(typeInOneLine)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(clickInOneLine)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(highlightText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(sourceChanged)->Arg(1 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(typeAtEnd)->Arg(1 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeWithStructureCheck, checking, true)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeWithStructureCheck, not_checking, false)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The measured window keeps its settings and recovery files here, not in
    // the user's folders.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
