#include "cli/pagefile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tesselvo {

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

#ifndef _WIN32

// The temporary file a signal handler removes. A handler may only read
// plain memory, so the name lives in a fixed buffer; the signals are
// blocked while it changes.
char g_tempName[PATH_MAX + 1];
volatile std::sig_atomic_t g_haveTemp = 0;

extern "C" void removeTempAndStop(int signal)
{
    if (g_haveTemp)
        ::unlink(g_tempName);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

class StopSignalsBlocked
{
public:
    StopSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kStopSignals)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

void watchStopSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int s : kStopSignals) {
        struct sigaction old = {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_IGN)
            continue; // started with the signal ignored (nohup): keep it so
        struct sigaction action = {};
        action.sa_handler = removeTempAndStop;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
}

void setSignalTemp(const std::string &name)
{
    if (name.empty()) {
        g_haveTemp = 0;
        return;
    }
    std::memcpy(g_tempName, name.c_str(), name.size() + 1);
    g_haveTemp = 1;
}

// A new file in `folder` that has no name (Linux's O_TMPFILE), so that
// nothing is left beside the target however the program ends, even killed
// outright; -1 where the system or the file system cannot make one. Made
// as a named file would be: 0666 less the umask.
int openUnnamedBeside(const std::string &folder)
{
#ifdef O_TMPFILE
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

// Gives the unnamed file `fd` a new name in `folder` of the same form as
// the named temporary files, put in `name`. A link cannot replace a name,
// so the page is then renamed over its target. The link goes through
// /proc/self/fd, which any user may use; AT_EMPTY_PATH, where /proc is not
// mounted, needs a privilege.
bool nameUnnamed(int fd, const std::string &folder, std::string &name, std::string &error)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int failure = EEXIST;
    for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
        std::string candidate = folder + "/.tesselvo-";
        for (int n = 0; n < 6; ++n)
            candidate += letters[seed() % (sizeof letters - 1)];
        bool linked
            = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
        failure = linked ? 0 : errno;
#ifdef AT_EMPTY_PATH
        if (!linked && failure != EEXIST)
            linked = ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0;
#endif
        if (linked) {
            name = candidate;
            return true;
        }
    }
    error = reason(failure);
    return false;
}

// Follows symbolic links until a name that is not one (or names nothing),
// as the system would to open it; relative links count from their folder.
bool followLinks(std::string &path, std::string &error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            error = reason(errno);
            return false;
        }
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        if (target[0] == '/' || slash == std::string::npos)
            path = target;
        else
            path = path.substr(0, slash + 1) + target;
    }
    error = reason(ELOOP);
    return false;
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAllTo(int fd, std::string_view data, std::string &error)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = reason(errno);
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Where scratch files go: $TMPDIR, or /tmp when it is unset or empty.
std::string scratchFolder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// A new file in `folder`, read and written by this program alone, and
// unlinked at once: nothing can find it or be left with it.
int openUnnamedFile(const std::string &folder, std::string &error)
{
    std::string name = folder + "/.tesselvo-XXXXXX";
    // A stop signal between making and unlinking would leave it behind.
    StopSignalsBlocked blocked;
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = reason(errno);
        return -1;
    }
    ::unlink(name.c_str());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

bool rewindFile(int fd, std::string &error)
{
    if (::lseek(fd, 0, SEEK_SET) == 0)
        return true;
    error = reason(errno);
    return false;
}

// At most `size` bytes; 0 at the end, -1 on failure with `error` set.
long readSome(int fd, char *into, std::size_t size, std::string &error)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR) {
            error = reason(errno);
            return -1;
        }
    }
}

void closeFile(int fd)
{
    ::close(fd);
}

#else

