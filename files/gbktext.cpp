#include "gbktext.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>

namespace tesselvo {

namespace {

constexpr int kLeadFirst = 0x81;
constexpr int kTrailFirst = 0x40;
constexpr int kTrailSpan = 0xFF - kTrailFirst; // trail bytes 0x40..0xFE

bool isTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}
bool isLead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

// Both directions of code page 936 as lookup tables, filled once from
// glibc's converter. Only mappings that go both ways are kept, which is what
// makes decoding and encoding exact inverses.
class Cp936Tables
{
public:
    Cp936Tables()
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP936");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const unsigned char in[1] = {static_cast<unsigned char>(b)};
            if (char32_t c = convert(cd, in, 1); c >= 0x80 && c < 0x10000 && !encode_[c])
                single_[b - 0x80] = c, encode_[c] = static_cast<std::uint16_t>(b);
        }
        for (int lead = kLeadFirst; lead <= 0xFE; ++lead) {
            for (int trail = kTrailFirst; trail <= 0xFE; ++trail) {
                if (!isTrail(static_cast<unsigned char>(trail)))
                    continue;
                const unsigned char in[2]
                    = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
                const char32_t c = convert(cd, in, 2);
                if (c < 0x80 || c >= 0x10000 || encode_[c])
                    continue;
                pair_[(lead - kLeadFirst) * kTrailSpan + (trail - kTrailFirst)] = c;
                encode_[c] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
        iconv_close(cd);
    }

    // 0 when the byte alone is no character.
    char32_t single(unsigned char b) const { return b >= 0x80 ? single_[b - 0x80] : b; }
    // 0 when the pair is no character.
    char32_t pair(unsigned char lead, unsigned char trail) const
    {
        return pair_[(lead - kLeadFirst) * kTrailSpan + (trail - kTrailFirst)];
    }
    // GBK code (one byte when < 0x100) for a BMP character, 0 when none.
    std::uint16_t encode(char32_t c) const { return c < 0x10000 ? encode_[c] : 0; }

private:
    static char32_t convert(iconv_t cd, const unsigned char *bytes, size_t length)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(reinterpret_cast<const char *>(bytes));
        unsigned char out[8];
        char *outp = reinterpret_cast<char *>(out);
        size_t inLeft = length, outLeft = sizeof out;
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0
            || outLeft != sizeof out - 4)
            return 0;
        return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }

    std::array<char32_t, 0x80> single_ {};
    std::array<char32_t, (0xFE - kLeadFirst + 1) * kTrailSpan> pair_ {};
    std::array<std::uint16_t, 0x10000> encode_ {};
};

const Cp936Tables &tables()
{
    static const auto instance = std::make_unique<Cp936Tables>();
    return *instance;
}

void appendCodePoint(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(static_cast<char16_t>(c)));
    }
}

LineEnd detectLineEnd(QByteArrayView bytes)
{
    qsizetype crlf = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        if (i == 0 || bytes[i - 1] != '\r')
            return LineEnd::Lf;
        ++crlf;
    }
    return crlf > 0 ? LineEnd::CrLf : LineEnd::Lf;
}

} // namespace

namespace {

// Decodes `bytes` onto the end of `out` and returns how many were used: all,
// when `last`, else all but a lead byte or carriage return at the very end,
// which may belong with the bytes that follow. Writes straight into the
// text's storage, since opening a long file waits on this loop.
qsizetype decodeSome(QByteArrayView bytes, LineEnd lineEnd, bool last, QString &out)
{
    const Cp936Tables &t = tables();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    const qsizetype start = out.size();
    out.resize(start + 2 * n); // a stand-in takes two units for one byte
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data()) + start;
    char16_t *o = begin;
    const auto raw = [&o](unsigned char b) {
        *o++ = QChar::highSurrogate(kRawByteBase + b);
        *o++ = QChar::lowSurrogate(kRawByteBase + b);
    };
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80 && b != '\r') {
            *o++ = b;
            ++i;
            continue;
        }
        if (i + 1 == n && !last && (b == '\r' || isLead(b)))
            break;
        if (b == '\r') {
            if (lineEnd == LineEnd::CrLf && i + 1 < n && in[i + 1] == '\n') {
                *o++ = u'\n';
                i += 2;
            } else {
                raw(b);
                ++i;
            }
            continue;
        }
        if (isLead(b) && i + 1 < n && isTrail(in[i + 1])) {
            // The tables hold characters of the BMP only.
            if (const char32_t c = t.pair(b, in[i + 1])) {
                *o++ = static_cast<char16_t>(c);
                i += 2;
                continue;
            }
        }
        if (const char32_t c = t.single(b))
            *o++ = static_cast<char16_t>(c);
        else
            raw(b);
        ++i;
    }
    out.resize(start + (o - begin));
    return i;
}

