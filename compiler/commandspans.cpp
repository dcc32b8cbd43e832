/*
 * Splits text into command spans and visible spans in one pass. The inside flag carries across
 * calls, so a text can be split in consecutive pieces.
 */
#include "compiler/commandspans.h"

namespace tesselvo {

std::vector<TextSpan> commandSpans(std::string_view text, bool &inside)
{
    std::vector<TextSpan> spans;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(inside ? '>' : '<', at);
        if (inside) {
            const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
            spans.push_back({at, stop - at, true});
            at = stop;
            // A command with no ">" runs to the end and leaves inside true; for example, "ab<c"
            // gives {0,2,false} and {2,2,true}.
            inside = end == std::string_view::npos;
        } else {
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            if (stop > at)
                spans.push_back({at, stop - at, false});
            at = stop;
            inside = end != std::string_view::npos;
        }
    }
    return spans;
}

} // namespace tesselvo
