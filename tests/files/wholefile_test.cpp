/*
 * Runs the file readers and the writer against real filesystem entries: plain files, links,
 * missing paths, folders, FIFOs and a character device. ReadWholeFile crosses every Target, a
 * maker plus whether reading must succeed, with a UTF-8 and a non-UTF-8 folder name, so each path
 * reaches tesselvo through pathFromBytes. madeTarget must run first in each test: it makes the
 * folder inside a QTemporaryDir and records it for TearDown, which deletes it by its bytes. The
 * read tests hold readWholeFile, readFileInPieces and checkReadable to one verdict per target, and
 * the write test checks that writeWholeFile leaves any entry that is no plain file as it is.
 */
#include "files/pathbytes.h"
#include "files/wholefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct Target
{
    const char *name;
    // Makes the thing to open in the folder `dir` (its bytes) and returns
    // its path's bytes.
    std::function<QByteArray(const QByteArray &dir)> make;
    // True when the read must succeed and give kSource; false when it must fail with a message and
    // no bytes.
    bool readable;
};

void PrintTo(const Target &target, std::ostream *os)
{
    *os << target.name;
}

// Uses open(2) on the raw bytes so a folder name that is not UTF-8 is used as it stands; the path
// comes back even if open failed, so that failure surfaces later, when the read finds no file.
QByteArray writeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        // One write must take the whole buffer; a short write fails the test here.
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    return path;
}

// Removes the folder and all in it by their bytes: QTemporaryDir reaches
// no name that is not UTF-8.
int removeOne(const char *path, const struct stat *, int, struct FTW *)
{
    // nftw calls this for each entry; a non-zero result from remove() stops the walk.
    return ::remove(path);
}

// FTW_DEPTH visits a folder's contents before the folder, so remove() finds it empty; FTW_PHYS
// removes links themselves rather than following them, and 16 caps the descriptors nftw keeps
// open.
void removeTree(const QByteArray &path)
{
    ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

// Six bytes, the four between the brackets not ASCII; the piece tests count on that length.
const QByteArray kSource("<\xBF\xAA\xCA\xBC>");

// The folder the targets are made in: one whose name is UTF-8, and one
// whose name is GBK bytes (中文), as an archive made on Windows unpacks.
struct Folder
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const Folder &folder, std::ostream *os)
{
    *os << folder.name;
}

// Each row's target, made in a folder of the test's own.
class ReadWholeFile : public ::testing::TestWithParam<std::tuple<Target, Folder>>
{
protected:
    const Target &target() const { return std::get<0>(GetParam()); }
    // The path, or empty when the target cannot be made here.
    QString madeTarget()
    {
        EXPECT_TRUE(m_dir.isValid());
        // The folder's bytes are joined to the encoded temporary path as bytes, so the GBK name
        // never passes through QString before mkdir.
        const QByteArray folder
            = QFile::encodeName(m_dir.path()) + '/' + std::get<1>(GetParam()).bytes;
        EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
        // Kept for TearDown, which removes the folder whether the test passes, fails or skips.
        m_folder = folder;
        const QByteArray made = target().make(folder);
        // An empty result from the maker means the entry cannot be made here; the empty QString
        // makes the test skip.
        return made.isEmpty() ? QString() : tesselvo::pathFromBytes(made);
    }

    // Runs before the members are destroyed, so the tree is gone by the time m_dir removes its own
    // folder.
    void TearDown() override { removeTree(m_folder); }

private:
    QTemporaryDir m_dir;
    QByteArray m_folder;
};

