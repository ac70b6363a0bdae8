// The walk over a document's object tree that every export pass uses: global matrices, render
// visibility, generator and deformer caches, and the input objects that generators consume.
#pragma once

#include "plugin/host/hierarchy.h"
#include "plugin/host/types.h"

#include <cstddef>
#include <vector>

class HostDocument;
class HostObject;

class TolvaneHierarchy {
public:
    virtual ~TolvaneHierarchy() = default;

    // One object the walk hands over, with its global matrix, its inherited render visibility and
    // whether a generator consumes it (its result is already in the generator's cache).
    virtual bool visitObject(HostObject* object, const HostMatrix& global, bool visible,
                             bool isInput) = 0;
    // Every object the walk reaches, before anything else is done with it.
    virtual void beforeVisit(HostObject* object) = 0;

    // Walks `object` and, unless `single`, its following siblings, with their children and
    // caches. An undeformed sphere primitive is handed over itself, not its polygon cache.
    void walk(HostObject* object, const HostMatrix& parent, bool single, bool visible);
    // walk from `start`, or from the document's first object when `start` is null; nothing
    // without a document.
    void walkFrom(HostDocument* doc, HostObject* start, const HostMatrix& matrix, bool single,
                  bool visible);

private:
    // An object still to be walked, with what its parent passes down.
    struct Pending {
        HostObject* object;
        HostMatrix parent;
        bool single;
        bool visible;
    };
    // The stacks of the walks under way, one per nesting level (a visit may start a walk of its
    // own), kept between walks so that a walk allocates nothing once they have grown.
    std::vector<std::vector<Pending>> stacks_;
    std::size_t walksUnderWay_ = 0;

public:
    // Makes the host build the cache of every generator and deformer before they are read.
    class CacheRebuilder : public Hierarchy {
    public:
        void* allocData() override;
        void freeData(void* data) override;
        void copyData(const void* source, void* destination) override;
        bool visit(void* data, HostObject* op, const HostMatrix& global,
                   bool controlObject) override;
    };
};
