#include "keywordsearch.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TESSELVO_SSE2 1
#include <emmintrin.h>
#endif

namespace tesselvo {

namespace {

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
#endif

bool restMatches(const char *at, std::string_view keyword)
{
    return std::memcmp(at + 2, keyword.data() + 2, keyword.size() - 2) == 0;
}

} // namespace

// Every keyword is made of common Chinese characters, whose bytes are each
// frequent in Chinese text; the pair of the first two bytes is far rarer, so
// candidates are found by that pair and only they are compared in full.
std::size_t findKeyword(std::string_view text, std::size_t from, std::string_view keyword)
{
    const std::size_t len = keyword.size();
    if (len < 2 || text.size() < len || from > text.size() - len)
        return std::string_view::npos;
    const std::size_t lastStart = text.size() - len;
    const char *d = text.data();
    const char k0 = keyword[0];
    const char k1 = keyword[1];
    std::size_t i = from;
#ifdef TESSELVO_SSE2
    const __m128i first = _mm_set1_epi8(k0);
    const __m128i second = _mm_set1_epi8(k1);
    // Blocks of 16 candidate starts; the block reads one byte past its last
    // start, which the keyword's length keeps inside the text.
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        while (mask) {
            const unsigned bit = lowestBit(mask);
            if (restMatches(d + i + bit, keyword))
                return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    while (i <= lastStart) {
        const void *hit = std::memchr(d + i, k0, lastStart + 1 - i);
        if (!hit)
            break;
        i = static_cast<std::size_t>(static_cast<const char *>(hit) - d);
        if (d[i + 1] == k1 && restMatches(d + i, keyword))
            return i;
        ++i;
    }
    return std::string_view::npos;
}

} // namespace tesselvo
