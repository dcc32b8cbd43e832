/*
 * Marks, 64 bytes per block, where a two-byte character may begin and where a keyword's four-byte
 * beginning may stand, and, separately, where "<" and ">" stand. The constructor packs the
 * beginnings into eight groups and flattens them into per-byte nibble tables holding one bit per
 * group. scan() and findBrackets() choose on each call between a byte-by-byte loop and an AVX2
 * loop. The AVX2 loop is built only for GCC-style compilers on x86-64 and runs only when the
 * processor reports AVX2.
 */
#include "compiler/blockscan.h"

#include "gbk/gbkbytes.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#define TESSELVO_BLOCKSCAN_AVX2 1
#include <immintrin.h>
#endif

namespace tesselvo::blockscan {

namespace {

// There is one bit per group in each uint8_t table entry, so there can be no more than eight
// groups.
constexpr int kGroups = 8;

// How many four-byte values the nibble sets of a group let through: the
// fewer, the fewer places are looked at in vain.
double looseness(const std::array<std::uint16_t, 8> &nibbles)
{
    double n = 1;
    for (const std::uint16_t set : nibbles) {
        int members = 0;
        // Each pass clears the lowest set bit, so the loop runs once per member.
        for (unsigned bits = set; bits; bits &= bits - 1)
            ++members;
        // Example: if byte 0's low nibble allows 0 and 3 and every other set holds one value, the
        // product is 2·1·…·1 = 2.
        n *= members;
    }
    return n;
}

std::array<std::uint16_t, 8> nibblesOf(std::uint32_t prefix)
{
    std::array<std::uint16_t, 8> sets {};
    for (int j = 0; j < 4; ++j) {
        const unsigned byte = prefix >> (8 * j) & 0xFF;
        // Byte j is taken from bits 8j upward, as the text stores it; byte 0xB4 gives a low set of
        // bit 4 and a high set of bit 11.
        sets[2 * j] = static_cast<std::uint16_t>(1u << (byte & 15));
        sets[2 * j + 1] = static_cast<std::uint16_t>(1u << (byte >> 4));
    }
    return sets;
}

} // namespace

// Beginnings are put in groups one by one, each where it loosens its group
// the least, so that beginnings alike (the same first character, say) share
// a group.
Filter::Filter(const std::vector<std::uint32_t> &prefixes)
{
    // A group that no prefix reached stays all zero, so its bit is set nowhere in the tables; with
    // no prefixes, nothing is ever a candidate.
    std::array<std::array<std::uint16_t, 8>, kGroups> groups {};
    std::array<bool, kGroups> used {};
    for (const std::uint32_t prefix : prefixes) {
        const auto own = nibblesOf(prefix);
        int best = 0;
        double bestGrowth = -1;
        for (int g = 0; g < kGroups; ++g) {
            std::array<std::uint16_t, 8> merged = own;
            for (int k = 0; used[std::size_t(g)] && k < 8; ++k)
                merged[std::size_t(k)] |= groups[std::size_t(g)][std::size_t(k)];
            const double growth = looseness(merged)
                - (used[std::size_t(g)] ? looseness(groups[std::size_t(g)]) : 0);
            // Ties keep the lowest group. A second prefix that differs from group 0 in one nibble
            // costs 2 − 1 = 1, the same as an empty group, so it joins group 0. One that differs
            // in two nibbles costs 4 − 1 = 3, so it goes to group 1.
            if (bestGrowth < 0 || growth < bestGrowth) {
                best = g;
                bestGrowth = growth;
            }
        }
        for (int k = 0; k < 8; ++k) {
            groups[std::size_t(best)][std::size_t(k)]
                = static_cast<std::uint16_t>((used[std::size_t(best)] ? groups[std::size_t(best)][std::size_t(k)] : 0)
                                             | own[std::size_t(k)]);
        }
        used[std::size_t(best)] = true;
    }
    // Turns the groups around: entry [j][n] gets group g's bit when that group allows nibble value
    // n for byte j.
    for (int g = 0; g < kGroups; ++g) {
        for (int j = 0; j < 4; ++j) {
            for (int n = 0; n < 16; ++n) {
                if (groups[std::size_t(g)][std::size_t(2 * j)] >> n & 1)
                    lowNibble[j][n] |= static_cast<std::uint8_t>(1u << g);
                if (groups[std::size_t(g)][std::size_t(2 * j + 1)] >> n & 1)
                    highNibble[j][n] |= static_cast<std::uint8_t>(1u << g);
            }
        }
    }
}

void Filter::scanPortable(const unsigned char *bytes, std::size_t blocks, Masks *out) const
{
    for (std::size_t n = 0; n < blocks; ++n)
        out[n] = portableBlock(bytes + n * kBlock);
}

Masks Filter::portableBlock(const unsigned char *block) const
{
    Masks m {0, 0};
    for (std::size_t k = 0; k < kBlock; ++k) {
        // For k = 63 this reads byte 64, and the four-byte look reads up to byte 66, which is why
        // kReadsPast is 3.
        if (gbk::isLeadByte(block[k]) && gbk::isTrailByte(block[k + 1]))
            m.pairs |= std::uint64_t(1) << k;
        std::uint8_t groups = 0xFF;
        for (int j = 0; j < 4; ++j) {
            const unsigned char byte = block[k + std::size_t(j)];
            // A group's bit survives only if all eight nibbles lie in that same group's sets.
            groups &= lowNibble[j][byte & 15] & highNibble[j][byte >> 4];
        }
        if (groups)
            m.candidates |= std::uint64_t(1) << k;
    }
    return m;
}

void findBracketsPortable(const unsigned char *bytes, std::size_t blocks, Brackets *out)
{
    for (std::size_t n = 0; n < blocks; ++n) {
        const unsigned char *block = bytes + n * kBlock;
        Brackets b {0, 0};
        for (std::size_t k = 0; k < kBlock; ++k) {
            // The comparison gives 0 or 1 and is widened before the shift, so bit 63 can be set.
            b.opens |= std::uint64_t(block[k] == '<') << k;
            b.closes |= std::uint64_t(block[k] == '>') << k;
        }
        out[n] = b;
    }
}

#ifdef TESSELVO_BLOCKSCAN_AVX2

namespace {

bool haveAvx2()
{
    // Worked out once, on the first call, and kept; __builtin_cpu_init is run before
    // __builtin_cpu_supports is asked.
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return have;
}

// The tables of the four bytes' nibbles, repeated in both lanes, held in
// registers over a run of blocks.
struct Avx2Tables
{
    __m256i low0, high0, low1, high1, low2, high2, low3, high3;
};

// The groups that allow each of 32 bytes at one of the four positions.
__attribute__((target("avx2"))) inline __m256i groups(__m256i bytes, __m256i low, __m256i high)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_and_si256(bytes, nibble);
    // There is no byte-wide shift, so the 16-bit shift pulls in the next byte's low bits; the mask
    // keeps only this byte's high nibble.
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    // Each index is 0-15 with its top bit clear, so each shuffle is a 16-entry lookup within a
    // 128-bit lane; the tables hold the same entries in both lanes.
    return _mm256_and_si256(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
}

// Half a block: 32 places, each looked up by the nibbles of its four bytes
// in one shuffle per nibble.
__attribute__((target("avx2"))) inline void scanHalf(const unsigned char *at, const Avx2Tables &t,
                                                     std::uint32_t &pairs,
                                                     std::uint32_t &candidates)
{
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    // The loads are one byte apart, so lane i of bN holds byte i + N, the same four bytes that
    // portableBlock reads at place i.
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 1));
    const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 2));
    const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 3));
    const __m256i all = _mm256_and_si256(
        _mm256_and_si256(groups(b0, t.low0, t.high0), groups(b1, t.low1, t.high1)),
        _mm256_and_si256(groups(b2, t.low2, t.high2), groups(b3, t.low3, t.high3)));
    // Places where no group survives compare equal to zero and give a 1; inverting leaves the
    // places that some group allows.
    candidates = ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(all, _mm256_setzero_si256())));
    // A lead byte is 0x81-0xFE, a trail byte 0x40-0xFE but 0x7F: at least
    // so much (the unsigned maximum leaves it as it is), and not 0xFF or
    // 0x7F (all seven low bits set).
    const __m256i lead = _mm256_andnot_si256(
        _mm256_cmpeq_epi8(b0, _mm256_set1_epi8(-1)),
        _mm256_cmpeq_epi8(_mm256_max_epu8(b0, _mm256_set1_epi8(static_cast<char>(0x81))), b0));
    const __m256i trail = _mm256_andnot_si256(
        _mm256_cmpeq_epi8(_mm256_or_si256(b1, _mm256_set1_epi8(static_cast<char>(0x80))),
                          _mm256_set1_epi8(-1)),
        _mm256_cmpeq_epi8(_mm256_max_epu8(b1, _mm256_set1_epi8(0x40)), b1));
    pairs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(lead, trail)));
}

