#pragma once

#include "gbk/gbkbytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesselvo {

namespace gbk {

// Code page 936 as the system's converter (iconv) knows it, asked once per
// run for every byte alone and every pair of a lead and a trail byte, and
// shared by every thread that reads or writes GBK text.
class Codec
{
public:
    static const Codec &instance();

    // What the converter makes of a byte alone (bytes below 0x80 are
    // themselves) and of a lead byte with a trail byte; 0 when it is no text.
    char32_t single(unsigned char b) const { return m_single[b]; }
    char32_t pair(unsigned char lead, unsigned char trail) const
    {
        return m_pair[unsigned(lead) << 8 | trail];
    }

    // The same for a byte 0x80-0xFF and a pair, kept only where the
    // character encodes back to those very bytes, so that decoding and
    // encoding are exact inverses (what an editor that saves a file it
    // opened unchanged needs); 0 otherwise. All such characters lie in the
    // Basic Multilingual Plane.
    char16_t exactSingle(unsigned char b) const { return m_exactSingle[b]; }
    char16_t exactPair(unsigned char lead, unsigned char trail) const
    {
        return m_exactPair[unsigned(lead) << 8 | trail];
    }
    // The GBK code of a character (one byte when below 0x100), 0 when GBK
    // has none.
    std::uint16_t encode(char32_t c) const { return c < 0x10000 ? m_encode[c] : 0; }

private:
    Codec();

    std::array<char32_t, 0x100> m_single {};
    std::array<char32_t, 0x10000> m_pair {};
    std::array<char16_t, 0x100> m_exactSingle {};
    std::array<char16_t, 0x10000> m_exactPair {};
    std::array<std::uint16_t, 0x10000> m_encode {};
};

// GBK to UTF-8 over pieces: a lead byte at a piece's end waits for the next
// piece. Characters are grouped as the translation groups them.
class Utf8Converter
{
public:
    // Converts what the pieces so far decide; false at the first byte that
    // is not text, with `bad` its offset in all the bytes given so far.
    bool convert(std::string_view in, std::string &out, bool last, std::uint64_t &bad);

private:
    int m_pending = -1; // a lead byte that waits for its trail byte
    std::uint64_t m_taken = 0;
};

} // namespace gbk

// Converts GBK bytes to UTF-8; nothing when they hold bytes that are not
// GBK text.
std::optional<std::string> gbkToUtf8(std::string_view gbk);

} // namespace tesselvo
