// The committed colour chart: a plain 8-bit Windows bitmap whose palette is
// exactly the chart's colours, and whose every label names the colour of the
// swatch beside it.
#include "chart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> committedChart()
{
    // A missing file gives an empty vector; each test checks the size first so it fails instead of
    // reading past the end.
    std::ifstream in(TESSELVO_CHART_PATH, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u16(const std::vector<std::uint8_t> &b, std::size_t at)
{
    // Little-endian, as bitmap headers are; u32 joins two of these halves the same way.
    return b[at] | b[at + 1] << 8;
}

std::uint32_t u32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}

class Chart : public ::testing::Test
{
protected:
    void SetUp() override { bytes = committedChart(); }

    std::uint32_t colourAt(int x, int y) const
    {
        // Rows are stored bottom-up, so y counts from the top and is turned around against the
        // chart's height.
        const std::size_t row = static_cast<std::size_t>(colourchart::kHeight - 1 - y); // bottom-up
        // Pixels start at offset 1078, and with 500 pixels of one byte each a row is 500 bytes,
        // already a multiple of four, so no padding.
        const std::uint8_t index = bytes[1078 + row * 500 + static_cast<std::size_t>(x)];
        // The palette follows the 14-byte file header and 40-byte information header, at 54, with
        // four bytes per entry in blue, green, red order; the result is 0xRRGGBB.
        const std::size_t entry = 54 + 4 * std::size_t {index};
        return bytes[entry + 2] << 16 | bytes[entry + 1] << 8 | bytes[entry];
    }

    // Reads a label back from its pixels: every glyph cell must match one of
    // the sixteen glyphs exactly, black on white.
    std::string readLabel(int left, int top) const
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        // Six glyphs, each in a six-pixel-wide cell, spell the colour as six hex digits; an
        // unmatched cell reads as '?'.
        for (int i = 0; i < 6; ++i) {
            int found = -1;
            for (int d = 0; d < 16 && found < 0; ++d) {
                bool same = true;
                for (int y = 0; y < colourchart::kGlyphHeight && same; ++y)
                    for (int x = 0; x < colourchart::kGlyphWidth && same; ++x) {
                        // Each glyph row is a bit mask read from bit 4 downwards, so the leftmost
                        // pixel is the highest bit used.
                        const bool ink = colourchart::glyphs()[d][y] >> (4 - x) & 1;
                        const std::uint32_t c = colourAt(left + i * 6 + x, top + y);
                        same = c == (ink ? 0x000000u : 0xFFFFFFu);
                    }
                if (same)
                    found = d;
            }
            text += found < 0 ? '?' : digits[found];
        }
        return text;
    }

    std::vector<std::uint8_t> bytes;
};

TEST_F(Chart, IsAnUncompressedBottomUpEightBitBitmap)
{
    // 1078 header and palette bytes plus 500 × 760 pixel bytes make 381078.
    ASSERT_EQ(bytes.size(), 381078u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(u32(bytes, 2), 381078u); // file size
    EXPECT_EQ(u32(bytes, 10), 1078u); // pixels start
    EXPECT_EQ(u32(bytes, 14), 40u); // information header size
    EXPECT_EQ(u32(bytes, 18), 500u);
    EXPECT_EQ(u32(bytes, 22), 760u); // positive: bottom-up
    EXPECT_EQ(u16(bytes, 26), 1u); // planes
    EXPECT_EQ(u16(bytes, 28), 8u); // bits per pixel
    EXPECT_EQ(u32(bytes, 30), 0u); // no compression
    EXPECT_EQ(u32(bytes, 46), 256u); // colours used
}

TEST_F(Chart, PaletteHoldsExactlyTheChartColours)
{
    ASSERT_EQ(bytes.size(), 381078u);
    std::set<std::uint32_t> expected;
    // The 216 mixes of six levels in steps of 0x33, then greys in steps of 0x11 and pure red,
    // green and blue ramps; greys and ramps that fall on a 0x33 step are already there, so 216 +
    // 10 + 30 = 256.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                expected.insert(0x330000u * r + 0x3300u * g + 0x33u * b);
    for (std::uint32_t v = 0; v <= 0xEE; v += 0x11)
        expected.insert(v * 0x010101u);
    for (std::uint32_t v = 0x11; v <= 0xFF; v += 0x11)
        for (std::uint32_t shift : {16u, 8u, 0u})
            expected.insert(v << shift);
    ASSERT_EQ(expected.size(), 256u);

    std::set<std::uint32_t> table;
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t entry = 54 + 4 * i;
        // The fourth byte of every palette entry must be zero.
        EXPECT_EQ(bytes[entry + 3], 0) << "entry " << i;
        table.insert(bytes[entry + 2] << 16 | bytes[entry + 1] << 8 | bytes[entry]);
    }
    EXPECT_EQ(table, expected);
}

TEST_F(Chart, EverySwatchIsLabelledWithItsColour)
{
    ASSERT_EQ(bytes.size(), 381078u);
    std::set<std::uint32_t> shown;
    for (const colourchart::Swatch &s : colourchart::swatches()) {
        // The centre pixel's colour must fill the whole swatch, and its label must spell that
        // colour in uppercase hex.
        const std::uint32_t colour = colourAt(s.left + s.width / 2, s.top + s.height / 2);
        for (int y = s.top; y < s.top + s.height; ++y)
            for (int x = s.left; x < s.left + s.width; ++x)
                ASSERT_EQ(colourAt(x, y), colour) << "swatch at " << s.left << "," << s.top;
        char code[7];
        std::snprintf(code, sizeof code, "%06X", colour);
        EXPECT_EQ(readLabel(s.labelLeft, s.labelTop), code);
        shown.insert(colour);
    }
    // 256 distinct colours shown means every palette colour has exactly one swatch.
    EXPECT_EQ(shown.size(), 256u);
}

TEST(ChartGenerator, ProducesTheCommittedFile)
{
    // The generator must reproduce the committed bitmap byte for byte.
    EXPECT_EQ(colourchart::bitmapFile(), committedChart());
}

} // namespace