__attribute__((target("avx2"))) inline __m256i table(const std::uint8_t (&nibbles)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(nibbles)));
}

__attribute__((target("avx2"))) void scanAvx2(const Filter &f, const unsigned char *bytes,
                                               std::size_t blocks, Masks *out)
{
    const Avx2Tables t {table(f.lowNibble[0]), table(f.highNibble[0]), table(f.lowNibble[1]),
                        table(f.highNibble[1]), table(f.lowNibble[2]), table(f.highNibble[2]),
                        table(f.lowNibble[3]), table(f.highNibble[3])};
    for (std::size_t n = 0; n < blocks; ++n) {
        const unsigned char *block = bytes + n * kBlock;
        std::uint32_t pairs[2], candidates[2];
        scanHalf(block, t, pairs[0], candidates[0]);
        scanHalf(block + 32, t, pairs[1], candidates[1]);
        out[n].pairs = std::uint64_t(pairs[1]) << 32 | pairs[0];
        out[n].candidates = std::uint64_t(candidates[1]) << 32 | candidates[0];
    }
}

// The places of `byte` among 32 bytes.
__attribute__((target("avx2"))) inline std::uint64_t bytesAt(__m256i half, __m256i byte)
{
    // The int mask is cast to 32 bits before it is widened, so a match at byte 31, the sign bit,
    // does not fill the upper half once the high half is shifted in.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(half, byte)));
}

