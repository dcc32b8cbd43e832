/*
 * Feeds the whole source to one PageMaker and then finishes it; if either step fails, the page is
 * emptied and the maker's failure place is kept.
 */
#include "compiler/compile.h"

#include "compiler/pagemaker.h"

namespace tesselvo {

MadePage makePage(std::string_view source, const PageOptions &options)
{
    MadePage made;
    PageMaker maker(options);
    if (!maker.feed(source, made.page) || !maker.finish(made.page)) {
        made.page.clear();
        made.failure = maker.failure();
    }
    return made;
}

} // namespace tesselvo
