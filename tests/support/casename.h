#pragma once

// The name GoogleTest gives a case of a table: the case's `name`, each
// character that is no letter or digit made '_', as GoogleTest takes no
// other.

#include <cctype>
#include <string>

namespace testsupport {

struct CaseName
{
    template<typename Info>
    std::string operator()(const Info &info) const
    {
        std::string name = info.param.name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace testsupport
