#pragma once

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tesselvo {

struct FetchLimits
{
    std::chrono::milliseconds timeout {5000};
    qsizetype maxBytes = 64 * 1024;
};

// Fetches a page over HTTP and waits for it: the window goes on painting
// while user input waits. Nothing comes back when the connection fails,
// the time-out passes or the server answers with anything but 200; a page
// longer than the limit comes back cut to it.
std::optional<QByteArray> fetchPage(const QUrl &url, const FetchLimits &limits = {});

} // namespace tesselvo
