#pragma once

#include "compiler/pageoptions.h"
#include "compiler/sourceplace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// What is wrong with the page's structure, the way browsers would have to
// guess: found by HTML Tidy on the page the compile makes, and told on the
// source in the user's own words.
enum class StructureKind {
    Unclosed, // a command opened and never closed
    Stray, // a closing command with nothing open to close
    Crossed, // a command closed while one opened inside it is still open
    Misplaced, // a command where it is not allowed (a cell outside a row, ...)
    UnknownMethod, // a method the command does not take
    NoTitle, // a page without 标题
    TooDeep, // commands nested deeper than the check goes: nothing else was checked
    NotChecked, // the text is too large to check whole: from here on it was not checked
    Stopped, // the check ran over its time or memory and was ended (see StructureWorker)
};

struct StructureFinding
{
    StructureKind kind;
    std::uint64_t start; // in the source, bytes
    std::size_t length; // the source bytes of the word it names
    SourcePlace place; // of `start`; the column in characters
    std::string message; // UTF-8
    // The words the user likely meant, nearest first (UTF-8, kept for the
    // program's whole run): the finding's word is to be replaced by one.
    std::vector<std::string_view> meant {};
    // For a command not allowed inside the command it stands in: where that
    // command's word starts (as `start` counts), when the user wrote it
    // there; kNoPlace otherwise. An unclosed command's finding starts at the
    // same place, so what it swallowed can be told as its consequence.
    std::uint64_t inside = kNoPlace;

    static constexpr std::uint64_t kNoPlace = UINT64_MAX;
};

// How much the check took, for the measuring programs.
struct StructureStats
{
    std::size_t pageBytes = 0; // the part of the page Tidy read
    std::size_t tidyPeakBytes = 0; // the most Tidy held at once
    std::size_t nesting = 0; // the deepest nesting of commands found before Tidy read the page
    std::uint64_t commands = 0; // the commands Tidy was given
    std::uint64_t levels = 0; // the levels of nesting its start commands stood in, added up
    bool whole = true; // the whole page was checked
};

// How far the check goes. Before Tidy reads the page, its commands are
// walked once (no recursion) as HTML nests them: a command that ends
// another (a row the row before it, a paragraph the paragraph before it)
// takes its place, and a closing command ends the open one it names.
struct StructureLimits
{
    // Deeper nesting than this is not handed to Tidy, whose parser goes one
    // call deeper for each level: the page gets one TooDeep finding. Tidy
    // runs on a thread of its own with kTidyStack bytes of stack, which this
    // depth does not come near (see pagestructure.cpp for the measurements).
    std::size_t maxNesting = 10000;
    // What Tidy may be given, in its nanoseconds on the measuring machine
    // (2 shared cores of an AMD EPYC): each byte, each command and each
    // level of nesting the command stands in (Tidy walks the open commands
    // for each new one) adds its share. The page is checked up to the
    // command that would pass it; a NotChecked finding stands there.
    std::uint64_t budget = 2'000'000'000;
};

// The stack Tidy is given, on a thread of its own.
inline constexpr std::size_t kTidyStack = 64u << 20;

// A finding on the command whose "<" stands at `at` of `source`.
StructureFinding commandFinding(StructureKind kind, std::string_view source, std::uint64_t at,
                                std::string message);

// The messages of the two findings that say what was not checked.
std::string tooDeepMessage(std::size_t maxNesting);
std::string notCheckedMessage();

// Checks the page that `source` (GBK bytes; the text ends at its first
// zero byte) makes under `options`. The findings are in the source's order;
// an empty or blank source has none. Safe on any thread, whatever its
// stack: HTML Tidy runs on a thread of its own.
std::vector<StructureFinding> checkStructure(std::string_view source, const PageOptions &options,
                                             StructureStats *stats = nullptr,
                                             const StructureLimits &limits = {});

// The same findings handed to `found` one at a time, in the source's order,
// so that a text with a million of them never holds a million messages:
// equal messages are kept once until they are handed on.
void checkStructure(std::string_view source, const PageOptions &options,
                    const std::function<void(const StructureFinding &)> &found,
                    StructureStats *stats = nullptr, const StructureLimits &limits = {});

} // namespace tesselvo
