#pragma once

// A text in memory as a page stream: what the page compiler reads comes from
// the text, what it writes is kept in `page`.

#include "compiler/parallelpage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace testsupport {

class MemoryText
{
public:
    explicit MemoryText(std::string_view text) : m_text(text) {}

    // Reads of at most `most()` bytes each when given (short reads, as
    // from a pipe), else of as many as are asked for.
    tesselvo::PageStream stream(std::function<std::size_t()> most = {})
    {
        tesselvo::PageStream s;
        s.read = [this, most](char *into, std::size_t size) {
            std::size_t n = std::min(size, m_text.size() - m_at);
            if (most)
                n = std::min(n, most());
            std::memcpy(into, m_text.data() + m_at, n);
            m_at += n;
            return n;
        };
        s.write = [this](std::string_view part) {
            page += part;
            return true;
        };
        return s;
    }
    // How much of the text has been read.
    std::size_t taken() const { return m_at; }

    std::string page;

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace testsupport
