#pragma once


#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tesselvo {

// A text of the page as the person sees it: its characters without white
// space, and how many texts that read the same come before it in the page.
struct PageTextPlace
{
    QString text;
    int occurrence = 0;

    bool operator==(const PageTextPlace &o) const
    {
        return text == o.text && occurrence == o.occurrence;
    }
};


// The texts of a page, where a browser shows characters: the bytes between
// its tags, outside comments, scripts and styles. Each is known by what it
// reads, as the browser's own text nodes are, so that a place in the page's
// bytes and a text the browser shows can be matched either way.
class PageTexts
{
public:
    // Known by a hash of what it reads, so that a large page's texts cost
    // little to keep, copy and let go; what it reads is read again when
    // asked for.
    struct Text
    {
        std::uint64_t start; // its first byte in the page, white space left out
        std::uint64_t end; // just after its last one
        std::size_t hash; // of its key()
        int occurrence; // of texts with the same hash before it
    };

    PageTexts() = default;
    // `utf8`: the page's bytes are UTF-8, else GBK. The page is kept.
    PageTexts(const QByteArray &page, bool utf8);

    // The text that holds the page's byte at `offset`, or else the first
    // one after it; nothing past the last.
    std::optional<Text> atOrAfter(std::uint64_t offset) const;
    // The text at `place`.
    std::optional<Text> find(const PageTextPlace &place) const;
    PageTextPlace place(const Text &text) const;

    const std::vector<Text> &texts() const { return m_texts; }

    // What a text reads once character references are resolved, without
    // its white space: how texts are compared.
    static QString key(const QString &text);

private:
    QString read(const Text &text) const;

    QByteArray m_page;
    bool m_utf8 = false;
    std::vector<Text> m_texts;
};

} // namespace tesselvo
