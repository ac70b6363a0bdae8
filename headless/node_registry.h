// Every live node of the headless host by its unique ID, so that links resolve in constant time.
#pragma once

#include <cstddef>
#include <cstdint>

class HostNode;

namespace headless {

// Registers `node` under a fresh ID and returns it (never 0).
uint64_t registerNode(HostNode* node);
// Registers `node` under `uid` when no live node holds it, else under a fresh ID; returns the ID.
uint64_t registerNodeAs(HostNode* node, uint64_t uid);
void unregisterNode(uint64_t uid);
HostNode* findRegisteredNode(uint64_t uid);
// Room for `count` more live nodes, so that a load of many nodes does not grow the registry
// step by step.
void reserveNodes(std::size_t count);
// How many nodes live, for tests that look for nodes left behind.
std::size_t liveNodeCount();

} // namespace headless