bool writeAllTo(int fd, std::string_view data, std::string &error)
{
    while (!data.empty()) {
        const unsigned chunk = data.size() > (1u << 30) ? (1u << 30) : unsigned(data.size());
        const int n = ::_write(fd, data.data(), chunk);
        if (n < 0) {
            error = reason(errno);
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A new file in `folder` with a name of its own, opened with `flags` besides
// the ones that make it new; -1 with errno set when none can be made.
int createUnique(const std::filesystem::path &folder, int flags, std::string &name)
{
    std::random_device seed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".tesselvo-%06u", unsigned(seed() % 1000000));
        name = (folder / suffix).string();
        const int fd
            = ::_open(name.c_str(), flags | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Where scratch files go: %TMP%, %TEMP%, or else the current folder.
std::string scratchFolder()
{
    for (const char *variable : {"TMP", "TEMP"}) {
        const char *folder = std::getenv(variable);
        if (folder && *folder)
            return folder;
    }
    return ".";
}

// A new file in `folder` that the system deletes when it is closed, however
// the program ends.
int openUnnamedFile(const std::string &folder, std::string &error)
{
    std::string name;
    const int fd = createUnique(folder, _O_RDWR | _O_TEMPORARY, name);
    if (fd < 0)
        error = reason(errno);
    return fd;
}

bool rewindFile(int fd, std::string &error)
{
    if (::_lseek(fd, 0, SEEK_SET) == 0)
        return true;
    error = reason(errno);
    return false;
}

long readSome(int fd, char *into, std::size_t size, std::string &error)
{
    const int n = ::_read(fd, into, unsigned(size > (1u << 30) ? (1u << 30) : size));
    if (n < 0)
        error = reason(errno);
    return n;
}

void closeFile(int fd)
{
    ::_close(fd);
}

#endif

} // namespace

std::string printableName(std::string_view name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

PageFile::~PageFile()
{
    discard();
}

#ifndef _WIN32

bool PageFile::open(const std::string &name, std::string &error)
{
    // No file has an empty name; refused here, before the text is read.
    if (name.empty()) {
        error = reason(ENOENT);
        return false;
    }
    if (name == "-") {
        m_fd = STDOUT_FILENO;
        m_direct = true;
        return true;
    }
    m_target = name;
    if (!followLinks(m_target, error))
        return false;

    struct stat st;
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        error = reason(errno);
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = reason(EISDIR);
        return false;
    }
    // A file that could not be opened for writing is not replaced either.
    if (exists && S_ISREG(st.st_mode) && ::access(m_target.c_str(), W_OK) != 0) {
        error = reason(errno);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO: the page goes to it as it is made.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) {
            error = reason(errno);
            return false;
        }
        m_direct = true;
        return true;
    }

    watchStopSignals();
    std::string temp = folderOf(m_target) + "/.tesselvo-XXXXXX";
    if (temp.size() > PATH_MAX) {
        error = reason(ENAMETOOLONG);
        return false;
    }
    // Where no unnamed file can be made (a file system without them, or any
    // other failure), a named one: its failure, if it fails too, is the one
    // the user is told.
    m_fd = openUnnamedBeside(folderOf(m_target));
    if (m_fd >= 0) {
        m_folder = folderOf(m_target);
        m_direct = false;
    } else {
        StopSignalsBlocked blocked;
        m_fd = ::mkstemp(temp.data());
        if (m_fd < 0) {
            error = reason(errno);
            return false;
        }
        m_temp = temp;
        m_direct = false;
        setSignalTemp(m_temp);
    }
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    if (exists) {
        // Owner first: changing it may clear set-id bits that the mode then
        // puts back. Either may be refused to an ordinary user.
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown(m_fd, static_cast<uid_t>(-1), st.st_gid);
        ::fchmod(m_fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    return true;
}

bool PageFile::write(std::string_view data, std::string &error)
{
    return writeAllTo(m_fd, data, error);
}

bool PageFile::commit(std::string &error)
{
    if (m_fd == STDOUT_FILENO)
        return true;
    const int fd = m_fd;
    m_fd = -1;
    if (!m_folder.empty()) {
        // The unnamed file gets its name only now, the page whole, and
        // keeps it only until the rename just after.
        StopSignalsBlocked blocked;
        if (!nameUnnamed(fd, m_folder, m_temp, error)) {
            ::close(fd);
            return false;
        }
        setSignalTemp(m_temp);
    }
    if (::close(fd) != 0) {
        error = reason(errno);
        discard();
        return false;
    }
    if (m_direct)
        return true;
    StopSignalsBlocked blocked;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        error = reason(errno);
        discard();
        return false;
    }
    m_temp.clear();
    setSignalTemp({});
    return true;
}

void PageFile::discard()
{
    if (m_fd >= 0 && m_fd != STDOUT_FILENO)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) {
        StopSignalsBlocked blocked;
        ::unlink(m_temp.c_str());
        m_temp.clear();
        setSignalTemp({});
    }
}

#else

// Windows has no links to follow here and no owners to keep; the page is
// still written beside the target and renamed over it.
bool PageFile::open(const std::string &name, std::string &error)
{
    if (name.empty()) {
        error = reason(ENOENT);
        return false;
    }
    if (name == "-") {
        ::_setmode(1, _O_BINARY);
        m_fd = 1;
        return true;
    }
    m_target = name;
    std::error_code ec;
    if (std::filesystem::is_directory(m_target, ec)) {
        error = reason(EISDIR);
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(m_target).parent_path();
    std::string temp;
    m_fd = createUnique(folder, _O_WRONLY, temp);
    if (m_fd < 0) {
        error = reason(errno);
        return false;
    }
    m_temp = temp;
    m_direct = false;
    return true;
}

bool PageFile::write(std::string_view data, std::string &error)
{
    return writeAllTo(m_fd, data, error);
}

bool PageFile::commit(std::string &error)
{
    if (m_fd == 1)
        return true;
    const int fd = m_fd;
    m_fd = -1;
    if (::_close(fd) != 0) {
        error = reason(errno);
        discard();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(m_temp, m_target, ec);
    if (ec) {
        error = ec.message();
        discard();
        return false;
    }
    m_temp.clear();
    return true;
}

void PageFile::discard()
{
    if (m_fd >= 0 && m_fd != 1)
        ::_close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_temp, ec);
        m_temp.clear();
    }
}

#endif

HeldPage::~HeldPage()
{
    if (m_fd >= 0)
        closeFile(m_fd);
}

bool HeldPage::add(std::string_view page, std::string &error)
{
    if (m_memory.size() + page.size() <= kInMemory) {
        // All at once: growing by doubling would take up to twice as much.
        if (m_memory.capacity() < kInMemory)
            m_memory.reserve(kInMemory);
        m_memory.append(page);
        return true;
    }
    // Past what memory keeps: what it holds and this stretch go to the file.
    if (m_fd < 0) {
        m_folder = scratchFolder();
        m_fd = openUnnamedFile(m_folder, error);
    }
    if (m_fd < 0 || !writeAllTo(m_fd, m_memory, error) || !writeAllTo(m_fd, page, error)) {
        error = "cannot hold the page back in " + printableName(m_folder) + ": " + error;
        return false;
    }
    m_memory.clear();
    return true;
}

bool HeldPage::handOver(const std::function<bool(std::string_view)> &take, std::string &error)
{
    if (m_fd >= 0) {
        const auto lost = [&] {
            error = "cannot read the page back from " + printableName(m_folder) + ": " + error;
            return false;
        };
        if (!rewindFile(m_fd, error))
            return lost();
        std::vector<char> buffer(std::size_t(1) << 20);
        for (long n; (n = readSome(m_fd, buffer.data(), buffer.size(), error)) != 0;) {
            if (n < 0)
                return lost();
            if (!take({buffer.data(), static_cast<std::size_t>(n)}))
                return false;
        }
    }
    return m_memory.empty() || take(m_memory);
}

} // namespace tesselvo
