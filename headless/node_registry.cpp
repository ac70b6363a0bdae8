/*
 * Keeps a process-wide map from unique ID to a node pointer that it does not own. Nodes register
 * on construction and unregister on destruction. A saved ID can be claimed again through
 * registerNodeAs. IDs start at 1, so a fresh ID is never 0.
 */
#include "headless/node_registry.h"

#include <unordered_map>

namespace headless {

namespace {

// A function-local static is built on first use, so nodes constructed during static initialisation
// still find the map.
std::unordered_map<uint64_t, HostNode*>& registry() {
    static std::unordered_map<uint64_t, HostNode*> nodes;
    return nodes;
}

uint64_t g_nextUid = 1;

} // namespace

uint64_t registerNode(HostNode* node) {
    // Skips IDs already taken by registerNodeAs, so a fresh ID never replaces a live entry.
    while (registry().count(g_nextUid) != 0) {
        ++g_nextUid;
    }
    const uint64_t uid = g_nextUid++;
    registry()[uid] = node;
    return uid;
}

uint64_t registerNodeAs(HostNode* node, uint64_t uid) {
    if (uid == 0 || registry().count(uid) != 0) {
        return registerNode(node);
    }
    registry()[uid] = node;
    // Moves the counter past a restored ID; e.g. restoring 500 makes the next fresh ID at least
    // 501.
    if (uid >= g_nextUid) {
        g_nextUid = uid + 1;
    }
    return uid;
}

void unregisterNode(uint64_t uid) {
    registry().erase(uid);
}

HostNode* findRegisteredNode(uint64_t uid) {
    const auto it = registry().find(uid);
    return it == registry().end() ? nullptr : it->second;
}

void reserveNodes(std::size_t count) {
    registry().reserve(registry().size() + count);
}

std::size_t liveNodeCount() {
    return registry().size();
}

} // namespace headless
