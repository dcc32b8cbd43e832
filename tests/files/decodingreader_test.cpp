#include "files/decodingreader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tesselvo;

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("text.rrr"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

// All the pieces, joined.
QString readAll(DecodingReader &reader)
{
    QString text;
    while (const std::optional<QString> piece = reader.next())
        text += *piece;
    return text;
}

} // namespace

// Read once, with the line ends learnt on the way, a file gives the text,
// line ends and zero byte that decoding it whole gives, however the pieces
// fall: in a character, between CR and LF, before or after the line feed
// that tells the line ends.
TEST(DecodingReader, GivesWhatDecodingTheWholeFileGives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray texts[] = {
        QByteArray("<\xBF\xAA\xCA\xBC>\r\n\xFF\x80\r\r\nx\n").repeated(30), // CR LF, then LF
        QByteArray("<a>\r\n\xB1\xED\r\r\n").repeated(30), // CR LF only
        QByteArray("a\nb\r\n").repeated(30), // LF, then CR LF
        QByteArray("a\r\nb\r\n\0c\nd", 11), // a bare LF after the zero byte
        QByteArray("a\n\xB1\0\xED\n", 6),
        QByteArray("abc\r\xB1"), // no line feed
        QByteArray("a\r\nb\r"),
        QByteArray(),
    };
    for (const QByteArray &bytes : texts) {
        const QString path = writeFile(dir, bytes);
        const DecodedText whole = decodeGbk(bytes);
        for (const qsizetype pieceSize : {1, 2, 3, 5, 64}) {
            DecodingReader reader(path, pieceSize);
            EXPECT_EQ(reader.lineEnd(), whole.lineEnd) << bytes.toHex(' ').constData();
            EXPECT_EQ(readAll(reader), whole.text)
                << bytes.toHex(' ').constData() << ", pieces of " << pieceSize;
            EXPECT_EQ(reader.cutAt(), whole.cutAt) << bytes.toHex(' ').constData();
            EXPECT_FALSE(reader.error());
        }
    }
}

TEST(DecodingReader, MissingFileGivesNoTextAndTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DecodingReader reader(dir.filePath(QStringLiteral("missing.rrr")), 64);
    EXPECT_EQ(reader.lineEnd(), LineEnd::Lf);
    EXPECT_EQ(readAll(reader), QString());
    EXPECT_TRUE(reader.error());
}

// A caller that stops taking pieces of a long file is not kept waiting, nor
// one that waits for the line ends of a file whose first line is longer than
// the pieces decoded ahead.
TEST(DecodingReader, EndsWhenTheCallerStopsEarly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path
        = writeFile(dir, QByteArray(1 << 10, 'x') + QByteArray("\n<a>\n").repeated(1 << 16));
    for (int taken = 0; taken < 3; ++taken) {
        DecodingReader reader(path, 16);
        EXPECT_EQ(reader.lineEnd(), LineEnd::Lf);
        for (int i = 0; i < taken; ++i)
            EXPECT_EQ(reader.next(), QString(16, u'x'));
    }
}
