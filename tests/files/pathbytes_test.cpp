#include "files/pathbytes.h"
#include "files/wholefile.h"

#include <QByteArray>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Name
{
    const char *name;
    QByteArray bytes;
    bool utf8; // Qt reads it as it stands
};

void PrintTo(const Name &name, std::ostream *os)
{
    *os << name.name;
}

class PathBytes : public ::testing::TestWithParam<Name>
{};

// Every name comes back to its own bytes; a UTF-8 name reads as Qt reads
// it, and only a name that is not UTF-8 is kept apart from Qt's classes.
TEST_P(PathBytes, NamesComeBackToTheirBytes)
{
    const Name &name = GetParam();
    const QByteArray bytes = "/tmp/" + name.bytes + "/a.rrr";
    const QString path = tesselvo::pathFromBytes(bytes);
    EXPECT_EQ(tesselvo::pathBytes(path), bytes);
    EXPECT_EQ(tesselvo::qtNamesPath(path), name.utf8);
    if (name.utf8) {
        EXPECT_EQ(path, QFile::decodeName(bytes));
        EXPECT_EQ(QFile::encodeName(path), bytes);
    }
    // As the settings keep it: valid UTF-8 whatever the bytes, and the same
    // path when read back.
    const QString stored = tesselvo::storedPath(path);
    EXPECT_EQ(stored == path, name.utf8);
    EXPECT_TRUE(QUtf8StringView(stored.toUtf8()).isValidUtf8());
    EXPECT_EQ(tesselvo::pathBytes(tesselvo::pathFromStored(stored)), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathBytes,
    ::testing::Values(Name {"ascii", "site", true},
                      Name {"utf8_chinese", "\xE4\xB8\xAD\xE6\x96\x87", true},
                      Name {"utf8_four_bytes", "\xF0\x9F\x98\x80", true},
                      Name {"gbk_chinese", "\xD6\xD0\xCE\xC4", false},
                      Name {"gbk_then_utf8", "\xD6\xD0\xE4\xB8\xAD", false},
                      Name {"stray_continuation", "a\x80z", false},
                      Name {"cut_sequence", "\xE4\xB8", false},
                      Name {"overlong_slash", "\xC0\xAF", false},
                      // Would decode to a surrogate, which could pass for a kept byte.
                      Name {"encoded_surrogate", "\xED\xB2\x80", false},
                      Name {"beyond_unicode", "\xF4\x90\x80\x80", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Messages name the file as a person reads it: its GBK bytes as Chinese.
TEST(PathBytesReadable, GbkBytesReadAsChinese)
{
    const QString path = tesselvo::pathFromBytes("/tmp/\xD6\xD0\xCE\xC4/\xE4\xB8\xAD.rrr");
    EXPECT_EQ(tesselvo::readablePath(path), QStringLiteral("/tmp/中文/中.rrr"));
}

// Removes the folder and all in it by their bytes: QTemporaryDir reaches
// no name that is not UTF-8.
int removeOne(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

void removeTree(const QByteArray &path)
{
    ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::optional<QByteArray> contentsOf(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t got = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    return bytes.left(qMax<qsizetype>(got, 0));
}

QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file in a folder whose name is GBK bytes is written to that very
// folder and name: made new, replaced keeping its permission bits, through a
// link to the file it names; nothing is left beside it.
TEST(WriteByBytes, WritesBackToTheSameName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\xD6\xD0\xCE\xC4";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const auto removeFolder = qScopeGuard([&] { removeTree(folder); });
    const QByteArray file = folder + "/\xD2\xB3.rrr"; // 页.rrr in GBK
    const QString path = tesselvo::pathFromBytes(file);

    EXPECT_FALSE(tesselvo::writeWholeFile(path, "first"));
    EXPECT_EQ(contentsOf(file), QByteArray("first"));
    EXPECT_EQ(tesselvo::readWholeFile(path).bytes, QByteArray("first"));

    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    EXPECT_FALSE(tesselvo::writeWholeFile(path, "second"));
    EXPECT_EQ(contentsOf(file), QByteArray("second"));
    struct stat info;
    ASSERT_EQ(::stat(file.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const QByteArray link = folder + "/\xC1\xB4.rrr"; // 链.rrr
    ASSERT_EQ(::symlink(file.constData(), link.constData()), 0);
    EXPECT_FALSE(tesselvo::writeWholeFile(tesselvo::pathFromBytes(link), "third"));
    ASSERT_EQ(::lstat(link.constData(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(contentsOf(file), QByteArray("third"));
    EXPECT_EQ(namesIn(folder), (QList<QByteArray> {"\xC1\xB4.rrr", "\xD2\xB3.rrr"}));

    // A folder that is not there: the system says so, and nothing is made.
    const std::optional<QString> missing
        = tesselvo::writeWholeFile(tesselvo::pathFromBytes(folder + "/\xC3\xBB/a.rrr"), "x");
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->isEmpty());
    EXPECT_EQ(namesIn(folder).size(), 2);
}

} // namespace
