#pragma once

#include "gbkbytes.h"
#include "translationtable.h"

#include <string>
#include <string_view>

// The translation done the plain way, step by step as the algorithm reads:
// replace in place, resume at match + offset, and accept a match only on a
// character boundary counted from the start of the text. Slow and obviously
// right; the engine is checked against it.
namespace testsupport {

inline bool isBoundary(const std::string &t, std::size_t pos)
{
    std::size_t i = 0;
    while (i < pos)
        i += tesselvo::gbk::charLengthAt(t, i);
    return i == pos;
}

inline std::string referenceTranslate(std::string_view text)
{
    std::string t(text);
    for (const tesselvo::TranslationPass &pass : tesselvo::translationTable()) {
        std::size_t p = 0;
        for (;;) {
            std::size_t m = t.find(pass.keyword, p);
            while (m != std::string::npos && !isBoundary(t, m))
                m = t.find(pass.keyword, m + 1);
            if (m == std::string::npos)
                break;
            t.replace(m, pass.bytesReplaced, pass.replacement);
            p = m + pass.resumeOffset;
        }
    }
    return t;
}

} // namespace testsupport
