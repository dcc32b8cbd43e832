#include "compiler/structureworker.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tesselvo {

namespace {

// The limits, from what the worker took on the measuring machine (2 cores
// of an AMD EPYC shared with other builds), Tidy 5.6:
// - `<font><div>` repeated (Tidy copies every open font into each new
//   block, so its time grows with the cube of the count and its memory with
//   the square): 200 repeats 0.4 s and 9 MB, 400 1.7 s and 22 MB, 800 (9 KB)
//   8.7 s and 71 MB; 3,200 (35 KB) took 715 s and 1.06 GB before it was cut.
// - The heaviest pages not made to be hostile, 10 MB of broken commands one
//   a line, of realistic pages and of one line (Tidy given about 2 s of its
//   work, as far as StructureLimits::budget lets it): 2.0 to 3.3 s of
//   processor time (10 to 14 s of wall time beside the other builds), and
//   they finish within 256 MB of address space (not within 200). A page of
//   1 MB, as long as the editor checks by itself, finishes within 112 MB
//   (Tidy's thread reserves kTidyStack), 100 KB in 0.05 s.
// So: 5 s of processor time, with room over the heaviest; on a machine busy
// with other work the check takes up to four times that, and is not waited
// for past it; and 10 times the source's size in address space, at least
// 256 MB (the same 10 MB pages: a floor below them would cut them).
constexpr unsigned kProcessorSeconds = 5;
// A worker built with AddressSanitizer or ThreadSanitizer reserves terabytes
// of address space for their shadow memory: no limit of it can hold.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kShadowMemory = true;
#else
constexpr bool kShadowMemory = false;
#endif
#else
constexpr bool kShadowMemory = false;
#endif
constexpr std::chrono::milliseconds kTime {20'000};
constexpr std::uint64_t kMemoryFloor = 256u << 20;
constexpr std::uint64_t kMemoryPerByte = 10;

// The kinds as the worker writes them.
int kindNumber(StructureKind kind)
{
    return static_cast<int>(kind);
}

// A word likely meant, kept for the program's whole run as the check's own
// words are: they are the vocabulary's, so few.
std::string_view lasting(std::string_view word)
{
    static std::mutex mutex;
    static std::set<std::string, std::less<>> words;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = words.find(word);
    if (it == words.end())
        it = words.emplace(word).first;
    return *it;
}

// One finding as the worker writes it: a line of numbers, then the message
// and the words meant, whose sizes it gives.
//   F kind start length line column inside messageSize meantCount meantSize...
// The findings end with a line "E".
void write(std::FILE *out, const StructureFinding &f)
{
    std::string head = "F " + std::to_string(kindNumber(f.kind)) + ' ' + std::to_string(f.start)
        + ' ' + std::to_string(f.length) + ' ' + std::to_string(f.place.line) + ' '
        + std::to_string(f.place.column) + ' ' + std::to_string(f.inside) + ' '
        + std::to_string(f.message.size()) + ' ' + std::to_string(f.meant.size());
    for (std::string_view word : f.meant)
        head += ' ' + std::to_string(word.size());
    head += '\n';
    std::fwrite(head.data(), 1, head.size(), out);
    std::fwrite(f.message.data(), 1, f.message.size(), out);
    for (std::string_view word : f.meant)
        std::fwrite(word.data(), 1, word.size(), out);
}

// Reads the worker's findings as they come.
class FindingReader
{
public:
    explicit FindingReader(const std::function<void(const StructureFinding &)> &found)
        : m_found(found)
    {}

    void take(std::string_view bytes)
    {
        m_pending.append(bytes);
        while (!m_broken && !m_ended && next()) {}
        if (m_at > 0 && m_at * 2 >= m_pending.size()) {
            m_pending.erase(0, m_at);
            m_at = 0;
        }
    }

    // The worker said its last finding.
    bool ended() const { return m_ended && !m_broken; }
    const std::optional<StructureFinding> &last() const { return m_last; }

private:
    bool next()
    {
        const std::size_t lineEnd = m_pending.find('\n', m_at);
        if (lineEnd == std::string::npos)
            return false;
        const std::string line = m_pending.substr(m_at, lineEnd - m_at);
        if (line == "E") {
            m_ended = true;
            m_at = lineEnd + 1;
            return true;
        }
        std::vector<std::uint64_t> numbers;
        const char *p = line.c_str();
        if (line.rfind("F ", 0) != 0) {
            m_broken = true;
            return false;
        }
        p += 2;
        while (*p) {
            char *after = nullptr;
            numbers.push_back(std::strtoull(p, &after, 10));
            if (after == p) {
                m_broken = true;
                return false;
            }
            p = after;
        }
        if (numbers.size() < 8 || numbers.size() != 8 + numbers[7]) {
            m_broken = true;
            return false;
        }
        std::size_t size = numbers[6];
        for (std::size_t i = 8; i < numbers.size(); ++i)
            size += numbers[i];
        if (m_pending.size() - (lineEnd + 1) < size)
            return false; // the rest is still to come
        std::size_t at = lineEnd + 1;
        StructureFinding f {static_cast<StructureKind>(numbers[0]), numbers[1],
                            static_cast<std::size_t>(numbers[2]), {numbers[3], numbers[4]},
                            m_pending.substr(at, numbers[6])};
        f.inside = numbers[5];
        at += numbers[6];
        for (std::size_t i = 8; i < numbers.size(); ++i) {
            f.meant.push_back(lasting(std::string_view(m_pending).substr(at, numbers[i])));
            at += numbers[i];
        }
        m_at = at;
        m_found(f);
        m_last = std::move(f);
        return true;
    }

    const std::function<void(const StructureFinding &)> &m_found;
    std::string m_pending;
    std::size_t m_at = 0;
    bool m_ended = false;
    bool m_broken = false;
    std::optional<StructureFinding> m_last;
};

} // namespace

ChildLimits structureLimits(std::size_t sourceBytes)
{
    ChildLimits limits;
    limits.time = kTime;
    limits.processorSeconds = kProcessorSeconds;
    if (!kShadowMemory)
        limits.memoryBytes = std::max<std::uint64_t>(kMemoryFloor, kMemoryPerByte * sourceBytes);
    return limits;
}

std::string stoppedMessage(const ChildLimits &limits, bool memory)
{
    if (memory) {
        return "网页结构检查在这个网页上占用内存太多（超过 "
            + std::to_string(limits.memoryBytes >> 20) + " MB），已停止，没有检查网页结构。";
    }
    const auto seconds = limits.processorSeconds
        ? limits.processorSeconds
        : std::chrono::ceil<std::chrono::seconds>(limits.time).count();
    return "网页结构检查在这个网页上用时太长（超过 " + std::to_string(seconds)
        + " 秒），已停止，没有检查网页结构。";
}

int runStructureWorker(const std::vector<std::string> &arguments, std::FILE *in, std::FILE *out)
{
    PageOptions options;
    for (const std::string &argument : arguments) {
        if (argument == "--utf8")
            options.utf8 = true;
        else if (argument == "--commands-only")
            options.commandsOnly = true;
        else if (argument == "--declare-charset")
            options.declareCharset = true;
        else
            return 2;
    }
#ifdef __GLIBC__
    // Tidy's thread takes its memory from the one heap: a heap of its own
    // would hold 64 MB of address space, which the limit counts.
    mallopt(M_ARENA_MAX, 1);
#endif
    std::string source;
    char buffer[64 * 1024];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        source.append(buffer, n);
    if (std::ferror(in))
        return 1;
    checkStructure(source, options, [&](const StructureFinding &f) { write(out, f); });
    std::fputs("E\n", out);
    return std::fflush(out) == 0 ? 0 : 1;
}

std::string runningProgram()
{
#ifdef __linux__
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n > 0 && static_cast<std::size_t>(n) < path.size()) {
        path.resize(static_cast<std::size_t>(n));
        return path;
    }
#endif
    return {};
}

