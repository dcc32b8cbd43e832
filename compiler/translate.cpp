#include "compiler/translate.h"

#include "compiler/blockscan.h"
#include "gbk/gbkbytes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tesselvo {

namespace {

constexpr std::size_t kLongestKeyword = 20;

// The per-keyword steps of the walk run millions of times a second; kept in
// the walk's own loop, their table and state stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define TESSELVO_INLINE __attribute__((always_inline))
#else
#define TESSELVO_INLINE
#endif

// Adds a match or candidate field by field: a whole one built aside and
// copied in is read back wider than it was written, which stalls.
template<typename List>
void append(List &list, std::int64_t at, int pass)
{
    auto &added = list.emplace_back();
    added.at = at;
    added.pass = pass;
}

std::uint32_t load32(const unsigned char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint64_t load64(const unsigned char *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

int highestBit(std::uint64_t mask)
{
#if defined(__GNUC__) || defined(__clang__)
    return 63 - __builtin_clzll(mask);
#else
    int bit = 63;
    while (!(mask >> bit & 1))
        --bit;
    return bit;
#endif
}

// Whether one of the eight bytes from `p` is `byte`.
bool holds(const unsigned char *p, unsigned char byte)
{
    const std::uint64_t v = load64(p) ^ (0x0101010101010101ULL * byte);
    return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0;
}

// Where the last of the bytes in [from, to) that are `a` or `b` stands;
// `to` when there is none. Read from the end, 32 bytes at a time while
// there are none.
std::size_t lastOf(const unsigned char *bytes, std::size_t from, std::size_t to, unsigned char a,
                   unsigned char b)
{
    std::size_t at = to;
    while (at >= from + 32) {
        const unsigned char *p = bytes + at - 32;
        if (holds(p, a) || holds(p + 8, a) || holds(p + 16, a) || holds(p + 24, a) || holds(p, b)
            || holds(p + 8, b) || holds(p + 16, b) || holds(p + 24, b))
            break;
        at -= 32;
    }
    for (; at > from; --at) {
        if (bytes[at - 1] == a || bytes[at - 1] == b)
            return at - 1;
    }
    return to;
}

// The table as the scan uses it: the keywords by their first four bytes
// (every keyword has at least two characters), each beginning with the
// passes whose keywords start so, in the passes' order.
struct ScanTable
{
    static constexpr unsigned kSlots = 256;
    struct Slot
    {
        std::uint32_t prefix = 0; // 0: empty (no keyword begins with a zero byte)
        std::uint8_t first = 0; // into `passes`
        std::uint8_t count = 0;
        // The one keyword that begins so (most are alone): one more than
        // its pass; 0 otherwise. `whole`: it is those four bytes alone.
        std::uint8_t only = 0;
        bool whole = false;
    };
    std::array<Slot, kSlots> slots {};
    std::vector<std::uint8_t> passes;
    std::array<std::size_t, kTranslationPassCount> length {};
    std::array<std::int64_t, kTranslationPassCount> shrink {}; // keyword minus replacement bytes
    // How far a pass resumes past its replacement.
    std::array<std::int64_t, kTranslationPassCount> skipAfter {};
    std::array<const unsigned char *, kTranslationPassCount> keyword {};
    // A keyword's bytes after its first four, as two eight-byte words and
    // the mask of those that count.
    std::array<std::array<std::uint64_t, 2>, kTranslationPassCount> rest {};
    std::array<std::array<std::uint64_t, 2>, kTranslationPassCount> restMask {};
    // Each replacement padded to 16 bytes, to be copied in one go.
    std::array<std::array<char, 16>, kTranslationPassCount> replacement {};
    std::array<std::size_t, kTranslationPassCount> replacementLength {};
    blockscan::Filter filter;

    static unsigned slotOf(std::uint32_t prefix) { return (prefix * 0x9E3779B1u) >> 24; }

    ScanTable() : filter(prefixes())
    {
        const auto &table = translationTable();
        std::vector<std::uint32_t> seen;
        for (const std::uint32_t prefix : prefixes()) {
            unsigned s = slotOf(prefix);
            while (slots[s].prefix != 0)
                s = (s + 1) % kSlots;
            slots[s].prefix = prefix;
            slots[s].first = static_cast<std::uint8_t>(passes.size());
            for (std::size_t j = 0; j < table.size(); ++j) {
                if (load32(bytesOf(table[j].keyword)) == prefix) {
                    passes.push_back(static_cast<std::uint8_t>(j));
                    ++slots[s].count;
                }
            }
            if (slots[s].count == 1) {
                const std::size_t only = passes[slots[s].first];
                slots[s].only = static_cast<std::uint8_t>(only + 1);
                slots[s].whole = table[only].keyword.size() == 4;
            }
        }
        for (std::size_t j = 0; j < table.size(); ++j) {
            const TranslationPass &pass = table[j];
            length[j] = pass.keyword.size();
            keyword[j] = bytesOf(pass.keyword);
            shrink[j] = static_cast<std::int64_t>(pass.keyword.size())
                - static_cast<std::int64_t>(pass.replacement.size());
            skipAfter[j] = pass.resumeOffset > pass.replacement.size()
                ? static_cast<std::int64_t>(pass.resumeOffset - pass.replacement.size())
                : 0;
            for (std::size_t n = 4; n < pass.keyword.size(); ++n) {
                const std::size_t word = (n - 4) / 8, shift = 8 * ((n - 4) % 8);
                rest[j][word] |= std::uint64_t(keyword[j][n]) << shift;
                restMask[j][word] |= std::uint64_t(0xFF) << shift;
            }
            std::memcpy(replacement[j].data(), pass.replacement.data(),
                        std::min(pass.replacement.size(), replacement[j].size()));
            replacementLength[j] = pass.replacement.size();
        }
    }

    static const unsigned char *bytesOf(std::string_view s)
    {
        return reinterpret_cast<const unsigned char *>(s.data());
    }

    // Every keyword's first four bytes, once each, in the passes' order.
    static std::vector<std::uint32_t> prefixes()
    {
        std::vector<std::uint32_t> list;
        for (const TranslationPass &pass : translationTable()) {
            const std::uint32_t prefix = load32(bytesOf(pass.keyword));
            if (std::find(list.begin(), list.end(), prefix) == list.end())
                list.push_back(prefix);
        }
        return list;
    }

    // The passes whose keywords begin with these four bytes.
    const Slot *find(std::uint32_t prefix) const
    {
        for (unsigned s = slotOf(prefix);; s = (s + 1) % kSlots) {
            if (slots[s].prefix == prefix)
                return &slots[s];
            if (slots[s].prefix == 0)
                return nullptr;
        }
    }
};

const ScanTable &scanTable()
{
    static const ScanTable table;
    return table;
}

} // namespace

Translator::Translator()
{
    reset();
}

void Translator::reset()
{
    m_buf.clear();
    m_textAt = 0;
    m_copied = 0;
    m_written = 0;
    m_clusterCandidates.clear();
    m_matches.clear();
    for (std::size_t j = 0; j < kTranslationPassCount; ++j) {
        m_lastEnd[j] = 0;
        m_need[j] = m_skipsBefore[j];
    }
    m_inside = m_startsInside;
    m_bracketsTo = 0;
    m_lastClose = -1;
    m_closeBefore = -1;
}

void Translator::setRecord(std::vector<Replacement> *record, std::uint64_t base)
{
    m_record = record;
    m_recordBase = base;
}

void Translator::setSkipsBefore(const PassSkips &skips)
{
    m_skipsBefore = skips;
    for (std::size_t j = 0; j < kTranslationPassCount; ++j)
        m_need[j] = skips[j];
}

void Translator::setStartsInside(bool inside)
{
    m_startsInside = inside;
    m_inside = inside;
}

// Commands only: reads the brackets of `text` (which starts at m_textAt)
// from m_bracketsTo up to source offset `to`. Only the last bracket and the
// last ">" count, so they are looked for from `to` back.
void Translator::readBrackets(std::string_view text, std::int64_t to)
{
    if (to <= m_bracketsTo)
        return;
    const auto *b = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t from = static_cast<std::size_t>(m_bracketsTo - m_textAt);
    const std::size_t end = static_cast<std::size_t>(to - m_textAt);
    m_bracketsTo = to;
    const std::size_t last = lastOf(b, from, end, '<', '>');
    if (last == end)
        return;
    if (b[last] == '>') {
        m_inside = false;
        m_lastClose = m_textAt + static_cast<std::int64_t>(last);
        return;
    }
    m_inside = true;
    const std::size_t close = lastOf(b, from, last, '>', '>');
    if (close != last)
        m_lastClose = m_textAt + static_cast<std::int64_t>(close);
}

// Commands only: moves the brackets read from the block at `blockAt`, where
// m_bracketsTo stands, to its end.
void Translator::passBrackets(const blockscan::Brackets &brackets, std::int64_t blockAt)
{
    m_bracketsTo = blockAt + static_cast<std::int64_t>(blockscan::kBlock);
    if (const std::uint64_t any = brackets.opens | brackets.closes)
        m_inside = brackets.opens >> highestBit(any) & 1;
    if (brackets.closes)
        m_lastClose = blockAt + highestBit(brackets.closes);
}

// How many bytes of the stream `pass` scans lie between source offsets
// `from` and `to`: the source's bytes less what earlier passes' matches
// took away. Only matches that lie wholly between the two are met here.
std::int64_t Translator::streamBytes(int pass, std::int64_t from, std::int64_t to) const
{
    const ScanTable &t = scanTable();
    std::int64_t bytes = to - from;
    for (const std::vector<Match> *list : {&m_matches, &m_cluster}) {
        for (auto m = list->rbegin(); m != list->rend(); ++m) {
            if (m->at < from)
                break;
            if (m->pass < pass && m->at < to)
                bytes -= t.shrink[static_cast<std::size_t>(m->pass)];
        }
    }
    return bytes;
}

// How many bytes of its stream past `at` the pass's last match (or the skip
// it starts the text with) still covers: the pass resumes its search only
// so many bytes of its stream further on. Each of those bytes stands for 20
// source bytes at the most, so only a close match needs counting.
std::int64_t Translator::reachLeft(int pass, std::int64_t at) const
{
    const std::size_t j = static_cast<std::size_t>(pass);
    const std::int64_t need = m_need[j];
    if (need == 0 || at - m_lastEnd[j] >= need * static_cast<std::int64_t>(kLongestKeyword))
        return 0;
    // Commands only: a ">" since the last match ended its command, and with
    // it that command's text.
    if (m_commandsOnly && m_closeBefore >= m_lastEnd[j])
        return 0;
    return need - streamBytes(pass, m_lastEnd[j], at);
}

// The cluster's candidates overlap one another in a chain and nothing
// else: they are settled in the passes' order, each taken unless an earlier
// pass's match took its bytes or its own pass resumes after it. The matches
// taken join m_matches in the text's order.
void Translator::settle()
{
    const ScanTable &t = scanTable();
    const auto take = [&](const Candidate &c) {
        const std::size_t j = static_cast<std::size_t>(c.pass);
        m_lastEnd[j] = c.at + static_cast<std::int64_t>(t.length[j]);
        m_need[j] = t.skipAfter[j];
    };
    if (m_clusterCandidates.size() == 1) {
        const Candidate &c = m_clusterCandidates[0];
        if (reachLeft(c.pass, c.at) <= 0) {
            take(c);
            append(m_matches, c.at, c.pass);
        }
        m_clusterCandidates.clear();
        return;
    }
    std::sort(m_clusterCandidates.begin(), m_clusterCandidates.end(),
              [](const Candidate &a, const Candidate &b) {
                  return a.pass != b.pass ? a.pass < b.pass : a.at < b.at;
              });
    m_cluster.clear();
    for (const Candidate &c : m_clusterCandidates) {
        const std::int64_t cEnd = c.at + static_cast<std::int64_t>(t.length[std::size_t(c.pass)]);
        const bool overlaps = std::any_of(m_cluster.begin(), m_cluster.end(), [&](const Match &m) {
            return m.at < cEnd && c.at < m.at + std::int64_t(t.length[std::size_t(m.pass)]);
        });
        if (overlaps || reachLeft(c.pass, c.at) > 0)
            continue;
        take(c);
        // Kept in the text's order, as streamBytes reads it.
        const auto place = std::upper_bound(m_cluster.begin(), m_cluster.end(), c.at,
                                            [](std::int64_t at, const Match &m) { return at < m.at; });
        const auto added = m_cluster.emplace(place);
        added->at = c.at;
        added->pass = c.pass;
    }
    m_matches.insert(m_matches.end(), m_cluster.begin(), m_cluster.end());
    m_cluster.clear();
    m_clusterCandidates.clear();
}

// Writes the text from m_copied up to `to` (offsets in `text`), the matches
// before `to` replaced. Keywords stand close together, so the text between
// two and each replacement are copied in fixed-size moves into room made
// beforehand, cut back to what was written at the end.
void Translator::writeOut(std::string_view text, std::size_t to, std::string &page)
{
    const ScanTable &t = scanTable();
    constexpr std::size_t kMove = 64;
    // No replacement is more than 8 bytes longer than its keyword.
    const std::size_t pending = m_matches.size() - m_written;
    const std::size_t old = page.size();
    page.resize(old + (to - m_copied) + 8 * pending + kMove);
    char *out = page.data() + old;
    const char *in = text.data();
    const auto copy = [&](const Match &m, std::size_t at) TESSELVO_INLINE {
        const std::size_t pass = static_cast<std::size_t>(m.pass);
        const std::size_t gap = at - m_copied;
        if (gap <= kMove && m_copied + kMove <= text.size())
            std::memcpy(out, in + m_copied, kMove);
        else
            std::memcpy(out, in + m_copied, gap);
        out += gap;
        std::memcpy(out, t.replacement[pass].data(), 16);
        out += t.replacementLength[pass];
        m_copied = at + t.length[pass];
    };
    const std::size_t count = m_matches.size();
    const std::int64_t textAt = m_textAt;
    // The test for a record stays out of the loop.
    const auto writeAll = [&](auto recorded) {
        for (; m_written < count; ++m_written) {
            const Match &m = m_matches[m_written];
            const std::size_t at = static_cast<std::size_t>(m.at - textAt);
            if (at >= to)
                break;
            copy(m, at);
            if constexpr (decltype(recorded)::value) {
                const std::size_t pass = static_cast<std::size_t>(m.pass);
                m_record->push_back({translationTable()[pass].number,
                                     m_recordBase + static_cast<std::uint64_t>(m.at),
                                     t.length[pass]});
            }
        }
    };
    if (m_record)
        writeAll(std::true_type {});
    else
        writeAll(std::false_type {});
    std::memcpy(out, in + m_copied, to - m_copied);
    out += to - m_copied;
    m_copied = to;
    page.resize(static_cast<std::size_t>(out - page.data()));
}

// One walk over `text` (which starts at source offset m_textAt, at a
// character start): every place where a keyword stands is a candidate;
// candidates are settled a cluster at a time and written out. Returns the
// offset up to which the page is written; the rest waits for more text.
std::size_t Translator::run(std::string_view text, bool last, std::string &page)
{
    return m_commandsOnly ? walk<true>(text, last, page) : walk<false>(text, last, page);
}

// One walk over a text, for a page of the whole text or of its commands
// alone: the places where keywords stand are found a 64-byte block at a
// time, then character by character near the text's end; each becomes a
// candidate, and candidates that overlap gather into a cluster that is
// settled as the walk leaves it. The page is written once the walk is done.
template<bool CommandsOnly>
class Translator::Walk
{
public:
    Walk(Translator &translator, std::string_view text, bool last)
        : m_tr(translator), m_table(scanTable()), m_text(text),
          m_bytes(reinterpret_cast<const unsigned char *>(text.data())), m_size(text.size()),
          // Short of the end, a keyword that begins here may not have arrived yet.
          m_limit(last ? m_size : (m_size > kLongestKeyword ? m_size - kLongestKeyword : 0)),
          m_last(last), m_textAt(translator.m_textAt)
    {
    }

    // Returns the offset up to which the page is written; the rest waits
    // for more text. Inlined into Translator::walk, where the walk is a
    // local whose state can stay in registers across the calls out.
    TESSELVO_INLINE std::size_t run(std::string &page)
    {
        m_tr.m_copied = 0;
        const std::size_t cut = closeLast(walkCharacters(walkBlocks()));
        m_tr.writeOut(m_text, cut, page);
        if constexpr (CommandsOnly) {
            m_tr.readBrackets(m_text, m_textAt + static_cast<std::int64_t>(m_last ? m_size : cut));
            m_tr.m_closeBefore = m_tr.m_lastClose; // for the skips past the text's end
        }
        return cut;
    }

private:
    // Blocks while a keyword found in them lies wholly in the text. Returns
    // where the walk goes on, a character's start.
    TESSELVO_INLINE std::size_t walkBlocks()
    {
        std::size_t i = 0;
        std::uint64_t carry = 0;
        constexpr std::size_t kBatch = 64;
        blockscan::Masks masks[kBatch];
        blockscan::Brackets brackets[CommandsOnly ? kBatch : 1];
        while (i + blockscan::kBlock <= m_limit
               && i + blockscan::kBlock + kLongestKeyword <= m_size) {
            const std::size_t room = std::min(m_limit, m_size - kLongestKeyword) - i;
            const std::size_t blocks = std::min(kBatch, room / blockscan::kBlock);
            m_table.filter.scan(m_bytes + i, blocks, masks);
            if constexpr (CommandsOnly) {
                m_tr.readBrackets(m_text, m_textAt + static_cast<std::int64_t>(i));
                blockscan::findBrackets(m_bytes + i, blocks, brackets);
            }
            for (std::size_t n = 0; n < blocks; ++n, i += blockscan::kBlock) {
                const blockscan::Masks &m = masks[n];
                if (m.pairs | carry) {
                    std::uint64_t places = m.candidates & m.pairs;
                    places &= ~blockscan::secondBytes(m.pairs, carry);
                    if constexpr (CommandsOnly) {
                        m_blockBrackets = &brackets[n];
                        m_blockAt = i;
                    }
                    while (places) {
                        lookAt(i + static_cast<std::size_t>(blockscan::lowestBit(places)), true);
                        places &= places - 1;
                    }
                }
                if constexpr (CommandsOnly)
                    m_tr.passBrackets(brackets[n], m_textAt + static_cast<std::int64_t>(i));
            }
        }
        m_blockBrackets = nullptr;
        return i + carry; // past the second byte of a character begun in the last block
    }

    // The rest of the text up to the limit, character by character. Returns
    // where the walk stopped, a character's start.
    TESSELVO_INLINE std::size_t walkCharacters(std::size_t i)
    {
        while (i < m_limit) {
            const unsigned c = m_bytes[i];
            if (c < 0x80) {
                ++i;
                continue;
            }
            if (!gbk::isLeadByte(static_cast<unsigned char>(c)) || i + 1 >= m_size
                || !gbk::isTrailByte(m_bytes[i + 1])) {
                ++i;
                continue;
            }
            lookAt(i, i + kLongestKeyword <= m_size);
            i += 2;
        }
        return i;
    }

    // All before `stop` is decided, unless a keyword still to come may
    // overlap the last cluster: then the page is cut where that begins.
    TESSELVO_INLINE std::size_t closeLast(std::size_t stop)
    {
        if (!m_gathered)
            return stop;
        if (!m_last && m_reach > m_textAt + static_cast<std::int64_t>(m_limit)) {
            m_tr.m_clusterCandidates.clear();
            m_gathered = 0;
            return static_cast<std::size_t>(m_loneAt - m_textAt);
        }
        close();
        return stop;
    }

    // Every keyword that begins at `at`, a character's start; `roomy`: the
    // longest keyword from there lies inside the text.
    TESSELVO_INLINE void lookAt(std::size_t at, bool roomy)
    {
        const ScanTable &t = m_table;
        const unsigned char *b = m_bytes;
        if (!roomy && at + 4 > m_size)
            return;
        const ScanTable::Slot *slot = t.find(load32(b + at));
        if (!slot)
            return;
        if (slot->whole) {
            found(at, slot->only - 1);
            return;
        }
        if (slot->only && roomy) {
            const std::size_t pass = slot->only - 1u;
            if ((((load64(b + at + 4) ^ t.rest[pass][0]) & t.restMask[pass][0])
                 | ((load64(b + at + 12) ^ t.rest[pass][1]) & t.restMask[pass][1]))
                == 0)
                found(at, static_cast<int>(pass));
            return;
        }
        for (unsigned n = 0; n < slot->count; ++n) {
            const std::size_t pass = t.passes[slot->first + n];
            const std::size_t length = t.length[pass];
            if (length > 4) {
                if (roomy) {
                    if ((load64(b + at + 4) ^ t.rest[pass][0]) & t.restMask[pass][0])
                        continue;
                    if (length > 12 && (load64(b + at + 12) ^ t.rest[pass][1]) & t.restMask[pass][1])
                        continue;
                } else if (at + length > m_size
                           || std::memcmp(b + at + 4, t.keyword[pass] + 4, length - 4) != 0) {
                    continue;
                }
            }
            found(at, static_cast<int>(pass));
        }
    }

    // A keyword of `pass` at `at`: it closes the cluster before it unless
    // it overlaps it, and starts or joins the cluster being gathered.
    TESSELVO_INLINE void found(std::size_t at, int pass)
    {
        const std::int64_t where = m_textAt + static_cast<std::int64_t>(at);
        const std::int64_t end = where + static_cast<std::int64_t>(m_table.length[std::size_t(pass)]);
        if (m_gathered && where >= m_reach)
            close();
        std::int64_t closeBefore = 0;
        if constexpr (CommandsOnly) {
            if (!insideCommand(at, where, closeBefore))
                return;
        }
        if (m_gathered == 0) {
            if constexpr (CommandsOnly)
                m_tr.m_closeBefore = closeBefore;
            m_loneAt = where;
            m_lonePass = pass;
            m_reach = end;
            m_gathered = 1;
            return;
        }
        if (m_gathered == 1) {
            m_tr.m_clusterCandidates.clear();
            append(m_tr.m_clusterCandidates, m_loneAt, m_lonePass);
        }
        append(m_tr.m_clusterCandidates, where, pass);
        ++m_gathered;
        m_reach = std::max(m_reach, end);
    }

    // Commands only: whether the keyword at `at` (`where` in the source)
    // lies inside a command. The last bracket before it decides, and the
    // last ">" before it, put in `closeBefore`, is where its cluster's
    // passes' reach stops; a candidate that overlaps the cluster has no
    // bracket between.
    TESSELVO_INLINE bool insideCommand(std::size_t at, std::int64_t where,
                                       std::int64_t &closeBefore)
    {
        if (!m_blockBrackets) {
            m_tr.readBrackets(m_text, where);
            closeBefore = m_tr.m_lastClose;
            return m_tr.m_inside;
        }
        const std::uint64_t before = (std::uint64_t(1) << (at - m_blockAt)) - 1;
        const std::uint64_t any = (m_blockBrackets->opens | m_blockBrackets->closes) & before;
        const std::uint64_t closes = m_blockBrackets->closes & before;
        closeBefore = closes ? m_textAt + static_cast<std::int64_t>(m_blockAt) + highestBit(closes)
                             : m_tr.m_lastClose;
        return any ? (m_blockBrackets->opens >> highestBit(any) & 1) : m_tr.m_inside;
    }

    // Settles the cluster the walk has left.
    TESSELVO_INLINE void close()
    {
        if (m_gathered == 1)
            tryTake(m_loneAt, m_lonePass);
        else
            closeCluster();
        m_gathered = 0;
    }

    // A cluster of several: two overlapping keywords, most often one inside
    // the other (颜色 in 背景颜色), go to the earlier pass if it may take
    // them; more are settled in general.
    TESSELVO_INLINE void closeCluster()
    {
        if (m_gathered == 2) {
            const Candidate &other = m_tr.m_clusterCandidates[1];
            if (m_lonePass <= other.pass) {
                if (!tryTake(m_loneAt, m_lonePass))
                    tryTake(other.at, other.pass);
            } else if (!tryTake(other.at, other.pass)) {
                tryTake(m_loneAt, m_lonePass);
            }
        } else {
            m_tr.settle();
        }
    }

    // Takes a candidate unless its pass resumes beyond its place.
    TESSELVO_INLINE bool tryTake(std::int64_t at, int pass)
    {
        const std::size_t j = static_cast<std::size_t>(pass);
        if (m_tr.m_need[j] != 0 && m_tr.reachLeft(pass, at) > 0)
            return false;
        m_tr.m_lastEnd[j] = at + static_cast<std::int64_t>(m_table.length[j]);
        m_tr.m_need[j] = m_table.skipAfter[j];
        append(m_tr.m_matches, at, pass);
        return true;
    }

    Translator &m_tr;
    const ScanTable &m_table;
    const std::string_view m_text;
    const unsigned char *const m_bytes;
    const std::size_t m_size;
    const std::size_t m_limit;
    const bool m_last;
    // Kept aside: the matches' stores might be to the translator's own.
    const std::int64_t m_textAt;
    // The cluster being gathered: how many candidates, where it ends, and
    // its first candidate, which is most often all of it and then never
    // leaves the registers.
    std::size_t m_gathered = 0;
    std::int64_t m_reach = 0;
    std::int64_t m_loneAt = 0;
    int m_lonePass = 0;
    // Commands only: the brackets of the block being walked (null past the
    // blocks), which starts at m_blockAt in the same state as m_bracketsTo.
    const blockscan::Brackets *m_blockBrackets = nullptr;
    std::size_t m_blockAt = 0;
};

template<bool CommandsOnly>
std::size_t Translator::walk(std::string_view text, bool last, std::string &page)
{
    const std::size_t cut = Walk<CommandsOnly>(*this, text, last).run(page);
    if (last) {
        endText(m_textAt + static_cast<std::int64_t>(text.size()));
        return text.size();
    }
    const std::int64_t cutAt = m_textAt + static_cast<std::int64_t>(cut);
    forgetWritten(cutAt);
    m_textAt = cutAt;
    return cut;
}

// The text has ended at `endAt`: what each pass's resume point reaches past
// it is kept for a text that follows, and the rest starts afresh.
void Translator::endText(std::int64_t endAt)
{
    for (std::size_t j = 0; j < kTranslationPassCount; ++j) {
        const std::int64_t left = reachLeft(static_cast<int>(j), endAt);
        m_skipsAfter[j] = static_cast<std::uint8_t>(left > 0 ? left : 0);
    }
    m_skipsBefore = {};
    m_startsInside = false;
    reset();
}

// Matches written out before `cutAt` stay only as long as a pass's resume
// point may reach past them.
void Translator::forgetWritten(std::int64_t cutAt)
{
    if (m_written <= 4096)
        return;
    const std::int64_t keepFrom = cutAt - 255 * static_cast<std::int64_t>(kLongestKeyword);
    const auto stale = std::lower_bound(
        m_matches.begin(), m_matches.begin() + static_cast<std::ptrdiff_t>(m_written), keepFrom,
        [](const Match &x, std::int64_t at) { return x.at < at; });
    m_written -= static_cast<std::size_t>(stale - m_matches.begin());
    m_matches.erase(m_matches.begin(), stale);
}

// Pieces are walked where they lie; only the few bytes a piece's end leaves
// undecided are kept, and joined with the start of the next piece.
void Translator::feed(std::string_view piece, std::string &page)
{
    while (!piece.empty()) {
        if (!m_buf.empty()) {
            const std::size_t had = m_buf.size();
            const std::size_t take = std::min(piece.size(), std::size_t(4096));
            m_buf.append(piece.data(), take);
            const std::size_t cut = run(m_buf, false, page);
            if (cut >= had) {
                m_buf.clear();
                piece.remove_prefix(cut - had);
            } else {
                m_buf.erase(0, cut);
                piece.remove_prefix(take);
            }
            continue;
        }
        const std::string_view part = piece.substr(0, kPieceSize);
        const std::size_t cut = run(part, false, page);
        if (part.size() == piece.size() || cut == 0) {
            m_buf.assign(piece.data() + cut, piece.size() - cut);
            return;
        }
        piece.remove_prefix(cut);
    }
}

void Translator::finish(std::string &page)
{
    run(m_buf, true, page);
}

TranslatedPart translatePart(std::string_view text, const PassSkips &skipsBefore)
{
    TranslatedPart part;
    Translator translator;
    translator.setRecord(&part.replaced);
    translator.setSkipsBefore(skipsBefore);
    translator.feed(text, part.page);
    translator.finish(part.page);
    part.skipsAfter = translator.skipsAfter();
    return part;
}

TranslatedPart translateCommandsPart(std::string_view text, bool startsInside,
                                     const PassSkips &skipsBefore)
{
    TranslatedPart part;
    Translator translator;
    translator.setRecord(&part.replaced);
    translator.setCommandsOnly(true);
    translator.setStartsInside(startsInside);
    translator.setSkipsBefore(startsInside ? skipsBefore : PassSkips {});
    translator.feed(text, part.page);
    translator.finish(part.page);
    part.skipsAfter = translator.skipsAfter();
    return part;
}

std::string translateSource(std::string_view text)
{
    std::string page;
    page.reserve(text.size() + text.size() / 8);
    Translator translator;
    translator.feed(text, page);
    translator.finish(page);
    return page;
}

} // namespace tesselvo
