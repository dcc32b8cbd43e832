/*
 * Tests for moving page text between GBK bytes and the editor's text. decodeGbk learns the line
 * ends, stops at the first zero byte, and keeps bytes that are no character as codes of their own,
 * so encodeGbk can write the same bytes back. TextSurvey and GbkDecoder do the same work piece by
 * piece, as a long file is read: every piece must be surveyed before the decoder is built with the
 * line end it found. encodeGbkEscaped and decodeGbkEscaped write and read the recovery copy, in
 * which a character GBK cannot hold is written as a zero byte, upper-case hex digits and a
 * semicolon. unencodableCharacters and withCharacterReferences count, place and replace the
 * characters a save refuses.
 */
#include "casename.h"
#include "gbkconv.h"
#include "files/gbktext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>
#include <vector>

using namespace tesselvo;

namespace {

// Lets a case be written as readable text; bytes that are no GBK character are added as raw byte
// strings instead.
QByteArray gbk(const char *utf8)
{
    return QByteArray::fromStdString(testsupport::utf8ToGbk(utf8));
}

// One case: bytes a file may hold, and the line end decodeGbk must learn from them. In these cases
// CrLf is learnt only when every line feed follows a CR, so "a\r\nb\nc\r\n" gives Lf, bare CRs do
// not count, and text with no line feed gives Lf.
struct RoundTrip
{
    const char *name;
    QByteArray bytes;
    LineEnd lineEnd;
};

// gtest prints a parameter through PrintTo; printing only the name keeps failure output short.
void PrintTo(const RoundTrip &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture only carries the parameter.
class GbkRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

// Whatever a file holds (up to a zero byte) comes back byte for byte when
// opened and saved unchanged.
TEST_P(GbkRoundTrip, DecodeThenEncodeGivesTheSameBytes)
{
    const RoundTrip &c = GetParam();
    const DecodedText decoded = decodeGbk(c.bytes);
    EXPECT_EQ(decoded.lineEnd, c.lineEnd);
    // A CR that is not part of a learnt line end must not be a '\r' in the text either, or a save
    // would write it as part of a line end and the bytes would change.
    EXPECT_FALSE(decoded.text.contains(QLatin1Char('\r')));
    // Saving with the learnt line end is what makes the round trip exact: for mixedLineEnds, with
    // Lf learnt, the CR before each LF stays in the text as a byte of its own and is written back
    // ahead of the LF.
    const EncodedText encoded = encodeGbk(decoded.text, decoded.lineEnd);
    // Stops here on an error, so empty bytes are never compared.
    ASSERT_FALSE(encoded.error);
    // Compared as spaced hex so a failure shows which byte differs.
    EXPECT_EQ(encoded.bytes.toHex(' '), c.bytes.toHex(' '));
}

// Read a piece at a time, as a long file is opened, the text is the same
// wherever the pieces end: in a character, between CR and LF, or a byte at
// a time.
TEST_P(GbkRoundTrip, PiecesDecodeAsTheWhole)
{
    const RoundTrip &c = GetParam();
    // The whole-buffer decode is the reference that each split must match.
    const DecodedText whole = decodeGbk(c.bytes);
    const qsizetype n = c.bytes.size();
    // Every piece size up to the whole length; max(n, 1) makes the empty case run once, with no
    // pieces at all.
    for (qsizetype pieceSize = 1; pieceSize <= std::max<qsizetype>(n, 1); ++pieceSize) {
        // The offset shortens the first piece so cuts fall at every position: with n = 4 and
        // pieceSize 3, offset 0 gives pieces of 3 and 1, and offset 1 gives pieces of 1 and 3.
        for (qsizetype offset = 0; offset < std::min(pieceSize, std::max<qsizetype>(n, 1));
             ++offset) {
            // Pieces of `pieceSize` bytes, the first `offset` bytes shorter.
            std::vector<QByteArrayView> pieces;
            for (qsizetype at = 0; at < n;) {
                const qsizetype size = at == 0 && offset > 0 ? offset : pieceSize;
                // The last piece is cut to the bytes that are left.
                pieces.push_back(QByteArrayView(c.bytes).sliced(at, std::min(size, n - at)));
                // Steps by the size actually taken, so the loop ends exactly at n.
                at += pieces.back().size();
            }
            // The first pass only surveys: the line end must be known before decoding can begin.
            TextSurvey survey;
            for (QByteArrayView piece : pieces)
                survey.feed(piece);
            EXPECT_EQ(survey.lineEnd(), whole.lineEnd);
            // None of these cases holds a zero byte, so nothing is cut.
            EXPECT_FALSE(survey.cutAt());
            // The second pass decodes the same pieces with the line end the survey learnt.
            GbkDecoder decoder(survey.lineEnd());
            QString text;
            for (QByteArrayView piece : pieces)
                text += decoder.decode(piece, false);
            // The closing call with no bytes and true gives out whatever was held back, such as
            // the lone last byte of leadAtEnd.
            text += decoder.decode({}, true);
            EXPECT_EQ(text, whole.text) << "pieces of " << pieceSize << " after " << offset;
        }
    }
}

// The lambda names each test after its case; these names hold no spaces, so they need no change.
INSTANTIATE_TEST_SUITE_P(
    Texts, GbkRoundTrip,
    ::testing::Values(RoundTrip {"empty", QByteArray(), LineEnd::Lf},
                      RoundTrip {"chinese", gbk("<开始><身体 背景颜色=#FFFFCC>你好</身体><结束>"),
                                 LineEnd::Lf},
                      RoundTrip {"crlf", gbk("<开始>\r\n第二行\r\n\r\n"), LineEnd::CrLf},
                      RoundTrip {"lf", gbk("<开始>\n第二行\n"), LineEnd::Lf},
                      RoundTrip {"mixedLineEnds", gbk("a\r\nb\nc\r\n"), LineEnd::Lf},
                      RoundTrip {"loneCarriageReturns", QByteArray("a\rb\r\nc\r"), LineEnd::CrLf},
                      RoundTrip {"bytesThatAreNoCharacter",
                                 QByteArray("\xFF\x80\xFE\x81\x7F\x81", 6), LineEnd::Lf},
                      RoundTrip {"unassignedPair", QByteArray("\xAA\xA1\xB1\xED", 4), LineEnd::Lf},
                      RoundTrip {"leadAtEnd", gbk("表") + QByteArray("\xB1"), LineEnd::Lf},
                      RoundTrip {"leadBeforeAscii", QByteArray("\xB1<\xB1\x0A", 4), LineEnd::Lf},
                      RoundTrip {"symbols", gbk("€、。·—…‘’“”《》"), LineEnd::Lf}),
    [](const auto &info) { return std::string(info.param.name); });

// A lone 0xFF and a lead byte 0x81 left at the end are no characters, so each becomes kRawByteBase
// plus its byte value.
TEST(GbkDecode, ShowsCharactersAndStandInsForOtherBytes)
{
    const DecodedText d
        = decodeGbk(QByteArray("\xB1\xED\xFF"
                               "a\x81",
                               5));
    // Compared as UTF-32 so each raw-byte code counts as a single element, whatever UTF-16 takes
    // for it.
    EXPECT_EQ(d.text.toStdU32String(),
              (std::u32string {U'表', kRawByteBase + 0xFF, U'a', kRawByteBase + 0x81}));
    EXPECT_FALSE(d.cutAt);
}

TEST(GbkDecode, CrLfTextShowsPlainLineBreaks)
{
    const DecodedText d = decodeGbk(gbk("一\r\n二\r\n"));
    EXPECT_EQ(d.lineEnd, LineEnd::CrLf);
    EXPECT_EQ(d.text, QStringLiteral("一\n二\n"));
}

TEST(GbkDecode, TextEndsAtTheFirstZeroByte)
{
    // gbk("开始") is 4 bytes, so the zero byte sits at offset 4; the valid 表 and the second zero
    // byte after it are never decoded.
    const DecodedText d = decodeGbk(gbk("开始") + QByteArray("\0\xB1\xED\0x", 5));
    EXPECT_EQ(d.text, QStringLiteral("开始"));
    ASSERT_TRUE(d.cutAt);
    // cutAt is the byte offset of the first zero byte, not a count of characters.
    EXPECT_EQ(*d.cutAt, 4);
}

TEST(GbkDecode, SurveyFindsTheFirstZeroByteInALaterPiece)
{
    TextSurvey survey;
    // "一" is 2 bytes and CR LF 2 more, so this piece ends at offset 4.
    survey.feed(gbk("一\r\n"));
    // The zero byte is the third byte here, so it lies at 4 + 2 = 6 across the pieces.
    survey.feed(QByteArray("ab\0c\nd\0", 8));
    // A later zero byte leaves the first cut unchanged.
    survey.feed(QByteArray("\0", 1));
    ASSERT_TRUE(survey.cutAt());
    EXPECT_EQ(*survey.cutAt(), 6);
    // The bare LF after the zero byte is not part of the text.
    EXPECT_EQ(survey.lineEnd(), LineEnd::CrLf);
}

TEST(GbkEncode, NewTextUsesTheRememberedLineEnds)
{
    // Text from the editor holds bare LFs only; the line end decides whether a CR goes before each
    // one.
    EXPECT_EQ(encodeGbk(u"a\nb", LineEnd::CrLf).bytes, QByteArray("a\r\nb"));
    EXPECT_EQ(encodeGbk(u"a\nb", LineEnd::Lf).bytes, QByteArray("a\nb"));
}

TEST(GbkEncode, CharacterOutsideGbkIsAnErrorNamingItsPlace)
{
    const QString text = QStringLiteral("<开始>\n你好😀a");
    const EncodedText e = encodeGbk(text, LineEnd::Lf);
    ASSERT_TRUE(e.error);
    // An error gives no bytes at all, so nothing half encoded can be written.
    EXPECT_TRUE(e.bytes.isEmpty());
    EXPECT_EQ(e.error->character, U'😀');
    EXPECT_EQ(e.error->line, 2);
    // Columns count characters from 1 on their line: 你 1, 好 2, 😀 3, even though 😀 takes two UTF-16
    // units.
    EXPECT_EQ(e.error->column, 3);
    const QString message = e.error->message();
    EXPECT_TRUE(message.contains(QStringLiteral("😀")));
    // The message shows the character, its code point and its line and column.
    EXPECT_TRUE(message.contains(QStringLiteral("U+1F600")));
    EXPECT_TRUE(message.contains(QStringLiteral("第 2 行第 3 列")));
}

TEST(GbkEncode, LoneSurrogateIsAnError)
{
    // A lone high surrogate at UTF-16 index 2 cannot be encoded and is reported at column 3.
    const QString text = QStringLiteral("ab") + QChar(0xD800);
    const EncodedText e = encodeGbk(text, LineEnd::Lf);
    ASSERT_TRUE(e.error);
    EXPECT_EQ(e.error->column, 3);
}

// The recovery copy's form: whatever the editor holds comes back exactly,
// characters GBK cannot hold included, while text a save takes is written
// as the save writes it.
struct EscapedCase
{
    const char *name;
    QString text;
    LineEnd lineEnd;
    // Bytes written by hand, checked in both directions so neither writer nor reader can drift.
    QByteArray bytes; // written by hand
};

void PrintTo(const EscapedCase &c, std::ostream *os)
{
    *os << c.name;
}

class GbkEscaped : public ::testing::TestWithParam<EscapedCase>
{};

TEST_P(GbkEscaped, WrittenAsExpectedAndReadBackExactly)
{
    // The same case checks writing against the expected bytes and reading them back to the exact
    // text.
    const EscapedCase &c = GetParam();
    // For "hangul and emoji": a, then zero byte, D55C and ';' (6 bytes), then zero byte, 1F600 and
    // ';' (7 bytes), then b, for 15 bytes in all.
    EXPECT_EQ(encodeGbkEscaped(c.text, c.lineEnd).toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(decodeGbkEscaped(c.bytes, c.lineEnd), c.text);
}

// Codes that stand for raw bytes in decoded text; the escaped writer puts them back as the bytes
// themselves, as in the "stray bytes" case, where a\xFF\r comes out before the form for 한.
const QString kStray = QString::fromUcs4(U"\U0010FFFF\U0010FF0D"); // 0xFF and a stray CR

// A form's hex digits are split into their own string literal, because a digit right after \0
// would be read as part of an octal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, GbkEscaped,
    ::testing::Values(EscapedCase {"gbk only", QStringLiteral("<开始>\n表"), LineEnd::Lf,
                                   QByteArray("<\xBF\xAA\xCA\xBC>\n\xB1\xED")},
                      EscapedCase {"hangul and emoji", QString::fromUtf8("a한😀b"), LineEnd::Lf,
                                   QByteArray("a\0D55C;\0"
                                              "1F600;b",
                                              15)},
                      EscapedCase {"beside line ends", QString::fromUtf8("한\n😀"), LineEnd::CrLf,
                                   QByteArray("\0D55C;\r\n\0"
                                              "1F600;",
                                              15)},
                      EscapedCase {"between Chinese characters", QString::fromUtf8("表한表"),
                                   LineEnd::Lf, QByteArray("\xB1\xED\0D55C;\xB1\xED", 10)},
                      EscapedCase {"zero character and lone surrogate",
                                   QString(QChar(0)) + QChar(0xD800) + QStringLiteral("x"),
                                   LineEnd::Lf,
                                   QByteArray("\0"
                                              "0;\0D800;x",
                                              10)},
                      EscapedCase {"stray bytes",
                                   QStringLiteral("a") + kStray + QString::fromUtf8("한"),
                                   LineEnd::CrLf, QByteArray("a\xFF\r\0D55C;", 9)}),
    [](const auto &info) {
        // gtest test names may not hold spaces, so they become underscores.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A copy written before characters were escaped holds no zero byte and is
// read as plain GBK.
TEST(GbkEscaped, OlderCopiesReadAsPlainText)
{
    // Passing the count shows that a copy without zero bytes reports nothing unreadable.
    UnreadableEscapes unreadable;
    // With no zero byte this is plain GBK with CR LF line ends; the '?' stays as written.
    EXPECT_EQ(decodeGbkEscaped(QByteArray("<\xBF\xAA\xCA\xBC>?\r\nx"), LineEnd::CrLf, &unreadable),
              QStringLiteral("<开始>?\nx"));
    EXPECT_EQ(unreadable.count, 0);
}

// A damaged copy: a zero byte that starts no form the writer writes.
struct DamagedCase
{
    const char *name;
    QByteArray bytes;
    LineEnd lineEnd;
    QString text;
    // Every zero byte that starts no good form is counted, however many there are.
    qsizetype count;
    // Places as line and column from 1; as the 4096 zero-byte case shows, only the first three are
    // kept while the count goes on.
    std::vector<std::pair<qsizetype, qsizetype>> first; // line, column
};

void PrintTo(const DamagedCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedCopy : public ::testing::TestWithParam<DamagedCase>
{};

// What a zero byte that starts no good form reads as.
const QChar kBad = QChar::ReplacementCharacter;

// Turned into plain pairs so EXPECT_EQ can compare and print them.
std::vector<std::pair<qsizetype, qsizetype>> placesOf(const UnreadableEscapes &unreadable)
{
    std::vector<std::pair<qsizetype, qsizetype>> places;
    for (const TextPlace &place : unreadable.first)
        places.emplace_back(place.line, place.column);
    return places;
}

// Nothing after the damage is lost: the zero byte shows as U+FFFD, the
// bytes after it as text, and each such place is told.
TEST_P(DamagedCopy, KeepsTheRestAndTellsWhere)
{
    const DamagedCase &c = GetParam();
    UnreadableEscapes unreadable;
    // The bytes after a bad zero byte are read as ordinary GBK, so nothing after the damage is
    // dropped.
    EXPECT_EQ(decodeGbkEscaped(c.bytes, c.lineEnd, &unreadable), c.text);
    EXPECT_EQ(unreadable.count, c.count);
    EXPECT_EQ(placesOf(unreadable), c.first);
}

// Read a piece at a time, as a long copy is, the same text and places come
// out however the pieces fall (inside a form, a character or a line end).
TEST_P(DamagedCopy, PiecesDecodeAsTheWhole)
{
    const DamagedCase &c = GetParam();
    // Small piece sizes cut inside forms, GBK pairs and CR LF in many different places.
    for (const qsizetype pieceSize : {1, 2, 3, 5, 7}) {
        GbkEscapedDecoder decoder(c.lineEnd);
        QString text;
        // sliced then first keeps the last piece to the bytes that remain.
        for (qsizetype at = 0; at < c.bytes.size(); at += pieceSize)
            text += decoder.decode(
                QByteArrayView(c.bytes).sliced(at).first(std::min(pieceSize, c.bytes.size() - at)),
                false);
        // Only the final call can settle a zero byte at the very end with no form after it.
        text += decoder.decode({}, true);
        EXPECT_EQ(text, c.text) << "pieces of " << pieceSize;
        // Counts and places must also come out the same across piece boundaries.
        EXPECT_EQ(decoder.unreadable().count, c.count) << "pieces of " << pieceSize;
        EXPECT_EQ(placesOf(decoder.unreadable()), c.first) << "pieces of " << pieceSize;
    }
}

// The size is given because the literals hold zero bytes, which would otherwise end the array at
// the first one.
QByteArray bytes(const char *text, qsizetype size)
{
    return QByteArray(text, size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCopy,
    ::testing::Values(
        DamagedCase {"not hexadecimal",
                     bytes("ab\0zz;cd", 8),
                     LineEnd::Lf,
                     QStringLiteral("ab") + kBad + QStringLiteral("zz;cd"),
                     1,
                     {{1, 3}}},
        DamagedCase {"seven digits",
                     bytes("ab\0"
                           "1234567;cd",
                           13),
                     LineEnd::Lf,
                     QStringLiteral("ab") + kBad + QStringLiteral("1234567;cd"),
                     1,
                     {{1, 3}}},
        DamagedCase {"above 10FFFF",
                     bytes("ab\0"
                           "110000;cd",
                           12),
                     LineEnd::Lf,
                     QStringLiteral("ab") + kBad + QStringLiteral("110000;cd"),
                     1,
                     {{1, 3}}},
        DamagedCase {"no semicolon at the end",
                     bytes("ab\0"
                           "41",
                           5),
                     LineEnd::Lf,
                     QStringLiteral("ab") + kBad + QStringLiteral("41"),
                     1,
                     {{1, 3}}},
        DamagedCase {"no semicolon after the digits",
                     bytes("ab\0"
                           "41x;",
                           7),
                     LineEnd::Lf,
                     QStringLiteral("ab") + kBad + QStringLiteral("41x;"),
                     1,
                     {{1, 3}}},
        DamagedCase {"zero byte at the end",
                     bytes("ab\0", 3),
                     LineEnd::Lf,
                     QStringLiteral("ab") + kBad,
                     1,
                     {{1, 3}}},
        DamagedCase {
            "no digits", bytes("\0;x", 3), LineEnd::Lf, kBad + QStringLiteral(";x"), 1, {{1, 1}}},
        DamagedCase {
            "sign", bytes("\0+41;", 5), LineEnd::Lf, kBad + QStringLiteral("+41;"), 1, {{1, 1}}},
        DamagedCase {"0x",
                     bytes("\0"
                           "0x41;",
                           6),
                     LineEnd::Lf,
                     kBad + QStringLiteral("0x41;"),
                     1,
                     {{1, 1}}},
        DamagedCase {
            "space", bytes("\0 41;", 5), LineEnd::Lf, kBad + QStringLiteral(" 41;"), 1, {{1, 1}}},
        DamagedCase {"lower-case digits",
                     bytes("\0"
                           "1f600;",
                           7),
                     LineEnd::Lf,
                     kBad + QStringLiteral("1f600;"),
                     1,
                     {{1, 1}}},
        DamagedCase {"leading zero",
                     bytes("\0"
                           "0041;",
                           6),
                     LineEnd::Lf,
                     kBad + QStringLiteral("0041;"),
                     1,
                     {{1, 1}}},
        // Only a character a save cannot write as itself has a form: a
        // form for CR put a bare CR in the text, which a save then wrote as
        // a line end and the copy read back as another text.
        DamagedCase {"a form for a carriage return",
                     bytes("ab\0D;z", 6),
                     LineEnd::Lf,
                     QStringLiteral("ab") + kBad + QStringLiteral("D;z"),
                     1,
                     {{1, 3}}},
        DamagedCase {"a form for a letter, a Chinese character or a stray byte",
                     bytes("\0"
                           "41;\0"
                           "8868;\0"
                           "10FFFF;",
                           18),
                     LineEnd::CrLf,
                     kBad + QStringLiteral("41;") + kBad + QStringLiteral("8868;") + kBad
                         + QStringLiteral("10FFFF;"),
                     3,
                     {{1, 1}, {1, 5}, {1, 11}}},
        // A lone surrogate is a character of its own; two forms that make
        // a pair, one character (read in pieces, split between two).
        DamagedCase {"after a lone low surrogate",
                     bytes("\0"
                           "DF51;x\0",
                           8),
                     LineEnd::Lf,
                     QChar(0xDF51) + QStringLiteral("x") + kBad,
                     1,
                     {{1, 3}}},
        DamagedCase {"after a pair made of two forms",
                     bytes("\0"
                           "D83D;\0"
                           "DE00;\0",
                           13),
                     LineEnd::Lf,
                     QString::fromUtf8("😀") + kBad,
                     1,
                     {{1, 2}}},
        DamagedCase {"Chinese after the zero byte",
                     bytes("\0\xB1\xED", 3),
                     LineEnd::Lf,
                     kBad + QStringLiteral("表"),
                     1,
                     {{1, 1}}},
        DamagedCase {"a good form after a damaged one",
                     bytes("\0\0"
                           "1F600;",
                           8),
                     LineEnd::Lf,
                     kBad + QString::fromUtf8("😀"),
                     1,
                     {{1, 1}}},
        DamagedCase {"a code of the last plane and the zero character",
                     bytes("\0"
                           "10FEFF;\0"
                           "0;",
                           11),
                     LineEnd::Lf,
                     QString::fromUcs4(U"\U0010FEFF") + QChar(0),
                     0,
                     {}},
        DamagedCase {"places on later lines, in characters",
                     bytes("x\r\n\0"
                           "1F600;\xB1\xED\0!\r\n\xFF\0",
                           18),
                     LineEnd::CrLf,
                     QStringLiteral("x\n") + QString::fromUtf8("😀表") + kBad + QStringLiteral("!\n")
                         + QString::fromUcs4(U"\U0010FFFF") + kBad,
                     2,
                     {{2, 3}, {3, 2}}},
        DamagedCase {"4096 zero bytes",
                     QByteArray(4096, '\0') + "x",
                     LineEnd::Lf,
                     QString(4096, kBad) + QStringLiteral("x"),
                     4096,
                     {{1, 1}, {1, 2}, {1, 3}}}),
    testsupport::CaseName());

// A refused save: every character it refuses is counted, the first few
// named where they stand, and each one a page can show through a character
// reference written as one.
struct RefusedCase
{
    const char *name;
    QString text;
    qsizetype count;
    // The characters named first, with line and column counted in characters from 1.
    std::vector<std::tuple<char32_t, int, int>> first; // character, line, column
    // The text after withCharacterReferences.
    QString referenced;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class Refused : public ::testing::TestWithParam<RefusedCase>
{};

// Turned into tuples so EXPECT_EQ can compare and print the named characters.
std::vector<std::tuple<char32_t, int, int>> named(const UnencodableCharacters &found)
{
    std::vector<std::tuple<char32_t, int, int>> named;
    for (const UnencodableCharacter &c : found.first)
        named.emplace_back(c.character, c.line, c.column);
    return named;
}

TEST_P(Refused, AllAreNamedAndReferencesTakeTheirPlace)
{
    const RefusedCase &c = GetParam();
    // The count covers every refused character, even when only a few are named.
    const UnencodableCharacters found = unencodableCharacters(c.text);
    EXPECT_EQ(found.count, c.count);
    EXPECT_EQ(named(found), c.first);
    // The first one named is the one a save names.
    const EncodedText saved = encodeGbk(c.text, LineEnd::CrLf);
    // A save fails exactly when something is refused, and then names the first refused character.
    ASSERT_EQ(saved.error.has_value(), c.count > 0);
    if (saved.error) {
        EXPECT_EQ(std::make_tuple(saved.error->character, saved.error->line, saved.error->column),
                  c.first.front());
    }

    // Refused characters become hexadecimal references such as &#xD55C;; a character outside the
    // BMP takes one reference, not one per surrogate.
    const QString referenced = withCharacterReferences(c.text);
    EXPECT_EQ(referenced, c.referenced);
    // What is left refused is what no reference brings back.
    for (const UnencodableCharacter &left : unencodableCharacters(referenced).first)
        EXPECT_TRUE(left.character == 0 || QChar::isSurrogate(left.character)
                    || (left.character >= 0x80 && left.character <= 0x9F))
            << std::hex << left.character;
}

// A character GBK cannot hold, used to build the longer cases.
const QString kHangul = QStringLiteral("한");

// In "references already written stay", &#xD55C; fills columns 1 to 8, the space is 9, &amp; is 10
// to 14 and the next space is 15, so 한 is at column 16. The 200000-character case checks that the
// count is not capped while only five are named.
INSTANTIATE_TEST_SUITE_P(
    Texts, Refused,
    ::testing::Values(
        RefusedCase {"all gbk", u"<开始>\n表€、“”"_qs, 0, {}, u"<开始>\n表€、“”"_qs},
        RefusedCase {"hangul and emoji",
                     u"a한😀b"_qs,
                     2,
                     {{U'한', 1, 2}, {U'😀', 1, 3}},
                     u"a&#xD55C;&#x1F600;b"_qs},
        RefusedCase {"columns in characters on later lines",
                     u"😀x\n表😀한\n"_qs,
                     3,
                     {{U'😀', 1, 1}, {U'😀', 2, 2}, {U'한', 2, 3}},
                     u"&#x1F600;x\n表&#x1F600;&#xD55C;\n"_qs},
        RefusedCase {"outside the basic plane, one reference",
                     u"𠀀"_qs,
                     1,
                     {{U'𠀀', 1, 1}},
                     u"&#x20000;"_qs},
        RefusedCase {"references already written stay",
                     u"&#xD55C; &amp; 한"_qs,
                     1,
                     {{U'한', 1, 16}},
                     u"&#xD55C; &amp; &#xD55C;"_qs},
        RefusedCase {"stand-ins of bytes are bytes",
                     kStray + kHangul,
                     1,
                     {{U'한', 1, 3}},
                     kStray + u"&#xD55C;"_qs},
        RefusedCase {"a stand-in's code that is no byte a save writes",
                     QString::fromUcs4(U"\U0010FF41"),
                     1,
                     {{0x10FF41, 1, 1}},
                     u"&#x10FF41;"_qs},
        RefusedCase {"zero character, lone surrogates and a control stay",
                     QString(QChar(0)) + kHangul + QChar(0xDC00) + QChar(0xD800) + QChar(0x85),
                     5,
                     {{0, 1, 1}, {U'한', 1, 2}, {0xDC00, 1, 3}, {0xD800, 1, 4}, {0x85, 1, 5}},
                     QString(QChar(0)) + u"&#xD55C;"_qs + QChar(0xDC00) + QChar(0xD800)
                         + QChar(0x85)},
        RefusedCase {"only the first five are named",
                     kHangul.repeated(3) + u"\n"_qs + kHangul.repeated(4),
                     7,
                     {{U'한', 1, 1}, {U'한', 1, 2}, {U'한', 1, 3}, {U'한', 2, 1}, {U'한', 2, 2}},
                     u"&#xD55C;"_qs.repeated(3) + u"\n"_qs + u"&#xD55C;"_qs.repeated(4)},
        RefusedCase {"a long text",
                     kHangul.repeated(200000),
                     200000,
                     {{U'한', 1, 1}, {U'한', 1, 2}, {U'한', 1, 3}, {U'한', 1, 4}, {U'한', 1, 5}},
                     u"&#xD55C;"_qs.repeated(200000)}),
    testsupport::CaseName());

TEST(Refused, MessageCountsAllAndNamesTheFirstFew)
{
    // With one refused character the message gives its place, the character in quotes and its
    // code.
    const QString one = unencodableCharacters(u"ab\n😀"_qs).message();
    EXPECT_TRUE(one.contains(QStringLiteral("第 2 行第 1 列的字符“😀”(U+1F600)")))
        << one.toStdString();
    // A zero character and six 한 make seven in all; the zero character is named by its code alone,
    // without quotes.
    const QString many = unencodableCharacters(QString(QChar(0)) + kHangul.repeated(6)).message();
    EXPECT_TRUE(many.contains(QStringLiteral("有 7 个字符"))) << many.toStdString();
    EXPECT_TRUE(many.contains(QStringLiteral("第 1 行第 1 列的字符 U+0000；")))
        << many.toStdString();
    // The fifth named character, at column 5, ends with "……" because two more are left unnamed.
    EXPECT_TRUE(many.contains(QStringLiteral("第 1 行第 5 列的字符“한”(U+D55C)……")))
        << many.toStdString();
    // Text that GBK holds entirely gives an empty message.
    EXPECT_TRUE(unencodableCharacters(u"表"_qs).message().isEmpty());
}

} // namespace
