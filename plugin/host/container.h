// Integer-keyed parameter containers. Every plug-in node keeps its settings in one, under IDs that
// are stored in users' documents.
#pragma once

#include "plugin/host/filename.h"
#include "plugin/host/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class HostDocument;
class HostNode;

// A link to a node, stored by the node's document-wide unique ID so that it survives saving and
// loading; it resolves to nothing once the node is gone.
struct HostLink {
    uint64_t node = 0;
    bool operator==(const HostLink& o) const { return node == o.node; }
};

// Data of a host-defined custom type (such as the bitmap button, type 1001053).
struct HostCustomData {
    int32_t type = 0;
    std::string data;
    bool operator==(const HostCustomData& o) const { return type == o.type && data == o.data; }
};

enum class HostValueType { None, Bool, Int, Real, Vector, String, Filename, Link, Custom };

// One parameter value. Texts, file names and custom data are kept behind a shared pointer to an
// unchangeable copy, so that a value is 24 bytes rather than 48: a document of a million
// instances holds about six values per object, and copies of a node share its texts.
class HostValue {
public:
    HostValue() = default;
    HostValue(bool v) : v_(v) {}
    HostValue(int32_t v) : v_(v) {}
    HostValue(Real v) : v_(v) {}
    HostValue(const Vector& v) : v_(v) {}
    HostValue(std::string v) : v_(box(std::move(v))) {}
    HostValue(const char* v) : v_(box(std::string(v))) {}
    HostValue(HostFilename v) : v_(box(std::move(v))) {}
    HostValue(HostLink v) : v_(v) {}
    HostValue(HostCustomData v) : v_(box(std::move(v))) {}
    // Copied only, never moved: a moved-from value would hold no text at all.
    HostValue(const HostValue&) = default;
    HostValue& operator=(const HostValue&) = default;

    HostValueType type() const { return HostValueType(v_.index()); }
    template <class T> const T* get() const {
        if constexpr (kBoxed<T>) {
            const Box<T>* b = std::get_if<Box<T>>(&v_);
            return b != nullptr ? b->get() : nullptr;
        } else {
            return std::get_if<T>(&v_);
        }
    }
    bool operator==(const HostValue& o) const;
    bool operator!=(const HostValue& o) const { return !(*this == o); }

private:
    template <class T> using Box = std::shared_ptr<const T>;
    template <class T>
    static constexpr bool kBoxed =
        std::is_same_v<T, std::string> || std::is_same_v<T, HostFilename> ||
        std::is_same_v<T, HostCustomData>;
    template <class T> static Box<T> box(T v) { return std::make_shared<const T>(std::move(v)); }

    // In the order of HostValueType.
    std::variant<std::monostate, bool, int32_t, Real, Vector, Box<std::string>, Box<HostFilename>,
                 HostLink, Box<HostCustomData>>
        v_;
};

// Reads pass the default that a missing or mismatched parameter gives. Numbers convert among bool,
// integer and real the way the host's containers do: a bool reads as 0 or 1, a real read as an
// integer is truncated toward zero, and any non-zero number reads as true.
//
// The values are kept in one array sorted by ID rather than a tree: a node holds a few to a few
// hundred of them, and a document of a million instances holds a million containers, where a
// tree node per value costs twice the memory and an allocation each. Pointers and references to
// values stay valid only until the container is next changed.
class HostContainer {
public:
    using Entry = std::pair<int32_t, HostValue>;

    bool has(int32_t id) const { return find(id) != nullptr; }
    HostValueType type(int32_t id) const;
    void remove(int32_t id);
    void clear() { values_.clear(); }
    bool empty() const { return values_.empty(); }

    bool getBool(int32_t id, bool def = false) const;
    int32_t getInt(int32_t id, int32_t def = 0) const;
    Real getReal(int32_t id, Real def = 0) const;
    Vector getVector(int32_t id, const Vector& def = Vector()) const;
    std::string getString(int32_t id, const std::string& def = std::string()) const;
    HostFilename getFilename(int32_t id, const HostFilename& def = HostFilename()) const;
    HostCustomData getCustom(int32_t id) const;
    // The linked node if it still exists in `doc` and, when `type` is not 0, is of that type.
    HostNode* getLink(int32_t id, const HostDocument* doc, int32_t type = 0) const;
    HostLink getLinkValue(int32_t id) const;
    const HostValue* find(int32_t id) const;

    void setBool(int32_t id, bool v) { slot(id) = HostValue(v); }
    void setInt(int32_t id, int32_t v) { slot(id) = HostValue(v); }
    void setReal(int32_t id, Real v) { slot(id) = HostValue(v); }
    void setVector(int32_t id, const Vector& v) { slot(id) = HostValue(v); }
    void setString(int32_t id, const std::string& v) { slot(id) = HostValue(v); }
    void setFilename(int32_t id, const HostFilename& v) { slot(id) = HostValue(v); }
    void setCustom(int32_t id, const HostCustomData& v) { slot(id) = HostValue(v); }
    // A null node clears the link (the parameter then resolves to nothing).
    void setLink(int32_t id, const HostNode* node);
    void set(int32_t id, const HostValue& v) { slot(id) = v; }

    // In ascending ID order.
    const std::vector<Entry>& values() const { return values_; }
    bool operator==(const HostContainer& o) const { return values_ == o.values_; }

private:
    // The value stored under `id`, made (empty) in its place in the order when missing.
    HostValue& slot(int32_t id);

    std::vector<Entry> values_;
};
