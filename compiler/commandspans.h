#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tesselvo {

// Commands: a command runs from a "<" to the next ">", both included. A "<"
// inside a command belongs to it, and a "<" with no ">" after it starts a
// command that runs to the end of the text. Neither byte can be the second
// byte of a GBK character, so a command never starts or ends inside one.
struct TextSpan
{
    std::size_t start;
    std::size_t length;
    bool command;
};

// Splits `text` into commands and visible text; `inside` says whether the
// text starts inside a command and, afterwards, whether it ends in one.
std::vector<TextSpan> commandSpans(std::string_view text, bool &inside);

} // namespace tesselvo
