// The drive table: which host directory each drive letter stands for, and
// the drive's volume label.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace travo::host {

struct Drive {
    std::string root;  // canonical host directory
    std::optional<std::string> label;
};

using DriveTable = std::array<std::optional<Drive>, 26>;

// What parsing needs to know of the host: the canonical form of a directory
// (nullopt when it is missing or not a directory), why a directory has none
// ("does not exist", "is not a directory", ...), and whether it lies on a RAM
// file system.
struct DirProbe {
    std::function<std::optional<std::string>(const std::string&)> canonical_dir;
    std::function<std::string(const std::string&)> dir_fault;
    std::function<bool(const std::string&)> on_ram_fs;
};

// Parses "L=DIR[|LABEL];..." (or the default table when text is null).
// On a fault, error names the variable and the fault and nullopt is returned;
// the caller puts the program's name in front.
std::optional<DriveTable> parse_drive_table(const char* text, const DirProbe& probe, std::string& error);

// The drive whose directory holds the canonical host path (the longest such
// root), -1 when none does.
int drive_holding(const DriveTable& table, const std::string& path);
// The table as the user sees it: "C=/dir;D=/other", labels left out.
std::string drive_table_text(const DriveTable& table);

// The label the host gives a drive without one on a RAM file system: the
// one that marks a fast drive.
inline constexpr const char* kRamDiskLabel = kFastDriveLabel;

}  // namespace travo::host
