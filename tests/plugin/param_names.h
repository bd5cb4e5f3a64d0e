// Names of parameterised test cases: the words that say what a case is become
// its test name ("cr at the excess" -> "cr_at_the_excess"), so the ctest
// listing is stable from run to run and reads as a list of cases.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace kivotest {

inline std::string CaseName(std::string_view words) {
    std::string name;
    for (const char ch : words) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// INSTANTIATE_TEST_SUITE_P's name generator for cases that carry their words
// in the member `Member`.
template <auto Member>
struct NamedBy {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param.*Member);
    }
};

}  // namespace kivotest
