#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// What a program run as a child may take before it is ended.
struct ChildLimits
{
    std::chrono::milliseconds time {10'000}; // from its start, while its output is awaited
    unsigned processorSeconds = 0; // then SIGXCPU ends it; 0: no limit
    std::uint64_t memoryBytes = 0; // its address space; 0: no limit
};

// How a child's run ended.
struct ChildEnd
{
    enum How {
        NotStarted, // the program could not be run (or children are not made here)
        Exited, // `code` is its exit status
        Signalled, // `code` is the signal that ended it
        OverTime, // ran past ChildLimits::time and was ended
        Stopped, // stop() ended it
    };
    How how = NotStarted;
    int code = 0;
};

// Runs a program as a child: `input` on its standard input, its standard
// output handed on as it comes, its errors discarded; ended when it runs
// over its limits or is stopped. The child is always waited for, so no run
// leaves a process behind. Children are made on POSIX systems only;
// elsewhere every run is NotStarted.
class ChildRun
{
public:
    ChildRun() = default;
    ChildRun(const ChildRun &) = delete;
    ChildRun &operator=(const ChildRun &) = delete;

    // One run at a time. `output` is given what the child writes; the time
    // it takes is not counted against the child.
    ChildEnd run(const std::string &program, const std::vector<std::string> &arguments,
                 std::string_view input, const ChildLimits &limits,
                 const std::function<void(std::string_view)> &output);

    // From any thread: ends the running child at once, and any run after
    // this one before it starts. The run returns as soon as the child is
    // waited for.
    void stop();
    bool stopped() const;

private:
    mutable std::mutex m_mutex;
    long m_pid = 0; // the child not yet waited for; 0 for none
    bool m_stopped = false;
};

} // namespace tesselvo
