#pragma once

#include <cstddef>
#include <string_view>

namespace tesselvo {

// Position of the first occurrence of `keyword` (two bytes or more) in
// text[from, size) that lies wholly inside the text, or npos. Bytes only:
// whether the occurrence starts on a character is the caller's question.
std::size_t findKeyword(std::string_view text, std::size_t from, std::string_view keyword);

} // namespace tesselvo
