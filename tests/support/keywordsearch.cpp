#include "keywordsearch.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TESSELVO_SSE2 1
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TESSELVO_AVX2 1
#include <immintrin.h>
#endif
#endif

namespace tesselvo {

namespace {

// Every keyword is made of common Chinese characters, whose bytes are each
// frequent in Chinese text, and many keywords share their first character.
// Candidates are therefore places where both the keyword's first and its
// last byte stand; only they are compared in full.
bool middleMatches(const char *at, std::string_view keyword)
{
    return std::memcmp(at + 1, keyword.data() + 1, keyword.size() - 2) == 0;
}

std::size_t findFrom(const char *d, std::size_t i, std::size_t lastStart, std::string_view keyword)
{
    const char first = keyword.front();
    const char last = keyword.back();
    const std::size_t back = keyword.size() - 1;
    for (; i <= lastStart; ++i) {
        if (d[i] == first && d[i + back] == last && middleMatches(d + i, keyword))
            return i;
    }
    return std::string_view::npos;
}

// Without vector instructions: eight starts at a time in a 64-bit word,
// marking the bytes where both the first and the last byte stand.
std::size_t findWords(const char *d, std::size_t i, std::size_t lastStart, std::string_view keyword)
{
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t first = kOnes * static_cast<unsigned char>(keyword.front());
    const std::uint64_t last = kOnes * static_cast<unsigned char>(keyword.back());
    const std::size_t back = keyword.size() - 1;
    for (; i + 8 <= lastStart + 1; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, d + i, 8);
        std::memcpy(&b, d + i + back, 8);
        const std::uint64_t differ = (a ^ first) | (b ^ last);
        // High bit set exactly in the bytes where `differ` is zero.
        const std::uint64_t same = ~(((differ & kLow) + kLow) | differ | kLow);
        if (same) {
            const std::size_t found = findFrom(d, i, i + 7, keyword);
            if (found != std::string_view::npos)
                return found;
        }
    }
    return findFrom(d, i, lastStart, keyword);
}

#if !defined(TESSELVO_SSE2) && (defined(__GNUC__) || defined(__clang__))
#define TESSELVO_VECTOR 1
// The compiler's own vectors, for processors other than x86 (NEON on ARM):
// 16 starts at a time; a block with a candidate is looked at byte by byte.
std::size_t findVectors(const char *d, std::size_t i, std::size_t lastStart,
                        std::string_view keyword)
{
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    typedef std::uint64_t Halves __attribute__((vector_size(16)));
    const Bytes first = Bytes {} + static_cast<unsigned char>(keyword.front());
    const Bytes last = Bytes {} + static_cast<unsigned char>(keyword.back());
    const std::size_t back = keyword.size() - 1;
    for (; i + 16 <= lastStart + 1; i += 16) {
        Bytes a, b;
        std::memcpy(&a, d + i, 16);
        std::memcpy(&b, d + i + back, 16);
        const Halves both = reinterpret_cast<Halves>((a == first) & (b == last));
        if (both[0] | both[1]) {
            const std::size_t found = findFrom(d, i, i + 15, keyword);
            if (found != std::string_view::npos)
                return found;
        }
    }
    return findWords(d, i, lastStart, keyword);
}
#endif

#ifdef TESSELVO_SSE2
unsigned lowestBit(unsigned mask)
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctz(mask));
#else
    unsigned bit = 0;
    while (!(mask & (1u << bit)))
        ++bit;
    return bit;
#endif
}

// Candidates among the block's starts, one bit each; the first full match
// among them, if any.
inline bool matchInMask(const char *d, std::size_t i, unsigned mask, std::string_view keyword,
                        std::size_t &found)
{
    while (mask) {
        const unsigned bit = lowestBit(mask);
        if (middleMatches(d + i + bit, keyword)) {
            found = i + bit;
            return true;
        }
        mask &= mask - 1;
    }
    return false;
}

// Blocks of 16 starts; a block reads its starts and the bytes a keyword
// length further on, which lie inside the text while the block's last start
// does.
std::size_t findSse2(const char *d, std::size_t i, std::size_t lastStart, std::string_view keyword)
{
    const __m128i first = _mm_set1_epi8(keyword.front());
    const __m128i last = _mm_set1_epi8(keyword.back());
    const std::size_t back = keyword.size() - 1;
    std::size_t found;
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + back));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        if (mask && matchInMask(d, i, mask, keyword, found))
            return found;
    }
    return findWords(d, i, lastStart, keyword);
}
#endif

#ifdef TESSELVO_AVX2
__attribute__((target("avx2"))) inline unsigned candidates(const char *at, std::size_t back,
                                                           __m256i first, __m256i last)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + back));
    return static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
}

// Two blocks of 32 starts per round: candidates are rare, so the test that
// looks at them is taken once for both.
__attribute__((target("avx2"))) std::size_t
findAvx2(const char *d, std::size_t i, std::size_t lastStart, std::string_view keyword)
{
    const __m256i first = _mm256_set1_epi8(keyword.front());
    const __m256i last = _mm256_set1_epi8(keyword.back());
    const std::size_t back = keyword.size() - 1;
    std::size_t found;
    for (; i + 64 <= lastStart + 1; i += 64) {
        const unsigned low = candidates(d + i, back, first, last);
        const unsigned high = candidates(d + i + 32, back, first, last);
        if (!(low | high))
            continue;
        if (low && matchInMask(d, i, low, keyword, found))
            return found;
        if (high && matchInMask(d, i + 32, high, keyword, found))
            return found;
    }
    for (; i + 32 <= lastStart + 1; i += 32) {
        const unsigned mask = candidates(d + i, back, first, last);
        if (mask && matchInMask(d, i, mask, keyword, found))
            return found;
    }
    return findSse2(d, i, lastStart, keyword);
}

bool haveAvx2()
{
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return have;
}
#endif

} // namespace

std::size_t findKeyword(std::string_view text, std::size_t from, std::string_view keyword)
{
    const std::size_t len = keyword.size();
    if (len < 2 || text.size() < len || from > text.size() - len)
        return std::string_view::npos;
    const std::size_t lastStart = text.size() - len;
#if defined(TESSELVO_AVX2)
    if (haveAvx2())
        return findAvx2(text.data(), from, lastStart, keyword);
#endif
#if defined(TESSELVO_SSE2)
    return findSse2(text.data(), from, lastStart, keyword);
#elif defined(TESSELVO_VECTOR)
    return findVectors(text.data(), from, lastStart, keyword);
#else
    return findWords(text.data(), from, lastStart, keyword);
#endif
}

} // namespace tesselvo
