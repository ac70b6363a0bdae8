// Mesh extraction: a polygon object becomes a triangle mesh in the scene's axes and units, with
// deduplicated vertices (and smoothed normals), deduplicated UVs baked from the texture tags, and
// a material per triangle chosen by the polygon selections.
#include "export/exporter.h"

#include "export/file_lookahead.h"
#include "export/mesh_writer.h"

#include "objects/material_helper_ids.h"
#include "plugin/file_write.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/polygon_object.h"
#include "plugin/host/tag.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#define XXH_INLINE_ALL
#include <xxhash.h>

// --- Deduplication ---

namespace {

// The bits of a float, with -0 folded onto 0 so that equal values hash alike.
uint32_t floatBits(float f) {
    if (f == 0.0f) {
        f = 0.0f;
    }
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

uint64_t mix(uint64_t h, uint32_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

bool same(const ZarvexVec3& a, const ZarvexVec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Spreads every input bit over the low bits that choose the slot: floats of whole numbers have
// long runs of zero bits, which a multiply alone leaves in the low bits.
uint64_t finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

constexpr std::size_t kMinSlots = 8;

// The high and low halves of the 128-bit product, folded: every input bit reaches the low bits
// that choose the slot, in one multiply.
uint64_t fold(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

uint64_t pairBits(float a, float b) {
    return uint64_t(floatBits(a)) | uint64_t(floatBits(b)) << 32;
}

uint64_t vertexHash(const ZarvexVec3& position, const ZarvexVec3& normal, bool smoothed) {
    uint64_t h = fold(pairBits(position.x, position.y) ^ 0xA0761D6478BD642Full,
                      floatBits(position.z) ^ 0xE7037ED1A0B428DBull);
    if (smoothed) {
        h ^= fold(pairBits(normal.x, normal.y) ^ 0x8EBC6AF09C88C6E3ull,
                  floatBits(normal.z) ^ 0x589965CC75374CC3ull);
    }
    return fold(h ^ 0x1D8E4E27C47D124Full, h ^ 0x9E3779B97F4A7C15ull);
}

uint64_t uvHash(const ZarvexUVPair& t) {
    return finish(mix(mix(0x13198A2E03707344ull, floatBits(t.u)), floatBits(t.v)));
}

// The slot of an entry: its hash bits above and entry + 1 below.
uint64_t slotOf(uint64_t hash, std::size_t entry) {
    return (hash & 0xFFFFFFFF00000000ull) | uint64_t(entry + 1);
}

} // namespace

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

} // namespace

namespace {

// The whole huge pages inside a large array about to be filled: its first touch then costs a
// fault per 2 MB instead of one per 4 KB page (a 2,000,000-triangle list is 56 MB). Only advice;
// the array works the same without.
void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__)
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (begin + bytes) / kHugePage * kHugePage;
    if (data != nullptr && last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
}

} // namespace

namespace {

// Triangles gathered a few kilobytes at a time and appended in one copy: a block copy fills whole
// cache lines of the list without reading them first, which one store per triangle does.
class TriangleBatch {
public:
    explicit TriangleBatch(std::vector<ZarvexTriangle>& out) : out_(out) {}
    void push(const ZarvexTriangle& t) {
        if (size_ == kSize) {
            flush();
        }
        batch_[size_++] = t;
    }
    void flush() {
        out_.insert(out_.end(), batch_, batch_ + size_);
        size_ = 0;
    }

private:
    static constexpr std::size_t kSize = 512;
    std::vector<ZarvexTriangle>& out_;
    ZarvexTriangle batch_[kSize];
    std::size_t size_ = 0;
};

} // namespace

template <class T> T* HashMeshDeduplicator::SlotAllocator<T>::allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = n * sizeof(T);
#if defined(__linux__)
    if (bytes >= kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        // Only advice: without huge pages the table works the same.
        ::madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
#endif
    return static_cast<T*>(::operator new(bytes));
}

template <class T> void HashMeshDeduplicator::SlotAllocator<T>::deallocate(T* p, std::size_t n) {
#if defined(__linux__)
    if (n * sizeof(T) >= kHugePage) {
        std::free(p);
        return;
    }
#endif
    ::operator delete(p);
}

template struct HashMeshDeduplicator::SlotAllocator<uint64_t>;

void HashMeshDeduplicator::grow(Table& table, std::size_t wanted) {
    std::size_t size = kMinSlots;
    while (size < wanted * 2) {
        size *= 2;
    }
    if (size > table.slots.size()) {
        table.slots.assign(size, 0);
        table.used = 0;
    }
}

void HashMeshDeduplicator::reserve(std::size_t vertices, std::size_t uvs) {
    // Tables are sized before any entry is stored, so nothing needs rehashing here.
    if (vertices_.used == 0) {
        grow(vertices_, vertices);
    }
    if (uvs_.used == 0) {
        grow(uvs_, uvs);
    }
}

namespace {

// Finds the slot of the entry `equal` accepts among those with the hash bits of `hash`, or the
// empty slot where it goes. The table keeps at most half of its slots used.
template <class Equal>
uint64_t& probe(HashMeshDeduplicator::Slots& slots, uint64_t hash, const Equal& equal) {
    const std::size_t mask = slots.size() - 1;
    const uint64_t tag = hash & 0xFFFFFFFF00000000ull;
    for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        uint64_t& slot = slots[i];
        if (slot == 0 || ((slot & 0xFFFFFFFF00000000ull) == tag && equal(uint32_t(slot) - 1))) {
            return slot;
        }
    }
}

template <class Hash>
void rehash(HashMeshDeduplicator::Slots& slots, std::size_t entries, const Hash& hashOf) {
    std::size_t size = slots.empty() ? kMinSlots : slots.size() * 2;
    while (size < entries * 2 + 2) {
        size *= 2;
    }
    slots.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t e = 0; e < entries; ++e) {
        const uint64_t hash = hashOf(e);
        std::size_t i = std::size_t(hash) & mask;
        while (slots[i] != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = slotOf(hash, e);
    }
}

} // namespace

void HashMeshDeduplicator::prefetch(const ZarvexVec3& position, const ZarvexVec3& normal,
                                    bool smoothed) {
    const Slots& slots = vertices_.slots;
    if (!slots.empty()) {
        const uint64_t hash = vertexHash(position, normal, smoothed);
        __builtin_prefetch(&slots[std::size_t(hash) & (slots.size() - 1)]);
    }
}

uint32_t HashMeshDeduplicator::vertex(ZarvexMesh& mesh, const ZarvexVec3& position,
                                      const ZarvexVec3& normal, bool smoothed) {
    if ((vertices_.used + 1) * 2 > vertices_.slots.size()) {
        rehash(vertices_.slots, mesh.verts.size(), [&](std::size_t e) {
            return vertexHash(mesh.verts[e], smoothed ? mesh.normals[e] : normal, smoothed);
        });
        vertices_.used = mesh.verts.size();
    }
    const uint64_t hash = vertexHash(position, normal, smoothed);
    uint64_t& slot = probe(vertices_.slots, hash, [&](uint32_t e) {
        return same(mesh.verts[e], position) && (!smoothed || same(mesh.normals[e], normal));
    });
    if (slot != 0) {
        return uint32_t(slot) - 1;
    }
    const auto index = uint32_t(mesh.verts.size());
    mesh.verts.push_back(position);
    if (smoothed) {
        mesh.normals.push_back(normal);
    }
    slot = slotOf(hash, index);
    ++vertices_.used;
    return index;
}

uint32_t HashMeshDeduplicator::uv(ZarvexMesh& mesh, const ZarvexUVPair& uv) {
    if ((uvs_.used + 1) * 2 > uvs_.slots.size()) {
        rehash(uvs_.slots, mesh.uv_pairs.size(),
               [&](std::size_t e) { return uvHash(mesh.uv_pairs[e]); });
        uvs_.used = mesh.uv_pairs.size();
    }
    const uint64_t hash = uvHash(uv);
    uint64_t& slot = probe(uvs_.slots, hash, [&](uint32_t e) {
        return mesh.uv_pairs[e].u == uv.u && mesh.uv_pairs[e].v == uv.v;
    });
    if (slot != 0) {
        return uint32_t(slot) - 1;
    }
    const auto index = uint32_t(mesh.uv_pairs.size());
    mesh.uv_pairs.push_back(uv);
    slot = slotOf(hash, index);
    ++uvs_.used;
    return index;
}

ZarvexVec3 normalizedMeshNormal(ZarvexVec3 n) {
    const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (l < 1e-7f) {
        return {1.0f, 0.0f, 0.0f};
    }
    if (std::fabs(l - 1.0f) >= 1e-7f) {
        return {n.x / l, n.y / l, n.z / l};
    }
    return n;
}

// --- Texture tags and polygon groups ---

namespace {

const char* const kDefaultMaterialName = "defaultMat";
const char* const kDefaultLightMaterialName = "defaultLight";

// The object above `o`: its parent or, for the top object of a cache, the generator owning it.
HostObject* ancestorOf(const HostObject* o) {
    return o->up() != nullptr ? o->up() : o->cacheOwner();
}

std::string restrictionOf(const HostTag* tag) {
    return tag->data().getString(TextureTagParam::kRestriction);
}

// A polygon group: the polygons of one selection tag (in index order), or the remainder.
struct PolygonGroup {
    HostTag* selection = nullptr;
    std::vector<int32_t> polygons;
};

// Every polygon selection tag in tag order, then the polygons no selection tag selects (all of
// them when none selects anything).
std::vector<PolygonGroup> polygonGroups(const HostObject* object, int32_t polygonCount) {
    std::vector<PolygonGroup> groups;
    std::vector<uint8_t> selected(std::size_t(std::max(polygonCount, 0)), 0);
    for (HostTag* t = object->firstTag(); t != nullptr; t = t->next()) {
        HostPolygonSelection* selection =
            t->type() == HostType::kPolygonSelectionTag ? t->polygonSelection() : nullptr;
        if (selection == nullptr) {
            continue;
        }
        PolygonGroup group;
        group.selection = t;
        for (const int32_t p : selection->indices()) {
            if (p >= 0 && p < polygonCount) {
                group.polygons.push_back(p);
                selected[std::size_t(p)] = 1;
            }
        }
        groups.push_back(std::move(group));
    }
    PolygonGroup rest;
    for (int32_t p = 0; p < polygonCount; ++p) {
        if (selected[std::size_t(p)] == 0) {
            rest.polygons.push_back(p);
        }
    }
    groups.push_back(std::move(rest));
    return groups;
}

std::string materialNameOf(const HostTextureTag* tag) {
    const HostMaterial* material = tag != nullptr ? tag->material() : nullptr;
    return material != nullptr ? material->name() : std::string();
}

} // namespace

std::vector<HostTextureTag*> ZarvexSceneExporter::collectTextureTags(HostObject* object) const {
    std::vector<HostTextureTag*> reversed;
    if (object == nullptr) {
        return reversed;
    }
    HostTag* last = nullptr;
    for (HostTag* t = object->firstTag(); t != nullptr; t = t->next()) {
        last = t;
    }
    // From the last tag back to the first, up to and including the nearest unrestricted one:
    // tags before it are covered by it.
    for (HostTag* t = last; t != nullptr; t = t->prev()) {
        HostTextureTag* texture = t->type() == HostType::kTextureTag ? t->toTextureTag() : nullptr;
        if (texture == nullptr) {
            continue;
        }
        reversed.push_back(texture);
        if (restrictionOf(texture).empty()) {
            break;
        }
    }
    if (!reversed.empty()) {
        return std::vector<HostTextureTag*>(reversed.rbegin(), reversed.rend());
    }
    for (HostObject* a = ancestorOf(object); a != nullptr; a = ancestorOf(a)) {
        HostTextureTag* found = nullptr;
        for (HostTag* t = a->firstTag(); t != nullptr; t = t->next()) {
            if (t->type() == HostType::kTextureTag && t->toTextureTag() != nullptr) {
                found = t->toTextureTag();
            }
        }
        if (found != nullptr) {
            return {found};
        }
    }
    return {};
}

HostTextureTag* ZarvexSceneExporter::findTextureTag(const std::vector<HostTextureTag*>& tags,
                                                    const HostTag* selection) const {
    if (selection != nullptr) {
        const std::string name = selection->name();
        for (HostTextureTag* t : tags) {
            if (restrictionOf(t) == name) {
                return t;
            }
        }
    }
    for (HostTextureTag* t : tags) {
        if (restrictionOf(t).empty()) {
            return t;
        }
    }
    return nullptr;
}

const MaterialHelperRecord* ZarvexSceneExporter::helperForMaterial(const HostMaterial* material) {
    if (material == nullptr) {
        return nullptr;
    }
    // Records are only ever appended, so the index catches up with the new ones; the first
    // record per material wins as in a scan from the front.
    if (helpersIndexed_ > materialHelpers_.size()) {
        helperByMaterial_.clear();
        helpersIndexed_ = 0;
    }
    HostDocument* active = host().activeDocument();
    for (; helpersIndexed_ < materialHelpers_.size(); ++helpersIndexed_) {
        const MaterialHelperRecord& record = materialHelpers_[helpersIndexed_];
        HostNode* defined = record.helper != nullptr
                                ? record.helper->data().getLink(MATHELPER_MATERIAL, active)
                                : nullptr;
        if (HostMaterial* m = defined != nullptr ? defined->toMaterial() : nullptr) {
            helperByMaterial_.emplace(m, helpersIndexed_);
        }
    }
    const auto it = helperByMaterial_.find(material);
    return it != helperByMaterial_.end() ? &materialHelpers_[it->second] : nullptr;
}

std::vector<const MaterialHelperRecord*>
ZarvexSceneExporter::collectUsedHelpers(HostObject* object) {
    std::vector<const MaterialHelperRecord*> used;
    HostPolygonObject* polygons = object != nullptr ? object->toPolygonObject() : nullptr;
    // Without helpers or texture tags no group finds a helper.
    if (polygons == nullptr || materialHelpers_.empty()) {
        return used;
    }
    const std::vector<HostTextureTag*> tags = collectTextureTags(object);
    if (tags.empty()) {
        return used;
    }
    for (const PolygonGroup& group : polygonGroups(object, int32_t(polygons->polygons().size()))) {
        HostTextureTag* tag = findTextureTag(tags, group.selection);
        const MaterialHelperRecord* record = helperForMaterial(tag ? tag->material() : nullptr);
        if (record != nullptr && std::find(used.begin(), used.end(), record) == used.end()) {
            used.push_back(record);
        }
    }
    return used;
}

// --- UV baking ---

int32_t ZarvexSceneExporter::bakeTextureUVs(HostObject* object, HostTag* target,
                                            const std::vector<HostTextureTag*>& textureTags) {
    HostPolygonObject* polygons = object != nullptr ? object->toPolygonObject() : nullptr;
    std::vector<HostUvw>* out = target != nullptr ? target->uvwData() : nullptr;
    if (polygons == nullptr || out == nullptr) {
        return 1;
    }
    const auto count = int32_t(polygons->polygons().size());
    if (int32_t(out->size()) < count) {
        out->resize(std::size_t(count));
    }
    HostTag* own = object->tag(HostType::kUvwTag, 0);
    const std::vector<HostUvw>* source = own != nullptr ? own->uvwData() : nullptr;
    if (source == nullptr) {
        source = out;
    }
    HostDocument* doc = object->document();
    HostView* view = doc != nullptr ? doc->activeView() : nullptr;
    for (const PolygonGroup& group : polygonGroups(object, count)) {
        HostTextureTag* tag = findTextureTag(textureTags, group.selection);
        if (tag == nullptr) {
            continue;
        }
        std::vector<HostUvw> generated;
        HostObject* tagObject = tag->object();
        const bool haveGenerated = tag->generateUvw(*polygons, object->globalMatrix(),
                                                    tagObject != nullptr ? tagObject->globalMatrix()
                                                                         : object->globalMatrix(),
                                                    view, generated);
        const HostContainer& d = tag->data();
        const float offsetU = d.getReal(TextureTagParam::kOffsetU);
        const float offsetV = d.getReal(TextureTagParam::kOffsetV);
        const float lengthU = d.getReal(TextureTagParam::kLengthU);
        const float lengthV = d.getReal(TextureTagParam::kLengthV);
        const float su = lengthU != 0 ? 1.0f / lengthU : 1.0f;
        const float sv = lengthV != 0 ? 1.0f / lengthV : 1.0f;
        const auto map = [&](Vector t) {
            return Vector((t.x - offsetU) * su, (t.y - offsetV) * sv, t.z);
        };
        for (const int32_t p : group.polygons) {
            const std::size_t i = std::size_t(p);
            HostUvw uvw;
            if (haveGenerated && i < generated.size()) {
                uvw = generated[i];
            } else if (i < source->size()) {
                uvw = (*source)[i];
            }
            (*out)[i] = {map(uvw.a), map(uvw.b), map(uvw.c), map(uvw.d)};
        }
    }
    return 1;
}

// --- Gathering and writing ---

const MaterialHelperRecord*
ZarvexSceneExporter::helperInList(const std::vector<MaterialHelperRecord>& helpers,
                                  const HostMaterial* material) {
    if (&helpers == &materialHelpers_) {
        return helperForMaterial(material);
    }
    if (material == nullptr) {
        return nullptr;
    }
    HostDocument* active = host().activeDocument();
    for (const MaterialHelperRecord& record : helpers) {
        if (record.helper != nullptr &&
            record.helper->data().getLink(MATHELPER_MATERIAL, active) == material) {
            return &record;
        }
    }
    return nullptr;
}

int32_t ZarvexSceneExporter::gatherMesh(MeshGatherer& gatherer, HostObject* object,
                                        const std::vector<MaterialHelperRecord>* helpers) {
    ZarvexMesh& mesh = gatherer.mesh;
    HostPolygonObject* polygonObject = object != nullptr ? object->toPolygonObject() : nullptr;
    if (polygonObject == nullptr) {
        return 0;
    }
    const std::vector<HostTextureTag*> textureTags = collectTextureTags(object);
    // Texture coordinates are baked into a UVW tag of the host's; untextured corners need none.
    std::unique_ptr<HostTag> uvwTag =
        textureTags.empty() ? nullptr : host().createTag(HostType::kUvwTag);
    std::vector<HostUvw>* uvw = uvwTag ? uvwTag->uvwData() : nullptr;
    if (!textureTags.empty() && uvw == nullptr) {
        return 0;
    }
    const std::vector<Vector>& points = polygonObject->points();
    const std::vector<HostPolygon>& polygons = polygonObject->polygons();

    say("Found materials:");
    for (const HostTextureTag* t : textureTags) {
        say("\"" + materialNameOf(t) + "\"");
    }
    // Without texture tags every corner's UVW is 0.
    if (uvw != nullptr) {
        uvw->assign(polygons.size(), HostUvw());
        bakeTextureUVs(object, uvwTag.get(), textureTags);
    }
    const HostUvw noUvw{};

    std::vector<Vector> phong;
    bool smoothed = gatherer.smoothed;
    if (smoothed) {
        phong = polygonObject->phongNormals();
        // Without normals from the host the mesh is written unsmoothed.
        smoothed = phong.size() == polygons.size() * 4;
    }

    HashMeshDeduplicator ownDeduplicator;
    MeshDeduplicator& dedup =
        gatherer.deduplicator != nullptr ? *gatherer.deduplicator : ownDeduplicator;
    // Without texture tags every corner has the one UV (0, 1).
    const bool textured = !textureTags.empty();
    dedup.reserve(std::max(points.size(), polygons.size()), textured ? polygons.size() * 2 : 1);
    mesh.triangles.reserve(polygons.size() * 2);
    mesh.verts.reserve(points.size());
    if (smoothed) {
        mesh.normals.reserve(points.size());
    }
    adviseHugePages(mesh.triangles.data(), mesh.triangles.capacity() * sizeof(ZarvexTriangle));
    adviseHugePages(mesh.verts.data(), mesh.verts.capacity() * sizeof(ZarvexVec3));
    adviseHugePages(mesh.normals.data(), mesh.normals.capacity() * sizeof(ZarvexVec3));

    // Corners of one point mostly share their vertex and often their UV: the entry last found
    // for a point is checked first. An entry equal to the key is the only one, so this finds
    // exactly what the look-up would, without hashing.
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> vertexOfPoint(points.size(), kNone);
    std::vector<uint32_t> uvOfPoint(textured ? points.size() : 0, kNone);

    const float scale = gatherer.scale;
    const auto pointAt = [&](int32_t i) {
        return i >= 0 && std::size_t(i) < points.size() ? points[std::size_t(i)] : Vector();
    };
    const auto sameVec = [](const ZarvexVec3& a, const ZarvexVec3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    // The vertex key of corner k (0 a, 1 b, 2 c, 3 d) of polygon p.
    const auto key = [&](std::size_t p, int32_t point, int k, ZarvexVec3& position,
                         ZarvexVec3& normal) {
        const Vector q = pointAt(point);
        position = {scale * q.x, scale * q.z, scale * q.y};
        normal = {1.0f, 0.0f, 0.0f};
        if (smoothed) {
            const Vector& n = phong[p * 4 + std::size_t(k)];
            // Normalised in the host's axes, then swapped: the length sums x, y, z in that
            // order, which decides the last bit of a normal that is not unit length.
            const ZarvexVec3 unit = normalizedMeshNormal({n.x, n.y, n.z});
            normal = {unit.x, unit.z, unit.y};
        }
    };
    // The look-ups of a polygon a few ahead are announced, so that the table reads they need are
    // under way while this one is done; corners whose point has a vertex already mostly need none.
    const auto announce = [&](std::size_t p) {
        const HostPolygon& poly = polygons[p];
        const int32_t corners[4] = {poly.a, poly.b, poly.c, poly.d};
        for (int k = 0; k < (poly.c != poly.d ? 4 : 3); ++k) {
            const int32_t point = corners[k];
            if (point >= 0 && std::size_t(point) < points.size() &&
                vertexOfPoint[std::size_t(point)] == kNone) {
                ZarvexVec3 position, normal;
                key(p, point, k, position, normal);
                dedup.prefetch(position, normal, smoothed);
            }
        }
    };
    TriangleBatch batch(mesh.triangles);
    uint32_t lastUv = kNone;
    // The UVs of a corner: its UVW, then the one of the point's corner before, the one of the
    // corner before and the look-up. Untextured corners all share the first corner's.
    const auto cornerUv = [&](int32_t point, bool known, const Vector& t) {
        if (!textured) {
            if (lastUv == kNone) {
                lastUv = dedup.uv(mesh, {t.x, 1.0f - t.y});
            }
            return lastUv;
        }
        const ZarvexUVPair pair{t.x, 1.0f - t.y};
        uint32_t cachedUv = known ? uvOfPoint[std::size_t(point)] : kNone;
        if (cachedUv == kNone) {
            cachedUv = lastUv;
        }
        uint32_t uv = cachedUv;
        if (cachedUv == kNone || mesh.uv_pairs[cachedUv].u != pair.u ||
            mesh.uv_pairs[cachedUv].v != pair.v) {
            uv = dedup.uv(mesh, pair);
        }
        if (known) {
            uvOfPoint[std::size_t(point)] = uv;
        }
        lastUv = uv;
        return uv;
    };
    // Corner k of polygon p: its vertex and UV indices.
    const auto corner = [&](std::size_t p, int32_t point, int k, uint32_t& vertex, uint32_t& uv,
                            const Vector& t) {
        ZarvexVec3 position, normal;
        key(p, point, k, position, normal);
        const bool known = point >= 0 && std::size_t(point) < points.size();
        const uint32_t cachedVertex = known ? vertexOfPoint[std::size_t(point)] : kNone;
        if (cachedVertex != kNone && sameVec(mesh.verts[cachedVertex], position) &&
            (!smoothed || sameVec(mesh.normals[cachedVertex], normal))) {
            vertex = cachedVertex;
        } else {
            vertex = dedup.vertex(mesh, position, normal, smoothed);
            if (known) {
                vertexOfPoint[std::size_t(point)] = vertex;
            }
        }
        uv = cornerUv(point, known, t);
    };

    for (const PolygonGroup& group : polygonGroups(object, int32_t(polygons.size()))) {
        std::string name;
        if (helpers == nullptr) {
            name = kDefaultLightMaterialName;
        } else {
            HostTextureTag* tag = findTextureTag(textureTags, group.selection);
            const MaterialHelperRecord* record =
                helperInList(*helpers, tag != nullptr ? tag->material() : nullptr);
            name = record != nullptr ? record->name : kDefaultMaterialName;
        }
        auto found = std::find(mesh.used_materials.begin(), mesh.used_materials.end(), name);
        const auto material = uint32_t(found - mesh.used_materials.begin());
        if (found == mesh.used_materials.end()) {
            mesh.used_materials.push_back(name);
        }
        constexpr std::size_t kAhead = 8;
        const std::size_t count = group.polygons.size();
        for (std::size_t g = 0; g < count; ++g) {
            if (g + kAhead < count) {
                announce(std::size_t(group.polygons[g + kAhead]));
            }
            const std::size_t p = std::size_t(group.polygons[g]);
            const HostPolygon& poly = polygons[p];
            const HostUvw& t = uvw != nullptr && p < uvw->size() ? (*uvw)[p] : noUvw;
            uint32_t va, vb, vc, ta, tb, tc;
            corner(p, poly.a, 0, va, ta, t.a);
            corner(p, poly.b, 1, vb, tb, t.b);
            corner(p, poly.c, 2, vc, tc, t.c);
            // The reversed corner order keeps each face's orientation after the axis swap.
            batch.push({{vc, vb, va}, {tc, tb, ta}, material});
            if (poly.c != poly.d) {
                uint32_t vd, td;
                corner(p, poly.d, 3, vd, td, t.d);
                batch.push({{va, vd, vc}, {ta, td, tc}, material});
            }
        }
    }
    batch.flush();
    gatherer.triangleCount = int32_t(mesh.triangles.size());
    gatherer.vertexCount = int32_t(mesh.verts.size());
    gatherer.uvCount = int32_t(mesh.uv_pairs.size());
    if (!smoothed) {
        mesh.normals.clear();
    }
    return 1;
}

namespace {

// The XXH3-128 of the bytes of `pieces` one after the other: the same as of their concatenation.
XXH128_hash_t hashOf(const std::vector<std::string_view>& pieces) {
    XXH3_state_t state;
    XXH3_128bits_reset(&state);
    for (std::string_view piece : pieces) {
        XXH3_128bits_update(&state, piece.data(), piece.size());
    }
    return XXH3_128bits_digest(&state);
}

// Milliseconds as seconds with three decimals, as "%.3f" prints float(ms) / 1000.
void appendSecondsWithThreeDecimals(std::string& out, int32_t ms) {
    char buffer[64];
    // Below 1,000 s the float is within 0.00006 of ms / 1000, so "%.3f" prints ms's digits.
    if (ms >= 0 && ms < 1000000) {
        char* end = std::to_chars(buffer, buffer + sizeof buffer, ms / 1000).ptr;
        const int fraction = ms % 1000;
        *end++ = '.';
        *end++ = char('0' + fraction / 100);
        *end++ = char('0' + fraction / 10 % 10);
        *end++ = char('0' + fraction % 10);
        out.append(buffer, end);
        return;
    }
    std::snprintf(buffer, sizeof buffer, "%.3f", double(float(ms) / 1000.0f));
    out += buffer;
}

void appendNumber(std::string& out, int32_t value) {
    char buffer[16];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

} // namespace

void ZarvexSceneExporter::say(const std::string& line) {
    if (meshQueue_) {
        meshQueue_->print(line);
    } else {
        host().console(line);
    }
}

namespace {

// The summary line of a mesh up to its times, which follow in meshSummary.
std::string meshCounts(const std::string& name, const MeshGatherer& gatherer) {
    std::string counts;
    counts.reserve(name.size() + 160);
    counts += "--Exported mesh: ";
    counts += name;
    counts += ", ";
    appendNumber(counts, gatherer.triangleCount);
    counts += " Tris, ";
    appendNumber(counts, gatherer.vertexCount);
    counts += " Vertices, ";
    appendNumber(counts, gatherer.uvCount);
    counts += " UVs. Processing Time: ";
    return counts;
}

std::string meshSummary(std::string counts, int32_t processingMs, int32_t exportMs) {
    appendSecondsWithThreeDecimals(counts, processingMs);
    counts += "s. Export Time: ";
    appendSecondsWithThreeDecimals(counts, exportMs);
    counts += 's';
    return counts;
}

} // namespace

int32_t ZarvexSceneExporter::exportMesh(MeshGatherer& gatherer, HostDocument* doc,
                                        const HostFilename& modelsDir, HostFilename meshFile,
                                        HostObject* object, float scale,
                                        const std::vector<MaterialHelperRecord>* helpers) {
    if (object == nullptr) {
        return 0;
    }
    const int32_t start = host().timerMs();
    HostPolygonObject* polygons = object->toPolygonObject();
    gatherer.document = doc;
    gatherer.smoothed = object->tag(HostType::kPhongTag, 0) != nullptr;
    gatherer.triangleCount = polygons ? int32_t(polygons->polygons().size()) : 0;
    gatherer.vertexCount = polygons ? int32_t(polygons->points().size()) : 0;
    gatherer.scale = scale;
    // A run looks for its models directory once.
    if (runFiles_ == nullptr || modelsDirectoryMade_ != modelsDir.text()) {
        if (!host().fileExists(modelsDir, true)) {
            host().createDirectory(modelsDir);
        }
        if (runFiles_ != nullptr && host().fileExists(modelsDir, true)) {
            modelsDirectoryMade_ = modelsDir.text();
            modelsFolder_ = host().openDirectory(modelsDir);
        }
    }
    gatherMesh(gatherer, object, helpers);
    gatherer.mesh.uv_set_names.emplace_back("default", 0);
    gatherer.mesh.num_uv_mappings = 1;
    const int32_t processing = host().timerMs() - start;

    meshFile.setSuffix("zvmesh");
    const HostFilename path = modelsDir + meshFile;
    // The file's lists are written from the gathered mesh itself, which the file takes over.
    std::shared_ptr<const EncodedMeshFile> file;
    try {
        file = std::make_shared<const EncodedMeshFile>(std::move(gatherer.mesh));
    } catch (const ZarvexMeshExcep& e) {
        // A mesh the file format cannot hold is left out; the export goes on.
        say("Mesh of \"" + object->name() + "\" left out: " + e.what());
        return 0;
    } catch (const std::bad_alloc&) {
        say("Mesh of \"" + object->name() + "\" not written: out of memory.");
        writeFailed_ = true;
        return 0;
    }
    if (runFiles_ == nullptr) {
        std::string error;
        if (!replaceFile(path, file->pieces(), &error)) {
            host().console("Could not write the mesh file of \"" + object->name() + "\": " + error);
            return 0;
        }
        host().console(meshSummary(meshCounts(object->name(), gatherer), processing,
                                   host().timerMs() - start));
        return 1;
    }

    // A file this exporter wrote with these very bytes, and that nobody changed since, stays.
    const XXH128_hash_t hash = hashOf(file->pieces());
    MeshFileRecord record;
    record.hashLow = hash.low64;
    record.hashHigh = hash.high64;
    const std::size_t at = knownMeshFile(path.text());
    const MeshFileRecord* known = at != kUnknownMeshFile ? &meshFiles_[at].record : nullptr;
    if (known != nullptr && known->hashLow == record.hashLow &&
        known->hashHigh == record.hashHigh &&
        meshFileInfo(modelsDir, meshFile, path, at, record.info) && record.info == known->info) {
        say(meshSummary(meshCounts(object->name(), gatherer), processing,
                        host().timerMs() - start) +
            ". File unchanged, kept");
        return 1;
    }

    if (!meshQueue_) {
        if (!runFiles_->write(path, file->pieces())) {
            writeFailed_ = true;
            say("Could not write the mesh file of \"" + object->name() +
                "\": " + runFiles_->error());
            return 0;
        }
        // Known only after the rename (see rememberMeshFiles).
        record.info = HostFileInfo();
        runMeshFiles_.emplace_back(path, record);
        say(meshSummary(meshCounts(object->name(), gatherer), processing,
                        host().timerMs() - start));
        return 1;
    }
    // The summary is printed once the writer thread has written the file, with the time until
    // it was handed over plus the write's.
    const int32_t handedOver = host().timerMs() - start;
    std::vector<std::string_view> pieces = file->pieces();
    meshQueue_->submit(
        host().nativePath(FileReplacement::temporaryFile(path)), std::move(pieces), std::move(file),
        [this, path, record, processing, handedOver, name = object->name(),
         counts = meshCounts(object->name(), gatherer)](const MeshFileQueue::Result& result) {
            if (!runFiles_->written(path, result.ok, result.error)) {
                writeFailed_ = true;
                host().console("Could not write the mesh file of \"" + name +
                               "\": " + runFiles_->error());
                return;
            }
            // Renamed into place, the file keeps the size and time it has now.
            MeshFileRecord written = record;
            written.info = result.info;
            runMeshFiles_.emplace_back(path, written);
            host().console(meshSummary(counts, processing, handedOver + result.writeMs));
        });
    return 1;
}

bool ZarvexSceneExporter::meshFileInfo(const HostFilename& modelsDir, const HostFilename& meshFile,
                                       const HostFilename& path, std::size_t known,
                                       HostFileInfo& info) const {
    if (meshFileLooks_ && meshFileLooks_->covers(known)) {
        return meshFileLooks_->info(known, info);
    }
    if (modelsFolder_ && modelsDirectoryMade_ == modelsDir.text() &&
        meshFile.text().find_first_of("\\/") == std::string::npos) {
        return modelsFolder_->fileInfo(meshFile.text(), info);
    }
    return host().fileInfo(path, info);
}

std::size_t ZarvexSceneExporter::knownMeshFile(const std::string& path) {
    std::size_t at = nextMeshFile_;
    if (at >= meshFiles_.size() || meshFiles_[at].path != path) {
        const auto found = meshFileIndex_.find(path);
        if (found == meshFileIndex_.end()) {
            return kUnknownMeshFile;
        }
        at = found->second;
    }
    nextMeshFile_ = at + 1;
    return meshFiles_[at].known ? at : kUnknownMeshFile;
}

void ZarvexSceneExporter::startMeshFileLooks() {
    meshFileLooks_.reset();
    if (runFiles_ == nullptr || noGeometry_ || meshFiles_.empty()) {
        return;
    }
    // The known files named as exportMesh names them: the models directory, one separator,
    // a bare name.
    std::string folder = modelsDirectory_.text();
    if (folder.empty()) {
        return;
    }
    if (folder.back() != '\\' && folder.back() != '/') {
        folder += '\\';
    }
    std::vector<std::string_view> names(meshFiles_.size());
    bool any = false;
    for (std::size_t at = 0; at < meshFiles_.size(); ++at) {
        const std::string& path = meshFiles_[at].path;
        if (meshFiles_[at].known && path.size() > folder.size() &&
            path.compare(0, folder.size(), folder) == 0 &&
            path.find_first_of("\\/", folder.size()) == std::string::npos) {
            names[at] = std::string_view(path).substr(folder.size());
            any = true;
        }
    }
    if (!any) {
        return;
    }
    std::unique_ptr<HostDirectory> directory = host().openDirectory(modelsDirectory_);
    if (!directory) {
        return;
    }
    try {
        meshFileLooks_ =
            std::make_unique<FileInfoLookahead>(std::move(directory), std::move(names));
    } catch (const std::system_error&) {
        // Without a thread each file is looked at when asked for.
    }
}

void ZarvexSceneExporter::rememberMeshFiles(bool saved) {
    if (saved) {
        for (auto& [file, record] : runMeshFiles_) {
            // The writer thread told what it wrote; a file written here is looked at now.
            const bool known = record.info.size != 0 || host().fileInfo(file, record.info);
            const auto [at, isNew] = meshFileIndex_.try_emplace(file.text(), meshFiles_.size());
            if (isNew) {
                meshFiles_.push_back({file.text(), record, known});
            } else {
                meshFiles_[at->second].record = record;
                meshFiles_[at->second].known = known;
            }
        }
    }
    runMeshFiles_.clear();
}
