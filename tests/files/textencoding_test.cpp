/*
 * Checks three judgements on raw file bytes: which encoding encodingOf picks, what text, line end
 * and cut decodeText yields for a given encoding, and whether looksBinary calls the bytes binary.
 * Each is a parameterized suite whose row struct holds a name, the input and the expected answer,
 * and PrintTo lets gtest show the name instead of the bytes. Helpers build the inputs: GBK and
 * UTF-16 forms of literals, text padded to sizes around kJudgedBytes, and seeded random bytes, so
 * every run sees the same data. A randomized test rebuilds the bytes from decoded text to show
 * that nothing before the cut is lost.
 */
#include "casename.h"
#include "gbkconv.h"
#include "files/textencoding.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>

using namespace tesselvo;

namespace {

// Turns a UTF-8 literal into GBK bytes through testsupport::utf8ToGbk, so cases can be written in
// readable Chinese yet feed GBK to the code.
QByteArray gbk(const char *utf8)
{
    return QByteArray::fromStdString(testsupport::utf8ToGbk(utf8));
}

// Keeps the literal's bytes unchanged; it names the UTF-8 side of a case as gbk names the GBK
// side.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// Writes each UTF-16 code unit as two bytes, low byte first when littleEndian, with no byte order
// mark, which callers prepend themselves. Iterating QChar walks code units, so an emoji comes out
// as a surrogate pair of four bytes.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        // For U+4E2D, high is 0x4E and low is 0x2D, giving 2D 4E little-endian and 4E 2D
        // big-endian.
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        out.append(littleEndian ? low : high);
        out.append(littleEndian ? high : low);
    }
    return out;
}

// Decodes the whole array and reports only whether the decoder met an error; the decoded text is
// not used.
bool validUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Bytes that fill a file up to `size`, a line of ASCII at a time.
QByteArray filledTo(QByteArray bytes, qsizetype size)
{
    // Appends 14-byte filler lines, cutting the last one to what is still missing, so the result
    // is exactly `size` bytes; with 5 bytes missing it appends "<p>fi". Input already at or past
    // `size` comes back unchanged.
    while (bytes.size() < size)
        bytes.append(
            QByteArray("<p>filler</p>\n").first(std::min<qsizetype>(14, size - bytes.size())));
    return bytes;
}

// A fixed seed makes each case's bytes repeat from run to run; `lowest` 1 keeps zero bytes out,
// and 0x80 gives only high bytes.
QByteArray randomBytes(unsigned seed, qsizetype size, int lowest)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(lowest, 0xFF);
    QByteArray bytes;
    for (qsizetype i = 0; i < size; ++i)
        bytes.append(static_cast<char>(byte(random)));
    return bytes;
}

const QByteArray kUtf8Mark("\xEF\xBB\xBF");
// Chinese tags, text and full-width punctuation as UTF-8; gbk(kPage.constData()) gives the same
// page as GBK, so many cases share one text.
const QByteArray kPage = "<开始><标题>我的主页</标题>\n<身体>欢迎，朋友！“你好”。</身体><结束>\n";

struct EncodingCase
{
    const char *name;
    QByteArray bytes;
    TextEncoding encoding;
};

// gtest calls this to show a failing parameter, so it prints the row's name rather than dumping
// its bytes.
void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class Judged : public ::testing::TestWithParam<EncodingCase>
{};

TEST_P(Judged, AsTheEditorThatWroteIt)
{
    EXPECT_EQ(encodingOf(GetParam().bytes), GetParam().encoding);
}

// GBK text of real words that is valid UTF-8 too, found by trying the
// common hanzi: as UTF-8 it reads as Cyrillic, Greek, IPA or Latin-1.
class GbkThatIsValidUtf8 : public ::testing::TestWithParam<const char *>
{};

