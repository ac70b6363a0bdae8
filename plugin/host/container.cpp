/*
 * Stores a node's parameters as one ID-sorted vector of (ID, HostValue) pairs, kept in order by
 * inserting every new ID at its binary-search position in slot. Every lookup, write and removal
 * first finds that position with lowerBound. The typed getters return the stored value, convert
 * among bool, integer and real, or fall back to the caller's default. Link parameters hold only a
 * node's unique ID and are resolved against a document on each read.
 */
#include "plugin/host/container.h"

#include "plugin/host/document.h"
#include "plugin/host/node.h"

#include <algorithm>

namespace {

template <class T> bool sameValue(const T& a, const T& b) {
    return a == b;
}

// Boxed values are the same when their contents are.
template <class T>
bool sameValue(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    // Boxes come only from make_shared, so comparing the pointers first skips the content
    // comparison for copies sharing one box.
    return a == b || *a == *b;
}

} // namespace

bool HostValue::operator==(const HostValue& o) const {
    // Equal indices guarantee that the std::get below holds the same alternative and cannot throw.
    if (v_.index() != o.v_.index()) {
        return false;
    }
    return std::visit(
        [&o](const auto& mine) {
            using Alternative = std::decay_t<decltype(mine)>;
            return sameValue(mine, std::get<Alternative>(o.v_));
        },
        v_);
}

HostValueType HostContainer::type(int32_t id) const {
    const HostValue* v = find(id);
    // A missing ID reports None, the same as a stored empty value.
    return v ? v->type() : HostValueType::None;
}

namespace {

template <class Entries> auto lowerBound(Entries& values, int32_t id) {
    // The comparator looks only at the ID, so the result is the first entry whose ID is not less
    // than id, where a new entry must go to keep the order.
    return std::lower_bound(values.begin(), values.end(), id,
                            [](const auto& entry, int32_t key) { return entry.first < key; });
}

} // namespace

const HostValue* HostContainer::find(int32_t id) const {
    const auto it = lowerBound(values_, id);
    return it == values_.end() || it->first != id ? nullptr : &it->second;
}

HostValue& HostContainer::slot(int32_t id) {
    auto it = lowerBound(values_, id);
    if (it == values_.end() || it->first != id) {
        // Reserving here sets the growth to half again: from size 8 the capacity becomes 12, and
        // from size 0 or 2 it becomes 4.
        if (values_.size() == values_.capacity()) {
            // Half again rather than twice: most nodes hold a handful of values and keep them.
            const std::size_t at = std::size_t(it - values_.begin());
            values_.reserve(std::max<std::size_t>(4, values_.size() + values_.size() / 2));
            // The reserve moves the elements and invalidates it, so the iterator is rebuilt from
            // its saved index.
            it = values_.begin() + std::ptrdiff_t(at);
        }
        it = values_.emplace(it, id, HostValue());
    }
    return it->second;
}

void HostContainer::remove(int32_t id) {
    const auto it = lowerBound(values_, id);
    if (it != values_.end() && it->first == id) {
        // An absent ID leaves the container unchanged.
        values_.erase(it);
    }
}

bool HostContainer::getBool(int32_t id, bool def) const {
    const HostValue* v = find(id);
    if (!v) {
        return def;
    }
    // The stored type decides the conversion: 2 reads true and 0.0 reads false, while texts,
    // vectors and links fall through to def.
    if (auto b = v->get<bool>()) {
        return *b;
    }
    if (auto i = v->get<int32_t>()) {
        return *i != 0;
    }
    if (auto r = v->get<Real>()) {
        return *r != 0;
    }
    return def;
}

int32_t HostContainer::getInt(int32_t id, int32_t def) const {
    const HostValue* v = find(id);
    if (!v) {
        return def;
    }
    if (auto i = v->get<int32_t>()) {
        return *i;
    }
    if (auto b = v->get<bool>()) {
        return *b ? 1 : 0;
    }
    if (auto r = v->get<Real>()) {
        // Out-of-range reals saturate instead of invoking undefined behaviour.
        if (!(*r == *r)) {
            return 0;
        }
        if (*r >= 2147483647.0f) {
            return INT32_MAX;
        }
        if (*r <= -2147483648.0f) {
            return INT32_MIN;
        }
        // Inside the range the cast truncates toward zero: -2.7 gives -2.
        return int32_t(*r);
    }
    return def;
}

Real HostContainer::getReal(int32_t id, Real def) const {
    const HostValue* v = find(id);
    if (!v) {
        return def;
    }
    if (auto r = v->get<Real>()) {
        return *r;
    }
    if (auto i = v->get<int32_t>()) {
        return Real(*i);
    }
    if (auto b = v->get<bool>()) {
        return *b ? 1.0f : 0.0f;
    }
    return def;
}

Vector HostContainer::getVector(int32_t id, const Vector& def) const {
    const HostValue* v = find(id);
    // No conversion applies here, so any other stored type gives def.
    const Vector* vec = v ? v->get<Vector>() : nullptr;
    return vec ? *vec : def;
}

std::string HostContainer::getString(int32_t id, const std::string& def) const {
    const HostValue* v = find(id);
    const std::string* s = v ? v->get<std::string>() : nullptr;
    return s ? *s : def;
}

HostFilename HostContainer::getFilename(int32_t id, const HostFilename& def) const {
    const HostValue* v = find(id);
    if (!v) {
        return def;
    }
    if (auto f = v->get<HostFilename>()) {
        return *f;
    }
    return def;
}

HostCustomData HostContainer::getCustom(int32_t id) const {
    const HostValue* v = find(id);
    const HostCustomData* c = v ? v->get<HostCustomData>() : nullptr;
    // A missing or mismatched value gives type 0 with empty data.
    return c ? *c : HostCustomData{};
}

HostLink HostContainer::getLinkValue(int32_t id) const {
    const HostValue* v = find(id);
    const HostLink* l = v ? v->get<HostLink>() : nullptr;
    return l ? *l : HostLink{};
}

HostNode* HostContainer::getLink(int32_t id, const HostDocument* doc, int32_t type) const {
    const HostLink link = getLinkValue(id);
    // ID 0 means no link, and a link cannot be resolved without a document.
    if (link.node == 0 || doc == nullptr) {
        return nullptr;
    }
    HostNode* node = doc->findNode(link.node);
    // A node of another type reads as no link, the same as a deleted node.
    if (node == nullptr || (type != 0 && node->type() != type)) {
        return nullptr;
    }
    return node;
}

void HostContainer::setLink(int32_t id, const HostNode* node) {
    // A null node stores ID 0, which getLink reads as no link.
    slot(id) = HostValue(HostLink{node ? node->uid() : 0});
}
