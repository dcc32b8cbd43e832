/*
 * Chooses the declaration a page starts with: a UTF-8 page always declares itself, and a GBK page
 * only when declareCharset asks.
 */
#include "compiler/pageoptions.h"

namespace tesselvo {

namespace {

constexpr std::string_view kGbkDeclaration = "<meta charset=\"gbk\">";
constexpr std::string_view kUtf8Declaration = "<meta charset=\"utf-8\">";

} // namespace

std::string_view charsetDeclaration(const PageOptions &options)
{
    if (options.utf8)
        return kUtf8Declaration;
    return options.declareCharset ? kGbkDeclaration : std::string_view();
}

} // namespace tesselvo
