#pragma once

#include <cstdint>
#include <string_view>

namespace tesselvo {

// A place in a source text for the user: line and column from 1, the column
// counted in characters.
struct SourcePlace
{
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// Counts lines and characters over a text that arrives in pieces.
class PlaceCounter
{
public:
    // Moves over `bytes`, which follow what came before.
    void advance(std::string_view bytes);
    SourcePlace place() const { return {m_line, m_column}; }

private:
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 1;
    bool m_lead = false; // the last byte may lead a two-byte character
};

} // namespace tesselvo
