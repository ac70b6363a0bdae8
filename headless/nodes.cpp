/*
 * Implements the object tree, tags, and the document lookups of tags, materials and shaders.
 * Siblings form a doubly linked ObjectList, and that list owns its objects through raw pointers.
 * insertChild and adoptCacheChain link objects in through linkInto. detach unlinks an object and
 * hands ownership back as a unique_ptr. document() and globalMatrix climb through the parent, or
 * through the cache owner when there is no parent. Each object holds its tags in a vector of
 * unique_ptr. A texture tag finds its material through a link parameter, resolved in the tag's
 * document.
 */
#include "headless/nodes.h"

#include "headless/document.h"
#include "headless/object_defaults.h"
#include "plugin/host/host_ids.h"

#include <algorithm>
#include <vector>

namespace headless {

namespace {
// The texture tag keeps its material as a link parameter.
constexpr int32_t kTextureTagMaterial = 1010;
} // namespace

void ObjectList::clear() {
    // Trees may be deeper than the stack: every object below is taken out of its lists first, and
    // the objects are deleted children first, each with nothing below it any more.
    std::vector<HObject*> doomed;
    auto take = [&doomed](ObjectList& list) {
        for (HObject* o = list.first; o != nullptr; o = o->next_) {
            doomed.push_back(o);
        }
        list.first = nullptr;
        list.last = nullptr;
    };
    take(*this);
    // Indexed rather than iterated, because push_back inside take may reallocate doomed while it
    // is walked; the walk is breadth first.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        HObject* o = doomed[i];
        take(o->children_);
        take(o->cache_);
        take(o->deformCache_);
    }
    // Reverse order deletes descendants before their ancestors. Their lists are already empty, so
    // each destructor's own clear finds nothing and never recurses.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        (*it)->list_ = nullptr;
        delete *it;
    }
}

HObject::HObject(int32_t type) : NodeImpl(type) {
    writeCameraAndLightDefaults(type, data());
}

// The tags go first, so each tag frees its plug-in while it still points to this whole object;
// then this object's plug-in is released.
HObject::~HObject() {
    tags_.clear();
    releasePlugin();
}

HostPolygonObject* HObject::toPolygonObject() {
    return type() == HostType::kPolygonObject ? this : nullptr;
}

// The first object up the chain that holds a document answers. A chain that ends without one gives
// null, e.g. for a detached object or the cache of a detached owner.
HostDocument* HObject::document() {
    const HObject* o = this;
    while (true) {
        if (o->document_ != nullptr) {
            return o->document_;
        }
        if (o->parent_ != nullptr) {
            o = o->parent_;
        } else if (o->cacheOwner_ != nullptr) {
            o = o->cacheOwner_;
        } else {
            return nullptr;
        }
    }
}

// Example: for C below P below G, the chain is [C, P, G] and the result is G x P x C.
HostMatrix HObject::globalMatrix() const {
    // Parent x local, from the top down; a loop, for trees of any depth.
    std::vector<const HObject*> chain;
    for (const HObject* o = this; o != nullptr;
         o = o->parent_ != nullptr ? o->parent_ : o->cacheOwner_) {
        chain.push_back(o);
    }
    HostMatrix m = chain.back()->local_;
    // Starts one past the root, whose matrix already seeds m.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        m = m * (*it)->local_;
    }
    return m;
}

void HObject::setGlobalMatrix(const HostMatrix& m) {
    const HObject* above = parent_ != nullptr ? parent_ : cacheOwner_;
    // Chosen so that above's global times the new local equals m.
    local_ = above != nullptr ? inverse(above->globalMatrix()) * m : m;
}

HostTag* HObject::firstTag() const {
    return tags_.empty() ? nullptr : tags_.front().get();
}

// nth counts only tags of the given type, 0 being the first. Thanks to the &&, nth is decremented
// only on a type match. A negative nth never matches.
HostTag* HObject::tag(int32_t type, int nth) const {
    for (const auto& t : tags_) {
        if (t->type() == type && nth-- == 0) {
            return t.get();
        }
    }
    return nullptr;
}

// Rejects a tag that is not an HTag or is already on an object. A null pred inserts at the front.
// A pred not on this object gives null; on every rejection the tag is destroyed along with the
// unique_ptr.
HostTag* HObject::insertTag(std::unique_ptr<HostTag> tag, HostTag* pred) {
    auto* own = dynamic_cast<HTag*>(tag.get());
    if (own == nullptr || own->object() != nullptr) {
        return nullptr;
    }
    auto at = tags_.begin();
    if (pred != nullptr) {
        at = std::find_if(tags_.begin(), tags_.end(),
                          [pred](const std::unique_ptr<HostTag>& t) { return t.get() == pred; });
        if (at == tags_.end()) {
            return nullptr;
        }
        // Insertion goes after pred, so the iterator is moved past it.
        ++at;
    }
    own->setObject(this);
    tags_.insert(at, std::move(tag));
    return own;
}

HostTag* HObject::tagAfter(const HostTag* tag) const {
    for (std::size_t i = 0; i + 1 < tags_.size(); ++i) {
        if (tags_[i].get() == tag) {
            return tags_[i + 1].get();
        }
    }
    return nullptr;
}

