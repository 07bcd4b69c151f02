// Names for the rows of GoogleTest case tables, so that a failure names its case.
#pragma once

#include <cctype>
#include <string>

namespace TestSupport {

// A row's description as a test name: every character that is no letter or digit becomes '_'.
inline std::string rowName(std::string description)
{
    for (char &c : description) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return description;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for parameters with a `name` member.
struct NamedRow
{
    template <typename Info> std::string operator()(const Info &info) const
    {
        return rowName(info.param.name);
    }
};

} // namespace TestSupport
