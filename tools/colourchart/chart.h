#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The colour chart users look colour codes up in: every colour of its
// palette as a swatch labelled with its six-digit code, drawn into an 8-bit
// Windows bitmap without any system font, so the file comes out the same on
// every machine.
namespace colourchart {

constexpr int kWidth = 500;
constexpr int kHeight = 760;
constexpr int kPaletteSize = 256;

// The chart's own colours, 0xRRGGBB, in colour table order: the 216 colours
// whose components are 00, 33, 66, 99, CC or FF, then the grey and the pure
// red, green and blue ramps' colours that are not among those.
std::vector<std::uint32_t> palette();

// One labelled swatch: its solid interior and where its label starts.
struct Swatch
{
    std::uint32_t rgb;
    int left, top, width, height; // the solid interior
    int labelLeft, labelTop;
};

std::vector<Swatch> swatches();

// Label glyphs for "0"-"9" and "A"-"F": 7 rows of 5 pixels, the leftmost
// pixel in bit 4.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;
const std::array<std::array<std::uint8_t, kGlyphHeight>, 16> &glyphs();

// The whole bitmap file.
std::vector<std::uint8_t> bitmapFile();

} // namespace colourchart
