// Attribute layouts as text: what the attribute manager shows of a node, entry by entry, with the
// entries the node hides and the values it holds. For people (tolvane-host) and tests.
#pragma once

#include "headless/host.h"

#include <string>

namespace headless {

// One line per entry in layout order, indented two blanks per enclosing group:
//   ID KIND NAME "LABEL"[ = VALUE][ {CHOICE "LABEL", ...}] (shown|hidden)
// VALUE is the node's parameter of that ID when it has one (bool as true/false, reals and vectors
// in the shortest form that reads back, texts quoted, links as "-> NAME" or "-> none"); a cycle
// lists its choices. "hidden" marks an entry the user does not see: hidden itself or inside a
// hidden group.
std::string printLayout(const HDescription& description, const HostNode& node);

} // namespace headless
