#pragma once

#include <string>
#include <string_view>

namespace tesselvo {

// Turns command-language text (GBK bytes) into HTML text by running every
// pass of the keyword table in order over the whole text. A keyword is only
// matched where a character begins, so it is never found across the halves
// of two neighbouring characters.
std::string translateSource(std::string_view text);

} // namespace tesselvo