// Opening a FIFO or reading a device would block or never end: the test
// would hang here instead of failing, and CTest's time-out ends it.
TEST_P(ReadWholeFile, ReadsRegularFilesAndRefusesTheRest)
{
    const Target &target = this->target();
    const QString path = madeTarget();
    if (path.isEmpty())
        GTEST_SKIP() << "only root may make a device";
    const tesselvo::ReadFile result = tesselvo::readWholeFile(path);
    // A read that succeeds gives exactly the file's bytes; a refusal gives a non-empty message and
    // no bytes at all, not part of the file.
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
    const Target &target = this->target();
    const QString path = madeTarget();
    if (path.isEmpty())
        GTEST_SKIP() << "only root may make a device";
    QByteArray read;
    int pieces = 0;
    // Pieces of at most 2 bytes; the taker returns true to ask for more.
    const std::optional<QString> error
        = tesselvo::readFileInPieces(path, 2, [&](QByteArrayView piece) {
              EXPECT_LE(piece.size(), 2);
              read += piece;
              ++pieces;
              return true;
          });
    EXPECT_EQ(error.has_value(), !target.readable);
    EXPECT_EQ(read, target.readable ? kSource : QByteArray());
    // checkReadable must refuse exactly what the piecewise read refuses.
    EXPECT_EQ(tesselvo::checkReadable(path).has_value(), !target.readable);
    if (!target.readable)
        return;
    // Six bytes in pieces of 2 give 3 pieces; the +1 rounds up for an odd size, so 7 bytes would
    // give 4.
    EXPECT_EQ(pieces, (kSource.size() + 1) / 2);
    pieces = 0;
    // ++pieces < 2 is true after the first piece and false after the second, so reading stops at 2
    // pieces; stopping at the taker's word is no error, so the result is empty.
    EXPECT_FALSE(tesselvo::readFileInPieces(path, 2, [&](QByteArrayView) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
    read.clear();
    // The last argument starts the read at byte 3, so only the last three of the six bytes arrive.
    EXPECT_FALSE(tesselvo::readFileInPieces(
        path, 2,
        [&](QByteArrayView piece) {
            read += piece;
            return true;
        },
        3));
    EXPECT_EQ(read, kSource.sliced(3));
}

// Seven targets in two folders give fourteen tests, named like "fifo_in_gbk_folder". Links are
// followed and judged by what they point to: a link to a file reads, a link to a FIFO is refused.
// The device maker returns an empty path when mknod fails without root, and the test then skips.
INSTANTIATE_TEST_SUITE_P(Targets, ReadWholeFile,
                         ::testing::Combine(::testing::Values(Target {"regular_file",
                                                                      [](const QByteArray &d) {
                                                                          return writeFile(
                                                                              d + "/a.rrr",
                                                                              kSource);
                                                                      },
                                                                      true},
                                                              Target {"link_to_a_file",
                                                                      [](const QByteArray &d) {
                                                                          writeFile(d + "/real.rrr",
                                                                                    kSource);
                                                                          ::symlink(
                                                                              (d + "/real.rrr")
                                                                                  .constData(),
                                                                              (d + "/a.rrr")
                                                                                  .constData());
                                                                          return d + "/a.rrr";
                                                                      },
                                                                      true},
                                                              Target {"missing",
                                                                      [](const QByteArray &d) {
                                                                          return d + "/missing.rrr";
                                                                      },
                                                                      false},
                                                              Target {"folder",
                                                                      [](const QByteArray &d) {
                                                                          ::mkdir((d + "/x.rrr")
                                                                                      .constData(),
                                                                                  0700);
                                                                          return d + "/x.rrr";
                                                                      },
                                                                      false},
                                                              Target {"fifo",
                                                                      [](const QByteArray &d) {
                                                                          ::mkfifo((d + "/x.rrr")
                                                                                       .constData(),
                                                                                   0600);
                                                                          return d + "/x.rrr";
                                                                      },
                                                                      false},
                                                              Target {
                                                                  "link_to_a_fifo",
                                                                  [](const QByteArray &d) {
                                                                      ::mkfifo(
                                                                          (d + "/fifo").constData(),
                                                                          0600);
                                                                      ::symlink(
                                                                          (d + "/fifo").constData(),
                                                                          (d + "/x.rrr")
                                                                              .constData());
                                                                      return d + "/x.rrr";
                                                                  },
                                                                  false},
                                                              Target {"character_device",
                                                                      [](const QByteArray &d) {
                                                                          // Made in the test's own
                                                                          // folder; only root may.
                                                                          const QByteArray path
                                                                              = d + "/zero.rrr";
                                                                          if (::mknod(
                                                                                  path.constData(),
                                                                                  S_IFCHR | 0600,
                                                                                  makedev(1, 5))
                                                                              != 0)
                                                                              return QByteArray();
                                                                          return path;
                                                                      },
                                                                      false}),
                                            ::testing::Values(
                                                Folder {"utf8_folder", "\xE4\xB8\xAD\xE6\x96\x87"},
                                                Folder {"gbk_folder", "\xD6\xD0\xCE\xC4"})),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_in_"
                                 + std::get<1>(info.param).name;
                         });

} // namespace

// What is not a plain file is never replaced by one: a FIFO stays a FIFO,
// a folder a folder, a device a device (as root, who could replace it).
TEST(WriteWholeFile, LeavesWhatIsNoPlainFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkfifo((d + "/fifo.htm").constData(), 0600), 0);
    ASSERT_EQ(::mkdir((d + "/folder.htm").constData(), 0700), 0);
    // The entries that must keep their file type after a refused write, each paired with that
    // type.
    std::vector<std::pair<QByteArray, mode_t>> kept {{d + "/fifo.htm", S_IFIFO},
                                                    {d + "/folder.htm", S_IFDIR}};
    // The device is tried only with effective user id 0, and added to the list only if mknod
    // succeeds.
    if (::geteuid() == 0 && ::mknod((d + "/null.htm").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        kept.emplace_back(d + "/null.htm", S_IFCHR);
    for (const auto &[path, type] : kept) {
        // writeWholeFile must return an error for each of them; the path is printed on failure.
        EXPECT_TRUE(tesselvo::writeWholeFile(QFile::decodeName(path), "page").has_value()) << path.constData();
        struct stat st {};
        // lstat, not stat, so the entry itself is checked, not what a link would lead to.
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        // Masking with S_IFMT keeps only the type bits, so permission changes do not matter.
        EXPECT_EQ(st.st_mode & S_IFMT, type) << path.constData();
    }
    // A plain file is replaced as ever.
    const QString plain = QFile::decodeName(d + "/page.htm");
    // Two writes to a new plain file: the first makes it, and the second must replace it so that
    // only "new" is left, with nothing of "old".
    EXPECT_FALSE(tesselvo::writeWholeFile(plain, "old").has_value());
    EXPECT_FALSE(tesselvo::writeWholeFile(plain, "new").has_value());
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "new");
}
