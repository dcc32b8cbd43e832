// What a keystroke costs the editor as its text grows: the suggestion list
// refilled from the last character, on a 1 KB and on a 10 MB text; what
// colouring a whole opened text costs; and what the check of the page's
// structure adds to a keystroke while it runs beside the typing.

#include "app/mainwindow.h"
#include "corpus.h"
#include "editor/sourcehighlighter.h"
#include "editor/structuremarker.h"
#include "files/gbktext.h"
#include "quietplatform.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>

#include <benchmark/benchmark.h>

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

} // namespace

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
