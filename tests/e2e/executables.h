// The two executables as test parameters.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace travo::test {

struct Exe {
    const char* path;
    bool dos;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of Exe.
inline void PrintTo(const Exe& e, std::ostream* os) { *os << (e.dos ? "DOS" : "OS/2"); }

inline auto both_executables() { return testing::Values(Exe{TRAVO_DOS_EXE, true}, Exe{TRAVO_OS2_EXE, false}); }
// Test names may hold letters, digits and underscores, hence Os2 and not OS/2.
inline std::string executable_name(const testing::TestParamInfo<Exe>& info) { return info.param.dos ? "Dos" : "Os2"; }

}  // namespace travo::test
