#pragma once

#include "compiler/translate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// The translation as the table reads: the 65 passes one after the other,
// run as a pipeline over pieces of at most kPieceSize bytes; each pass holds back the little that a
// piece border leaves undecided (the start of a keyword, a lead byte without its trail byte) and
// remembers how far its resume point lies ahead. Kept as the plain form of the algorithm that the
// one-scan Translator is held to.
class PassPipeline
{
public:
    static constexpr std::size_t kPieceSize = 64 * 1024;

    // Appends to `page` the translation of as much of the text as the
    // pieces so far decide.
    void feed(std::string_view piece, std::string &page);
    // The text has ended: appends the rest of the page. The translator is
    // then ready for a new text.
    void finish(std::string &page);

    // Reports every replacement of the texts that follow into `record`
    // (nothing when null), their places counted from `base` at the start of
    // each text. Costs nothing while off.
    void setRecord(std::vector<Replacement> *record, std::uint64_t base = 0);
    // For the next text: the bytes each pass skips at its start. After
    // finish(), skipsAfter() says how far each pass's resume point reached
    // past the text's end.
    void setSkipsBefore(const PassSkips &skips);
    const PassSkips &skipsAfter() const { return m_skipsAfter; }

    // From input-stream offset `at` on, the source offset is the stream
    // offset plus `delta`, until the next shift.
    struct Shift
    {
        std::int64_t at;
        std::int64_t delta;
    };

    struct PassState
    {
        std::string held; // bytes not yet scanned; they start a character
        std::size_t skip = 0; // bytes of `held` and what follows that the search skips
        // Where the pass's input stands in the source, kept while recording.
        std::int64_t base = 0; // input-stream offset of held[0]
        std::int64_t delta = 0; // source offset minus input-stream offset here
        std::int64_t outShift = 0; // output-stream offset minus input-stream offset
        std::deque<Shift> shifts; // ahead of here, in order
    };

private:
    void runPipeline(std::string_view piece, bool last, std::string &page);

    std::array<PassState, kTranslationPassCount> m_passes;
    std::string m_in; // one pass's input, the next pass's output: swapped
    std::string m_out;
    std::vector<Replacement> *m_record = nullptr;
    std::uint64_t m_recordBase = 0;
    PassSkips m_skipsAfter {};
};

// The whole text through the pipeline of passes.
std::string translateByPasses(std::string_view text);

} // namespace tesselvo