DecodedText decode(QByteArrayView bytes, std::optional<LineEnd> lineEnd)
{
    DecodedText result;
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
        result.cutAt = zero;
        bytes = bytes.first(zero);
    }
    result.lineEnd = lineEnd ? *lineEnd : detectLineEnd(bytes);
    decodeSome(bytes, result.lineEnd, true, result.text);
    result.text.squeeze();
    return result;
}

} // namespace

DecodedText decodeGbk(QByteArrayView bytes)
{
    return decode(bytes, std::nullopt);
}

DecodedText decodeGbk(QByteArrayView bytes, LineEnd lineEnd)
{
    return decode(bytes, lineEnd);
}

void TextSurvey::feed(QByteArrayView bytes)
{
    if (m_cutAt)
        return;
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
        m_cutAt = m_seen + zero;
        bytes = bytes.first(zero);
    }
    for (qsizetype i = bytes.indexOf('\n'); i >= 0 && !m_bareLf; i = bytes.indexOf('\n', i + 1)) {
        if ((i > 0 ? bytes[i - 1] : m_last) == '\r')
            m_crlf = true;
        else
            m_bareLf = true;
    }
    if (!bytes.isEmpty())
        m_last = bytes.back();
    m_seen += bytes.size();
}

QString GbkDecoder::decode(QByteArrayView bytes, bool last)
{
    QString out;
    qsizetype skip = 0;
    if (!m_held.isEmpty()) {
        // The held byte with the first of this piece.
        QByteArray joined = m_held;
        joined.append(bytes.first(std::min<qsizetype>(1, bytes.size())));
        const qsizetype used = decodeSome(joined, m_lineEnd, last && bytes.size() <= 1, out);
        if (used < m_held.size())
            return out;
        skip = used - m_held.size();
        m_held.clear();
    }
    const QByteArrayView rest = bytes.sliced(skip);
    const qsizetype used = decodeSome(rest, m_lineEnd, last, out);
    m_held = rest.sliced(used).toByteArray();
    return out;
}

QString UnencodableCharacter::message() const
{
    QString shown;
    appendCodePoint(shown, character);
    return QStringLiteral("第 %1 行第 %2 列的字符“%3”(U+%4)无法用 GBK 编码保存，请删除或换掉它。")
        .arg(line)
        .arg(column)
        .arg(shown)
        .arg(QString::number(static_cast<uint>(character), 16)
                 .toUpper()
                 .rightJustified(4, QLatin1Char('0')));
}

namespace {

// What becomes of a character GBK cannot hold.
enum class Unencodable { Fail, Question, Escape };

void appendEscape(QByteArray &out, char32_t c)
{
    out.append('\0');
    out.append(QByteArray::number(static_cast<uint>(c), 16).toUpper());
    out.append(';');
}

// The one encoder. `unitOfByte`, when given, receives for each byte written
// the index of the UTF-16 unit it stands for. A character GBK cannot hold
// fails the text, or becomes "?" or its escaped form.
EncodedText encode(QStringView text, LineEnd lineEnd, std::vector<qsizetype> *unitOfByte,
                   Unencodable unencodable)
{
    EncodedText result;
    QByteArray &out = result.bytes;
    out.reserve(text.size() * 2);
    if (unitOfByte)
        unitOfByte->reserve(static_cast<std::size_t>(text.size()) * 2);
    const Cp936Tables &t = tables();
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < text.size(); ++i, ++column) {
        const qsizetype unit = i;
        const qsizetype before = out.size();
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (unencodable == Unencodable::Escape && (c == 0 || QChar::isSurrogate(c))) {
            appendEscape(out, c);
        } else if (c == '\n') {
            if (lineEnd == LineEnd::CrLf)
                out.append('\r');
            out.append('\n');
            ++line;
            column = 0;
        } else if (c < 0x80) {
            out.append(static_cast<char>(c));
        } else if ((c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF)
                   || c == kRawByteBase + '\r') {
            out.append(static_cast<char>(c - kRawByteBase));
        } else if (const std::uint16_t code = t.encode(c)) {
            if (code > 0xFF)
                out.append(static_cast<char>(code >> 8));
            out.append(static_cast<char>(code & 0xFF));
        } else if (unencodable == Unencodable::Question) {
            out.append('?');
        } else if (unencodable == Unencodable::Escape) {
            appendEscape(out, c);
        } else {
            result.error = UnencodableCharacter {c, line, column};
            result.bytes.clear();
            return result;
        }
        if (unitOfByte)
            unitOfByte->insert(unitOfByte->end(), static_cast<std::size_t>(out.size() - before),
                               unit);
    }
    return result;
}

} // namespace

