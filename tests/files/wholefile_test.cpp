#include "wholefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct Target
{
    const char *name;
    // Makes the thing to open in `dir` and returns its path.
    std::function<QString(const QString &dir)> make;
    bool readable;
};

void PrintTo(const Target &target, std::ostream *os)
{
    *os << target.name;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

const QByteArray kSource("<\xBF\xAA\xCA\xBC>");

// Each row's target, made in a folder of the test's own.
class ReadWholeFile : public ::testing::TestWithParam<Target>
{
protected:
    // The path, or empty when the target cannot be made here.
    QString madeTarget()
    {
        EXPECT_TRUE(m_dir.isValid());
        return GetParam().make(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

// Opening a FIFO or reading a device would block or never end: the test
// would hang here instead of failing, and CTest's time-out ends it.
TEST_P(ReadWholeFile, ReadsRegularFilesAndRefusesTheRest)
{
    const Target &target = GetParam();
    const QString path = madeTarget();
    if (path.isEmpty())
        GTEST_SKIP() << "only root may make a device";
    const tesselvo::ReadFile result = tesselvo::readWholeFile(path);
    if (target.readable) {
        EXPECT_FALSE(result.error.has_value());
        EXPECT_EQ(result.bytes, kSource);
    } else {
        ASSERT_TRUE(result.error.has_value());
        EXPECT_FALSE(result.error->isEmpty());
        EXPECT_TRUE(result.bytes.isEmpty());
    }
}

// Read in pieces, the same files are read or refused (and checked so), the
// pieces make up the whole file, from its start or a later byte, and reading
// stops when the taker has had enough.
TEST_P(ReadWholeFile, ReadsInPiecesWhatItReadsWhole)
{
    const Target &target = GetParam();
    const QString path = madeTarget();
    if (path.isEmpty())
        GTEST_SKIP() << "only root may make a device";
    QByteArray read;
    int pieces = 0;
    const std::optional<QString> error
        = tesselvo::readFileInPieces(path, 2, [&](QByteArrayView piece) {
              EXPECT_LE(piece.size(), 2);
              read += piece;
              ++pieces;
              return true;
          });
    EXPECT_EQ(error.has_value(), !target.readable);
    EXPECT_EQ(read, target.readable ? kSource : QByteArray());
    EXPECT_EQ(tesselvo::checkReadable(path).has_value(), !target.readable);
    if (!target.readable)
        return;
    EXPECT_EQ(pieces, (kSource.size() + 1) / 2);
    pieces = 0;
    EXPECT_FALSE(tesselvo::readFileInPieces(path, 2, [&](QByteArrayView) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
    read.clear();
    EXPECT_FALSE(tesselvo::readFileInPieces(
        path, 2,
        [&](QByteArrayView piece) {
            read += piece;
            return true;
        },
        3));
    EXPECT_EQ(read, kSource.sliced(3));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ReadWholeFile,
    ::testing::Values(
        Target {"regular_file", [](const QString &d) { return writeFile(d + "/a.rrr", kSource); },
                true},
        Target {"link_to_a_file",
                [](const QString &d) {
                    writeFile(d + "/real.rrr", kSource);
                    QFile::link(d + "/real.rrr", d + "/a.rrr");
                    return d + "/a.rrr";
                },
                true},
        Target {"missing", [](const QString &d) { return d + "/missing.rrr"; }, false},
        Target {"folder",
                [](const QString &d) {
                    QDir(d).mkdir("x.rrr");
                    return d + "/x.rrr";
                },
                false},
        Target {"fifo",
                [](const QString &d) {
                    ::mkfifo(QFile::encodeName(d + "/x.rrr").constData(), 0600);
                    return d + "/x.rrr";
                },
                false},
        Target {"link_to_a_fifo",
                [](const QString &d) {
                    ::mkfifo(QFile::encodeName(d + "/fifo").constData(), 0600);
                    QFile::link(d + "/fifo", d + "/x.rrr");
                    return d + "/x.rrr";
                },
                false},
        Target {"character_device",
                [](const QString &d) {
                    // Made in the test's own folder; only root may.
                    const QByteArray path = QFile::encodeName(d + "/zero.rrr");
                    if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                        return QString();
                    return d + "/zero.rrr";
                },
                false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
