// Translation speed by input shape and size. The pairs of sizes ten times
// apart show whether the cost stays in proportion to the text.

#include "compiler/pagemaker.h"
#include "compiler/parallelpage.h"
#include "compiler/translate.h"
#include "corpus.h"
#include "memorytext.h"
#include "passpipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Times `translate` on a text of the shape and the benchmark's size.
template<typename Translate>
void measure(benchmark::State &state, benchcorpus::Shape shape, Translate translate)
{
    const std::string text
        = benchcorpus::makeCorpus(shape, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string page = translate(text);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

void translateCorpus(benchmark::State &state, benchcorpus::Shape shape)
{
    measure(state, shape, [](const std::string &text) { return tesselvo::translateSource(text); });
}

// The 65 passes one after the other, the engine the one scan replaced.
void translateByPasses(benchmark::State &state, benchcorpus::Shape shape)
{
    measure(state, shape,
            [](const std::string &text) { return tesselvo::translateByPasses(text); });
}

// The same with every replacement reported, as the checks and the editor's
// marks ask for it.
void translateRecorded(benchmark::State &state, benchcorpus::Shape shape)
{
    std::vector<tesselvo::Replacement> replaced;
    measure(state, shape, [&](const std::string &text) {
        replaced.clear();
        tesselvo::Translator translator;
        translator.setRecord(&replaced);
        std::string page;
        translator.feed(text, page);
        translator.finish(page);
        return page;
    });
}

// The page as tesselvo-compile makes it: parts of 64 KiB read, translated on
// every processor and written in order (here from and to memory).
void pagesOnThreads(benchmark::State &state, benchcorpus::Shape shape,
                    tesselvo::PageOptions options = {})
{
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    measure(state, shape, [threads, options](const std::string &text) {
        testsupport::MemoryText memory(text);
        memory.page.reserve(3 * text.size()); // no replacement is over 3 x its keyword
        tesselvo::makePageOnThreads(options, memory.stream(), threads);
        return std::move(memory.page);
    });
    state.counters["threads"] = threads;
}

// The page of the commands alone (--commands-only), each command a text of
// its own, on every processor as tesselvo-compile makes it ...
void commandsOnlyOnThreads(benchmark::State &state, benchcorpus::Shape shape)
{
    tesselvo::PageOptions options;
    options.commandsOnly = true;
    pagesOnThreads(state, shape, options);
}

// ... and on one thread, as the editor makes it, beside translateCorpus.
void commandsOnlyPage(benchmark::State &state, benchcorpus::Shape shape)
{
    tesselvo::PageOptions options;
    options.commandsOnly = true;
    measure(state, shape, [&options](const std::string &text) {
        tesselvo::PageMaker maker(options);
        std::string page;
        page.reserve(text.size() + text.size() / 8);
        maker.feed(text, page);
        maker.finish(page);
        return page;
    });
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK_CAPTURE(translateCorpus, pages, benchcorpus::Shape::Pages)->Apply(sizes);
BENCHMARK_CAPTURE(translateCorpus, keywords, benchcorpus::Shape::Keywords)->Apply(sizes);
BENCHMARK_CAPTURE(translateCorpus, no_keywords, benchcorpus::Shape::NoKeywords)->Apply(sizes);
BENCHMARK_CAPTURE(translateCorpus, one_line, benchcorpus::Shape::OneLine)->Apply(sizes);
BENCHMARK_CAPTURE(translateCorpus, ascii, benchcorpus::Shape::Ascii)->Apply(sizes);
BENCHMARK_CAPTURE(translateCorpus, commands, benchcorpus::Shape::Commands)->Apply(sizes);
BENCHMARK_CAPTURE(pagesOnThreads, pages, benchcorpus::Shape::Pages)->Apply(sizes)->UseRealTime();
BENCHMARK_CAPTURE(pagesOnThreads, keywords, benchcorpus::Shape::Keywords)->Apply(sizes)->UseRealTime();
BENCHMARK_CAPTURE(pagesOnThreads, no_keywords, benchcorpus::Shape::NoKeywords)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(pagesOnThreads, one_line, benchcorpus::Shape::OneLine)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(pagesOnThreads, ascii, benchcorpus::Shape::Ascii)->Apply(sizes)->UseRealTime();
BENCHMARK_CAPTURE(pagesOnThreads, commands, benchcorpus::Shape::Commands)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(commandsOnlyOnThreads, pages, benchcorpus::Shape::Pages)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(commandsOnlyOnThreads, keywords, benchcorpus::Shape::Keywords)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(commandsOnlyOnThreads, no_keywords, benchcorpus::Shape::NoKeywords)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(commandsOnlyOnThreads, one_line, benchcorpus::Shape::OneLine)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(commandsOnlyOnThreads, ascii, benchcorpus::Shape::Ascii)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(commandsOnlyOnThreads, commands, benchcorpus::Shape::Commands)
    ->Apply(sizes)
    ->UseRealTime();
BENCHMARK_CAPTURE(commandsOnlyPage, pages, benchcorpus::Shape::Pages)->Apply(sizes);
BENCHMARK_CAPTURE(commandsOnlyPage, keywords, benchcorpus::Shape::Keywords)->Apply(sizes);
BENCHMARK_CAPTURE(commandsOnlyPage, no_keywords, benchcorpus::Shape::NoKeywords)->Apply(sizes);
BENCHMARK_CAPTURE(commandsOnlyPage, one_line, benchcorpus::Shape::OneLine)->Apply(sizes);
BENCHMARK_CAPTURE(commandsOnlyPage, ascii, benchcorpus::Shape::Ascii)->Apply(sizes);
BENCHMARK_CAPTURE(commandsOnlyPage, commands, benchcorpus::Shape::Commands)->Apply(sizes);
BENCHMARK_CAPTURE(translateByPasses, pages, benchcorpus::Shape::Pages)->Apply(sizes);
BENCHMARK_CAPTURE(translateByPasses, keywords, benchcorpus::Shape::Keywords)->Apply(sizes);
BENCHMARK_CAPTURE(translateByPasses, no_keywords, benchcorpus::Shape::NoKeywords)->Apply(sizes);
BENCHMARK_CAPTURE(translateByPasses, one_line, benchcorpus::Shape::OneLine)->Apply(sizes);
BENCHMARK_CAPTURE(translateByPasses, ascii, benchcorpus::Shape::Ascii)->Apply(sizes);
BENCHMARK_CAPTURE(translateRecorded, pages, benchcorpus::Shape::Pages)->Apply(sizes);
BENCHMARK_CAPTURE(translateRecorded, keywords, benchcorpus::Shape::Keywords)->Apply(sizes);

BENCHMARK_MAIN();
