#pragma once

#include "page.h"

#include <cstddef>
#include <cstdint>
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
};

struct StructureFinding
{
    StructureKind kind;
    std::uint64_t start; // in the source, bytes
    std::size_t length; // the source bytes of the word it names
    SourcePlace place; // of `start`; the column in characters
    std::string message; // UTF-8
};

// How much the check took, for the measuring programs.
struct StructureStats
{
    std::size_t pageBytes = 0; // the part of the page Tidy read
    std::size_t tidyPeakBytes = 0; // the most Tidy held at once
};

// Checks the page that `source` (GBK bytes) makes under `options`. The
// findings are in the source's order; an empty or blank source has none.
std::vector<StructureFinding> checkStructure(std::string_view source, const PageOptions &options,
                                             StructureStats *stats = nullptr);

} // namespace tesselvo
