// The message slots of the status box: a place inside the message window
// and a colour each.
#pragma once

namespace travo {

enum Slot : int {
    SLOT_STATUS = 0,
    SLOT_NOTICE = 1,
    SLOT_ALERT = 2,
    SLOT_MODE = 3,
    SLOT_DIR = 4,
    SLOT_MASTER = 5,
    SLOT_OUTPUT = 6,
    SLOT_ITEMS = 7,
    SLOT_MATCHES = 8,
    SLOT_MISSING = 9,
    SLOT_MISCOMPARES = 10,
    SLOT_EXTRAS = 11,
    SLOT_INCLUDE = 12,
    SLOT_EXCLUDE = 13,
};
inline constexpr int kSlotCount = SLOT_EXCLUDE + 1;

enum Color : int {
    COLOR_LIGHT_GREY = 7,
    COLOR_LIGHT_GREEN = 10,
    COLOR_LIGHT_CYAN = 11,
    COLOR_LIGHT_RED = 12,
    COLOR_LIGHT_MAGENTA = 13,
    COLOR_YELLOW = 14,
    COLOR_WHITE = 15,
};

struct SlotPlace {
    int color;
    int col;
    int row;
};

inline constexpr SlotPlace kSlots[kSlotCount] = {
    {COLOR_LIGHT_GREEN, 6, 11},  {COLOR_LIGHT_MAGENTA, 6, 11}, {COLOR_LIGHT_RED, 6, 11},  {COLOR_YELLOW, 13, 6},
    {COLOR_WHITE, 17, 7},        {COLOR_WHITE, 17, 8},         {COLOR_WHITE, 17, 9},      {COLOR_LIGHT_GREEN, 18, 13},
    {COLOR_LIGHT_GREEN, 37, 13}, {COLOR_LIGHT_RED, 13, 14},    {COLOR_LIGHT_RED, 32, 14}, {COLOR_LIGHT_RED, 46, 14},
    {COLOR_WHITE, 21, 9},        {COLOR_WHITE, 45, 9},
};

// Width of a message on the message line; shorter texts are filled to it.
inline constexpr int kMessageWidth = 42;

}  // namespace travo
