#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tesselvo {

// Where tesselvo-compile writes its page: to what the user names, never
// over it.
// - "-" is standard output.
// - A name that is, or links to, a regular file (or names no file yet) gets
//   a new file written beside the file it finally names and renamed over it
//   once the whole page is written, so a failure leaves the old page whole.
//   A replaced file keeps its permission bits, and its owner and group
//   where the process may set them; a symbolic link stays a link.
//   The page is a new file, as with sed -i: other hard links to the old one
//   keep the old page. Writing into the old file instead would keep the
//   links together but give up the old page whole on a failure or a stop,
//   and readers through any link would see half a page meanwhile.
// - Anything else that can be opened for writing (a device, a FIFO) is
//   written directly, as the page is made.
// Where the file system allows it (Linux's O_TMPFILE), the new file has no
// name while the page is written and gets one only to be renamed over the
// target, so a program stopped any way at all, SIGKILL included, leaves
// nothing beside it. Elsewhere it has a short name of fixed length from the
// start, and it is removed when the program is stopped by SIGINT, SIGTERM
// or SIGHUP.
class PageFile
{
public:
    PageFile() = default;
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~PageFile();

    // On failure, `error` holds the system's reason.
    bool open(const std::string &name, std::string &error);
    bool write(std::string_view data, std::string &error);
    // The page is complete: put it in place.
    bool commit(std::string &error);
    // Written as the page is made, with nothing to take back on failure.
    bool direct() const { return m_direct; }

private:
    void discard();

    int m_fd = -1;
    bool m_direct = true; // written in place: standard output, device, FIFO
    std::string m_target; // the file the name finally refers to
    std::string m_temp; // the page's name until it is renamed over the target
    std::string m_folder; // of an unnamed page file, named only at commit()
};

// A page that may not reach its target before the whole text is known to be
// good (a UTF-8 page is refused at the first byte that is not GBK text), for
// a target written directly, which cannot take back what it was given. The
// first few MiB are kept in memory; past them the page goes, as it is made,
// to a temporary file in $TMPDIR (or /tmp), so memory stays small whatever
// the size of the page. Not beside the target: standard output has no
// folder, and a device's or a FIFO's folder (/dev, ...) is no place for a
// page; TMPDIR is where the user keeps scratch files, as sort(1) does. The
// file is unlinked as soon as it is made, so nothing is left behind however
// the program ends, and its space comes back when the program ends.
class HeldPage
{
public:
    static constexpr std::size_t kInMemory = std::size_t(4) << 20;

    HeldPage() = default;
    HeldPage(const HeldPage &) = delete;
    HeldPage &operator=(const HeldPage &) = delete;
    ~HeldPage();

    // Keeps the next stretch of the page. False, with the whole message in
    // `error` (the folder and the system's reason), as soon as the
    // temporary file cannot be made or written: a full folder stops the
    // page there, not at its end.
    bool add(std::string_view page, std::string &error);
    // Hands the page kept so far to `take`, in order, in stretches of at most
    // a few MiB. False when `take` refuses one, or when the temporary file
    // cannot be read back (then `error` holds the whole message).
    bool handOver(const std::function<bool(std::string_view)> &take, std::string &error);

private:
    std::string m_memory;
    std::string m_folder;
    int m_fd = -1;
};

// `name` as messages show it: control characters written as \xHH, so a
// message naming it stays on one line.
std::string printableName(std::string_view name);

} // namespace tesselvo
