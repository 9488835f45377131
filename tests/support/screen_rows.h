// Reading the status box back from the virtual screen.
#pragma once

#include <string>

#include "support/fake_platform.h"

namespace travo::test {

// Screen row of a window row of the message window.
inline int screen_row(int window_row) { return window_row + 4; }
inline int screen_col(int window_col) { return window_col + 14; }

// The text shown in a slot's place, `cells` cells long, on a platform double
// or a console double.
template <class Shown>
std::string slot_text(Shown& shown, int window_col, int window_row, size_t cells) {
    return shown.text_at(screen_col(window_col), screen_row(window_row), cells);
}

}  // namespace travo::test
