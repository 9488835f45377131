// The option bits of a run.
#pragma once

#include <cstdint>

namespace travo {

using OptionFlags = uint32_t;

// Each option is one bit of its own, so options combine with | and are tested with &. A new one
// must take a bit that no other holds.
inline constexpr OptionFlags OPT_CREATE = 0x0001;
inline constexpr OptionFlags OPT_NO_UPDATE = 0x0002;
inline constexpr OptionFlags OPT_SUBTREE = 0x0004;
inline constexpr OptionFlags OPT_SIZE = 0x0008;
inline constexpr OptionFlags OPT_DATE = 0x0010;
inline constexpr OptionFlags OPT_TIME = 0x0020;
inline constexpr OptionFlags OPT_MODE = 0x0040;
inline constexpr OptionFlags OPT_BATCH = 0x0080;
inline constexpr OptionFlags OPT_VERBOSE = 0x0100;
inline constexpr OptionFlags OPT_NO_DOTS = 0x0200;
inline constexpr OptionFlags OPT_EXCLUDE_DS = 0x0400;
inline constexpr OptionFlags OPT_REMOVE = 0x0800;
inline constexpr OptionFlags OPT_NO_OUTPUT = 0x1000;
inline constexpr OptionFlags OPT_INCLUDE = 0x2000;
inline constexpr OptionFlags OPT_EXCLUDE = 0x4000;
// This bit lies above the low 16, so a 16-bit variable would lose it.
inline constexpr OptionFlags OPT_EXCLUDE_DIRS = 0x10000;

// The same three options that kPatternLists pairs with a list; a list added there needs its bit
// here too.
inline constexpr OptionFlags OPT_ANY_LIST = OPT_INCLUDE | OPT_EXCLUDE | OPT_EXCLUDE_DIRS;
inline constexpr OptionFlags OPT_ANY_PROPERTY = OPT_SIZE | OPT_DATE | OPT_TIME | OPT_MODE;
// Compare mode without an option argument: S D T A W.
inline constexpr OptionFlags OPT_COMPARE_DEFAULTS = OPT_SIZE | OPT_DATE | OPT_TIME | OPT_MODE | OPT_NO_DOTS;
// 0x08 + 0x10 + 0x20 + 0x40 + 0x200 = 0x278.
static_assert(OPT_COMPARE_DEFAULTS == 0x278);

// An option as the status box and the report show it: "YES" for a non-zero
// flag, "NO " for zero.
inline const char* yes_no(OptionFlags flag) { return flag ? "YES" : "NO "; }

}  // namespace travo
