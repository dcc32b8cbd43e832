#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Looks at a text 64 bytes at a time for the places where a keyword may
// begin, so that the translation spends its time only there. Every keyword
// begins with a two-byte character, so a place is a lead byte followed by a
// trail byte, standing where a character begins, whose first four bytes may
// be those of some keyword.
namespace tesselvo::blockscan {

inline constexpr std::size_t kBlock = 64;

inline unsigned lowestBit(std::uint64_t mask)
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(mask));
#else
    unsigned bit = 0;
    while (!(mask >> bit & 1))
        ++bit;
    return bit;
#endif
}
// A block's masks read this many bytes past its end.
inline constexpr std::size_t kReadsPast = 3;

struct Masks
{
    // Bit k: byte k is a lead byte and byte k + 1 a trail byte, so a
    // two-byte character begins at k if a character begins there at all.
    std::uint64_t pairs;
    // Bit k: the four bytes from byte k may begin a keyword. More places
    // than the keywords' own may be marked, never fewer.
    std::uint64_t candidates;
};

// The four-byte beginnings of the keywords, each as the bytes stand in the
// text, read as a little-endian number.
class Filter
{
public:
    explicit Filter(const std::vector<std::uint32_t> &prefixes);

    // The masks of `blocks` blocks one after the other from `bytes`, which
    // must be followed by kReadsPast readable bytes. Uses the processor's
    // vector instructions where it has them.
    void scan(const unsigned char *bytes, std::size_t blocks, Masks *out) const;
    // The same, byte by byte, as on a processor without them.
    void scanPortable(const unsigned char *bytes, std::size_t blocks, Masks *out) const;
    // Whether scan() uses vector instructions on this processor.
    static bool vectorised();

    // Where the four bytes may begin a keyword, for each nibble of each
    // byte: one bit per group of keyword beginnings. A place is marked
    // when some group allows each of its eight nibbles.
    std::uint8_t lowNibble[4][16] {};
    std::uint8_t highNibble[4][16] {};

private:
    Masks portableBlock(const unsigned char *block) const;
};

// Where the brackets stand in a block: bit k of `opens` is set when byte k
// is "<", of `closes` when it is ">". Neither can be the second byte of a
// character, so each begins one.
struct Brackets
{
    std::uint64_t opens;
    std::uint64_t closes;
};

// The brackets of `blocks` blocks one after the other from `bytes`, with
// the processor's vector instructions where it has them (as Filter::scan).
void findBrackets(const unsigned char *bytes, std::size_t blocks, Brackets *out);
// The same, byte by byte.
void findBracketsPortable(const unsigned char *bytes, std::size_t blocks, Brackets *out);

// Characters begin at byte 0 unless `carry` says byte 0 is the second byte
// of a character begun in the block before. Returns the bytes of the block
// that are the second byte of a two-byte character and sets `carry` for the
// next block. Runs of `pairs` bits are taken two bytes at a time from their
// start, as reading the characters one after the other takes them.
inline std::uint64_t secondBytes(std::uint64_t pairs, std::uint64_t &carry)
{
    constexpr std::uint64_t even = 0x5555555555555555ULL;
    pairs &= ~carry; // byte 0 already belongs to a character
    const std::uint64_t followsStart = pairs << 1 | carry;
    // Runs of pairs that start at an odd byte.
    const std::uint64_t oddStarts = pairs & ~even & ~followsStart;
    const std::uint64_t sum = oddStarts + pairs;
    // A run that reaches bit 63 from an odd start overflows into the next
    // block: its last pair's second byte is byte 0 there.
    carry = sum < oddStarts ? 1 : 0;
    return (even ^ (sum << 1)) & followsStart;
}

} // namespace tesselvo::blockscan
