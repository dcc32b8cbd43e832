#include "passpipeline.h"

#include "gbk/gbkbytes.h"
#include "keywordsearch.h"

#include <algorithm>

namespace tesselvo {

namespace {

// The first character start at or after `pos` in `text`, given that `known`
// (at or before `pos`) starts a character. A byte that cannot lead a
// two-byte character always ends one, so only the run of lead bytes just
// before `pos` needs counting: within it, characters pair up from its start.
// When `pos` is the end of the text and the run leaves a lead byte waiting
// for its trail byte, that lead byte's position is returned.
std::size_t characterStartFrom(std::string_view text, std::size_t known, std::size_t pos)
{
    std::size_t runStart = pos;
    while (runStart > known && gbk::isLeadByte(static_cast<unsigned char>(text[runStart - 1])))
        --runStart;
    if ((pos - runStart) % 2 == 0)
        return pos;
    // text[pos - 1] starts a character; its length rests on the next byte.
    if (pos == text.size())
        return pos - 1;
    return gbk::isTrailByte(static_cast<unsigned char>(text[pos])) ? pos + 1 : pos;
}

// Where a pass reports what it replaced; null while nobody records.
struct PassRecord
{
    std::vector<Replacement> *replaced;
    std::uint64_t base; // added to every source offset
    PassPipeline::PassState *next; // the next pass, which learns the new shifts
};

// Forwards the shifts of the pass's input up to input-stream offset `at` to
// the next pass, in its coordinates, and takes on the last one's delta.
void advanceShifts(PassPipeline::PassState &state, std::int64_t at, PassPipeline::PassState *next)
{
    while (!state.shifts.empty() && state.shifts.front().at <= at) {
        state.delta = state.shifts.front().delta;
        if (next)
            next->shifts.push_back(
                {state.shifts.front().at + state.outShift, state.delta - state.outShift});
        state.shifts.pop_front();
    }
}

// One pass over `in`, which starts a character and continues the bytes the
// pass has seen before; `state.skip` bytes from its start are not searched.
// Appends what is decided to `out` and keeps the rest in `state`. Returns
// how far the resume point reaches past the end of a last piece.
std::size_t runPass(const TranslationPass &pass, std::string_view in, bool last,
                    PassPipeline::PassState &state, std::string &out, const PassRecord *record)
{
    const std::size_t length = pass.keyword.size();
    // Replacements are ASCII and keywords are not, so a resume point inside
    // the replacement finds nothing there; one beyond it skips input bytes.
    const std::size_t skipAfter = pass.resumeOffset > pass.replacement.size()
        ? pass.resumeOffset - pass.replacement.size()
        : 0;
    std::size_t copied = 0; // bytes of `in` already written to `out`
    std::size_t known = 0; // a character start; all matches before it are settled
    std::size_t from = state.skip; // where the search may resume
    for (;;) {
        const std::size_t m = findKeyword(in, from, pass.keyword);
        if (m == std::string_view::npos)
            break;
        if (characterStartFrom(in, known, m) != m) {
            // m is the trail byte of a character, so m + 1 starts one.
            known = from = m + 1;
            continue;
        }
        out.append(in.data() + copied, m - copied);
        out.append(pass.replacement);
        copied = known = m + length;
        from = copied + skipAfter;
        if (record) {
            // A keyword is never inside a replacement, so its bytes are the
            // source's own and no shift falls within them.
            const std::int64_t at = state.base + static_cast<std::int64_t>(m);
            advanceShifts(state, at, record->next);
            record->replaced->push_back(
                {pass.number, record->base + static_cast<std::uint64_t>(at + state.delta), length});
            state.outShift += static_cast<std::int64_t>(pass.replacement.size())
                - static_cast<std::int64_t>(length);
            if (record->next)
                record->next->shifts.push_back(
                    {at + static_cast<std::int64_t>(length) + state.outShift,
                     state.delta - state.outShift});
        }
    }

    std::size_t keep = in.size();
    if (!last) {
        // A match could still start at any character from here on whose
        // keyword does not yet fit in the piece.
        const std::size_t undecided
            = std::max(copied, in.size() >= length ? in.size() - length + 1 : 0);
        keep = characterStartFrom(in, known, undecided);
    }
    out.append(in.data() + copied, keep - copied);
    state.held.assign(in.data() + keep, in.size() - keep);
    state.skip = !last && from > keep ? from - keep : 0;
    if (record) {
        advanceShifts(state, state.base + static_cast<std::int64_t>(keep), record->next);
        state.base += static_cast<std::int64_t>(keep);
    }
    if (!last)
        return 0;
    if (record)
        state = {};
    return from > in.size() ? from - in.size() : 0;
}

} // namespace

void PassPipeline::runPipeline(std::string_view piece, bool last, std::string &page)
{
    const auto &table = translationTable();
    m_in.assign(m_passes[0].held);
    m_in.append(piece);
    for (std::size_t j = 0; j < table.size(); ++j) {
        const bool final = j + 1 == table.size();
        PassRecord record {m_record, m_recordBase, final ? nullptr : &m_passes[j + 1]};
        const PassRecord *recording = m_record ? &record : nullptr;
        std::size_t past;
        if (final) {
            past = runPass(table[j], m_in, last, m_passes[j], page, recording);
        } else {
            // The next pass's held bytes come before what this pass gives it.
            m_out.assign(m_passes[j + 1].held);
            past = runPass(table[j], m_in, last, m_passes[j], m_out, recording);
            m_in.swap(m_out);
        }
        if (last)
            m_skipsAfter[j] = static_cast<std::uint8_t>(past);
    }
}

void PassPipeline::feed(std::string_view piece, std::string &page)
{
    while (!piece.empty()) {
        const std::string_view part = piece.substr(0, kPieceSize);
        runPipeline(part, false, page);
        piece.remove_prefix(part.size());
    }
}

void PassPipeline::finish(std::string &page)
{
    runPipeline({}, true, page);
}

void PassPipeline::setRecord(std::vector<Replacement> *record, std::uint64_t base)
{
    m_record = record;
    m_recordBase = base;
}

void PassPipeline::setSkipsBefore(const PassSkips &skips)
{
    for (std::size_t j = 0; j < skips.size(); ++j)
        m_passes[j].skip = skips[j];
}

std::string translateByPasses(std::string_view text)
{
    std::string page;
    PassPipeline pipeline;
    pipeline.feed(text, page);
    pipeline.finish(page);
    return page;
}

} // namespace tesselvo
