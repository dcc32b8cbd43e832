#include "decodingreader.h"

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

// However the pieces fall (in a character, between CR and LF), they join up
// to the text of the bytes before the limit.
TEST(DecodingReader, PiecesJoinToTheTextBeforeTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = QByteArray("<\xBF\xAA\xCA\xBC>\r\n\xFF\x80\r\r\nx\n").repeated(50);
    const QString path = writeFile(dir, bytes);
    for (const LineEnd lineEnd : {LineEnd::Lf, LineEnd::CrLf}) {
        for (const qsizetype limit : {qsizetype(0), qsizetype(7), bytes.size() - 5, bytes.size()}) {
            for (const qsizetype pieceSize : {1, 2, 3, 64}) {
                DecodingReader reader(path, lineEnd, limit, pieceSize);
                EXPECT_EQ(readAll(reader), decodeGbk(bytes.first(limit), lineEnd).text)
                    << "limit " << limit << ", pieces of " << pieceSize;
                EXPECT_FALSE(reader.error());
            }
        }
    }
}

TEST(DecodingReader, MissingFileGivesNoTextAndTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DecodingReader reader(dir.filePath(QStringLiteral("missing.rrr")), LineEnd::Lf,
                          std::numeric_limits<qsizetype>::max(), 64);
    EXPECT_EQ(readAll(reader), QString());
    EXPECT_TRUE(reader.error());
}

// A caller that stops taking pieces of a long file is not kept waiting.
TEST(DecodingReader, EndsWhenTheCallerStopsEarly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeFile(dir, QByteArray("<a>\n").repeated(1 << 16));
    for (int taken = 0; taken < 3; ++taken) {
        DecodingReader reader(path, LineEnd::Lf, std::numeric_limits<qsizetype>::max(), 16);
        for (int i = 0; i < taken; ++i)
            EXPECT_EQ(reader.next(), QStringLiteral("<a>\n<a>\n<a>\n<a>\n"));
    }
}
