/*
 * Passes used listings back to their worker through a bounded ring; take clears one but keeps its
 * room, and drops those whose room is past the limits.
 */
#include "platform/host/spare_listings.h"

#include <memory>
#include <utility>

namespace travo::host {

void SpareListings::give_back(Listing&& l) {
    std::lock_guard<std::mutex> hold(givers_);
    // A listing waiting in the ring with its home still set would keep this object alive in a
    // cycle.
    l.home.reset();
    ring_.push(std::move(l));  // else it stays the caller's to free
}

bool SpareListings::take(Listing& out) {
    Listing spare;
    while (ring_.pop(spare)) {
        if (spare.entries.capacity() > kKeptEntries || spare.names.capacity() > kKeptNames) {
            spare = Listing{};
            continue;
        }
        spare.clear_keeping_room();
        out = std::move(spare);
        return true;
    }
    return false;
}

void give_back(Listing&& l) {
    if (std::shared_ptr<SpareListings> home = std::move(l.home)) home->give_back(std::move(l));
}

}  // namespace travo::host
