#pragma once

#include "translationtable.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tesselvo {

// Turns command-language text (GBK bytes) into HTML text by running every
// pass of the keyword table in order over the whole text. A keyword is only
// matched where a character begins, so it is never found across the halves
// of two neighbouring characters.
std::string translateSource(std::string_view text);

// The same translation for a text that arrives in pieces, in memory that
// does not grow with the text. The passes run as a pipeline over pieces of
// at most kPieceSize bytes; each pass holds back the little that a piece
// border leaves undecided (the start of a keyword, a lead byte without its
// trail byte) and remembers how far its resume point lies ahead, so the page
// is byte for byte the one translateSource gives for the whole text.
class Translator
{
public:
    static constexpr std::size_t kPieceSize = 64 * 1024;

    // Appends to `page` the translation of as much of the text as the
    // pieces so far decide.
    void feed(std::string_view piece, std::string &page);
    // The text has ended: appends the rest of the page. The translator is
    // then ready for a new text.
    void finish(std::string &page);

    struct PassState
    {
        std::string held; // bytes not yet scanned; they start a character
        std::size_t skip = 0; // bytes of `held` and what follows that the search skips
    };

private:
    void runPipeline(std::string_view piece, bool last, std::string &page);

    std::array<PassState, kTranslationPassCount> m_passes;
    std::string m_in; // one pass's input, the next pass's output: swapped
    std::string m_out;
};

} // namespace tesselvo
