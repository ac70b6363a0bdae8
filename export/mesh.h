// Mesh extraction: the record one exported mesh is gathered into, and the deduplication of its
// vertices and texture coordinates.
#pragma once

#include "meshfile/zarvex_mesh.h"

#include <cstdint>
#include <vector>

class HostDocument;

// Finds or appends vertices and UVs of a mesh being gathered. Equality is exact equality of the
// floats (0 and -0 are equal), and a new entry gets the next index, so indices follow first use.
class MeshDeduplicator {
public:
    virtual ~MeshDeduplicator() = default;
    // Prepares for about `vertices` vertex and `uvs` UV look-ups.
    virtual void reserve(std::size_t vertices, std::size_t uvs) = 0;
    // The index in mesh.verts of the vertex with this position (and, when `smoothed`, this
    // normal in mesh.normals at the same index); a new vertex is appended to both lists.
    virtual uint32_t vertex(ZarvexMesh& mesh, const ZarvexVec3& position, const ZarvexVec3& normal,
                            bool smoothed) = 0;
    // The index in mesh.uv_pairs of this UV; a new one is appended.
    virtual uint32_t uv(ZarvexMesh& mesh, const ZarvexUVPair& uv) = 0;
    // A vertex() look-up of this key follows soon: the memory it will read may be fetched
    // ahead. Changes nothing; the default does nothing.
    virtual void prefetch(const ZarvexVec3& /*position*/, const ZarvexVec3& /*normal*/,
                          bool /*smoothed*/) {}
};

// The deduplicator of the export: open-addressing hash tables of indices into the mesh's own
// lists, so a mesh of n corners costs O(n) expected time and no key copies. Each slot keeps 32
// bits of its key's hash beside the index, so a probe reads the mesh's lists only for a key
// whose hash bits match: a new key costs one table read, a known one the table and its entry.
class HashMeshDeduplicator final : public MeshDeduplicator {
public:
    void reserve(std::size_t vertices, std::size_t uvs) override;
    uint32_t vertex(ZarvexMesh& mesh, const ZarvexVec3& position, const ZarvexVec3& normal,
                    bool smoothed) override;
    uint32_t uv(ZarvexMesh& mesh, const ZarvexUVPair& uv) override;
    void prefetch(const ZarvexVec3& position, const ZarvexVec3& normal, bool smoothed) override;

    // Memory of the slot tables: large ones in huge pages where the system has them, since
    // every look-up lands on a page of its own and small pages cost a page-table walk each.
    template <class T> struct SlotAllocator {
        using value_type = T;
        SlotAllocator() = default;
        template <class U> SlotAllocator(const SlotAllocator<U>&) {}
        T* allocate(std::size_t n);
        void deallocate(T* p, std::size_t n);
        template <class U> bool operator==(const SlotAllocator<U>&) const { return true; }
        template <class U> bool operator!=(const SlotAllocator<U>&) const { return false; }
    };
    using Slots = std::vector<uint64_t, SlotAllocator<uint64_t>>;

private:
    struct Table {
        // The hash's upper 32 bits, then entry + 1 in the lower 32; 0 marks an empty slot. The
        // size is a power of two.
        Slots slots;
        std::size_t used = 0;
    };
    static void grow(Table& table, std::size_t wanted);
    Table vertices_;
    Table uvs_;
};

// One exported mesh: the counts and options in, the mesh out. Lives for one mesh.
struct MeshGatherer {
    HostDocument* document = nullptr;
    // Polygon count before gathering, triangle count after.
    int32_t triangleCount = 0;
    // Point count before gathering, unique vertex count after.
    int32_t vertexCount = 0;
    int32_t uvCount = 0;
    // The object carries a Phong tag.
    bool smoothed = false;
    // Host units to scene units.
    float scale = 1.0f;
    ZarvexMesh mesh;
    // Null: a HashMeshDeduplicator of the gatherer's own.
    MeshDeduplicator* deduplicator = nullptr;
};

// The normal as the mesh stores it: length 1, or (1, 0, 0) for a vector shorter than 1e-7.
ZarvexVec3 normalizedMeshNormal(ZarvexVec3 n);
