// A bounded ring between one producer and one consumer, with no lock: the
// producer writes a slot and then moves the tail past it, the consumer moves
// what it wants out of the slots it sees and then moves the head past them.
// A side with several threads serializes them itself.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace travo::host {

template <class T, size_t N>
class SpscRing {
public:
    // The producer's: false, and v left as it was, when the ring is full.
    bool push(T&& v) {
        const size_t t = tail_.load(std::memory_order_relaxed);
        if (t - head_.load(std::memory_order_acquire) == N) return false;
        slots_[t % N] = std::move(v);
        tail_.store(t + 1, std::memory_order_release);
        return true;
    }
    // The producer's: how many it may still push.
    size_t room() const { return N - (tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire)); }

    // The consumer's: the slots from head() to tail() hold what was pushed,
    // in its order; each is the consumer's until it moves the head past it.
    // What it leaves in a slot is the producer's to overwrite.
    size_t head() const { return head_.load(std::memory_order_relaxed); }
    size_t tail() const { return tail_.load(std::memory_order_acquire); }
    T& at(size_t i) { return slots_[i % N]; }
    void consume_to(size_t h) { head_.store(h, std::memory_order_release); }
    bool pop(T& out) {
        const size_t h = head();
        if (h == tail()) return false;
        out = std::move(at(h));
        consume_to(h + 1);
        return true;
    }

private:
    std::array<T, N> slots_{};
    // Counts that only grow; apart, so the two sides do not share a cache line.
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace travo::host
