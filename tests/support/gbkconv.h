#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>

// UTF-8 to GBK for test data, so that cases can be written in readable
// Chinese. Independent of the program's own text layer.
namespace testsupport {

inline std::string utf8ToGbk(std::string_view utf8)
{
    iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP936 converter");
    std::string out(utf8.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(utf8.data());
    char *outp = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        throw std::runtime_error("not GBK: " + std::string(utf8));
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace testsupport
