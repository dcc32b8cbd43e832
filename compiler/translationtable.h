#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tesselvo {

// One row of the keyword table: every occurrence of `keyword` (GBK bytes) is
// replaced by the ASCII `replacement`; the pass's next search starts
// `resumeOffset` bytes after the first byte of the match.
struct TranslationPass
{
    int number;
    std::string_view keyword;
    std::string_view replacement;
    std::size_t bytesReplaced;
    std::size_t resumeOffset;
};

inline constexpr std::size_t kTranslationPassCount = 65;

// The passes in the order they run.
const std::array<TranslationPass, kTranslationPassCount> &translationTable();

} // namespace tesselvo
