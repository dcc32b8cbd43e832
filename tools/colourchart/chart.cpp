/*
 * Draws a colour chart on an 8-bit indexed canvas and encodes it as an uncompressed BMP file.
 * palette() builds the colour list: 216 cube colours, 10 greys and 30 pure red, green and blue
 * steps, 256 in all. Canvas stores each pixel as a position in that list and throws for any colour
 * that is not in it. bitmapFile() paints three border rings, a flower in each corner and every
 * swatch from swatches() with its hex label, then writes the headers, the colour table and the
 * rows. The colour table and the pixel indices both come from palette(), so their order always
 * agrees.
 */
#include "chart.h"

#include <algorithm>
#include <stdexcept>

namespace colourchart {

namespace {

// Packs the components as 0xRRGGBB. For example, rgb(0x33, 0x99, 0x33) gives 0x339933.
constexpr std::uint32_t rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBorderBlue = 0x003399;
constexpr std::uint32_t kBorderRed = 0xCC0000;
constexpr std::uint32_t kBorderGold = 0xFFCC00;
constexpr std::uint32_t kBorderGreen = 0x009933;
constexpr std::uint32_t kPetal = 0xFF66CC;
constexpr std::uint32_t kHeart = 0xFFCC00;
constexpr std::uint32_t kLeaf = 0x339933;

// The ramps run from their top value down in steps of 0x11.
std::vector<int> ramp(int top)
{
    std::vector<int> values;
    // ramp(0xFF) yields FF, EE, …, 11, which is 15 values. ramp(0xEE) yields 14. Zero is never
    // included.
    for (int v = top; v >= 0x11; v -= 0x11)
        values.push_back(v);
    return values;
}

// True for the six multiples of 0x33 (00, 33, 66, 99, CC, FF), which are the levels the 216-colour
// cube already holds.
bool inCube(int component)
{
    return component % 0x33 == 0;
}

class Canvas
{
public:
    // Every pixel starts as white's palette position.
    Canvas() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, index(kWhite)) {}

    // Writes outside the canvas are dropped. This lets the flowers and rings clip at the edges
    // without checks.
    void set(int x, int y, std::uint32_t colour)
    {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
            m_pixels[static_cast<std::size_t>(y) * kWidth + x] = index(colour);
    }

    void fill(int left, int top, int width, int height, std::uint32_t colour)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                set(x, y, colour);
    }

    // A ring `thickness` pixels wide, `inset` pixels in from the edge; each
    // pixel's colour is chosen by its distance along the ring.
    template<typename ColourAt> void ring(int inset, int thickness, ColourAt colourAt)
    {
        for (int y = inset; y < kHeight - inset; ++y)
            for (int x = inset; x < kWidth - inset; ++x) {
                // The pixel's distance to the nearest edge of the rectangle that is inset by
                // `inset`. With inset 3 and thickness 3, the pixels 3 to 5 from the outer edge are
                // coloured.
                const int depth = std::min(
                    {x - inset, y - inset, kWidth - 1 - inset - x, kHeight - 1 - inset - y});
                if (depth < thickness)
                    set(x, y, colourAt(x + y));
            }
    }

    void disc(int cx, int cy, int radiusSquared, std::uint32_t colour)
    {
        // Only offsets -4 to 4 are tried, so a radiusSquared above 16 is cut to a square.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (dx * dx + dy * dy <= radiusSquared)
                    set(cx + dx, cy + dy, colour);
    }

    void glyph(int left, int top, int digit, std::uint32_t colour)
    {
        const auto &rows = glyphs()[static_cast<std::size_t>(digit)];
        // Each row's bits are read from the most significant bit used, so that bit is the leftmost
        // pixel.
        for (int y = 0; y < kGlyphHeight; ++y)
            for (int x = 0; x < kGlyphWidth; ++x)
                if (rows[static_cast<std::size_t>(y)] >> (kGlyphWidth - 1 - x) & 1)
                    set(left + x, top + y, colour);
    }

    const std::vector<std::uint8_t> &pixels() const { return m_pixels; }

private:
    // Linear search over the palette, which is built once. The result fits a byte because the
    // palette holds 256 colours.
    static std::uint8_t index(std::uint32_t colour)
    {
        static const std::vector<std::uint32_t> colours = palette();
        const auto it = std::find(colours.begin(), colours.end(), colour);
        if (it == colours.end())
            throw std::logic_error("colour outside the chart's palette");
        return static_cast<std::uint8_t>(it - colours.begin());
    }

    std::vector<std::uint8_t> m_pixels; // top row first
};

// Leaves first, then five petals, then the heart last so that it covers the petals' middle.
void flower(Canvas &canvas, int cx, int cy)
{
    canvas.disc(cx - 5, cy + 5, 2, kLeaf);
    canvas.disc(cx + 5, cy + 5, 2, kLeaf);
    const int petals[5][2] = {{0, -5}, {5, -2}, {3, 4}, {-3, 4}, {-5, -2}};
    for (const auto &p : petals)
        canvas.disc(cx + p[0], cy + p[1], 8, kPetal);
    canvas.disc(cx, cy, 4, kHeart);
}

void label(Canvas &canvas, int left, int top, std::uint32_t colour)
{
    for (int i = 0; i < 6; ++i) {
        // Nibbles are taken from the top down. For 0xFF66CC the label reads F F 6 6 C C.
        const int digit = static_cast<int>(colour >> (20 - 4 * i) & 0xF);
        canvas.glyph(left + i * kGlyphAdvance, top, digit, kBlack);
    }
}

