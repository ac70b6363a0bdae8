// The index of instanced objects: every stored position found again through growth, the first
// position of an object kept, and nothing found that was not stored.
#include "export/object_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Addresses as objects have them (aligned, close together), never dereferenced.
const HostObject* objectAt(std::size_t k) {
    return reinterpret_cast<const HostObject*>(uintptr_t(0x10000) + k * 64);
}

TEST(ObjectIndex, FindsEveryStoredObjectThroughGrowthAndNothingElse) {
    ObjectIndex index;
    EXPECT_EQ(index.find(objectAt(1)), ObjectIndex::kNone);
    EXPECT_EQ(index.find(nullptr), ObjectIndex::kNone);
    EXPECT_FALSE(index.insert(nullptr, 0));
    constexpr std::size_t kCount = 5000;
    for (std::size_t k = 0; k < kCount; ++k) {
        ASSERT_TRUE(index.insert(objectAt(2 * k), k));
        // A second position for a known object is refused; the first stays.
        ASSERT_FALSE(index.insert(objectAt(2 * k), k + 1));
    }
    EXPECT_EQ(index.size(), kCount);
    for (std::size_t k = 0; k < kCount; ++k) {
        ASSERT_EQ(index.find(objectAt(2 * k)), k);
        ASSERT_EQ(index.find(objectAt(2 * k + 1)), ObjectIndex::kNone);
    }
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(objectAt(0)), ObjectIndex::kNone);
    EXPECT_TRUE(index.insert(objectAt(0), 7));
    EXPECT_EQ(index.find(objectAt(0)), 7u);
}

} // namespace
