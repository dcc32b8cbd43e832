#include "translate.h"

#include "gbkbytes.h"
#include "translationtable.h"

namespace tesselvo {

namespace {

// One pass, rebuilt into a fresh string rather than replaced in place so that
// a pass costs time in proportion to the text. Replacements are ASCII and
// keywords are not, so a search resuming inside a replacement finds nothing
// there; only a resume point beyond the replacement moves the scan of the
// remaining input.
std::string runPass(std::string_view in, const TranslationPass &pass)
{
    std::string out;
    out.reserve(in.size());
    std::size_t copied = 0; // input bytes before this are already in `out`
    std::size_t pos = 0; // always a character boundary of the input
    while (pos < in.size()) {
        if (in.compare(pos, pass.keyword.size(), pass.keyword) != 0) {
            pos += gbk::charLengthAt(in, pos);
            continue;
        }
        out.append(in, copied, pos - copied);
        out.append(pass.replacement);
        const std::size_t afterKeyword = pos + pass.bytesReplaced;
        copied = afterKeyword;
        pos = afterKeyword;
        if (pass.resumeOffset > pass.replacement.size()) {
            // The resume point lies in the text after the replacement: skip
            // that many bytes, to the next character boundary.
            const std::size_t resume = afterKeyword + (pass.resumeOffset - pass.replacement.size());
            while (pos < resume && pos < in.size())
                pos += gbk::charLengthAt(in, pos);
        }
    }
    out.append(in, copied, std::string_view::npos);
    return out;
}

} // namespace

std::string translateSource(std::string_view text)
{
    std::string t(text);
    for (const TranslationPass &pass : translationTable())
        t = runPass(t, pass);
    return t;
}

} // namespace tesselvo