// Little-endian, as the BMP headers require.
void put16(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::vector<std::uint32_t> palette()
{
    std::vector<std::uint32_t> colours;
    for (int r = 0; r <= 0xFF; r += 0x33)
        for (int g = 0; g <= 0xFF; g += 0x33)
            for (int b = 0; b <= 0xFF; b += 0x33)
                colours.push_back(rgb(r, g, b));
    // Of EE to 11, the greys already in the cube (CC, 99, 66, 33) are skipped, which leaves 10.
    for (int v : ramp(0xEE))
        if (!inCube(v))
            colours.push_back(rgb(v, v, v));
    // Red, then green, then blue, each with 10 levels that are not in the cube.
    for (int shift : {16, 8, 0})
        for (int v : ramp(0xFF))
            if (!inCube(v))
                colours.push_back(static_cast<std::uint32_t>(v) << shift);
    return colours;
}

// Eight columns of cells 60 wide and 20 high: six columns of the 216 (one red
// value each, green then blue within it), then the grey and red ramps, then
// the green and blue ramps.
std::vector<Swatch> swatches()
{
    std::vector<std::vector<std::uint32_t>> columns;
    for (int r = 0; r <= 0xFF; r += 0x33) {
        columns.emplace_back();
        // Green is the outer loop and blue the inner, so a column runs 36 rows. Red 00 is at the
        // top of column 0.
        for (int g = 0; g <= 0xFF; g += 0x33)
            for (int b = 0; b <= 0xFF; b += 0x33)
                columns.back().push_back(rgb(r, g, b));
    }
    columns.emplace_back();
    // The grey column runs EE down to and including 00, which is 15 rows, and the 15 reds follow.
    // The green and blue column also has 30 rows.
    for (int v = 0xEE; v >= 0; v -= 0x11)
        columns.back().push_back(rgb(v, v, v));
    for (int v : ramp(0xFF))
        columns.back().push_back(rgb(v, 0, 0));
    columns.emplace_back();
    for (int v : ramp(0xFF))
        columns.back().push_back(rgb(0, v, 0));
    for (int v : ramp(0xFF))
        columns.back().push_back(rgb(0, 0, v));

    std::vector<Swatch> all;
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t row = 0; row < columns[c].size(); ++row) {
            const int left = 10 + static_cast<int>(c) * 60;
            const int top = 20 + static_cast<int>(row) * 20;
            // A cell at column 2, row 1 has left 130 and top 40. Its patch starts at (131, 43) and
            // its label at (151, 46).
            all.push_back({columns[c][row], left + 1, top + 3, 16, 14, left + 21, top + 6});
        }
    return all;
}

const std::array<std::array<std::uint8_t, kGlyphHeight>, 16> &glyphs()
{
    static const std::array<std::array<std::uint8_t, kGlyphHeight>, 16> table {{
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
        {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
        {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
        {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
        {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
        {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
        {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // A
        {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, // B
        {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, // C
        {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, // D
        {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
        {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // F
    }};
    return table;
}

std::vector<std::uint8_t> bitmapFile()
{
    Canvas canvas;
    // Rings are painted before the flowers and swatches, so anything drawn later covers them. The
    // red and gold ring alternates every 6 steps of x + y, which gives diagonal stripes.
    canvas.ring(1, 2, [](int) { return kBorderBlue; });
    canvas.ring(3, 3, [](int along) { return along / 6 % 2 ? kBorderGold : kBorderRed; });
    canvas.ring(6, 1, [](int) { return kBorderGreen; });
    for (int cx : {12, kWidth - 13})
        for (int cy : {12, kHeight - 13})
            flower(canvas, cx, cy);
    for (const Swatch &s : swatches()) {
        // A black frame one pixel wide, made by filling a larger rectangle and then painting the
        // swatch over it.
        canvas.fill(s.left - 1, s.top - 1, s.width + 2, s.height + 2, kBlack);
        canvas.fill(s.left, s.top, s.width, s.height, s.rgb);
        label(canvas, s.labelLeft, s.labelTop, s.rgb);
    }

    // 14 bytes of file header, 40 bytes of info header, then 4 bytes for each colour-table entry.
    constexpr std::uint32_t kPixelsAt = 14 + 40 + 4 * kPaletteSize;
    constexpr std::uint32_t kPixelBytes
        = static_cast<std::uint32_t>(kWidth) * kHeight; // rows of 500 need no padding
    std::vector<std::uint8_t> out;
    out.reserve(kPixelsAt + kPixelBytes);
    out.push_back('B');
    out.push_back('M');
    // The total file size, then a reserved zero, then the offset of the pixel data.
    put32(out, kPixelsAt + kPixelBytes);
    put32(out, 0);
    put32(out, kPixelsAt);
    put32(out, 40);
    put32(out, kWidth);
    put32(out, kHeight); // positive: bottom row first
    put16(out, 1); // planes
    put16(out, 8); // bits per pixel
    put32(out, 0); // uncompressed
    put32(out, kPixelBytes);
    put32(out, 3780); // 96 dots per inch
    put32(out, 3780);
    put32(out, kPaletteSize);
    put32(out, 0);
    // Each entry is stored as blue, green, red, then a zero byte.
    for (std::uint32_t colour : palette()) {
        out.push_back(static_cast<std::uint8_t>(colour));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
        out.push_back(static_cast<std::uint8_t>(colour >> 16));
        out.push_back(0);
    }
    // A positive height means bottom-up rows, so the canvas's last row is written first.
    for (int y = kHeight - 1; y >= 0; --y) {
        const auto row = canvas.pixels().begin() + static_cast<std::ptrdiff_t>(y) * kWidth;
        out.insert(out.end(), row, row + kWidth);
    }
    return out;
}

} // namespace colourchart
