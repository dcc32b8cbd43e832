#pragma once

#include <string_view>

namespace tesselvo {

// How a page is made from a source text. The default makes exactly the
// translation of the whole text.
struct PageOptions
{
    // The page starts with a declaration of its encoding, so no browser
    // has to guess it.
    bool declareCharset = false;
    // The page is converted to UTF-8 and declares so; the source stays GBK.
    bool utf8 = false;
    // Keywords are translated only inside commands; the visible text stays
    // exactly as typed.
    bool commandsOnly = false;
};

// The declaration a page starts with under these options ("" for none).
std::string_view charsetDeclaration(const PageOptions &options);

} // namespace tesselvo
