#include "files/gbktext.h"

#include "gbk/gbkcodec.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tesselvo {

namespace {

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
    const gbk::Codec &t = gbk::Codec::instance();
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
        if (i + 1 == n && !last && (b == '\r' || gbk::isLeadByte(b)))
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
        if (gbk::isLeadByte(b) && i + 1 < n && gbk::isTrailByte(in[i + 1])) {
            if (const char16_t c = t.exactPair(b, in[i + 1])) {
                *o++ = c;
                i += 2;
                continue;
            }
        }
        if (const char16_t c = t.exactSingle(b))
            *o++ = c;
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

namespace {

// "第 2 行第 3 列的字符“😀”(U+1F600)"; a character that shows as nothing
// (a zero character, a lone surrogate, a control) by its code alone.
QString named(const UnencodableCharacter &c)
{
    const QString code = QStringLiteral("U+")
        + QString::number(static_cast<uint>(c.character), 16)
              .toUpper()
              .rightJustified(4, QLatin1Char('0'));
    const QString place = QStringLiteral("第 %1 行第 %2 列的字符").arg(c.line).arg(c.column);
    if (!QChar::isPrint(c.character))
        return place + QLatin1Char(' ') + code;
    QString shown;
    appendCodePoint(shown, c.character);
    return place + QStringLiteral("“%1”(%2)").arg(shown, code);
}

} // namespace

QString UnencodableCharacter::message() const
{
    return named(*this) + QStringLiteral("无法用 GBK 编码保存，请删除或换掉它。");
}

QString UnencodableCharacters::message() const
{
    if (count == 0 || first.empty())
        return {};
    if (count == 1)
        return first.front().message();
    QStringList names;
    for (const UnencodableCharacter &c : first)
        names.append(named(c));
    return QStringLiteral("有 %1 个字符无法用 GBK 编码保存，请删除或换掉它们：%2%3。")
        .arg(count)
        .arg(names.join(QStringLiteral("；")),
             count > static_cast<qsizetype>(first.size()) ? QStringLiteral("……") : QString());
}

namespace {

// What becomes of a character GBK cannot hold.
enum class Unencodable { Fail, Question, Escape };

// Whether a save writes the character `c`: as ASCII (a line end among
// them), as its GBK code or, for a stand-in, as the byte it stands for.
bool saveWrites(char32_t c, const gbk::Codec &t)
{
    return (c > 0 && c < 0x80) || (c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF)
        || c == kRawByteBase + '\r' || t.encode(c) != 0;
}

// The character that starts at unit `i` of `text`, a lone surrogate
// standing for itself, and how many units it takes.
std::pair<char32_t, qsizetype> characterAt(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(u, text[i + 1].unicode()), 2};
    return {u, 1};
}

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
    const gbk::Codec &t = gbk::Codec::instance();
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
        } else if (unencodable == Unencodable::Fail && c == 0) {
            result.error = UnencodableCharacter {c, line, column};
            result.bytes.clear();
            return result;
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

UnencodableCharacters unencodableCharacters(QStringView text)
{
    const gbk::Codec &t = gbk::Codec::instance();
    UnencodableCharacters found;
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < text.size(); ++column) {
        const auto [c, units] = characterAt(text, i);
        i += units;
        if (c == '\n') {
            ++line;
            column = 0;
        } else if (!saveWrites(c, t)) {
            if (found.first.size() < UnencodableCharacters::kKept)
                found.first.push_back({c, line, column});
            ++found.count;
        }
    }
    return found;
}

QString withCharacterReferences(QStringView text)
{
    const gbk::Codec &t = gbk::Codec::instance();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, units] = characterAt(text, i);
        const bool noReference = c == 0 || QChar::isSurrogate(c) || (c >= 0x80 && c <= 0x9F);
        if (saveWrites(c, t) || noReference) {
            out.append(text.sliced(i, units));
        } else {
            out.append(QStringLiteral("&#x"));
            out.append(QString::number(static_cast<uint>(c), 16).toUpper());
            out.append(QLatin1Char(';'));
        }
        i += units;
    }
    return out;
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
// nothing else: no sign, "0x", space or lower-case digit, and no character
// a save writes as itself (a form for U+000D would put a bare CR into the
// text, which the next save writes as a line end of another kind). `Cut`
// when the bytes end before it could be told.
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
    if (bytes[i] != ';' || digits == 0 || leadingZero || c > 0x10FFFF
        || saveWrites(c, gbk::Codec::instance()))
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

// Moves the place of the next character past `text`. A surrogate pair is
// one character, a lone surrogate (read from its form) one of its own, as
// the editor counts columns; a pair may be split between two pieces.
void GbkEscapedDecoder::count(QStringView text)
{
    qsizetype lineStart = 0;
    if (const qsizetype lastBreak = text.lastIndexOf(u'\n'); lastBreak >= 0) {
        m_next.line += text.count(u'\n');
        m_next.column = 1;
        m_afterHighSurrogate = false;
        lineStart = lastBreak + 1;
    }
    for (const QChar c : text.sliced(lineStart)) {
        if (!(c.isLowSurrogate() && m_afterHighSurrogate))
            ++m_next.column;
        m_afterHighSurrogate = c.isHighSurrogate();
    }
}

} // namespace tesselvo
