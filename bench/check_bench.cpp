// Checking speed, as tesselvo-compile --check and the editor's marks check
// a text line by line: one long line with a finding every so many bytes,
// and many lines. The pairs of sizes ten times apart show whether the cost
// stays in proportion to the text, however many findings a line holds.

#include "compiler/sourcechecks.h"
#include "corpus.h"
#include "gbkconv.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One line of at least `bytes` bytes: a keyword in the visible text (a
// finding) every `every` bytes, Chinese text without keywords between.
std::string oneLine(std::size_t bytes, std::size_t every)
{
    std::string block = testsupport::utf8ToGbk("开始");
    const std::string filler = testsupport::utf8ToGbk("你");
    while (block.size() + filler.size() <= every)
        block += filler;
    block.resize(every, 'a');
    std::string text;
    text.reserve(bytes + every);
    while (text.size() < bytes)
        text += block;
    return text;
}

// Line by line, each line with what the one before left, the columns
// included; the number of findings.
std::size_t checkText(const std::string &text, const tesselvo::PageOptions &options)
{
    tesselvo::LineState state;
    std::size_t findings = 0;
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        const tesselvo::CheckedLine checked
            = tesselvo::checkLine(std::string_view(text).substr(at, next - at), state, options);
        findings += checked.findings.size();
        for (const tesselvo::Finding &f : checked.findings)
            columns += f.column;
        at = next;
    }
    benchmark::DoNotOptimize(columns);
    return findings;
}

void measure(benchmark::State &state, const std::string &text, const tesselvo::PageOptions &options)
{
    std::size_t findings = 0;
    for (auto _ : state)
        findings = checkText(text, options);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
    state.counters["findings"] = static_cast<double>(findings);
}

void checkOneLine(benchmark::State &state, std::size_t every)
{
    measure(state, oneLine(static_cast<std::size_t>(state.range(0)), every), {});
}

void checkCorpus(benchmark::State &state, benchcorpus::Shape shape, bool commandsOnly)
{
    tesselvo::PageOptions options;
    options.commandsOnly = commandsOnly;
    measure(state, benchcorpus::makeCorpus(shape, static_cast<std::size_t>(state.range(0))),
            options);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK_CAPTURE(checkOneLine, finding_every_8_bytes, 8)->Apply(sizes);
BENCHMARK_CAPTURE(checkOneLine, finding_every_1000_bytes, 1000)->Apply(sizes);
BENCHMARK_CAPTURE(checkCorpus, pages, benchcorpus::Shape::Pages, false)->Apply(sizes);
BENCHMARK_CAPTURE(checkCorpus, one_line, benchcorpus::Shape::OneLine, false)->Apply(sizes);
BENCHMARK_CAPTURE(checkCorpus, keywords, benchcorpus::Shape::Keywords, false)->Apply(sizes);
BENCHMARK_CAPTURE(checkCorpus, commands, benchcorpus::Shape::Commands, false)->Apply(sizes);
BENCHMARK_CAPTURE(checkCorpus, pages_commands_only, benchcorpus::Shape::Pages, true)->Apply(sizes);
BENCHMARK_CAPTURE(checkCorpus, one_line_commands_only, benchcorpus::Shape::OneLine, true)
    ->Apply(sizes);
BENCHMARK_CAPTURE(checkCorpus, commands_commands_only, benchcorpus::Shape::Commands, true)
    ->Apply(sizes);

BENCHMARK_MAIN();
