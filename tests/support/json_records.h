// What Python's json module reads from a travo --json file: "KIND TYPE HEX"
// a record, HEX the path's bytes, and the summary's status.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/run_exe.h"

namespace travo::test {

inline std::string hex_of(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::set<std::string> read_json_records(const std::string& file, const std::string& cwd,
                                               const std::string& scratch, int& status) {
    ExeResult r = run_exe(TRAVO_PYTHON, {std::string(TRAVO_SOURCE_DIR) + "/tests/e2e/check_json_lines.py", file}, {},
                          cwd, scratch);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::set<std::string> records;
    std::istringstream in(r.out);
    status = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("status ", 0) == 0)
            status = std::stoi(line.substr(7));
        else
            records.insert(line);
    }
    return records;
}

}  // namespace travo::test
