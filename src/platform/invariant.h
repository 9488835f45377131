// The internal invariants of a hand-over between threads. One broken is a
// fault of ours, no failure of the user's run: as an assert does, the check
// tells it on standard error and aborts where it stands, before a wrong
// state does harm.
#pragma once

#include <cstdio>
#include <cstdlib>

// `part` and `what` are string literals: "<part> invariant broken: <what>".
#define TRAVO_CHECK(holds, part, what)                                \
    do {                                                              \
        if (!(holds)) {                                               \
            std::fputs(part " invariant broken: " what "\n", stderr); \
            std::abort();                                             \
        }                                                             \
    } while (false)

// The checks that walk a whole structure, too slow for every build: in a
// Debug build, and in any build with TRAVO_CHECKS.
#if !defined(NDEBUG) || defined(TRAVO_CHECKS)
#define TRAVO_CHECKING 1
#else
#define TRAVO_CHECKING 0
#endif
