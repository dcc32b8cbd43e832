// Checking the page's structure with HTML Tidy, as tesselvo-compile --check
// and the editor do: a 100 KB and a 10 MB source of realistic pages, and of
// short commands one a line (the densest tree Tidy builds, and the most it
// has to say). Besides the time, what Tidy held at its peak against the
// page it read, and how much of the page that was.

#include "compiler/pagestructure.h"
#include "corpus.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void checkStructure(benchmark::State &state, benchcorpus::Shape shape, bool commandsOnly)
{
    const std::string source
        = benchcorpus::makeCorpus(shape, static_cast<std::size_t>(state.range(0)));
    tesselvo::PageOptions options;
    options.commandsOnly = commandsOnly;
    tesselvo::StructureStats stats;
    std::size_t findings = 0;
    for (auto _ : state)
        findings = tesselvo::checkStructure(source, options, &stats).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["tidy_peak_per_page_byte"] = stats.pageBytes
        ? static_cast<double>(stats.tidyPeakBytes) / static_cast<double>(stats.pageBytes)
        : 0;
    // Past what Tidy may be given in about 2 s, the rest is not checked:
    // whether the whole page was, and how deep its commands nest. (Tidy
    // runs on a thread of its own: the CPU column leaves it out.)
    state.counters["whole"] = stats.whole ? 1 : 0;
    state.counters["nesting"] = static_cast<double>(stats.nesting);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(checkStructure, pages, benchcorpus::Shape::Pages, false)->Apply(sizes);
BENCHMARK_CAPTURE(checkStructure, pages_commands_only, benchcorpus::Shape::Pages, true)
    ->Apply(sizes);
BENCHMARK_CAPTURE(checkStructure, commands, benchcorpus::Shape::Commands, false)->Apply(sizes);
BENCHMARK_CAPTURE(checkStructure, one_line, benchcorpus::Shape::OneLine, false)->Apply(sizes);

BENCHMARK_MAIN();