// The ASSERT guards the case: if a word's GBK bytes were not valid UTF-8, the Gbk check would
// prove nothing, so the test stops there.
TEST_P(GbkThatIsValidUtf8, StaysGbk)
{
    const QByteArray bytes = gbk((std::string("<p>") + GetParam() + "</p>\n").c_str());
    ASSERT_TRUE(validUtf8(bytes));
    EXPECT_EQ(encodingOf(bytes), TextEncoding::Gbk);
    // The same words written by a UTF-8 editor.
    EXPECT_EQ(encodingOf(utf8(GetParam())), TextEncoding::Utf8);
}

INSTANTIATE_TEST_SUITE_P(Words, GbkThatIsValidUtf8,
                         ::testing::Values("学习", "小学", "同学", "专业", "只要", "一些", "平时",
                                           "之前", "小写", "陆路", "茅庐", "毛驴",
                                           "学习 小学 同学"));

const QByteArray kLongGbk = gbk(kPage.constData()).repeated(3000);
const QByteArray kLongUtf8 = kPage.repeated(3000);

// A UTF-8 text whose judged bytes end inside "中" (E4 | B8 AD).
const QByteArray kUtf8CutAtTheLimit
    = filledTo(utf8("<开始>我的主页\n"), kJudgedBytes - 1) + utf8("中文\n") + kPage;
// A GBK text, valid UTF-8 up to the limit, that ends there after a lead
// byte ("陆" is C2 | BD), and whose UTF-8 reading ("½·") weighs little.
const QByteArray kGbkCutAtTheLimit
    = filledTo(gbk("<p>陆路</p>\n"), kJudgedBytes - 1) + gbk("陆路\n") + gbk(kPage.constData());

// Bytes that decide nothing (empty, ASCII, café whose UTF-8 also reads as GBK) are judged Gbk;
// only a mark at the very start counts; unmarked UTF-16 is Gbk; broken UTF-8 counts only within
// the first kJudgedBytes bytes, and a character cut at that limit or at the file's end does not
// break it; bytes after a zero byte are not judged.
INSTANTIATE_TEST_SUITE_P(
    Files, Judged,
    ::testing::Values(
        EncodingCase {"empty", QByteArray(), TextEncoding::Gbk},
        EncodingCase {"ascii", QByteArray("<html><body>Hello</body></html>\r\n"),
                      TextEncoding::Gbk},
        EncodingCase {"gbk zhongwen", gbk("中文"), TextEncoding::Gbk},
        EncodingCase {"gbk nihao", gbk("你好"), TextEncoding::Gbk},
        EncodingCase {"gbk page", gbk(kPage.constData()), TextEncoding::Gbk},
        EncodingCase {"gbk long", kLongGbk, TextEncoding::Gbk},
        EncodingCase {"gbk cut at the limit", kGbkCutAtTheLimit, TextEncoding::Gbk},
        EncodingCase {"gbk with a utf8 mark inside", gbk("中文") + kUtf8Mark, TextEncoding::Gbk},
        EncodingCase {"utf8 zhongwen", utf8("中文"), TextEncoding::Utf8},
        EncodingCase {"utf8 nihao", utf8("你好"), TextEncoding::Utf8},
        EncodingCase {"utf8 one character", utf8("一"), TextEncoding::Utf8},
        EncodingCase {"utf8 page", kPage, TextEncoding::Utf8},
        EncodingCase {"utf8 long", kLongUtf8, TextEncoding::Utf8},
        EncodingCase {"utf8 pinyin", utf8("ni3 = nǐ, hǎo"), TextEncoding::Utf8},
        EncodingCase {"utf8 russian", utf8("Привет"), TextEncoding::Utf8},
        EncodingCase {"utf8 capitals", utf8("CAFÉ"), TextEncoding::Utf8},
        EncodingCase {"utf8 emoji", utf8("<p>😀</p>"), TextEncoding::Utf8},
        EncodingCase {"utf8 reading as well in gbk stays gbk", utf8("café"), TextEncoding::Gbk},
        EncodingCase {"utf8 cut at the limit", kUtf8CutAtTheLimit, TextEncoding::Utf8},
        EncodingCase {"utf8 broken after the limit", filledTo(kPage, kJudgedBytes) + "\xFF\xFE",
                      TextEncoding::Utf8},
        EncodingCase {"utf8 broken before the limit", kPage + "\xFF" + filledTo({}, kJudgedBytes),
                      TextEncoding::Gbk},
        EncodingCase {"utf8 ending inside a character", kPage + utf8("中").first(2),
                      TextEncoding::Utf8},
        EncodingCase {"utf8 until a zero byte", kPage + QByteArray("\0\xFF", 2),
                      TextEncoding::Utf8},
        EncodingCase {"gbk until a zero byte", gbk("学习") + QByteArray(1, '\0') + kPage,
                      TextEncoding::Gbk},
        EncodingCase {"utf8 mark", kUtf8Mark + "abc", TextEncoding::Utf8},
        EncodingCase {"utf8 mark before gbk", kUtf8Mark + gbk("中文"), TextEncoding::Utf8},
        EncodingCase {"utf16le mark", QByteArray("\xFF\xFE") + utf16(u"中文"_qs, true),
                      TextEncoding::Utf16Le},
        EncodingCase {"utf16be mark", QByteArray("\xFE\xFF") + utf16(u"中文"_qs, false),
                      TextEncoding::Utf16Be},
        EncodingCase {"utf16 without a mark", utf16(u"<p>中文</p>"_qs, true), TextEncoding::Gbk},
        EncodingCase {"random bytes", randomBytes(1, 4096, 0), TextEncoding::Gbk},
        EncodingCase {"random bytes without zero", randomBytes(2, 100000, 1), TextEncoding::Gbk},
        EncodingCase {"random high bytes", randomBytes(3, 64, 0x80), TextEncoding::Gbk}),
    testsupport::CaseName());