__attribute__((target("avx2"))) void findBracketsAvx2(const unsigned char *bytes,
                                                      std::size_t blocks, Brackets *out)
{
    const __m256i open = _mm256_set1_epi8('<');
    const __m256i close = _mm256_set1_epi8('>');
    for (std::size_t n = 0; n < blocks; ++n) {
        const unsigned char *block = bytes + n * kBlock;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
        // Unlike scan(), this reads only the block's own 64 bytes.
        out[n].opens = bytesAt(high, open) << 32 | bytesAt(low, open);
        out[n].closes = bytesAt(high, close) << 32 | bytesAt(low, close);
    }
}

} // namespace

bool Filter::vectorised()
{
    return haveAvx2();
}

void findBrackets(const unsigned char *bytes, std::size_t blocks, Brackets *out)
{
    if (haveAvx2())
        findBracketsAvx2(bytes, blocks, out);
    else
        findBracketsPortable(bytes, blocks, out);
}

void Filter::scan(const unsigned char *bytes, std::size_t blocks, Masks *out) const
{
    if (haveAvx2())
        scanAvx2(*this, bytes, blocks, out);
    else
        scanPortable(bytes, blocks, out);
}

#else

// Without the AVX2 build, every call takes the byte-by-byte path.
bool Filter::vectorised()
{
    return false;
}

void findBrackets(const unsigned char *bytes, std::size_t blocks, Brackets *out)
{
    findBracketsPortable(bytes, blocks, out);
}

void Filter::scan(const unsigned char *bytes, std::size_t blocks, Masks *out) const
{
    scanPortable(bytes, blocks, out);
}

#endif

} // namespace tesselvo::blockscan
