// A program with the faults the sanitizers are there to find, one chosen by
// its argument, so that the tests can show a report in a started program
// fails the test that started it. Built in the sanitizer builds only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

volatile int sink;

int read_past_end() {
    int* a = static_cast<int*>(std::malloc(4 * sizeof(int)));
    if (!a) return 1;
    std::memset(a, 0, 4 * sizeof(int));
    volatile int at = 4;
    sink = a[at];
    std::free(a);
    return 0;
}

int overflow() {
    volatile int big = 2147483647;
    sink = big + 1;
    return 0;
}

void* volatile lost;

int leak() {
    lost = std::malloc(64);
    lost = nullptr;
    return 0;
}

int race() {
    static int shared;
    std::thread other([] { ++shared; });
    ++shared;
    other.join();
    sink = shared;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    if (std::strcmp(what, "read-past-end") == 0) return read_past_end();
    if (std::strcmp(what, "overflow") == 0) return overflow();
    if (std::strcmp(what, "leak") == 0) return leak();
    if (std::strcmp(what, "race") == 0) return race();
    if (std::strcmp(what, "nothing") == 0) return 0;
    std::fprintf(stderr, "usage: probe read-past-end|overflow|leak|race|nothing\n");
    return 2;
}