// The one-character string for code point kRawByteBase + b, which the expected decodings use for
// byte b when it is not kept as text.
QString standIn(unsigned char b)
{
    return QString::fromUcs4(std::u32string(1, kRawByteBase + b).c_str(), 1);
}

// cutAt is the offset of the first zero byte counted from the file's start, mark included; in
// "utf8 mark and zero", the 3 mark bytes plus "a\r\nb" put it at 7.
struct DecodeCase
{
    const char *name;
    QByteArray bytes;
    TextEncoding encoding;
    QString text;
    LineEnd lineEnd;
    std::optional<qsizetype> cutAt;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Decoded : public ::testing::TestWithParam<DecodeCase>
{};

TEST_P(Decoded, AsTheEditorShowsIt)
{
    const DecodeCase &c = GetParam();
    const DecodedText d = decodeText(c.bytes, c.encoding);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.lineEnd, c.lineEnd);
    EXPECT_EQ(d.cutAt, c.cutAt);
}

const QByteArray kLe("\xFF\xFE");
const QByteArray kBe("\xFE\xFF");

// A file whose every line ends in CR LF reads as LF text with LineEnd::CrLf; with mixed ends the
// lone CR stays as standIn('\r') and the file counts as Lf. Bytes that do not form a valid UTF-8
// character, including the code of a standIn character, each become standIn of that byte, while
// UTF-16 errors and a trailing odd byte become U+FFFD. The mark is dropped from the text but
// counted in cutAt.
INSTANTIATE_TEST_SUITE_P(
    Files, Decoded,
    ::testing::Values(
        DecodeCase {"utf8",
                    utf8("<开始>\n你好😀"),
                    TextEncoding::Utf8,
                    u"<开始>\n你好😀"_qs,
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf8 mark and crlf",
                    kUtf8Mark + utf8("一\r\n二\r\n"),
                    TextEncoding::Utf8,
                    u"一\n二\n"_qs,
                    LineEnd::CrLf,
                    {}},
        DecodeCase {"utf8 mixed line ends",
                    utf8("一\r\n二\n"),
                    TextEncoding::Utf8,
                    u"一"_qs + standIn('\r') + u"\n二\n"_qs,
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf8 zero", QByteArray("\xE4\xB8\xAD\0\xE6\x96\x87\n", 8), TextEncoding::Utf8,
                    u"中"_qs, LineEnd::Lf, 3},
        DecodeCase {"utf8 mark and zero", kUtf8Mark + QByteArray("a\r\nb\0\n", 6),
                    TextEncoding::Utf8, u"a\nb"_qs, LineEnd::CrLf, 7},
        DecodeCase {"utf8 bytes that are no utf8",
                    QByteArray("a\xFF"
                               "b\xC0\xAF\xE4\xB8"),
                    TextEncoding::Utf8,
                    u"a"_qs + standIn(0xFF) + u"b"_qs + standIn(0xC0) + standIn(0xAF)
                        + standIn(0xE4) + standIn(0xB8),
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf8 surrogate",
                    QByteArray("\xED\xA0\x80"),
                    TextEncoding::Utf8,
                    standIn(0xED) + standIn(0xA0) + standIn(0x80),
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf8 code of a stand-in",
                    QByteArray("x\xF4\x8F\xBD\x81"),
                    TextEncoding::Utf8,
                    u"x"_qs + standIn(0xF4) + standIn(0x8F) + standIn(0xBD) + standIn(0x81),
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf16le",
                    kLe + utf16(u"中文\r\n😀\r\n"_qs, true),
                    TextEncoding::Utf16Le,
                    u"中文\n😀\n"_qs,
                    LineEnd::CrLf,
                    {}},
        DecodeCase {"utf16be",
                    kBe + utf16(u"中文\n\r😀"_qs, false),
                    TextEncoding::Utf16Be,
                    u"中文\n"_qs + standIn('\r') + u"😀"_qs,
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf16le without a mark",
                    utf16(u"ab"_qs, true),
                    TextEncoding::Utf16Le,
                    u"ab"_qs,
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf16le zero", kLe + utf16(u"中"_qs, true) + QByteArray("\0\0x\0", 4),
                    TextEncoding::Utf16Le, u"中"_qs, LineEnd::Lf, 4},
        DecodeCase {"utf16be lone surrogates and an odd byte",
                    kBe + QByteArray("\xD8\x00\0a\xDC\x00\x4E", 7),
                    TextEncoding::Utf16Be,
                    u"\uFFFDa\uFFFD\uFFFD"_qs,
                    LineEnd::Lf,
                    {}},
        DecodeCase {"utf16le code of a stand-in",
                    kLe + QByteArray("\xFF\xDB\x41\xDF", 4),
                    TextEncoding::Utf16Le,
                    u"\uFFFD"_qs,
                    LineEnd::Lf,
                    {}},
        DecodeCase {"gbk", gbk("表") + QByteArray("\xFF\0x", 3), TextEncoding::Gbk,
                    u"表"_qs + standIn(0xFF), LineEnd::Lf, 3}),
    testsupport::CaseName());

