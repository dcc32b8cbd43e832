#pragma once

#include "compiler/childrun.h"
#include "compiler/pagestructure.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// The program that holds the structure check's worker, installed beside
// the editor, and the argument that makes it one.
inline constexpr char kWorkerProgram[] = "tesselvo-compile";
inline constexpr char kWorkerArgument[] = "--structure-worker";

// What a check of a source of `sourceBytes` may take (see structureworker.cpp
// for the measurements).
ChildLimits structureLimits(std::size_t sourceBytes);

// The message of the finding that says the check was stopped: it ran past
// its time, or past its memory.
std::string stoppedMessage(const ChildLimits &limits, bool memory);

// The worker's side: reads the source from `in` to its end, checks it under
// the options `arguments` name (those after kWorkerArgument: --utf8,
// --commands-only, --declare-charset) and writes the findings to `out`.
// Returns the program's exit status.
int runStructureWorker(const std::vector<std::string> &arguments, std::FILE *in, std::FILE *out);

// This program's own file, for running itself as the worker; empty where
// it cannot be told.
std::string runningProgram();

// Checks the page's structure as checkStructure does, in a child process
// (`program` run with kWorkerArgument) that is ended when it runs over its
// limits or is stopped: a source on which Tidy takes minutes or gigabytes
// then costs a few seconds, and the check one Stopped finding that says
// so. Where the program cannot be run the check is made in this process.
// One check at a time; stop() from any thread.
class StructureWorker
{
public:
    // `limits`: instead of structureLimits(the source's size).
    explicit StructureWorker(std::string program, std::optional<ChildLimits> limits = {});

    void check(std::string_view source, const PageOptions &options,
               const std::function<void(const StructureFinding &)> &found);
    std::vector<StructureFinding> check(std::string_view source, const PageOptions &options);

    // Ends the running check (and any after it) at once: it hands on no
    // more findings and returns.
    void stop() { m_run.stop(); }

private:
    std::string m_program;
    std::optional<ChildLimits> m_limits;
    ChildRun m_run;
};

} // namespace tesselvo
