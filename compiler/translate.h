#pragma once

#include "compiler/translationtable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

namespace blockscan {
struct Brackets;
}

// Turns command-language text (GBK bytes) into HTML text by running every
// pass of the keyword table in order over the whole text. A keyword is only
// matched where a character begins, so it is never found across the halves
// of two neighbouring characters.
std::string translateSource(std::string_view text);

// One replacement the translation made: the pass, and where the keyword
// stood in the source text (bytes from the text's start).
struct Replacement
{
    int pass;
    std::uint64_t start;
    std::size_t length;

    bool operator==(const Replacement &o) const
    {
        return pass == o.pass && start == o.start && length == o.length;
    }
};

// How many bytes each pass's search skips at the start of a text: a pass
// that matched just before a line end may resume beyond it. A text read
// line by line is translated exactly as a whole when each line starts with
// the skips the line before it left.
using PassSkips = std::array<std::uint8_t, kTranslationPassCount>;

struct TranslatedPart
{
    std::string page;
    std::vector<Replacement> replaced; // in the order the passes made them
    PassSkips skipsAfter {}; // what the passes skip of the text that follows
};

// Translates `text` as one part of a longer text (a line with its line end,
// say) that starts with the given skips.
TranslatedPart translatePart(std::string_view text, const PassSkips &skipsBefore = {});

// The same for a page made of the commands alone (see Translator::
// setCommandsOnly): `startsInside` says whether the part goes on inside a
// command begun before it, which alone carries the skips.
TranslatedPart translateCommandsPart(std::string_view text, bool startsInside,
                                     const PassSkips &skipsBefore = {});

// The same translation for a text that arrives in pieces, in memory that
// does not grow with the text, in one scan: every keyword of the table
// begins with one of a few dozen characters, so one walk over the text's
// characters finds every place where some pass could match. All
// replacements are ASCII and no keyword holds an ASCII byte, so which of
// those places the passes replace is decided by the text and the earlier
// passes' matches alone: places whose keywords overlap are settled together
// in the passes' order, and a pass's resume point past its replacement
// (never more than a few bytes) is checked against the bytes the earlier
// passes left. The page is byte for byte the one the passes give.
class Translator
{
public:
    static constexpr std::size_t kPieceSize = 64 * 1024;

    Translator();

    // Appends to `page` the translation of as much of the text as the
    // pieces so far decide.
    void feed(std::string_view piece, std::string &page);
    // The text has ended: appends the rest of the page. The translator is
    // then ready for a new text.
    void finish(std::string &page);

    // Reports every replacement of the texts that follow into `record`
    // (nothing when null), their places counted from `base` at the start of
    // each text, in the text's order.
    void setRecord(std::vector<Replacement> *record, std::uint64_t base = 0);
    // For the next text: the bytes each pass skips at its start. After
    // finish(), skipsAfter() says how far each pass's resume point reached
    // past the text's end.
    void setSkipsBefore(const PassSkips &skips);
    const PassSkips &skipsAfter() const { return m_skipsAfter; }

    // Commands only, for the texts that follow: keywords are replaced only
    // inside commands (as commandSpans reads them), each command
    // translated as a text of its own; the visible text stays as it is.
    // Keywords hold no "<" or ">" and both always begin a character, so
    // this is the same walk with the candidates outside commands left out
    // and no pass's resume point reaching past a ">".
    void setCommandsOnly(bool on) { m_commandsOnly = on; }
    // For the next text, in commands-only mode: it starts inside a command.
    void setStartsInside(bool inside);

private:
    struct Candidate
    {
        std::int64_t at; // in the source
        int pass; // index into the table
    };
    struct Match
    {
        std::int64_t at;
        int pass;
    };

    template<bool CommandsOnly>
    class Walk;

    std::size_t run(std::string_view text, bool last, std::string &page);
    template<bool CommandsOnly>
    std::size_t walk(std::string_view text, bool last, std::string &page);
    void endText(std::int64_t endAt);
    void forgetWritten(std::int64_t cutAt);
    void settle();
    void writeOut(std::string_view text, std::size_t to, std::string &page);
    std::int64_t reachLeft(int pass, std::int64_t at) const;
    void readBrackets(std::string_view text, std::int64_t to);
    void passBrackets(const blockscan::Brackets &brackets, std::int64_t blockAt);
    std::int64_t streamBytes(int pass, std::int64_t from, std::int64_t to) const;
    void reset();

    std::string m_buf; // the few bytes a piece's end left undecided
    std::int64_t m_textAt = 0; // where the text being walked starts in the source
    std::size_t m_copied = 0; // of the text being walked, written out so far
    std::vector<Candidate> m_clusterCandidates; // overlapping one another
    std::vector<Match> m_cluster; // scratch: one cluster's matches
    // Settled matches in the text's order; those from m_written on are not
    // yet written out, the ones before stay while a skip may reach past them.
    std::vector<Match> m_matches;
    std::size_t m_written = 0;
    // Per pass: where its last match ended and how many bytes of the
    // passes' stream must follow before it may match again.
    std::array<std::int64_t, kTranslationPassCount> m_lastEnd {};
    std::array<std::int64_t, kTranslationPassCount> m_need {};
    std::vector<Replacement> *m_record = nullptr;
    std::uint64_t m_recordBase = 0;
    PassSkips m_skipsBefore {};
    PassSkips m_skipsAfter {};
    // Commands only. The last bracket before a place decides whether it
    // lies inside a command: after "<" it does, after ">" it does not. The
    // brackets are read up to m_bracketsTo (in the source), which is inside
    // a command when m_inside; the last ">" before it stands at m_lastClose.
    bool m_commandsOnly = false;
    bool m_startsInside = false;
    bool m_inside = false;
    std::int64_t m_bracketsTo = 0;
    std::int64_t m_lastClose = -1;
    // The last ">" before the places being settled: no pass's reach from a
    // match before it counts there.
    std::int64_t m_closeBefore = -1;
};

} // namespace tesselvo
