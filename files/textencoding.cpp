#include "files/textencoding.h"

#include "gbk/gbkbytes.h"
#include "gbk/gbkcodec.h"

#include <QChar>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace tesselvo {

namespace {

constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF", 3);
constexpr QByteArrayView kUtf16LeMark("\xFF\xFE", 2);
constexpr QByteArrayView kUtf16BeMark("\xFE\xFF", 2);

// A UTF-8 character: its code and length in bytes. Length 0 when the bytes
// are no UTF-8 (a stray continuation byte, an overlong form, a surrogate, a
// code above U+10FFFF), -1 when they end inside a character that was
// well-formed so far.
struct Utf8Character
{
    char32_t code = 0;
    int length = 0;
};

Utf8Character utf8At(const unsigned char *in, qsizetype n, qsizetype i)
{
    const unsigned char first = in[i];
    if (first < 0x80)
        return {first, 1};
    int length;
    char32_t code;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07;
    } else {
        return {};
    }
    for (int k = 1; k < length; ++k) {
        if (i + k >= n)
            return {0, -1};
        const unsigned char b = in[i + k];
        // The second byte's narrower range keeps out overlong forms,
        // surrogates and codes above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (k == 1) {
            if (first == 0xE0)
                low = 0xA0;
            else if (first == 0xED)
                high = 0x9F;
            else if (first == 0xF0)
                low = 0x90;
            else if (first == 0xF4)
                high = 0x8F;
        }
        if (b < low || b > high)
            return {};
        code = code << 6 | (b & 0x3F);
    }
    return {code, length};
}

bool isPrivateUse(char32_t c)
{
    return c >= 0xE000 && c <= 0xF8FF;
}

// Whether a GBK code is one of GB2312's, the characters a Chinese text of
// today is written in: symbol rows A1-A9 and hanzi rows B0-F7.
bool isGb2312Code(unsigned lead, unsigned trail)
{
    return ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7)) && trail >= 0xA1
        && trail <= 0xFE;
}

struct Range
{
    char32_t first;
    char32_t last;
};

bool inRanges(char32_t c, std::initializer_list<Range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const Range &r) { return c >= r.first && c <= r.last; });
}

// How seldom a character of the UTF-8 reading stands in a Chinese page.
int utf8Weight(char32_t c, const gbk::Codec &t)
{
    if (c < 0x80)
        return 0;
    if (inRanges(c, {{0x4E00, 0x9FFF}, {0x2000, 0x206F}, {0x3000, 0x303F}, {0xFF00, 0xFFEF}}))
        return 0;
    const unsigned code = t.encode(c);
    if (code > 0xFF && !isPrivateUse(c) && isGb2312Code(code >> 8, code & 0xFF))
        return 1;
    if (inRanges(c,
                 {{0x00A0, 0x00FF}, // Latin-1
                  {0x2070, 0x2BFF}, // figures, letter-like, arrows, maths, shapes
                  {0x3040, 0x4DBF}, // kana, bopomofo, enclosed, the first extension
                  {0xAC00, 0xD7A3}, // hangul
                  {0xF900, 0xFAFF}, // compatibility ideographs
                  {0xFE30, 0xFE4F}, // vertical and small forms
                  {0x1F000, 0x1FAFF}})) // emoji and other pictographs
        return 1;
    return 3;
}

// How seldom a character of the GBK reading stands in a Chinese page.
int gbkPairWeight(unsigned char lead, unsigned char trail, const gbk::Codec &t)
{
    const char32_t c = t.pair(lead, trail);
    if (!c || isPrivateUse(c) || !isGb2312Code(lead, trail))
        return 3;
    const bool firstLevel = lead >= 0xB0 && lead <= 0xD7;
    const bool punctuation = lead == 0xA1 || lead == 0xA3;
    return firstLevel || punctuation ? 0 : 1;
}

// The weight of the text read as UTF-8; nothing when it is no UTF-8. A
// character cut by the end of what is looked at is left out, in both
// readings: the limit may fall inside one, and a file that ends inside one
// was most likely cut short, its rest being whole.
std::optional<long> utf8ReadingWeight(QByteArrayView text)
{
    const gbk::Codec &t = gbk::Codec::instance();
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    long weight = 0;
    for (qsizetype i = 0; i < n;) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Character c = utf8At(in, n, i);
        if (c.length == -1)
            break;
        if (c.length <= 0)
            return std::nullopt;
        weight += utf8Weight(c.code, t);
        i += c.length;
    }
    return weight;
}

long gbkReadingWeight(QByteArrayView text)
{
    const gbk::Codec &t = gbk::Codec::instance();
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    long weight = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            ++i;
        } else if (gbk::isLeadByte(b) && i + 1 < n && gbk::isTrailByte(in[i + 1])) {
            weight += gbkPairWeight(b, in[i + 1], t);
            i += 2;
        } else if (i + 1 == n && gbk::isLeadByte(b)) {
            break;
        } else {
            weight += 3; // no GB2312 character is a single byte
            ++i;
        }
    }
    return weight;
}

