#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether a finding on the page's structure stands where its message says:
// at its line and column the source holds a "<" (the finding is about that
// command) or one of the words the message quotes (“表格”, “</表格>”,
// “颜色”). Written apart from the program's own mapping (compiler/pagemap,
// compiler/structure) and from its text layer, so that a fault there is not
// repeated here: the place is counted afresh from the source's bytes, lines
// ending at LF and a two-byte GBK character counting one column.
namespace testsupport {

struct PlaceCheck
{
    bool ok = true;
    std::string why; // when not ok: what is wrong, for a test's failure
    std::uint64_t offset = 0; // the byte the line and column name
};

namespace structureplaces_detail {

inline bool lead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

inline bool trail(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// The words between “ and ” in a UTF-8 message, each split at the
// punctuation that writes a command ("<", "</", ">", "……", "=") and at
// spaces, and made GBK. A word that GBK cannot hold is left out.
inline std::vector<std::string> quotedWords(std::string_view message)
{
    static const std::string_view open = "\u201C", close = "\u201D";
    std::vector<std::string> words;
    iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return words;
    const auto add = [&](std::string_view utf8) {
        if (utf8.empty())
            return;
        std::string out(utf8.size() * 2 + 4, '\0');
        char *in = const_cast<char *>(utf8.data());
        char *outp = out.data();
        size_t inLeft = utf8.size(), outLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
            return;
        out.resize(out.size() - outLeft);
        words.push_back(out);
    };
    for (std::size_t at = message.find(open); at != std::string_view::npos;
         at = message.find(open, at)) {
        at += open.size();
        const std::size_t end = message.find(close, at);
        if (end == std::string_view::npos)
            break;
        const std::string_view quoted = message.substr(at, end - at);
        std::size_t from = 0;
        for (std::size_t i = 0; i <= quoted.size(); ++i) {
            const bool cut = i == quoted.size() || quoted[i] == '<' || quoted[i] == '>'
                || quoted[i] == '/' || quoted[i] == '=' || quoted[i] == ' '
                || quoted.compare(i, 3, "\u2026") == 0;
            if (!cut)
                continue;
            add(quoted.substr(from, i - from));
            if (i < quoted.size() && quoted.compare(i, 3, "\u2026") == 0)
                i += 2;
            from = i + 1;
        }
        at = end + close.size();
    }
    iconv_close(cd);
    return words;
}

} // namespace structureplaces_detail

// Checks one finding: `line` and `column` (from 1, the column in characters)
// against the GBK `source`, and `message` (UTF-8). `start`, the byte the
// finding marks, must be the byte its place names.
inline PlaceCheck checkStructurePlace(std::string_view source, std::uint64_t line,
                                      std::uint64_t column, std::uint64_t start,
                                      std::string_view message)
{
    using namespace structureplaces_detail;
    PlaceCheck result;
    std::uint64_t l = 1, c = 1;
    std::size_t i = 0;
    while (i < source.size() && (l < line || (l == line && c < column))) {
        const auto b = static_cast<unsigned char>(source[i]);
        if (b == '\n') {
            if (l == line) // the column lies past the line's end
                break;
            ++l;
            c = 1;
            ++i;
            continue;
        }
        i += lead(b) && i + 1 < source.size() && trail(static_cast<unsigned char>(source[i + 1]))
            ? 2
            : 1;
        ++c;
    }
    result.offset = i;
    const auto fail = [&](std::string why) {
        result.ok = false;
        result.why = std::to_string(line) + ":" + std::to_string(column) + " " + why + " ("
            + std::string(message) + ")";
        return result;
    };
    for (const std::string_view empty : {"\u201C\u201D", "\u201C<>\u201D", "\u201C</>\u201D"}) {
        if (message.find(empty) != std::string_view::npos)
            return fail("names an empty word");
    }
    if (l != line || c != column || i >= source.size())
        return fail("is past the text or past its line");
    if (i != start)
        return fail("is byte " + std::to_string(i) + " but the finding marks byte "
                    + std::to_string(start));
    if (source[i] == '<')
        return result;
    for (const std::string &word : quotedWords(message)) {
        if (source.compare(i, word.size(), word) == 0)
            return result;
    }
    std::string there(source.substr(i, 8));
    for (char &ch : there) {
        if (static_cast<unsigned char>(ch) < 0x20)
            ch = '?';
    }
    return fail("holds neither a \"<\" nor a word the message quotes: \"" + there + "\"");
}

} // namespace testsupport
