/*
 * Builds tables, once per run, of what iconv from CP936 to UTF-32LE makes of every byte alone and
 * every lead-trail pair, then decodes GBK to UTF-8 by lookups alone. Utf8Converter carries a lead
 * byte that ends one piece over to the next call and counts the bytes taken, so a bad byte's
 * offset holds across pieces.
 */
#include "gbk/gbkcodec.h"

#include <iconv.h>

namespace tesselvo {

namespace gbk {

namespace {

// One character from the converter; 0 when the bytes are no text.
char32_t convert(iconv_t cd, const unsigned char *bytes, std::size_t n)
{
    // Resets the converter's shift state, so each lookup is independent of the one before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(bytes[0]), static_cast<char>(n > 1 ? bytes[1] : 0)};
    unsigned char out[8];
    char *inp = in;
    char *outp = reinterpret_cast<char *>(out);
    std::size_t inLeft = n, outLeft = sizeof out;
    // Only input consumed in full into exactly four output bytes, one UTF-32 character, counts; no
    // output, or more than one character, gives 0.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0
        || sizeof out - outLeft != 4)
        return 0;
    return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16
        | char32_t(out[3]) << 24;
}

void appendUtf8(std::string &out, char32_t c)
{
    // UTF-8 length by range: U+4E2D, at least 0x800 and below 0x10000, becomes E4 B8 AD.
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

bool emitSingle(unsigned char b, std::string &out)
{
    const char32_t c = Codec::instance().single(b);
    if (!c)
        return false;
    appendUtf8(out, c);
    return true;
}

} // namespace

// The exact tables keep a character only for the first bytes that give it,
// the bytes alone before the pairs, so that it encodes back to them.
Codec::Codec()
{
    for (unsigned b = 0; b < 0x80; ++b)
        m_single[b] = b;
    iconv_t cd = iconv_open("UTF-32LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return; // no converter: every non-ASCII byte counts as not text
    // The first claim wins: singles are scanned before pairs, so a character that a byte and a
    // pair both give encodes back to the byte; ASCII, 0 and anything past 0xFFFF are never
    // claimed.
    const auto exact = [this](char32_t c, unsigned code) {
        if (c < 0x80 || c >= 0x10000 || m_encode[c])
            return false;
        m_encode[c] = static_cast<std::uint16_t>(code);
        return true;
    };
    for (unsigned b = 0x80; b < 0x100; ++b) {
        const unsigned char one[1] = {static_cast<unsigned char>(b)};
        const char32_t c = convert(cd, one, 1);
        m_single[b] = c;
        if (exact(c, b))
            m_exactSingle[b] = static_cast<char16_t>(c);
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (!isTrailByte(static_cast<unsigned char>(trail)))
                continue;
            const unsigned char two[2]
                = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            const char32_t c = convert(cd, two, 2);
            // Indexed as lead times 256 plus trail: lead 0x81 with trail 0x40 sits at 0x8140.
            m_pair[lead << 8 | trail] = c;
            if (exact(c, lead << 8 | trail))
                m_exactPair[lead << 8 | trail] = static_cast<char16_t>(c);
        }
    }
    iconv_close(cd);
}

const Codec &Codec::instance()
{
    static const Codec codec; // built by the first thread to ask, once
    return codec;
}

bool Utf8Converter::convert(std::string_view in, std::string &out, bool last, std::uint64_t &bad)
{
    const Codec &t = Codec::instance();
    std::size_t i = 0;
    if (m_pending >= 0 && !in.empty()) {
        const auto trail = static_cast<unsigned char>(in[0]);
        const char32_t c
            = isTrailByte(trail) ? t.pair(static_cast<unsigned char>(m_pending), trail) : 0;
        if (c) {
            appendUtf8(out, c);
            i = 1;
        } else if (!emitSingle(static_cast<unsigned char>(m_pending), out)) {
            // m_taken already counts the held byte as the last of the earlier pieces, so its
            // offset is one less.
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
        if (isLeadByte(b)) {
            // A lead byte that ends the piece is held for the next call, and m_taken still counts
            // it.
            if (i + 1 == n) {
                m_pending = b;
                break;
            }
            const auto trail = static_cast<unsigned char>(in[i + 1]);
            if (isTrailByte(trail)) {
                if (const char32_t c = t.pair(b, trail)) {
                    appendUtf8(out, c);
                    ++i;
                    continue;
                }
            }
        }
        // Any other byte, including a lead byte whose pair is not text, is tried alone, and its
        // offset is reported when it fails.
        if (!emitSingle(b, out)) {
            bad = m_taken + i;
            return false;
        }
    }
    m_taken += n;
    // On the last piece nothing more can follow, so a held lead byte must stand alone.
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

} // namespace gbk

std::optional<std::string> gbkToUtf8(std::string_view gbk)
{
    gbk::Utf8Converter converter;
    std::string out;
    std::uint64_t bad = 0;
    if (!converter.convert(gbk, out, true, bad))
        return std::nullopt;
    return out;
}

} // namespace tesselvo
