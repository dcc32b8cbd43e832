#pragma once

#include <cstddef>
#include <string_view>

// How GBK bytes group into characters, by their shape alone: a lead byte
// 0x81-0xFE followed by a trail byte 0x40-0x7E or 0x80-0xFE makes one
// two-byte character; every other byte stands alone.
namespace tesselvo::gbk {

constexpr bool isLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

constexpr bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// Length (1 or 2) of the character that starts at `pos`; `pos` must be
// inside `text`.
inline std::size_t charLengthAt(std::string_view text, std::size_t pos)
{
    if (pos + 1 < text.size() && isLeadByte(static_cast<unsigned char>(text[pos]))
        && isTrailByte(static_cast<unsigned char>(text[pos + 1])))
        return 2;
    return 1;
}

} // namespace tesselvo::gbk
