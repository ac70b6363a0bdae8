/*
 * Linear probing over the slot array: find and insert both start at the slot home() picks and step
 * to the next one, wrapping at the end. An entry therefore always sits between its home and the
 * first empty slot, and insert grows the table before it passes half full, so find always meets an
 * empty slot to stop at.
 */
#include "export/object_index.h"

#include <cstdint>

std::size_t ObjectIndex::home(const HostObject* object) const {
    // Objects are aligned, so their low address bits say little: the multiply spreads the others
    // over the bits that choose the slot.
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return std::size_t(h) & (slots_.size() - 1);
}

std::size_t ObjectIndex::find(const HostObject* object) const {
    if (object == nullptr || slots_.empty()) {
        return kNone;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(object);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.object == object) {
            return slot.position;
        }
        if (slot.object == nullptr) {
            return kNone;
        }
    }
}

bool ObjectIndex::insert(const HostObject* object, std::size_t position) {
    if (object == nullptr || find(object) != kNone) {
        return false;
    }
    // Growth comes before placing: the first insert makes 32 slots, and at 16 used of 32 the check
    // is 17 * 2 > 32, so the table doubles to 64 and every old entry is inserted again at its new
    // home.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() < 16 ? 32 : slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.object != nullptr) {
                insert(slot.object, slot.position);
            }
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(object);
    while (slots_[i].object != nullptr) {
        i = (i + 1) & mask;
    }
    slots_[i] = {object, position};
    ++used_;
    return true;
}

void ObjectIndex::clear() {
    if (used_ != 0) {
        slots_.assign(slots_.size(), Slot());
        used_ = 0;
    }
}
