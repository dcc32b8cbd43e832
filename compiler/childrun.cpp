#include "compiler/childrun.h"

#include <algorithm>
#include <climits>

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#define TESSELVO_CHILDREN 1
#endif

namespace tesselvo {

bool ChildRun::stopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

#ifdef TESSELVO_CHILDREN

namespace {

// A descriptor closed when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { close(); }
    int get() const { return m_fd; }
    bool open() const { return m_fd >= 0; }
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Descriptors made here are closed in every other program the process
// starts: a child of another thread must not hold this child's pipes open.
[[maybe_unused]] void closeOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

bool makePipe(Descriptor &read, Descriptor &write)
{
    int fds[2];
#ifdef __linux__
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
#else
    if (::pipe(fds) != 0)
        return false;
    closeOnExec(fds[0]);
    closeOnExec(fds[1]);
#endif
    read.reset(fds[0]);
    write.reset(fds[1]);
    return true;
}

// The input goes through a socket rather than a pipe, so that a child that
// ends without reading it all costs a failed write, not a SIGPIPE to this
// whole program.
bool makeInput(Descriptor &ours, Descriptor &theirs)
{
    int fds[2];
#ifdef SOCK_CLOEXEC
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
#else
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    closeOnExec(fds[0]);
    closeOnExec(fds[1]);
#endif
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(fds[0], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    ours.reset(fds[0]);
    theirs.reset(fds[1]);
    return true;
}

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void limit(int resource, std::uint64_t soft, std::uint64_t hard)
{
    rlimit r;
    r.rlim_cur = static_cast<rlim_t>(soft);
    r.rlim_max = static_cast<rlim_t>(hard);
    ::setrlimit(resource, &r);
}

} // namespace

ChildEnd ChildRun::run(const std::string &program, const std::vector<std::string> &arguments,
                       std::string_view input, const ChildLimits &limits,
                       const std::function<void(std::string_view)> &output)
{
    using Clock = std::chrono::steady_clock;
    // Everything the child needs is made before it is: between fork and exec
    // the child of a program with threads makes system calls only.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    Descriptor inOurs, inTheirs, outOurs, outTheirs, failOurs, failTheirs;
    if (!makeInput(inOurs, inTheirs) || !makePipe(outOurs, outTheirs)
        || !makePipe(failOurs, failTheirs))
        return {};
    Descriptor devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));

    pid_t pid;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return {ChildEnd::Stopped, 0};
        pid = ::fork();
        if (pid == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::dup2(inTheirs.get(), 0);
            ::dup2(outTheirs.get(), 1);
            if (devNull.open())
                ::dup2(devNull.get(), 2);
            if (limits.memoryBytes)
                limit(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
            if (limits.processorSeconds) {
                // SIGXCPU at the limit, SIGKILL a second later if that
                // did not end it; neither leaves a core file.
                limit(RLIMIT_CPU, limits.processorSeconds, limits.processorSeconds + 1);
                limit(RLIMIT_CORE, 0, 0);
            }
            ::execv(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const auto said = ::write(failTheirs.get(), &error, sizeof error);
            ::_exit(127);
        }
        if (pid < 0)
            return {};
        m_pid = pid;
    }
    inTheirs.close();
    outTheirs.close();
    failTheirs.close();
    devNull.close();

    // Ends the child and waits for it however the run ends: a child that
    // has become a zombie is waited for without the lock (so stop() never
    // waits on it), then reaped under it, so that stop() never signals a
    // number the system may have given another process.
    const auto end = [&](bool force) {
        if (force) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ::kill(pid, SIGKILL);
        }
        siginfo_t info;
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0
               && errno == EINTR) {}
        std::lock_guard<std::mutex> lock(m_mutex);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        m_pid = 0;
        return status;
    };
    struct Reaper
    {
        decltype(end) &reap;
        bool done = false;
        ~Reaper()
        {
            if (!done)
                reap(true);
        }
    } reaper {end};

    // Whether the program was run: its failure pipe closes on exec.
    int error = 0;
    ssize_t got;
    while ((got = ::read(failOurs.get(), &error, sizeof error)) < 0 && errno == EINTR) {}
    if (got > 0) {
        reaper.done = true;
        end(false);
        return {};
    }
    failOurs.close();

    nonBlocking(inOurs.get());
    nonBlocking(outOurs.get());
    if (input.empty())
        inOurs.close();
    std::size_t written = 0;
    Clock::time_point deadline = Clock::now() + limits.time;
    bool overTime = false;
    std::vector<char> buffer(64 * 1024);
    while (outOurs.open()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            overTime = true;
            break;
        }
        pollfd fds[2] = {{outOurs.get(), POLLIN, 0}, {inOurs.get(), POLLOUT, 0}};
        const nfds_t count = inOurs.open() ? 2 : 1;
        const int ready = ::poll(fds, count,
                                 static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (count == 2 && fds[1].revents) {
            const std::size_t piece = std::min<std::size_t>(input.size() - written, 64 * 1024);
            const ssize_t sent = ::send(inOurs.get(), input.data() + written, piece, kSendFlags);
            if (sent > 0)
                written += static_cast<std::size_t>(sent);
            if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                inOurs.close(); // all given, or the child reads no more
        }
        if (fds[0].revents) {
            const ssize_t n = ::read(outOurs.get(), buffer.data(), buffer.size());
            if (n > 0) {
                const Clock::time_point handing = Clock::now();
                output(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                deadline += Clock::now() - handing;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                outOurs.close();
            }
        }
    }
    inOurs.close();
    // The child closed its output: it is given what is left of its time to
    // end.
    while (!overTime) {
        siginfo_t info {};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
            && info.si_pid == pid)
            break;
        if (Clock::now() >= deadline)
            overTime = true;
        else
            ::usleep(2000);
    }
    reaper.done = true;
    const int status = end(overTime);
    if (overTime)
        return {ChildEnd::OverTime, 0};
    if (WIFEXITED(status))
        return {ChildEnd::Exited, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGKILL && stopped())
            return {ChildEnd::Stopped, SIGKILL};
        return {ChildEnd::Signalled, WTERMSIG(status)};
    }
    return {ChildEnd::Signalled, 0};
}

void ChildRun::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    if (m_pid > 0)
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
}

#else

ChildEnd ChildRun::run(const std::string &, const std::vector<std::string> &, std::string_view,
                       const ChildLimits &, const std::function<void(std::string_view)> &)
{
    return {};
}

void ChildRun::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
}

#endif

} // namespace tesselvo
