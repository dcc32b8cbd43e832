#pragma once

#include "compiler/pageoptions.h"
#include "compiler/sourceplace.h"

#include <optional>
#include <string>
#include <string_view>

// The page compiler's one call: a source text in, its page out.
namespace tesselvo {

struct MadePage
{
    std::string page; // empty when it could not be made
    std::optional<SourcePlace> failure;
};

// The one way a page is made, for the editor's compile and preview and for
// tesselvo-compile alike. A UTF-8 page cannot be made from a source that
// holds bytes which are not GBK text; `failure` then says where the first
// such byte stands.
MadePage makePage(std::string_view source, const PageOptions &options);

} // namespace tesselvo
