// Positions of objects in a list, by object: open addressing over one array of pairs, so that a
// look-up reads one slot (rarely a few neighbouring ones) instead of a bucket and a node per
// entry. The walks of the export look up every object they meet, and documents hold hundreds of
// thousands.
#pragma once

#include <cstddef>
#include <vector>

class HostObject;

class ObjectIndex {
public:
    static constexpr std::size_t kNone = std::size_t(-1);

    // The position stored for `object`; kNone when none is (always for null).
    std::size_t find(const HostObject* object) const;
    // Stores `position` for `object` unless it has one already. True when stored; false for a
    // known or null object. Throws std::bad_alloc.
    bool insert(const HostObject* object, std::size_t position);
    std::size_t size() const { return used_; }
    // Forgets every object; keeps the memory for the next use of about as many.
    void clear();

private:
    struct Slot {
        const HostObject* object = nullptr;
        std::size_t position = 0;
    };
    std::size_t home(const HostObject* object) const;
    // A power of two, at most half of it used; empty until the first insert.
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};
