#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The text layer between the editor, which holds Unicode, and the GBK bytes
// of source and page files. Decoding is lossless: a byte that does not start
// a GBK character becomes a private-use stand-in and is written back as the
// same byte, so a file opened and saved unchanged comes back byte for byte.
namespace tesselvo {

enum class LineEnd { Lf, CrLf };

// Stand-ins for bytes that are not text: U+10FF00 plus the byte. Used for
// 0x80-0xFF bytes that start no GBK character, and for a carriage return
// that is not part of the text's line ends (the editor would otherwise turn
// it into a line break of its own).
inline constexpr char32_t kRawByteBase = 0x10FF00;

struct DecodedText
{
    QString text; // line ends as "\n"
    LineEnd lineEnd = LineEnd::Lf;
    // Byte offset of the zero byte where the text was cut, if there was one.
    std::optional<qsizetype> cutAt;
};

// Decodes GBK bytes. The text ends at its first zero byte. The line-end
// style is CR LF when the text has CR LF line ends and no bare LF.
DecodedText decodeGbk(QByteArrayView bytes);

// Decodes GBK bytes written in a known line-end style, so that text written
// by encodeGbk in that style comes back exactly as it was, stray carriage
// returns included.
DecodedText decodeGbk(QByteArrayView bytes, LineEnd lineEnd);

// What decodeGbk learns from a whole text before it decodes it, learnt a
// piece at a time: where the first zero byte stands, and the line-end style
// of the text before it.
class TextSurvey
{
public:
    void feed(QByteArrayView bytes);
    std::optional<qsizetype> cutAt() const { return m_cutAt; }
    LineEnd lineEnd() const { return m_crlf && !m_bareLf ? LineEnd::CrLf : LineEnd::Lf; }
    // Whether lineEnd() is what the whole text will give, however it goes on:
    // a bare LF came, or the text was cut.
    bool settled() const { return m_bareLf || m_cutAt; }

private:
    qsizetype m_seen = 0;
    std::optional<qsizetype> m_cutAt;
    bool m_crlf = false;
    bool m_bareLf = false;
    char m_last = 0;
};

// Decodes GBK bytes a piece at a time, as they are read, into the text
// decodeGbk(whole, lineEnd) gives. The text must end before any zero byte.
class GbkDecoder
{
public:
    explicit GbkDecoder(LineEnd lineEnd) : m_lineEnd(lineEnd) {}
    // The text of the next piece. A character or line end cut by the
    // piece's end waits for the next piece; `last` says no piece follows.
    QString decode(QByteArrayView bytes, bool last);

private:
    LineEnd m_lineEnd;
    QByteArray m_held;
};

struct UnencodableCharacter
{
    char32_t character;
    int line; // from 1
    int column; // from 1, in characters
    // A sentence for the user that names the character and where it stands.
    QString message() const;
};

struct EncodedText
{
    QByteArray bytes;
    std::optional<UnencodableCharacter> error; // set when nothing could be encoded
};

// Encodes editor text as GBK, writing "\n" line ends in the given style.
// A character that GBK cannot hold fails the whole encoding, and so does a
// zero character: the text of a file ends at its first zero byte, so a
// save that wrote one would lose all that follows it.
EncodedText encodeGbk(QStringView text, LineEnd lineEnd);

// Every character that keeps a text from being saved: how many there are,
// and the first few with their places.
struct UnencodableCharacters
{
    static constexpr std::size_t kKept = 5;
    qsizetype count = 0;
    std::vector<UnencodableCharacter> first; // at most kKept, in the text's order
    // A sentence for the user that tells how many there are and names the
    // first few; empty when there are none.
    QString message() const;
};

// The characters of `text` that encodeGbk refuses: those GBK cannot hold,
// zero characters and lone surrogates. A stand-in of a byte is written as
// that byte and is not among them.
UnencodableCharacters unencodableCharacters(QStringView text);

// `text` with each character GBK cannot hold written as an HTML character
// reference, its code in upper-case hexadecimal without leading zeros ("한"
// becomes "&#xD55C;", "😀" "&#x1F600;"), which a page shows as the
// character itself and a save writes as ASCII. Every other character stays
// as it was. So do those that no reference brings back, for
// unencodableCharacters to name and the user to take out: a zero character
// and a lone surrogate (a browser shows their references as U+FFFD) and the
// controls U+0080-U+009F (it reads "&#x80;" as "€", the Windows-1252
// character of that byte).
QString withCharacterReferences(QStringView text);

// Encodes a line of editor text for a look at its bytes: the bytes a save
// writes, except that a character GBK cannot hold becomes "?" and a zero
// character stays a zero byte. For each byte, `unitOfByte` receives the
// index of the UTF-16 unit it stands for.
QByteArray encodeGbkLine(QStringView line, std::vector<qsizetype> &unitOfByte);

// The bytes a save writes, except that a character GBK cannot hold (and a
// zero character or a lone surrogate, which no save writes either) is kept
// as a zero byte, its code in hexadecimal digits and ";" (U+1F600 becomes
// "\0" "1F600;"). A saved text never holds a zero byte, so the form cannot
// be mistaken for text, and text that a save takes comes out byte for byte
// as the save writes it.
QByteArray encodeGbkEscaped(QStringView text, LineEnd lineEnd);

// A place in a text: line and column from 1, the column in characters.
struct TextPlace
{
    qsizetype line = 1;
    qsizetype column = 1;
};

// The zero bytes of an escaped text that start no form encodeGbkEscaped
// writes: how many there were, and where the first few stand in the text.
struct UnreadableEscapes
{
    static constexpr std::size_t kKept = 3;
    qsizetype count = 0;
    std::vector<TextPlace> first; // at most kKept
};

// The text encodeGbkEscaped was given, from its bytes written in that
// line-end style. Only the form it writes is read as a character: a zero
// byte, one to six upper-case hexadecimal digits without leading zeros for a
// code up to 10FFFF, and ";". A zero byte that starts anything else (a
// damaged copy) becomes U+FFFD, which no save writes, and what follows it
// is read as text; `unreadable`, when given, learns where. A copy written
// before characters were escaped holds no zero byte and reads as plain GBK.
QString decodeGbkEscaped(QByteArrayView bytes, LineEnd lineEnd,
                         UnreadableEscapes *unreadable = nullptr);

// Decodes escaped GBK bytes a piece at a time, as they are read, into the
// text decodeGbkEscaped(whole, lineEnd) gives.
class GbkEscapedDecoder
{
public:
    explicit GbkEscapedDecoder(LineEnd lineEnd) : m_lineEnd(lineEnd) {}
    // The text of the next piece. A character, line end or escaped form
    // cut by the piece's end waits for the next piece; `last` says no piece
    // follows.
    QString decode(QByteArrayView bytes, bool last);
    const UnreadableEscapes &unreadable() const { return m_unreadable; }

private:
    void count(QStringView text);

    LineEnd m_lineEnd;
    QByteArray m_held;
    UnreadableEscapes m_unreadable;
    TextPlace m_next; // where the next character of the text stands
    bool m_afterHighSurrogate = false; // a low one next joins it in one character
};

} // namespace tesselvo
