#pragma once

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
// - Anything else that can be opened for writing (a device, a FIFO) is
//   written directly, as the page is made.
// The temporary file has a short name of fixed length, and it is removed
// when the program is stopped by SIGINT, SIGTERM or SIGHUP.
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
    std::string m_temp;
};

// `name` as messages show it: control characters written as \xHH, so a
// message naming it stays on one line.
std::string printableName(std::string_view name);

} // namespace tesselvo
