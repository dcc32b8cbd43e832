#include "files/recoveryfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace tesselvo;

namespace {

const QString kName = QStringLiteral("recovery-1-aaaaaaaa");
const QByteArray kText(
    "<\xBF\xAA\xCA\xBC>\n\0"
    "1F600;",
    14);

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        ADD_FAILURE() << "no " << qPrintable(path);
        return 0;
    }
    return st.st_mode & 07777;
}

QString readAll(DecodingReader &reader)
{
    QString text;
    while (const std::optional<QString> piece = reader.next())
        text += *piece;
    return text;
}

} // namespace

// Unsaved text is the user's alone, whatever the umask: the copy and its
// info, first written and written again, and the folder made for them.
TEST(RecoveryFile, WrittenForTheUserAlone)
{
    const mode_t before = ::umask(022);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("data/Tesselvo"));
    RecoveryFile file(folder);
    const QString info = file.path().chopped(4) + QStringLiteral(".info");
    for (const char *text : {"first", "second"}) {
        ASSERT_FALSE(file.write(text, QStringLiteral("/a/b.rrr"), LineEnd::Lf));
        EXPECT_EQ(modeOf(file.path()), 0600u) << text;
        EXPECT_EQ(modeOf(info), 0600u) << text;
    }
    EXPECT_EQ(modeOf(folder), 0700u);
    file.remove();

    // A folder that is there already is left as it is.
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0750), 0);
    RecoveryFile inShared(shared);
    ASSERT_FALSE(inShared.write("x", QString(), LineEnd::Lf));
    EXPECT_EQ(modeOf(inShared.path()), 0600u);
    EXPECT_EQ(modeOf(shared), 0750u);
    inShared.remove();
    ::umask(before);
}

namespace {

struct LeftCopy
{
    const char *name;
    // Makes the recovery copy `kName`.rrr in `dir` (a secret beside it);
    // false when it cannot be made here.
    std::function<bool(const QString &dir)> make;
    bool offered;
};

void PrintTo(const LeftCopy &copy, std::ostream *os)
{
    *os << copy.name;
}

class FindLeftCopy : public ::testing::TestWithParam<LeftCopy>
{};

QString copyIn(const QString &dir)
{
    return dir + QLatin1Char('/') + kName + QStringLiteral(".rrr");
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

// Only a regular file of the user's own, with no other name, is offered and
// read: a link to another file (as root: to /etc/shadow), a FIFO, a device,
// a hard link or someone else's file under a recovery copy's name is not.
TEST_P(FindLeftCopy, OffersOnlyTheUsersOwnRegularFiles)
{
    const LeftCopy &copy = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("secret")), "secret");
    if (!copy.make(dir.path()))
        GTEST_SKIP() << "only root may make this";
    writeFile(dir.filePath(kName + QStringLiteral(".info")), "lineEnd=lf\n");

    auto found = LeftRecovery::find(dir.path());
    ASSERT_EQ(found.size(), copy.offered ? 1u : 0u);
    if (!copy.offered)
        return;
    EXPECT_EQ(found[0]->source().size, kText.size());
    const std::unique_ptr<DecodingReader> reader = found[0]->read(4);
    ASSERT_TRUE(reader);
    EXPECT_EQ(readAll(*reader), QStringLiteral("<开始>\n") + QString::fromUtf8("😀"));
    EXPECT_FALSE(reader->error());
}

INSTANTIATE_TEST_SUITE_P(
    Copies, FindLeftCopy,
    ::testing::Values(
        LeftCopy {"regular_file",
                  [](const QString &d) { return !writeFile(copyIn(d), kText).isEmpty(); }, true},
        LeftCopy {"link_to_a_file",
                  [](const QString &d) { return QFile::link(d + "/secret", copyIn(d)); }, false},
        LeftCopy {"hard_link",
                  [](const QString &d) {
                      return ::link(encoded(d + "/secret").constData(),
                                    encoded(copyIn(d)).constData())
                          == 0;
                  },
                  false},
        LeftCopy {
            "fifo",
            [](const QString &d) { return ::mkfifo(encoded(copyIn(d)).constData(), 0600) == 0; },
            false},
        LeftCopy {"link_to_a_fifo",
                  [](const QString &d) {
                      return ::mkfifo(encoded(d + "/fifo").constData(), 0600) == 0
                          && QFile::link(d + "/fifo", copyIn(d));
                  },
                  false},
        LeftCopy {"character_device",
                  [](const QString &d) {
                      return ::mknod(encoded(copyIn(d)).constData(), S_IFCHR | 0600, makedev(1, 5))
                          == 0;
                  },
                  false},
        LeftCopy {"someone_elses_file",
                  [](const QString &d) {
                      const QString path = writeFile(copyIn(d), kText);
                      return ::chown(encoded(path).constData(), 65534, 65534) == 0;
                  },
                  false}),
    [](const auto &info) { return std::string(info.param.name); });

// What is read is the file that was checked when it was found, opened then:
// a link put in its place afterwards is not followed.
TEST(LeftRecovery, ReadsTheFileItChecked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("secret")), "secret");
    writeFile(copyIn(dir.path()), "mine");
    auto found = LeftRecovery::find(dir.path());
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(QFile::remove(copyIn(dir.path())));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("secret")), copyIn(dir.path())));
    const std::unique_ptr<DecodingReader> reader = found[0]->read(64);
    EXPECT_EQ(readAll(*reader), QStringLiteral("mine"));
}

// The info is read as the text is: a link in its place is not followed, and
// the text is offered as one that belongs to no file.
TEST(LeftRecovery, InfoThatIsALinkIsNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("secret")), "path=%2Fetc%2Fshadow\nlineEnd=crlf\n");
    writeFile(copyIn(dir.path()), "mine");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("secret")),
                            dir.filePath(kName + QStringLiteral(".info"))));
    auto found = LeftRecovery::find(dir.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->source().sourcePath, QString());
    EXPECT_EQ(found[0]->source().lineEnd, LineEnd::Lf);
}

// A lock that is a FIFO (or a link) would hold the editor in open() before
// its window paints: its copy is passed over, the others are offered. Run in
// a child process that an alarm ends, so a hang fails the test.
TEST(LeftRecovery, LockThatIsNoFileIsPassedOver)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifoLocked = dir.filePath(QStringLiteral("recovery-2-bbbbbbbb"));
    const QString linkLocked = dir.filePath(QStringLiteral("recovery-3-cccccccc"));
    writeFile(copyIn(dir.path()), "offered");
    writeFile(fifoLocked + ".rrr", "fifo lock");
    writeFile(linkLocked + ".rrr", "link lock");
    ASSERT_EQ(::mkfifo(encoded(fifoLocked + ".lock").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(encoded(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("fifo"), linkLocked + ".lock"));
    // The child runs this test anew, with a folder of its own, and leaves by
    // exit(), which runs no destructor: it removes its folder itself.
    EXPECT_EXIT(
        {
            ::alarm(20);
            bool passedOver = false;
            {
                const auto found = LeftRecovery::find(dir.path());
                passedOver = found.size() == 1 && found[0]->path() == copyIn(dir.path());
            }
            dir.remove();
            std::exit(passedOver ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