// Writes code units straight into a text's storage, as decodeGbk does,
// since opening a long file waits on this.
class Output
{
public:
    Output(QString &text, qsizetype most) : m_text(text)
    {
        m_text.resize(most);
        m_at = reinterpret_cast<char16_t *>(m_text.data());
        m_begin = m_at;
    }
    void unit(char16_t u) { *m_at++ = u; }
    void character(char32_t c)
    {
        if (QChar::requiresSurrogates(c)) {
            *m_at++ = QChar::highSurrogate(c);
            *m_at++ = QChar::lowSurrogate(c);
        } else {
            *m_at++ = static_cast<char16_t>(c);
        }
    }
    void rawByte(unsigned char b) { character(kRawByteBase + b); }
    void finish()
    {
        m_text.resize(m_at - m_begin);
        m_text.squeeze();
    }

private:
    QString &m_text;
    char16_t *m_begin;
    char16_t *m_at;
};

DecodedText decodeUtf8(QByteArrayView bytes)
{
    const qsizetype start = bytes.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
    QByteArrayView text = bytes.sliced(start);
    TextSurvey survey;
    survey.feed(text);
    DecodedText result;
    result.lineEnd = survey.lineEnd();
    if (survey.cutAt()) {
        result.cutAt = start + *survey.cutAt();
        text = text.first(*survey.cutAt());
    }
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    Output out(result.text, 2 * n); // at most a stand-in, two units, for each byte
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = in[i];
        if (b == '\r') {
            if (result.lineEnd == LineEnd::CrLf && i + 1 < n && in[i + 1] == '\n') {
                out.unit(u'\n');
                i += 2;
            } else {
                out.rawByte(b);
                ++i;
            }
            continue;
        }
        if (b < 0x80) {
            out.unit(b);
            ++i;
            continue;
        }
        const Utf8Character c = utf8At(in, n, i);
        if (c.length <= 0) {
            out.rawByte(b);
            ++i;
        } else if (c.code >= kRawByteBase) {
            for (int k = 0; k < c.length; ++k)
                out.rawByte(in[i + k]);
            i += c.length;
        } else {
            out.character(c.code);
            i += c.length;
        }
    }
    out.finish();
    return result;
}

DecodedText decodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    const QByteArrayView mark = littleEndian ? kUtf16LeMark : kUtf16BeMark;
    const qsizetype start = bytes.startsWith(mark) ? mark.size() : 0;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data()) + start;
    qsizetype units = (bytes.size() - start) / 2;
    bool oddByte = (bytes.size() - start) % 2 != 0;
    const auto unitAt = [in, littleEndian](qsizetype k) -> char16_t {
        const unsigned char a = in[2 * k], b = in[2 * k + 1];
        return littleEndian ? char16_t(a | b << 8) : char16_t(a << 8 | b);
    };

    DecodedText result;
    bool crlf = false;
    bool bareLf = false;
    for (qsizetype k = 0; k < units; ++k) {
        const char16_t u = unitAt(k);
        if (u == 0) {
            result.cutAt = start + 2 * k;
            units = k;
            oddByte = false;
            break;
        }
        if (u == u'\n')
            (k > 0 && unitAt(k - 1) == u'\r' ? crlf : bareLf) = true;
    }
    result.lineEnd = crlf && !bareLf ? LineEnd::CrLf : LineEnd::Lf;

    Output out(result.text, 2 * units + 1);
    for (qsizetype k = 0; k < units;) {
        const char16_t u = unitAt(k);
        if (u == u'\r') {
            if (result.lineEnd == LineEnd::CrLf && k + 1 < units && unitAt(k + 1) == u'\n') {
                out.unit(u'\n');
                k += 2;
            } else {
                out.rawByte('\r');
                ++k;
            }
        } else if (QChar::isHighSurrogate(u) && k + 1 < units
                   && QChar::isLowSurrogate(unitAt(k + 1))) {
            const char32_t c = QChar::surrogateToUcs4(u, unitAt(k + 1));
            out.character(c >= kRawByteBase ? char32_t(QChar::ReplacementCharacter) : c);
            k += 2;
        } else {
            out.unit(QChar::isSurrogate(u) ? char16_t(QChar::ReplacementCharacter) : u);
            ++k;
        }
    }
    if (oddByte)
        out.unit(QChar::ReplacementCharacter);
    out.finish();
    return result;
}

} // namespace

TextEncoding encodingOf(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Mark))
        return TextEncoding::Utf8;
    if (bytes.startsWith(kUtf16LeMark))
        return TextEncoding::Utf16Le;
    if (bytes.startsWith(kUtf16BeMark))
        return TextEncoding::Utf16Be;
    QByteArrayView text = bytes;
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
        text = text.first(zero);
    text = text.first(std::min(text.size(), kJudgedBytes));
    const std::optional<long> asUtf8 = utf8ReadingWeight(text);
    return asUtf8 && *asUtf8 < gbkReadingWeight(text) ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

bool looksBinary(QByteArrayView bytes)
{
    const QByteArrayView judged = bytes.first(std::min(bytes.size(), kJudgedBytes));
    const qsizetype controls = std::count_if(judged.begin(), judged.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r'
            && b != 0x1B;
    });
    return controls >= kBinaryBytes && controls * kBinaryShare >= judged.size();
}

DecodedText decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return decodeUtf8(bytes);
    case TextEncoding::Utf16Le:
        return decodeUtf16(bytes, true);
    case TextEncoding::Utf16Be:
        return decodeUtf16(bytes, false);
    case TextEncoding::Gbk:
        break;
    }
    return decodeGbk(bytes);
}

} // namespace tesselvo