// The UTF-8 bytes `text` was decoded from: stand-ins give back their bytes.
QByteArray bytesOf(const QString &text, LineEnd lineEnd)
{
    // Inverts UTF-8 decoding: code points from kRawByteBase up give back one raw byte each, LF
    // expands to the file's line end, and any other character is re-encoded as UTF-8. Decoding
    // must therefore never leave a real character in that range, or its bytes would come back
    // wrong.
    QByteArray out;
    for (const char32_t c : text.toStdU32String()) {
        if (c >= kRawByteBase)
            out.append(static_cast<char>(c - kRawByteBase));
        else if (c == '\n')
            out.append(lineEnd == LineEnd::CrLf ? "\r\n" : "\n");
        else
            out.append(QString::fromUcs4(&c, 1).toUtf8());
    }
    return out;
}

// Whatever a file said to be UTF-8 holds, every byte of its text is in the
// editor: as a character or as the stand-in of that byte.
TEST(Utf8Decode, KeepsEveryByteOfTheText)
{
    // Valid, cut and invalid UTF-8 sequences, lone and paired line-end bytes and a zero byte, so
    // random joins of 12 of them hit the edges between them.
    const QByteArray pieces[] = {"a",
                                 "\r",
                                 "\n",
                                 "\r\n",
                                 "\xE4\xB8\xAD",
                                 "\xE4\xB8",
                                 "\xF0\x9F\x98\x80",
                                 "\xF4\x8F\xBF\xBF",
                                 "\xC0\x80",
                                 "\xED\xB0\x80",
                                 "\xFF",
                                 "\x80",
                                 "\0"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        for (int i = 0; i < 12; ++i) {
            const QByteArray &piece = pieces[pick(random)];
            // The "\0" piece is built from a C string that ends at its first byte, so it is empty;
            // this puts the zero byte back.
            bytes.append(piece.isEmpty() ? QByteArray(1, '\0') : piece);
        }
        const DecodedText d = decodeText(bytes, TextEncoding::Utf8);
        // Bytes after the first zero byte are not in the text, so only the part before cutAt is
        // compared.
        const qsizetype end = d.cutAt.value_or(bytes.size());
        EXPECT_EQ(bytesOf(d.text, d.lineEnd).toHex(' '), bytes.first(end).toHex(' '));
        // The line end chosen for the same bytes must not depend on reading them as UTF-8 or as
        // GBK.
        EXPECT_EQ(d.lineEnd, decodeGbk(bytes).lineEnd) << bytes.toHex(' ').constData();
    }
}

