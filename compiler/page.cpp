#include "page.h"

#include "gbkbytes.h"

#include <iconv.h>

#include <array>

namespace tesselvo {

namespace {

constexpr std::string_view kGbkDeclaration = "<meta charset=\"gbk\">";
constexpr std::string_view kUtf8Declaration = "<meta charset=\"utf-8\">";

// Code page 936 as the system's converter knows it, asked once for every
// single byte and every pair of a lead and a trail byte. 0 marks a byte or
// pair that is not text.
struct Cp936
{
    std::array<char32_t, 256> single {};
    std::array<char32_t, 65536> pair {};

    Cp936()
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP936");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return; // no converter: every non-ASCII byte counts as not text
        const auto convert = [&](const unsigned char *bytes, std::size_t n) -> char32_t {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char in[2] = {static_cast<char>(bytes[0]), static_cast<char>(n > 1 ? bytes[1] : 0)};
            unsigned char out[8];
            char *inp = in;
            char *outp = reinterpret_cast<char *>(out);
            std::size_t inLeft = n, outLeft = sizeof out;
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)
                || inLeft != 0 || sizeof out - outLeft != 4)
                return 0;
            return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16
                | char32_t(out[3]) << 24;
        };
        for (unsigned b = 0; b < 0x80; ++b)
            single[b] = b;
        for (unsigned b = 0x80; b < 0x100; ++b) {
            const unsigned char one[1] = {static_cast<unsigned char>(b)};
            single[b] = convert(one, 1);
        }
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (!gbk::isTrailByte(static_cast<unsigned char>(trail)))
                    continue;
                const unsigned char two[2]
                    = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
                pair[lead << 8 | trail] = convert(two, 2);
            }
        }
        iconv_close(cd);
    }
};

const Cp936 &cp936()
{
    static const Cp936 tables;
    return tables;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// GBK to UTF-8 over pieces: a lead byte at a piece's end waits for the next
// piece. Characters are grouped as the translation groups them.
class Utf8Converter
{
public:
    // Converts what the pieces so far decide; false at the first byte that
    // is not text, with `bad` its offset in all the bytes given so far.
    bool convert(std::string_view in, std::string &out, bool last, std::uint64_t &bad)
    {
        const Cp936 &t = cp936();
        std::size_t i = 0;
        if (m_pending >= 0 && !in.empty()) {
            const auto trail = static_cast<unsigned char>(in[0]);
            const char32_t c
                = gbk::isTrailByte(trail) ? t.pair[unsigned(m_pending) << 8 | trail] : 0;
            if (c) {
                appendUtf8(out, c);
                i = 1;
            } else if (!emitSingle(static_cast<unsigned char>(m_pending), out)) {
                bad = m_taken - 1;
                return false;
            }
            m_pending = -1;
        }
        const std::size_t n = in.size();
        for (; i < n; ++i) {
            const auto b = static_cast<unsigned char>(in[i]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                continue;
            }
            if (gbk::isLeadByte(b)) {
                if (i + 1 == n) {
                    m_pending = b;
                    break;
                }
                const auto trail = static_cast<unsigned char>(in[i + 1]);
                if (gbk::isTrailByte(trail)) {
                    if (const char32_t c = t.pair[unsigned(b) << 8 | trail]) {
                        appendUtf8(out, c);
                        ++i;
                        continue;
                    }
                }
            }
            if (!emitSingle(b, out)) {
                bad = m_taken + i;
                return false;
            }
        }
        m_taken += n;
        if (last && m_pending >= 0) {
            const int lead = m_pending;
            m_pending = -1;
            if (!emitSingle(static_cast<unsigned char>(lead), out)) {
                bad = m_taken - 1;
                return false;
            }
        }
        return true;
    }

private:
    static bool emitSingle(unsigned char b, std::string &out)
    {
        const char32_t c = cp936().single[b];
        if (!c)
            return false;
        appendUtf8(out, c);
        return true;
    }

    int m_pending = -1; // a lead byte that waits for its trail byte
    std::uint64_t m_taken = 0;
};

std::string_view charsetDeclaration(const PageOptions &options)
{
    if (options.utf8)
        return kUtf8Declaration;
    return options.declareCharset ? kGbkDeclaration : std::string_view();
}

void PlaceCounter::advance(std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (m_lead && gbk::isTrailByte(b)) {
            m_lead = false; // the second byte of the character just counted
            continue;
        }
        m_lead = false;
        if (b == '\n') {
            ++m_line;
            m_column = 1;
            continue;
        }
        ++m_column;
        m_lead = gbk::isLeadByte(b);
    }
}

