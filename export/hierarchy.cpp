#include "export/hierarchy.h"

#include "plugin/host/document.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/object.h"

#include <vector>

void TolvaneHierarchy::walk(HostObject* object, const HostMatrix& parent, bool single,
                            bool inheritedVisible) {
    // An explicit stack: object trees may be deeper than the call stack. Each object is handed
    // over before its cache's objects, those before its children, and those before its next
    // sibling.
    if (stacks_.size() <= walksUnderWay_) {
        stacks_.resize(walksUnderWay_ + 1);
    }
    // Released for the next walk at this level however this one ends.
    struct UnderWay {
        std::size_t& count;
        explicit UnderWay(std::size_t& c) : count(c) { ++count; }
        ~UnderWay() { --count; }
    } underWay(walksUnderWay_);
    // A reference into stacks_ would dangle once a nested walk grows it.
    const std::size_t level = walksUnderWay_ - 1;
    std::vector<Pending> stack = std::move(stacks_[level]);
    stack.clear();
    stack.push_back({object, parent, single, inheritedVisible});
    struct GiveBack {
        std::vector<std::vector<Pending>>& stacks;
        std::size_t level;
        std::vector<Pending>& stack;
        ~GiveBack() { stacks[level] = std::move(stack); }
    } giveBack{stacks_, level, stack};
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        HostObject* o = at.object;
        if (o == nullptr) {
            continue;
        }
        const HostMatrix global = at.single ? at.parent : at.parent * o->localMatrix();
        // Each sibling starts from what its parent passed down; its own mode only reaches the
        // objects below it.
        bool visible = at.visible;
        switch (o->renderVisibility()) {
        case HostVisibility::On:
            visible = true;
            break;
        case HostVisibility::Off:
            visible = false;
            break;
        case HostVisibility::Default:
            break;
        }
        beforeVisit(o);
        if (!at.single) {
            stack.push_back({o->next(), at.parent, false, at.visible});
        }
        stack.push_back({o->down(), global, false, visible});
        HostObject* cache = o->cache();
        if (o->type() == HostType::kSphere && cache != nullptr && cache->deformCache() == nullptr) {
            visitObject(o, global, visible, false);
        } else if (HostObject* deformed = o->deformCache()) {
            stack.push_back({deformed, global, false, visible});
        } else if (cache != nullptr) {
            stack.push_back({cache, global, false, visible});
        } else {
            visitObject(o, global, visible, o->hasBit(HostBit::kGeneratorInput));
        }
    }
}

void TolvaneHierarchy::walkFrom(HostDocument* doc, HostObject* start, const HostMatrix& matrix,
                                bool single, bool visible) {
    if (doc == nullptr) {
        return;
    }
    walk(start != nullptr ? start : doc->firstObject(), matrix, single, visible);
}

void* TolvaneHierarchy::CacheRebuilder::allocData() {
    return nullptr;
}
void TolvaneHierarchy::CacheRebuilder::freeData(void*) {}
void TolvaneHierarchy::CacheRebuilder::copyData(const void*, void*) {}
bool TolvaneHierarchy::CacheRebuilder::visit(void*, HostObject*, const HostMatrix&, bool) {
    return true;
}
