#include "translate.h"

#include "gbkbytes.h"

#include <algorithm>
#include <cstring>

namespace tesselvo {

namespace {

constexpr std::size_t kLongestKeyword = 20;

// The table as the scan uses it: for each two-byte character, the passes
// whose keywords begin with it, in the passes' order.
struct ScanTable
{
    std::array<std::uint8_t, 65536> group {}; // 0: no keyword begins here
    std::vector<std::vector<int>> groups {{}};
    std::array<std::size_t, kTranslationPassCount> length {};
    std::array<std::int64_t, kTranslationPassCount> shrink {}; // keyword minus replacement bytes
    // How far a pass resumes past its replacement.
    std::array<std::int64_t, kTranslationPassCount> skipAfter {};
    std::array<const unsigned char *, kTranslationPassCount> keyword {};
    std::array<bool, 256> trail {};

    ScanTable()
    {
        for (unsigned b = 0; b < 256; ++b)
            trail[b] = gbk::isTrailByte(static_cast<unsigned char>(b));
        const auto &table = translationTable();
        for (std::size_t j = 0; j < table.size(); ++j) {
            const TranslationPass &pass = table[j];
            length[j] = pass.keyword.size();
            keyword[j] = reinterpret_cast<const unsigned char *>(pass.keyword.data());
            shrink[j] = static_cast<std::int64_t>(pass.keyword.size())
                - static_cast<std::int64_t>(pass.replacement.size());
            skipAfter[j] = pass.resumeOffset > pass.replacement.size()
                ? static_cast<std::int64_t>(pass.resumeOffset - pass.replacement.size())
                : 0;
            const unsigned first = static_cast<unsigned char>(pass.keyword[0]) << 8
                | static_cast<unsigned char>(pass.keyword[1]);
            if (!group[first]) {
                group[first] = static_cast<std::uint8_t>(groups.size());
                groups.emplace_back();
            }
            groups[group[first]].push_back(static_cast<int>(j));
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
            m_matches.push_back({c.at, c.pass});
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
        m_cluster.insert(
            std::upper_bound(m_cluster.begin(), m_cluster.end(), c.at,
                             [](std::int64_t at, const Match &m) { return at < m.at; }),
            Match {c.at, c.pass});
    }
    m_matches.insert(m_matches.end(), m_cluster.begin(), m_cluster.end());
    m_cluster.clear();
    m_clusterCandidates.clear();
}

// Writes the text from m_copied up to `to` (offsets in `text`), the matches
// before `to` replaced.
void Translator::writeOut(std::string_view text, std::size_t to, std::string &page)
{
    const auto &table = translationTable();
    // Room for the worst a replacement adds, then trimmed to what was written.
    const std::size_t pending = m_matches.size() - m_written;
    const std::size_t old = page.size();
    page.resize(old + (to - m_copied) + 8 * pending);
    char *out = page.data() + old;
    for (; m_written < m_matches.size(); ++m_written) {
        const Match &m = m_matches[m_written];
        const std::size_t at = static_cast<std::size_t>(m.at - m_textAt);
        if (at >= to)
            break;
        const TranslationPass &pass = table[std::size_t(m.pass)];
        std::memcpy(out, text.data() + m_copied, at - m_copied);
        out += at - m_copied;
        std::memcpy(out, pass.replacement.data(), pass.replacement.size());
        out += pass.replacement.size();
        m_copied = at + pass.keyword.size();
        if (m_record)
            m_record->push_back({pass.number, m_recordBase + static_cast<std::uint64_t>(m.at),
                                 pass.keyword.size()});
    }
    std::memcpy(out, text.data() + m_copied, to - m_copied);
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
    const ScanTable &t = scanTable();
    const auto *b = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    // Short of the end, a keyword that begins here may not have arrived yet.
    const std::size_t limit = last ? size : (size > kLongestKeyword ? size - kLongestKeyword : 0);
    m_copied = 0;
    std::int64_t reach = 0; // where the cluster being gathered ends
    // Clusters are settled as the walk leaves them; the page is written
    // once the walk is done.
    const auto found = [&](std::size_t at, int pass) {
        const std::int64_t where = m_textAt + static_cast<std::int64_t>(at);
        if (!m_clusterCandidates.empty() && where >= reach) {
            // Most clusters are one keyword that no pass skips over.
            const Candidate &c = m_clusterCandidates.front();
            const std::size_t j = std::size_t(c.pass);
            if (m_clusterCandidates.size() == 1 && m_need[j] == 0) {
                m_lastEnd[j] = c.at + static_cast<std::int64_t>(t.length[j]);
                m_need[j] = t.skipAfter[j];
                m_matches.push_back({c.at, c.pass});
                m_clusterCandidates.clear();
            } else {
                settle();
            }
        }
        if (m_clusterCandidates.empty())
            reach = where;
        m_clusterCandidates.push_back({where, pass});
        reach = std::max(reach, where + static_cast<std::int64_t>(t.length[std::size_t(pass)]));
    };
    // The rest of a keyword whose first character stands at `at`.
    const auto matches = [&](std::size_t at, int pass) {
        const std::size_t length = t.length[std::size_t(pass)];
        if (at + length > size)
            return false;
        const unsigned char *k = t.keyword[std::size_t(pass)];
        for (std::size_t n = 2; n < length; n += 2) {
            if (b[at + n] != k[n] || b[at + n + 1] != k[n + 1])
                return false;
        }
        return true;
    };

    std::size_t i = 0;
    while (i < limit) {
        const unsigned c = b[i];
        if (c < 0x80) {
            ++i;
            std::uint64_t word;
            while (i + 8 <= limit
                   && (std::memcpy(&word, b + i, 8), (word & 0x8080808080808080ULL) == 0))
                i += 8;
            while (i < limit && b[i] < 0x80)
                ++i;
            continue;
        }
        if (c < 0x81 || c == 0xFF || i + 1 >= size || !t.trail[b[i + 1]]) {
            ++i;
            continue;
        }
        if (const std::uint8_t g = t.group[c << 8 | b[i + 1]]) {
            for (const int pass : t.groups[g]) {
                if (matches(i, pass))
                    found(i, pass);
            }
        }
        i += 2;
    }
    std::size_t cut = i; // a character start: all before it is decided...
    if (!m_clusterCandidates.empty()) {
        if (!last && reach > m_textAt + static_cast<std::int64_t>(limit)) {
            // ...unless a keyword still to come may overlap this cluster.
            cut = static_cast<std::size_t>(m_clusterCandidates.front().at - m_textAt);
            m_clusterCandidates.clear();
        } else {
            settle();
        }
    }
    writeOut(text, cut, page);

    if (last) {
        const std::int64_t endAt = m_textAt + static_cast<std::int64_t>(size);
        for (std::size_t j = 0; j < kTranslationPassCount; ++j) {
            const std::int64_t left = reachLeft(static_cast<int>(j), endAt);
            m_skipsAfter[j] = static_cast<std::uint8_t>(left > 0 ? left : 0);
        }
        m_skipsBefore = {};
        reset();
        return size;
    }
    // Matches stay as long as a pass's resume point may reach past them.
    const std::int64_t cutAt = m_textAt + static_cast<std::int64_t>(cut);
    if (m_written > 4096) {
        const std::int64_t keepFrom = cutAt - 255 * static_cast<std::int64_t>(kLongestKeyword);
        const auto stale = std::lower_bound(
            m_matches.begin(), m_matches.begin() + static_cast<std::ptrdiff_t>(m_written), keepFrom,
            [](const Match &x, std::int64_t at) { return x.at < at; });
        m_written -= static_cast<std::size_t>(stale - m_matches.begin());
        m_matches.erase(m_matches.begin(), stale);
    }
    m_textAt = cutAt;
    return cut;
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
