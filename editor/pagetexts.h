#pragma once

#include "pagepreview.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace tesselvo {

// The texts of a page, where a browser shows characters: the bytes between
// its tags, outside comments, scripts and styles. Each is known by what it
// reads, as the browser's own text nodes are, so that a place in the page's
// bytes and a text the browser shows can be matched either way.
class PageTexts
{
public:
    struct Text
    {
        std::uint64_t start; // its first byte in the page, white space left out
        std::uint64_t end; // just after its last one
        PageTextPlace place;
    };

    PageTexts() = default;
    // `utf8`: the page's bytes are UTF-8, else GBK.
    PageTexts(const QByteArray &page, bool utf8);

    // The text that holds the page's byte at `offset`, or else the first
    // one after it; nothing past the last.
    std::optional<Text> atOrAfter(std::uint64_t offset) const;
    // The text at `place`.
    std::optional<Text> find(const PageTextPlace &place) const;

    const std::vector<Text> &texts() const { return m_texts; }

    // What a text reads once character references are resolved, without
    // its white space: how texts are compared.
    static QString key(const QString &text);

private:
    std::vector<Text> m_texts;
};

} // namespace tesselvo
