/*
 * Gives every index the same entry: an ellipsis with no example.
 */
#include "editor/handbook.h"

#include <array>

namespace tesselvo {

const HandbookEntry &handbookEntry(std::size_t)
{
    static const HandbookEntry none {u"…", {}};
    return none;
}

} // namespace tesselvo