EncodedText encodeGbk(QStringView text, LineEnd lineEnd)
{
    return encode(text, lineEnd, nullptr, Unencodable::Fail);
}

QByteArray encodeGbkLine(QStringView line, std::vector<qsizetype> &unitOfByte)
{
    unitOfByte.clear();
    return encode(line, LineEnd::Lf, &unitOfByte, Unencodable::Question).bytes;
}

QByteArray encodeGbkEscaped(QStringView text, LineEnd lineEnd)
{
    return encode(text, lineEnd, nullptr, Unencodable::Escape).bytes;
}

QString decodeGbkEscaped(QByteArrayView bytes, LineEnd lineEnd, UnreadableEscapes *unreadable)
{
    GbkEscapedDecoder decoder(lineEnd);
    QString text = decoder.decode(bytes, true);
    if (unreadable)
        *unreadable = decoder.unreadable();
    return text;
}

namespace {

bool isUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// What stands at a zero byte of an escaped text.
struct Escape
{
    enum { Complete, Cut, Malformed } kind;
    char32_t character = 0;
    qsizetype size = 0; // bytes, the zero byte and ";" included
};

// Reads the escaped form at `zero` as encodeGbkEscaped writes it, and
// nothing else: no sign, "0x", space or lower-case digit. `Cut` when the
// bytes end before it could be told.
Escape readEscape(QByteArrayView bytes, qsizetype zero)
{
    constexpr qsizetype kMostDigits = 6;
    qsizetype i = zero + 1;
    char32_t c = 0;
    while (i < bytes.size() && i - zero - 1 < kMostDigits && isUpperHexDigit(bytes[i])) {
        const char d = bytes[i];
        c = c << 4 | static_cast<char32_t>(d <= '9' ? d - '0' : d - 'A' + 10);
        ++i;
    }
    if (i == bytes.size())
        return {Escape::Cut};
    const qsizetype digits = i - zero - 1;
    const bool leadingZero = digits > 1 && bytes[zero + 1] == '0';
    if (bytes[i] != ';' || digits == 0 || leadingZero || c > 0x10FFFF)
        return {Escape::Malformed};
    return {Escape::Complete, c, i + 1 - zero};
}

} // namespace

// The text between the escaped forms is plain GBK; a form always stands
// between two whole characters, never inside a line end.
QString GbkEscapedDecoder::decode(QByteArrayView bytes, bool last)
{
    QByteArray joined;
    if (!m_held.isEmpty()) {
        joined = m_held;
        joined.append(bytes);
        bytes = joined;
        m_held.clear();
    }
    QString out;
    qsizetype counted = 0; // units of `out` already counted into m_next
    qsizetype from = 0;
    for (;;) {
        const qsizetype zero = bytes.indexOf('\0', from);
        const qsizetype end = zero < 0 ? bytes.size() : zero;
        const qsizetype used
            = decodeSome(bytes.sliced(from, end - from), m_lineEnd, last || zero >= 0, out);
        if (zero < 0) {
            m_held = bytes.sliced(from + used).toByteArray();
            break;
        }
        const Escape escape = readEscape(bytes, zero);
        if (escape.kind == Escape::Cut && !last) {
            m_held = bytes.sliced(zero).toByteArray();
            break;
        }
        if (escape.kind == Escape::Complete) {
            appendCodePoint(out, escape.character);
            from = zero + escape.size;
            continue;
        }
        // Damaged: the zero byte stands out as U+FFFD, the bytes after it
        // are read as text.
        count(QStringView(out).sliced(counted));
        counted = out.size();
        if (m_unreadable.first.size() < UnreadableEscapes::kKept)
            m_unreadable.first.push_back(m_next);
        ++m_unreadable.count;
        out.append(QChar::ReplacementCharacter);
        from = zero + 1;
    }
    count(QStringView(out).sliced(counted));
    return out;
}

// Moves the place of the next character past `text`.
void GbkEscapedDecoder::count(QStringView text)
{
    qsizetype lineStart = 0;
    if (const qsizetype lastBreak = text.lastIndexOf(u'\n'); lastBreak >= 0) {
        m_next.line += text.count(u'\n');
        m_next.column = 1;
        lineStart = lastBreak + 1;
    }
    for (const QChar c : text.sliced(lineStart))
        m_next.column += c.isLowSurrogate() ? 0 : 1;
}

} // namespace tesselvo
