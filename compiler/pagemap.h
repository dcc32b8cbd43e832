#pragma once

#include "compiler/pageoptions.h"
#include "compiler/sourceplace.h"
#include "compiler/translate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// Where the bytes of a page came from in its source. A page is its source
// with each replaced keyword (Chinese bytes only) turned into its ASCII
// word, behind the declaration the options ask for, and in UTF-8 each
// character of the source becomes one character of the page. So the page
// is a row of runs: bytes copied as they stood (character for character),
// and replacements (a keyword for its word), each at a known place in both.
class PageMap
{
public:
    PageMap() = default;

    // A byte of the page (as made: declaration included, UTF-8 when the
    // options say so) -> the source byte it came from. A byte inside a
    // keyword's replacement -> the keyword's first byte; inside the
    // declaration -> 0; at or past the page's end -> the source's size.
    std::uint64_t sourceOffset(std::uint64_t pageOffset) const;
    // A byte of the source -> where it stands in the page. A byte inside a
    // replaced keyword -> the first byte of its replacement; a byte inside a
    // character -> that character's first byte in the page; at or past the
    // source's end -> the page's size.
    std::uint64_t pageOffset(std::uint64_t sourceOffset) const;
    // The replacement whose page bytes hold `pageOffset`, if any (`pass`
    // is the pass number, from 1, as in the record).
    std::optional<Replacement> replacementAt(std::uint64_t pageOffset) const;

    std::uint64_t pageSize() const { return m_pageSize; }
    std::uint64_t sourceSize() const { return m_sourceSize; }

private:
    friend class PageMapBuilder;

    // `count` units, each `sourceUnit` source bytes made into `pageUnit`
    // page bytes. A replacement is one unit; the declaration one unit of no
    // source bytes.
    struct Run
    {
        std::uint64_t pageStart;
        std::uint64_t sourceStart;
        std::uint64_t count;
        std::uint8_t sourceUnit;
        std::uint8_t pageUnit;
        std::uint8_t pass; // 0 unless a replacement
    };

    std::vector<Run> m_runs;
    std::uint64_t m_pageSize = 0;
    std::uint64_t m_sourceSize = 0;
};

struct MappedPage
{
    std::string page; // empty when it could not be made
    PageMap map;
    std::optional<SourcePlace> failure;
};

// The page makePage makes, byte for byte, with its map.
MappedPage makeMappedPage(std::string_view source, const PageOptions &options);

} // namespace tesselvo
