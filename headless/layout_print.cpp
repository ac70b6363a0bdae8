/*
 * Renders a node's attribute layout as plain text, one line per description entry. printLayout
 * walks the entries in order and keeps a map from entry ID to indent level, so an entry is
 * indented one step deeper than its group. For each entry it prints the value stored in the node's
 * container, through valueText, and the entry's choices. The helpers quote texts and write reals
 * in their shortest round-trip form.
 */
#include "headless/layout_print.h"

#include "headless/node_registry.h"
#include "plugin/host/node.h"

#include <charconv>
#include <map>
#include <sstream>

namespace headless {

namespace {

// The shortest text that reads back as the same value.
std::string realText(Real value) {
    // 64 bytes is ample for the shortest form of any float or double, so the result is not checked
    // for overflow.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Only double quotes and backslashes are escaped, e.g. a"b becomes "a\"b"; every other byte is
// copied unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string valueText(const HostValue& value) {
    switch (value.type()) {
    case HostValueType::None:
        return "none";
    case HostValueType::Bool:
        return *value.get<bool>() ? "true" : "false";
    case HostValueType::Int:
        return std::to_string(*value.get<int32_t>());
    case HostValueType::Real:
        return realText(*value.get<Real>());
    case HostValueType::Vector: {
        const Vector& v = *value.get<Vector>();
        return "(" + realText(v.x) + ", " + realText(v.y) + ", " + realText(v.z) + ")";
    }
    case HostValueType::String:
        return quoted(*value.get<std::string>());
    case HostValueType::Filename:
        return quoted(value.get<HostFilename>()->text());
    case HostValueType::Link: {
        // A link whose ID no live node holds prints as "-> none", the same as an empty link.
        const HostNode* node = findRegisteredNode(value.get<HostLink>()->node);
        return node != nullptr ? "-> " + quoted(node->name()) : "-> none";
    }
    case HostValueType::Custom:
        return "custom " + std::to_string(value.get<HostCustomData>()->type);
    }
    // Reached only for a type value outside the cases above.
    return "";
}

} // namespace

std::string printLayout(const HDescription& description, const HostNode& node) {
    std::map<int32_t, int> depth;
    std::ostringstream out;
    for (const DescriptionEntry& e : description.entries()) {
        const auto parent = depth.find(e.group);
        // Group 0, or a group not yet listed, puts the entry at the left margin. E.g. 10 in group
        // 0 is level 0, 11 in group 10 is level 1, and 12 in group 11 is level 2 with four blanks.
        const int level = e.group == 0 || parent == depth.end() ? 0 : parent->second + 1;
        depth[e.id] = level;
        out << std::string(std::size_t(level) * 2, ' ') << e.id << ' ' << e.kind << ' '
            << (e.name.empty() ? "-" : e.name) << ' ' << quoted(e.label);
        // Reads the container directly rather than through getParameter, so values a plug-in
        // answers itself do not appear.
        if (const HostValue* value = node.data().find(e.id)) {
            out << " = " << valueText(*value);
        }
        if (!e.choices.empty()) {
            out << " {";
            for (std::size_t i = 0; i < e.choices.size(); ++i) {
                out << (i ? ", " : "") << e.choices[i].value << ' ' << quoted(e.choices[i].label);
            }
            out << '}';
        }
        out << (description.isShown(e.id) ? " (shown)" : " (hidden)") << '\n';
    }
    return out.str();
}

} // namespace headless
