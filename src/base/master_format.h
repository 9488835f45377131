// The lines of the master file.
#pragma once

#include <cstdint>
#include <string>

namespace travo {

// Packed DOS date and time words as the decimal DDMMYY and HHMMSS numbers.
int32_t date_number(uint16_t packed);
int32_t time_number(uint16_t packed);

// "%-12s %8ld %02d%02d%02d %02d%02d%02d %02X\n": the size field widens as needed.
std::string entry_line(const std::string& shade_name, int64_t size, int32_t date, int32_t time, unsigned attrib);
void append_entry_line(std::string& line, const std::string& shade_name, int64_t size, int32_t date, int32_t time,
                       unsigned attrib);
std::string end_marker_line(const std::string& dir);

inline constexpr const char* kEndMarker = "DIRECTORYEND";

}  // namespace travo
