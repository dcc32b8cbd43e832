#pragma once

#include "gbk/gbkbytes.h"
#include "gbkconv.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Loads translation examples kept as data (see examples.txt).
namespace testsupport {

struct Example
{
    int line; // where the "in:" line stands, for failure messages
    std::string input;
    std::string expected;
    bool hasExpected = false;
};

inline void PrintTo(const Example &example, std::ostream *os)
{
    *os << "examples.txt line " << example.line;
}

// Turns a UTF-8 data line into GBK bytes, then resolves the escapes. The
// escapes are looked for on character boundaries only, since 0x5C is also a
// GBK trail byte.
inline std::string decodeDataLine(const std::string &utf8)
{
    const std::string gbk = utf8ToGbk(utf8);
    std::string out;
    for (std::size_t i = 0; i < gbk.size();) {
        const std::size_t len = tesselvo::gbk::charLengthAt(gbk, i);
        if (len == 2 || gbk[i] != '\\' || i + 1 >= gbk.size()) {
            out.append(gbk, i, len);
            i += len;
            continue;
        }
        const char kind = gbk[i + 1];
        if (kind == 'r')
            out += '\r';
        else if (kind == 'n')
            out += '\n';
        else if (kind == '\\')
            out += '\\';
        else if (kind == 'x' && i + 3 < gbk.size()) {
            out += static_cast<char>(std::stoi(gbk.substr(i + 2, 2), nullptr, 16));
            i += 4;
            continue;
        } else
            throw std::runtime_error("bad escape in: " + utf8);
        i += 2;
    }
    return out;
}

// A whole UTF-8 data file as GBK bytes, taken as it stands (no escapes).
inline std::string loadGbkFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return utf8ToGbk(utf8);
}

inline std::vector<Example> loadExamples(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<Example> examples;
    std::string line;
    int number = 0;
    const auto payload = [](const std::string &l, std::size_t prefix) {
        return l.size() > prefix && l[prefix] == ' ' ? l.substr(prefix + 1) : l.substr(prefix);
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("in:", 0) == 0) {
            if (!examples.empty() && !examples.back().hasExpected)
                throw std::runtime_error("in: without out: at line " + std::to_string(number));
            examples.push_back({number, decodeDataLine(payload(line, 3)), {}});
        } else if (line.rfind("out:", 0) == 0) {
            if (examples.empty())
                throw std::runtime_error("out: without in: at line " + std::to_string(number));
            examples.back().expected = decodeDataLine(payload(line, 4));
            examples.back().hasExpected = true;
        } else if (!line.empty() && line[0] != '#') {
            throw std::runtime_error("unexpected line " + std::to_string(number));
        }
    }
    if (!examples.empty() && !examples.back().hasExpected)
        throw std::runtime_error("the last in: has no out:");
    return examples;
}

} // namespace testsupport