HostTag* HObject::tagBefore(const HostTag* tag) const {
    for (std::size_t i = 1; i < tags_.size(); ++i) {
        if (tags_[i].get() == tag) {
            return tags_[i - 1].get();
        }
    }
    return nullptr;
}

// The static_cast holds because insertTag admits only HTag instances. The tag's object is cleared
// after the erase, so it no longer reports this object.
std::unique_ptr<HostTag> HObject::removeTag(const HostTag* tag) {
    for (auto it = tags_.begin(); it != tags_.end(); ++it) {
        if (it->get() == tag) {
            std::unique_ptr<HostTag> owned = std::move(*it);
            tags_.erase(it);
            static_cast<HTag*>(owned.get())->setObject(nullptr);
            return owned;
        }
    }
    return nullptr;
}

bool HObject::deleteTag(HostTag* tag) {
    auto* own = dynamic_cast<HTag*>(tag);
    if (own == nullptr || own->object() != this) {
        return false;
    }
    // The plug-in is freed while the tag is still attached. The unique_ptr that removeTag returns
    // is then discarded, which destroys the tag.
    own->freePlugin();
    return removeTag(own) != nullptr;
}

// Links after pred, or at the front when pred is null, and keeps first and last in step. Parent
// and cache owner are left for the caller to set.
void HObject::linkInto(ObjectList& list, HObject* pred) {
    list_ = &list;
    prev_ = pred;
    next_ = pred != nullptr ? pred->next_ : list.first;
    if (next_ != nullptr) {
        next_->prev_ = this;
    } else {
        list.last = this;
    }
    if (pred != nullptr) {
        pred->next_ = this;
    } else {
        list.first = this;
    }
}

HObject* HObject::insertChild(std::unique_ptr<HObject> child, HObject* pred) {
    // A pred must already be a child of this object; a rejected child is destroyed with its
    // unique_ptr.
    if (!child || child->list_ != nullptr || (pred != nullptr && pred->parent_ != this)) {
        return nullptr;
    }
    HObject* raw = child.release();
    raw->parent_ = this;
    raw->linkInto(children_, pred);
    return raw;
}

void HObject::adoptCacheChain(ObjectList& list, std::unique_ptr<HObject> first) {
    // Old cache objects are deleted before the new chain is linked.
    list.clear();
    HObject* pred = nullptr;
    while (first) {
        std::unique_ptr<HObject> following;
        // The follower is cut loose and takes over as the next first, so objects move one at a
        // time and keep their order.
        if (first->next_ != nullptr) {
            following = first->next_->detach();
        }
        HObject* raw = first.release();
        raw->cacheOwner_ = this;
        raw->linkInto(list, pred);
        pred = raw;
        first = std::move(following);
    }
}

void HObject::setCache(std::unique_ptr<HObject> first) {
    adoptCacheChain(cache_, std::move(first));
}

void HObject::setDeformCache(std::unique_ptr<HObject> first) {
    adoptCacheChain(deformCache_, std::move(first));
}

void HObject::clearCaches() {
    cache_.clear();
    deformCache_.clear();
}

std::unique_ptr<HObject> HObject::detach() {
    if (list_ != nullptr) {
        if (prev_ != nullptr) {
            prev_->next_ = next_;
        } else {
            list_->first = next_;
        }
        if (next_ != nullptr) {
            next_->prev_ = prev_;
        } else {
            list_->last = prev_;
        }
    }
    list_ = nullptr;
    prev_ = next_ = nullptr;
    parent_ = nullptr;
    cacheOwner_ = nullptr;
    document_ = nullptr;
    // Clears every relation, including the document, so the returned object reports no parent,
    // cache owner or document.
    return std::unique_ptr<HObject>(this);
}

std::unique_ptr<HostObject> HObject::remove() {
    // Only an object that sits in a list is handed out.
    if (list_ == nullptr) {
        return nullptr;
    }
    return detach();
}

HostTextureTag* HTag::toTextureTag() {
    return type() == HostType::kTextureTag ? this : nullptr;
}

HostTag* HTag::next() const {
    return object_ ? object_->tagAfter(this) : nullptr;
}
HostTag* HTag::prev() const {
    return object_ ? object_->tagBefore(this) : nullptr;
}
HostDocument* HTag::document() {
    return object_ ? object_->document() : nullptr;
}

std::unique_ptr<HostTag> HTag::remove() {
    return object_ ? object_->removeTag(this) : nullptr;
}

HostMaterial* HTag::material() const {
    // The link resolves in the tag's document, and document() is non-const, hence the const_cast.
    HostNode* node = data().getLink(kTextureTagMaterial, const_cast<HTag*>(this)->document());
    return node ? node->toMaterial() : nullptr;
}

void HTag::setMaterial(HostMaterial* material) {
    data().setLink(kTextureTagMaterial, material);
}

HostDocument* HMaterial::document() {
    return document_;
}

HostDocument* HShader::document() {
    // A shader owned by a material reports the material's document; only a shader without an owner
    // uses its own.
    return owner_ != nullptr ? owner_->document() : document_;
}

std::unique_ptr<HostMaterial> HMaterial::remove() {
    // A material not in a document gives null.
    if (document_ == nullptr) {
        return nullptr;
    }
    return document_->unlinkMaterial(this);
}

} // namespace headless
