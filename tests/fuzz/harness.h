// The checks the fuzz targets run on each input, shared with the ordinary
// tests that replay the corpora. Each gives an empty text when every
// property holds, else what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace travo::fuzz {

// The bytes as a master file, compared with a small fixed tree.
std::string check_master_file(const uint8_t* data, size_t size);
// The bytes as an argument vector, one argument a line, on the same tree.
std::string check_command_line(const uint8_t* data, size_t size);
// A name and a pattern, a NUL between them, against the matcher's rules.
std::string check_wildcard(const uint8_t* data, size_t size);

}  // namespace travo::fuzz