std::vector<TextSpan> commandSpans(std::string_view text, bool &inside)
{
    std::vector<TextSpan> spans;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(inside ? '>' : '<', at);
        if (inside) {
            const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
            spans.push_back({at, stop - at, true});
            at = stop;
            inside = end == std::string_view::npos;
        } else {
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            if (stop > at)
                spans.push_back({at, stop - at, false});
            at = stop;
            inside = end != std::string_view::npos;
        }
    }
    return spans;
}

PageMaker::PageMaker(const PageOptions &options) : m_options(options)
{
    m_translator.setCommandsOnly(options.commandsOnly);
    if (options.utf8) {
        m_utf8 = std::make_unique<Utf8Converter>();
        m_check = std::make_unique<Utf8Converter>();
    }
}

PageMaker::~PageMaker() = default;

void PageMaker::setRecord(std::vector<Replacement> *record)
{
    m_translator.setRecord(record);
}

// Commands-only pages too are one walk over the text: the translator
// leaves the visible text as it stands and translates each command as a
// text of its own.
void PageMaker::translate(std::string_view piece, std::string &gbkPage)
{
    m_translator.feed(piece, gbkPage);
    m_offset += piece.size();
}

bool PageMaker::deliver(std::string &gbkPage, std::string &page, bool last)
{
    if (!m_utf8) {
        page.append(gbkPage);
        gbkPage.clear();
        return true;
    }
    // The source was checked, so the page converts.
    std::uint64_t bad = 0;
    const bool converted = m_utf8->convert(gbkPage, page, last, bad);
    gbkPage.clear();
    return converted;
}

void PageMaker::start()
{
    if (m_started)
        return;
    m_started = true;
    m_gbk.append(charsetDeclaration(m_options));
}

// A UTF-8 page is refused at the source's first byte that is not text,
// where the user can find it: the page holds no byte the source does not,
// apart from ASCII.
bool PageMaker::check(std::string_view piece, bool last)
{
    if (!m_check)
        return true;
    m_scratch.clear();
    std::uint64_t bad = 0;
    if (m_check->convert(piece, m_scratch, last, bad)) {
        m_counter.advance(piece);
        return true;
    }
    if (bad >= m_offset) {
        m_counter.advance(piece.substr(0, static_cast<std::size_t>(bad - m_offset)));
        m_failure = m_counter.place();
    } else {
        // The lead byte that ended the piece before, already counted.
        m_failure = m_counter.place();
        --m_failure->column;
    }
    return false;
}

bool PageMaker::feed(std::string_view piece, std::string &page)
{
    if (m_failure)
        return false;
    start();
    if (!check(piece, false))
        return false;
    if (!m_utf8) {
        // A GBK page goes straight where the caller wants it.
        page.append(m_gbk);
        m_gbk.clear();
        translate(piece, page);
        return true;
    }
    translate(piece, m_gbk);
    return deliver(m_gbk, page, false);
}

bool PageMaker::finish(std::string &page)
{
    if (m_failure)
        return false;
    start();
    if (!check({}, true))
        return false;
    m_translator.finish(m_gbk);
    return deliver(m_gbk, page, true);
}

MadePage makePage(std::string_view source, const PageOptions &options)
{
    MadePage made;
    PageMaker maker(options);
    if (!maker.feed(source, made.page) || !maker.finish(made.page)) {
        made.page.clear();
        made.failure = maker.failure();
    }
    return made;
}

std::optional<std::string> gbkToUtf8(std::string_view gbk)
{
    Utf8Converter converter;
    std::string out;
    std::uint64_t bad = 0;
    if (!converter.convert(gbk, out, true, bad))
        return std::nullopt;
    return out;
}

} // namespace tesselvo