struct BinaryCase
{
    const char *name;
    QByteArray bytes;
    bool binary;
};

void PrintTo(const BinaryCase &c, std::ostream *os)
{
    *os << c.name;
}

class NotText : public ::testing::TestWithParam<BinaryCase>
{};

TEST_P(NotText, ByItsControlBytes)
{
    EXPECT_EQ(looksBinary(GetParam().bytes), GetParam().binary);
}

// The start of a PNG picture: its signature and header, then its
// compressed rows.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29)
    + randomBytes(4, 2000, 0);
// The start of a Linux program.
const QByteArray kElf = QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24)
    + QByteArray(4000, '\0');

// Line-end, tab, form-feed, vertical-tab and escape bytes count as text; seven zero bytes are not
// binary and eight are; eight zeros after 16 × kBinaryShare bytes of filler are again not binary,
// so the count is weighed against the length; control bytes past the first kJudgedBytes bytes are
// not looked at.
INSTANTIATE_TEST_SUITE_P(
    Files, NotText,
    ::testing::Values(
        BinaryCase {"empty", QByteArray(), false},
        BinaryCase {"gbk page", gbk(kPage.constData()).repeated(10), false},
        BinaryCase {"utf8 page", kPage, false},
        BinaryCase {"tabs, form feeds, escapes and line ends",
                    QByteArray("a\tb\r\n\f\x1B[1mc\x0B\n").repeated(100), false},
        BinaryCase {"text cut by a zero byte", QByteArray("<\xBF\xAA\xCA\xBC>\0<rest>", 13),
                    false},
        BinaryCase {"seven zero bytes", QByteArray(7, '\0'), false},
        BinaryCase {"eight zero bytes", QByteArray(8, '\0'), true},
        BinaryCase {"a text with a few zero bytes",
                    filledTo({}, 8 * kBinaryShare * 2) + QByteArray(8, '\0'), false},
        BinaryCase {"control bytes past the judged ones",
                    filledTo({}, kJudgedBytes) + QByteArray(4000, '\x01'), false},
        BinaryCase {"png", kPng, true},
        BinaryCase {"program", kElf, true},
        BinaryCase {"random bytes", randomBytes(5, 100000, 0), true}),
    testsupport::CaseName());

} // namespace
