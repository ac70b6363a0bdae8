// Editing state of a document: object selection, undo steps, document settings and messages.
#include "headless/document.h"

namespace headless {

// Walks the tree depth-first without recursion. The stack holds the sibling to resume at once a
// subtree ends. Pushed siblings may be null, and the pop loop discards them until it finds an
// object or the stack empties, which ends the walk.
std::vector<HostObject*> HDocument::activeObjects(bool children) const {
    std::vector<HostObject*> active;
    // With children off, the selected objects below a selected object are left out: the walk
    // skips the subtree of every object it reports.
    std::vector<HostObject*> stack;
    for (HostObject* o = objects_.first; o != nullptr;) {
        const bool selected = static_cast<HObject*>(o)->selected();
        if (selected) {
            active.push_back(o);
        }
        HostObject* child = o->down();
        if (child != nullptr && (children || !selected)) {
            stack.push_back(o->next());
            o = child;
            continue;
        }
        o = o->next();
        while (o == nullptr && !stack.empty()) {
            o = stack.back();
            stack.pop_back();
        }
    }
    return active;
}

// Objects that are not HObject, or that belong to another document, are left unchanged.
void HDocument::setSelected(HostObject* object, bool selected) {
    if (auto* own = dynamic_cast<HObject*>(object); own != nullptr && own->document() == this) {
        own->setSelected(selected);
    }
}

std::vector<HostMaterial*> HDocument::activeMaterials() const {
    std::vector<HostMaterial*> active;
    for (HMaterial* m = firstMaterial_; m != nullptr; m = static_cast<HMaterial*>(m->next())) {
        if (m->selected()) {
            active.push_back(m);
        }
    }
    return active;
}

void HDocument::setMaterialSelected(HostMaterial* material, bool selected) {
    if (auto* own = dynamic_cast<HMaterial*>(material); own != nullptr && own->document() == this) {
        own->setSelected(selected);
    }
}

// Only one step may be open at a time; a nested start fails and leaves the records already
// gathered untouched.
bool HDocument::startUndo() {
    if (undoOpen_) {
        return false;
    }
    undoOpen_ = true;
    openUndo_.clear();
    return true;
}

// Only the kind and the node's uid are kept, so undo later looks the node up by uid.
bool HDocument::addUndo(HostUndo kind, HostNode* node) {
    if (!undoOpen_ || node == nullptr) {
        return false;
    }
    openUndo_.push_back({kind, node->uid()});
    return true;
}

// Ending with no records adds no step, so undo never pops an empty one; the call still reports
// success.
bool HDocument::endUndo() {
    if (!undoOpen_) {
        return false;
    }
    undoOpen_ = false;
    if (!openUndo_.empty()) {
        undoSteps_.push_back(std::move(openUndo_));
    }
    openUndo_.clear();
    return true;
}

// Only closed steps are undone; an open step is untouched. Records replay newest first, and only
// NewNode records act, by removing the object they created; records of other kinds are dropped
// with their step.
bool HDocument::undo() {
    if (undoSteps_.empty()) {
        return false;
    }
    const std::vector<UndoRecord> step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    for (auto it = step.rbegin(); it != step.rend(); ++it) {
        if (it->kind != HostUndo::NewNode) {
            continue;
        }
        HostNode* node = findNode(it->node);
        // Nodes no longer found, or nodes that are not objects, are skipped.
        if (HostObject* object = node ? node->toObject() : nullptr) {
            object->remove();
        }
    }
    return true;
}

} // namespace headless
