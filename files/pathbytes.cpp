/*
 * Converts between a file name's raw bytes and the program's QString paths, and works with those
 * paths at the system level. pathFromBytes decodes well-formed UTF-8 and keeps every other byte as
 * the lone surrogate U+DC00 plus that byte; pathBytes turns both back into the same bytes, so a
 * name read and written again is unchanged. storedPath, pathFromStored, readablePath and
 * qtNamesPath build on these two mappings. absolutePath, pathKind and openRegularFile pass the
 * bytes straight to POSIX calls rather than to Qt's file classes.
 */
#include "files/pathbytes.h"

#include "files/gbktext.h"

#include <QDir>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesselvo {

namespace {

// Only 0x80-0xFF can be kept, since a byte below 0x80 always decodes as ASCII.
constexpr char16_t kFirstKept = 0xDC80; // the byte 0x80 kept as it is
constexpr char16_t kLastKept = 0xDCFF;

bool isKeptByte(char16_t unit)
{
    return unit >= kFirstKept && unit <= kLastKept;
}

// The code point of the well-formed UTF-8 sequence at `p` and its length;
// length 0 when the byte there begins none (a stray or cut sequence, an
// overlong form, a surrogate, beyond U+10FFFF).
std::pair<char32_t, int> utf8Sequence(const uchar *p, qsizetype left)
{
    const uchar lead = p[0];
    if (lead < 0x80)
        return {lead, 1};
    int length;
    char32_t code;
    char32_t least;
    // The lead byte sets the length, its payload bits and the least code that length may carry; C0
    // 80 decodes to 0, below 0x80, and is refused as overlong.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    // A sequence cut off by the end of the bytes counts as none.
    if (left < length)
        return {0, 0};
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

void appendUtf8(QByteArray &out, char32_t code)
{
    // U+4E2D comes out as E4 B8 AD: 0x4E2D >> 12 is 4, (>> 6) & 0x3F is 0x38, & 0x3F is 0x2D.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

QString systemReason()
{
    return qt_error_string(errno);
}

} // namespace

QString pathFromBytes(QByteArrayView bytes)
{
    QString path;
    path.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto [code, length] = utf8Sequence(p + i, bytes.size() - i);
        if (length == 0) {
            // Only the one byte is consumed, so decoding resumes right after it; the GBK name D6
            // D0 gives U+DCD6 U+DCD0, because D6 leads a two-byte sequence but D0 is no
            // continuation byte, and D0 at the end is cut off.
            path += QChar(char16_t(0xDC00 + p[i]));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(char16_t(code));
        }
        i += length;
    }
    return path;
}

QByteArray pathBytes(QStringView path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A pair is one character above U+FFFF, written as four UTF-8 bytes.
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size()
            && QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (isKeptByte(unit)) {
            // A kept byte goes back out as that very byte.
            bytes += char(unit - 0xDC00);
        } else if (QChar::isSurrogate(unit)) {
            bytes += '?'; // as Qt writes it: no file is named so
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

bool qtNamesPath(QStringView path)
{
    // Any lone surrogate, a kept byte or not, makes the path unreachable for Qt; only whole pairs
    // are passed over.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size()
            && QChar::isLowSurrogate(path[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(unit))
            return false;
    }
    return true;
}

QString storedPath(const QString &path)
{
    if (qtNamesPath(path))
        return path;
    return QStringLiteral("file://") + QString::fromLatin1(pathBytes(path).toPercentEncoding("/"));
}

QString pathFromStored(const QString &stored)
{
    if (!stored.startsWith(u"file://"))
        return stored;
    return pathFromBytes(QByteArray::fromPercentEncoding(stored.mid(7).toLatin1()));
}

QString readablePath(const QString &path)
{
    if (qtNamesPath(path))
        return path;
    QString readable;
    QByteArray kept;
    // A run of kept bytes is decoded together, so a GBK character whose two bytes became two units
    // reads as one character.
    auto flush = [&] {
        if (!kept.isEmpty())
            readable += decodeGbk(kept).text;
        kept.clear();
    };
    for (const QChar c : path) {
        if (isKeptByte(c.unicode())) {
            kept += char(c.unicode() - 0xDC00);
            continue;
        }
        flush();
        readable += c;
    }
    flush();
    return readable;
}

QString absolutePath(const QString &path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    // getcwd fails with ERANGE while the buffer is too small, so it is doubled until the folder
    // fits; any other failure falls back to Qt's reading of the working folder.
    QByteArray here(PATH_MAX, Qt::Uninitialized);
    while (!::getcwd(here.data(), size_t(here.size()))) {
        if (errno != ERANGE)
            return QDir::cleanPath(QDir::currentPath() + u'/' + path);
        here.resize(here.size() * 2);
    }
    // Cuts the buffer at the end of the name getcwd wrote.
    here.truncate(qsizetype(qstrlen(here.constData())));
    return QDir::cleanPath(pathFromBytes(here) + u'/' + path);
}

QString folderOf(const QString &path)
{
    const QString absolute = absolutePath(path);
    const qsizetype slash = absolute.lastIndexOf(u'/');
    // "/a" has its slash at 0 and gives "/", as does a path with no slash.
    return slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
}

PathKind pathKind(const QString &path)
{
    struct stat info;
    // Any failure of stat, not only a missing file, reads as Missing.
    if (::stat(pathBytes(path).constData(), &info) != 0)
        return PathKind::Missing;
    if (S_ISREG(info.st_mode))
        return PathKind::RegularFile;
    if (S_ISDIR(info.st_mode))
        return PathKind::Folder;
    return PathKind::Other;
}

OpenedFile openRegularFile(QByteArrayView path)
{
    OpenedFile opened;
    const QByteArray name = path.toByteArray();
    struct stat info;
    // Looked at first, so that a device is never opened (opening one may
    // act, as a tape's rewinds); and opened without waiting, as a FIFO put
    // in its place meanwhile would wait for a writer.
    if (::stat(name.constData(), &info) != 0) {
        opened.error = systemReason();
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.error = QStringLiteral("不是普通文件");
        return opened;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        opened.error = systemReason();
        return opened;
    }
    // Checked again on the descriptor itself, since the name may have been replaced between stat
    // and open.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        opened.error = QStringLiteral("不是普通文件");
        ::close(fd);
        return opened;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.fd = fd;
    opened.size = qint64(info.st_size);
    return opened;
}

} // namespace tesselvo
