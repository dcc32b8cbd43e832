// A program run as a child: its input and output, and its end when it runs
// over its limits or is stopped, always waited for.

#include "compiler/childrun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <sys/wait.h>

namespace {

using tesselvo::ChildEnd;
using tesselvo::ChildLimits;
using tesselvo::ChildRun;

// Whether this test program has a child, running or not yet waited for.
bool hasChild()
{
    siginfo_t info {};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

struct RunCase
{
    const char *name;
    std::vector<std::string> command;
    std::size_t inputBytes;
    ChildLimits limits;
    ChildEnd::How how;
    int code;
    bool echoes; // the output is the input
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChildRuns : public ::testing::TestWithParam<RunCase>
{};

TEST_P(ChildRuns, EndAsTold)
{
    const RunCase &c = GetParam();
    std::string input(c.inputBytes, '\0');
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<char>('a' + i % 26);
    std::string output;
    ChildRun run;
    const ChildEnd end
        = run.run(c.command[0], {c.command.begin() + 1, c.command.end()}, input, c.limits,
                  [&](std::string_view bytes) { output.append(bytes); });
    EXPECT_EQ(end.how, c.how);
    EXPECT_EQ(end.code, c.code);
    if (c.echoes) {
        EXPECT_TRUE(output == input) << output.size() << " bytes of " << input.size();
    }
    EXPECT_FALSE(hasChild());
}

constexpr auto kMinute = std::chrono::minutes(1);

INSTANTIATE_TEST_SUITE_P(
    Cases, ChildRuns,
    ::testing::Values(
        // More than a pipe holds, both ways at once.
        RunCase {"echoes_a_long_input", {"/bin/cat"}, 4 << 20, {kMinute}, ChildEnd::Exited, 0, true},
        RunCase {"no_input", {"/bin/cat"}, 0, {kMinute}, ChildEnd::Exited, 0, true},
        // Its input unread costs this program nothing (no SIGPIPE).
        RunCase {"reads_none_of_its_input", {"/bin/true"}, 4 << 20, {kMinute}, ChildEnd::Exited,
                 0, false},
        RunCase {"exit_status", {"/bin/sh", "-c", "exit 3"}, 0, {kMinute}, ChildEnd::Exited, 3,
                 false},
        RunCase {"over_its_time",
                 {"/bin/sh", "-c", "exec sleep 600"},
                 0,
                 {std::chrono::milliseconds(200)},
                 ChildEnd::OverTime,
                 0,
                 false},
        // Its output closed, it is still waited for only as long as its time.
        RunCase {"closes_its_output_and_stays",
                 {"/bin/sh", "-c", "exec >&-; exec sleep 600"},
                 0,
                 {std::chrono::milliseconds(200)},
                 ChildEnd::OverTime,
                 0,
                 false},
        RunCase {"over_its_processor_time",
                 {"/bin/sh", "-c", "while :; do :; done"},
                 0,
                 {kMinute, 1},
                 ChildEnd::Signalled,
                 SIGXCPU,
                 false},
        RunCase {"no_such_program", {"/nonexistent/program"}, 10, {kMinute}, ChildEnd::NotStarted,
                 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Stopped from another thread while it runs: the run returns with the child
// ended and waited for; a run after stop() starts nothing.
TEST(ChildRun, StopEndsTheRun)
{
    ChildRun run;
    std::thread stopper([&] {
        while (!hasChild())
            std::this_thread::yield();
        run.stop();
    });
    const ChildEnd end = run.run("/bin/sh", {"-c", "exec sleep 600"}, "", {std::chrono::hours(1)},
                                 [](std::string_view) {});
    stopper.join();
    EXPECT_EQ(end.how, ChildEnd::Stopped);
    EXPECT_FALSE(hasChild());
    EXPECT_EQ(run.run("/bin/true", {}, "", {kMinute}, [](std::string_view) {}).how,
              ChildEnd::Stopped);
}

} // namespace