StructureWorker::StructureWorker(std::string program, std::optional<ChildLimits> limits)
    : m_program(std::move(program)), m_limits(limits)
{}

void StructureWorker::check(std::string_view source, const PageOptions &options,
                            const std::function<void(const StructureFinding &)> &found)
{
    // The text ends at its first zero byte, as everywhere in the program.
    source = source.substr(0, source.find('\0'));
    const ChildLimits limits = m_limits ? *m_limits : structureLimits(source.size());
    std::vector<std::string> arguments = {kWorkerArgument};
    if (options.utf8)
        arguments.push_back("--utf8");
    if (options.commandsOnly)
        arguments.push_back("--commands-only");
    if (options.declareCharset)
        arguments.push_back("--declare-charset");
    FindingReader reader(found);
    const ChildEnd end
        = m_program.empty()
        ? ChildEnd {}
        : m_run.run(m_program, arguments, source, limits,
                    [&](std::string_view bytes) { reader.take(bytes); });
    switch (end.how) {
    case ChildEnd::NotStarted:
        if (!m_run.stopped())
            checkStructure(source, options, found);
        return;
    case ChildEnd::Stopped:
        return;
    case ChildEnd::Exited:
        if (end.code == 0 && reader.ended())
            return;
        break;
    default:
        break;
    }
    // Ended before its last finding. Ran out of time: ended by this
    // program, or by the system for its processor time (SIGXCPU, then
    // SIGKILL). Anything else under the memory limit is taken as memory: an
    // allocation that fails ends it with abort(), a stack that cannot grow
    // with SIGSEGV.
    bool memory = true;
    if (end.how == ChildEnd::OverTime)
        memory = false;
#if defined(__unix__) || defined(__APPLE__)
    if (end.how == ChildEnd::Signalled && (end.code == SIGXCPU || end.code == SIGKILL))
        memory = false;
#endif
    // On the first command, or after the last finding handed on.
    std::uint64_t at = source.find('<');
    if (at == std::string_view::npos)
        at = 0;
    if (reader.last())
        at = std::max(at, reader.last()->start);
    found(commandFinding(StructureKind::Stopped, source, at, stoppedMessage(limits, memory)));
}

std::vector<StructureFinding> StructureWorker::check(std::string_view source,
                                                     const PageOptions &options)
{
    std::vector<StructureFinding> findings;
    check(source, options, [&](const StructureFinding &f) { findings.push_back(f); });
    return findings;
}

} // namespace tesselvo
