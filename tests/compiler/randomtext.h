#pragma once

// Texts for the engine's tests, and bytes shown readably in their messages.

#include "compiler/translationtable.h"
#include "gbkconv.h"

#include <random>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Texts built from the pieces that make translation interesting: whole
// keywords, their halves and single bytes, ASCII, line ends and stray bytes.
inline std::string randomText(std::mt19937 &rng)
{
    const auto &table = tesselvo::translationTable();
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<std::size_t> row(0, table.size() - 1);
    std::uniform_int_distribution<int> pieces(0, 40);
    std::string t;
    for (int n = pieces(rng); n > 0; --n) {
        const std::string_view k = table[row(rng)].keyword;
        switch (kind(rng)) {
        case 0:
        case 1:
            t += k;
            break;
        case 2:
            t += k.substr(0, std::uniform_int_distribution<std::size_t>(1, k.size() - 1)(rng));
            break;
        case 3:
            t += k.substr(std::uniform_int_distribution<std::size_t>(1, k.size() - 1)(rng));
            break;
        case 4:
            t += "<=a ";
            break;
        case 5:
            t += (rng() & 1) ? "\r\n" : "\n";
            break;
        case 6:
            t += static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(rng));
            break;
        default:
            t += utf8ToGbk("盎恍小");
            break;
        }
    }
    return t;
}

} // namespace testsupport
