// Mesh extraction: deduplication, the quad split, smoothing, UV baking, materials per polygon
// group, and the mesh files as they read back.
#include "export_fixture.h"

#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <tuple>

namespace testing_export {
namespace {

using Mesh = ExportTest;

// Scans every stored pair with exact float equality, so it suits only values that come out exact,
// such as sums and quotients of powers of two; order and repeats in the list do not matter.
bool hasUv(const ZarvexMesh& mesh, float u, float v) {
    for (const ZarvexUVPair& t : mesh.uv_pairs) {
        if (t.u == u && t.v == v) {
            return true;
        }
    }
    return false;
}

// A cube has no normals here, so each of its 8 points is one vertex; its 6 quadrangles split into
// 12 triangles. A helper list is passed, even though it is empty, and the material comes back as
// defaultMat; the tests that pass nullptr get defaultLight instead.
TEST_F(Mesh, CubeWithoutPhongTag) {
    headless::HObject* cube = addCube("Cube");
    const std::vector<MaterialHelperRecord> helpers;
    MeshGatherer g;
    ASSERT_EQ(exporter.gatherMesh(g, cube, &helpers), 1);
    EXPECT_EQ(g.mesh.verts.size(), 8u);
    EXPECT_EQ(g.mesh.triangles.size(), 12u);
    EXPECT_EQ(g.mesh.uv_pairs.size(), 1u);
    EXPECT_TRUE(hasUv(g.mesh, 0.0f, 1.0f));
    EXPECT_EQ(g.mesh.used_materials, std::vector<std::string>{"defaultMat"});
    EXPECT_TRUE(g.mesh.normals.empty());
    // The gatherer's own counters must agree with the sizes of the mesh it built.
    EXPECT_EQ(g.triangleCount, 12);
    EXPECT_EQ(g.vertexCount, 8);
    EXPECT_EQ(g.uvCount, 1);
}

TEST_F(Mesh, PhongTagSplitsVerticesWhereCornerNormalsDiffer) {
    // The angle is compared against 90 degrees in radians: 1.2 falls below pi/2, which is about
    // 1.571, and 1.7 falls above it.
    struct Case {
        bool limit;
        float angle;
        std::size_t vertices;
    };
    // Without a limit every point has one normal; with a limit below 90 degrees each face keeps
    // its own, so every corner of the cube is three vertices.
    for (const Case c : {Case{false, 0.0f, 8}, Case{true, 1.2f, 24}, Case{true, 1.7f, 8}}) {
        // Each case adds a new cube to the fixture's document and gathers it with a fresh
        // gatherer, so earlier cases cannot leak vertices into this one.
        headless::HObject* cube = addCube("Cube");
        headless::HTag* phong = addTag(cube, HostType::kPhongTag);
        phong->data().setBool(PhongTagParam::kAngleLimit, c.limit);
        phong->data().setReal(PhongTagParam::kAngle, c.angle);
        MeshGatherer g;
        // Asks for normals. The Phong tag must also be present for the host to give any (see
        // SmoothedObjectWithoutPhongNormalsIsWrittenUnsmoothed).
        g.smoothed = true;
        ASSERT_EQ(exporter.gatherMesh(g, cube, nullptr), 1);
        EXPECT_EQ(g.mesh.verts.size(), c.vertices) << c.angle;
        EXPECT_EQ(g.mesh.normals.size(), g.mesh.verts.size());
        for (const ZarvexVec3& n : g.mesh.normals) {
            // Every normal written must have unit length, within 1e-5 on its squared length.
            EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
        }
    }
}

// With corners a, b, c, d = 0, 1, 2, 3, the split gives (c, b, a) = (2, 1, 0) and (a, d, c) = (0,
// 3, 2). Both triangles share the diagonal from 0 to 2.
TEST_F(Mesh, QuadrangleSplitsIntoCbaAndAdc) {
    headless::HObject* quad =
        addPolygons("Quad", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}});
    MeshGatherer g;
    g.scale = 2.0f;
    ASSERT_EQ(exporter.gatherMesh(g, quad, nullptr), 1);
    ASSERT_EQ(g.mesh.triangles.size(), 2u);
    const ZarvexTriangle& first = g.mesh.triangles[0];
    const ZarvexTriangle& second = g.mesh.triangles[1];
    EXPECT_EQ(std::vector<uint32_t>(first.vertex_indices, first.vertex_indices + 3),
              (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(std::vector<uint32_t>(second.vertex_indices, second.vertex_indices + 3),
              (std::vector<uint32_t>{0, 3, 2}));
    // Scaled and written as (x, z, y).
    ASSERT_EQ(g.mesh.verts.size(), 4u);
    // Vertex 2 is point 2, (1, 0, 1). Scaled by 2 it becomes (2, 0, 2), and with y and z swapped
    // it is stored as (2, 2, 0).
    EXPECT_EQ(g.mesh.verts[2].x, 2.0f);
    EXPECT_EQ(g.mesh.verts[2].y, 2.0f);
    EXPECT_EQ(g.mesh.verts[2].z, 0.0f);
    // No helper list was given (nullptr), and the group falls back to defaultLight.
    EXPECT_EQ(g.mesh.used_materials, std::vector<std::string>{"defaultLight"});
}

TEST_F(Mesh, TextureTagOffsetAndLengthMapUVs) {
    headless::HObject* quad =
        addPolygons("Quad", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}});
    headless::HTag* uvw = addTag(quad, HostType::kUvwTag);
    // The corner UVs of polygon 0 in a, b, c, d order.
    uvw->uvwData()->push_back({{0.75f, 0.5f, 0}, {0.25f, 0.5f, 0}, {0.25f, 0.0f, 0}, {0.5f, 1, 0}});
    headless::HTag* texture = addTextureTag(quad, addMaterial("M"));
    texture->data().setReal(TextureTagParam::kOffsetU, 0.25f);
    texture->data().setReal(TextureTagParam::kLengthU, 0.5f);
    texture->data().setReal(TextureTagParam::kLengthV, 2.0f);
    MeshGatherer g;
    ASSERT_EQ(exporter.gatherMesh(g, quad, nullptr), 1);
    // u' = (u - 0.25) / 0.5 and v' = v / 2, stored as (u', 1 - v').
    EXPECT_TRUE(hasUv(g.mesh, 1.0f, 0.75f));
    EXPECT_TRUE(hasUv(g.mesh, 0.0f, 0.75f));
    EXPECT_TRUE(hasUv(g.mesh, 0.0f, 1.0f));
    EXPECT_TRUE(hasUv(g.mesh, 0.5f, 0.5f));
    // The material's name is printed to the console in quotes.
    EXPECT_TRUE(consoleHas("\"M\""));
}

TEST_F(Mesh, ProjectionsGenerateTheUVsOfTheTexture) {
    headless::HObject* quad =
        addPolygons("Quad", {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}}, {{0, 1, 2, 3}});
    headless::HTag* texture = addTextureTag(quad, addMaterial("M"));
    texture->data().setInt(TextureTagParam::kProjection, TextureProjection::kFlat);
    MeshGatherer g;
    ASSERT_EQ(exporter.gatherMesh(g, quad, nullptr), 1);
    // Flat: u across x, v down y over the object's extent; stored as (u, 1 - v).
    EXPECT_EQ(g.mesh.uv_pairs.size(), 4u);
    EXPECT_TRUE(hasUv(g.mesh, 0.0f, 0.0f));
    EXPECT_TRUE(hasUv(g.mesh, 1.0f, 1.0f));
}

TEST_F(Mesh, SelectionsChooseTheMaterialOfEachGroup) {
    // Two quadrangles share the edge through points 1 and 4; selection S holds polygon 0 only.
    headless::HObject* strip =
        addPolygons("Strip", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
                    {{0, 1, 4, 3}, {1, 2, 5, 4}});
    addSelection(strip, "S", {0});
    HostMaterial* byHelper = addMaterial("Defined");
    addTextureTag(strip, addMaterial("Plain"));
    // The restricted tag comes after the unrestricted one. The helper H names material Defined, so
    // polygon 0's group is written under the helper's name.
    addTextureTag(strip, byHelper, "S");
    headless::HObject* helper = addHelper("H", byHelper);
    const std::vector<MaterialHelperRecord> helpers{{helper, "H", false, false}};
    MeshGatherer g;
    ASSERT_EQ(exporter.gatherMesh(g, strip, &helpers), 1);
    // Plain has no helper naming it, so polygon 1's group takes defaultMat. Materials are listed
    // in order of first use, and that order sets the per-triangle indices below.
    EXPECT_EQ(g.mesh.used_materials, (std::vector<std::string>{"H", "defaultMat"}));
    ASSERT_EQ(g.mesh.triangles.size(), 4u);
    EXPECT_EQ(g.mesh.triangles[0].tri_mat_index, 0u);
    EXPECT_EQ(g.mesh.triangles[1].tri_mat_index, 0u);
    EXPECT_EQ(g.mesh.triangles[2].tri_mat_index, 1u);
    EXPECT_EQ(g.mesh.triangles[3].tri_mat_index, 1u);
    // Materials are still printed in tag order, whatever name each group ends up written under.
    EXPECT_EQ(consoleStartingWith("\""), (std::vector<std::string>{"\"Plain\"", "\"Defined\""}));
}

TEST_F(Mesh, PolygonInTwoSelectionsIsWrittenTwice) {
    // With no texture tags, both selection groups take the same default material.
    headless::HObject* quad =
        addPolygons("Quad", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}});
    addSelection(quad, "A", {0});
    addSelection(quad, "B", {0});
    const std::vector<MaterialHelperRecord> helpers;
    MeshGatherer g;
    ASSERT_EQ(exporter.gatherMesh(g, quad, &helpers), 1);
    // Each selection writes the polygon's two triangles again, while the shared corners still
    // dedupe to 4 vertices.
    EXPECT_EQ(g.mesh.triangles.size(), 4u);
    EXPECT_EQ(g.mesh.verts.size(), 4u);
    EXPECT_EQ(g.mesh.used_materials, std::vector<std::string>{"defaultMat"});
}

TEST_F(Mesh, ObjectWithoutTexturesUsesTheLastTagOfItsNearestTexturedAncestor) {
    // Top's tag is never reached, because Near, the closer textured ancestor, is found first.
    headless::HObject* top = add(HostType::kNull, "Top");
    addTextureTag(top, addMaterial("Far"));
    headless::HObject* near = add(HostType::kNull, "Near", top);
    addTextureTag(near, addMaterial("First"));
    addTextureTag(near, addMaterial("Last"));
    headless::HObject* cube = addCube("Cube", near);
    const std::vector<HostTextureTag*> tags = exporter.collectTextureTags(cube);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->material()->name(), "Last");
    // The object's own tags: from its last unrestricted tag on, in tag order.
    addTextureTag(cube, addMaterial("Covered"));
    addTextureTag(cube, addMaterial("Whole"));
    // Selection S is never created on the cube; the restricted tag is still collected.
    addTextureTag(cube, addMaterial("Part"), "S");
    std::vector<std::string> own;
    for (HostTextureTag* t : exporter.collectTextureTags(cube)) {
        own.push_back(t->material()->name());
    }
    // Covered comes before the last unrestricted tag, Whole, so it is dropped.
    EXPECT_EQ(own, (std::vector<std::string>{"Whole", "Part"}));
}

TEST_F(Mesh, LightPlaneFromATemporaryDocumentUsesTheLightMaterial) {
    // As the light export makes its plane: a primitive in a document of its own, converted to
    // polygons, exported without a helper list.
    std::unique_ptr<HostDocument> temporary = host.createDocument();
    std::unique_ptr<HostObject> plane = host.createObject(HostType::kPlane);
    plane->data().setReal(PlaneParam::kWidth, 100);
    plane->data().setReal(PlaneParam::kHeight, 100);
    plane->data().setInt(PlaneParam::kWidthSegments, 1);
    plane->data().setInt(PlaneParam::kHeightSegments, 1);
    plane->data().setInt(PlaneParam::kOrientation, 4);
    // Inserted at the top level of the temporary document, with no parent and no predecessor.
    HostObject* inserted = temporary->insertObject(std::move(plane), nullptr, nullptr);
    std::unique_ptr<HostObject> converted =
        host.modelingCommand(HostModeling::kCurrentStateToObject, temporary.get(), inserted);
    ASSERT_TRUE(converted);
    MeshGatherer g;
    // Written under the given base name, so the file is lights-3.zvmesh inside models.room. The
    // null helper list is what selects defaultLight.
    ASSERT_EQ(exporter.exportMesh(g, temporary.get(), HostFilename("D:\\out\\models.room"),
                                  HostFilename("lights-3"), converted.get(), 0.01f, nullptr),
              1);
    const ZarvexMesh mesh = readMesh("lights-3.zvmesh");
    EXPECT_EQ(mesh.used_materials, std::vector<std::string>{"defaultLight"});
    EXPECT_EQ(mesh.triangles.size(), 2u);
    for (const ZarvexVec3& v : mesh.verts) {
        // 100 units at scale 0.01, in the plane z = 0 of the host, which is the scene's y = 0.
        EXPECT_FLOAT_EQ(std::abs(v.x), 0.5f);
        EXPECT_FLOAT_EQ(v.y, 0.0f);
    }
    // Exactly one summary line is printed for the one mesh written.
    EXPECT_EQ(consoleStartingWith("--Exported mesh: ").size(), 1u);
}

TEST_F(Mesh, AFailedWriteOutsideARunLeavesThePreviousFile) {
    headless::HObject* cube = addCube("Cube");
    MeshGatherer first;
    // The first write, at scale 1, sets the bytes that the failed write must leave alone.
    ASSERT_EQ(exporter.exportMesh(first, cube->document(), HostFilename("D:\\out\\models.room"),
                                  HostFilename("cube"), cube, 1.0f, nullptr),
              1);
    const ZarvexMesh before = readMesh("cube.zvmesh");
    // Another scale: other bytes, which must not reach the file.
    host.failWrite(1, ENOSPC);
    MeshGatherer second;
    EXPECT_EQ(exporter.exportMesh(second, cube->document(), HostFilename("D:\\out\\models.room"),
                                  HostFilename("cube"), cube, 2.0f, nullptr),
              0);
    // The error names the object and the host-style path, followed by the system's text for the
    // errno.
    EXPECT_TRUE(consoleHas("Could not write the mesh file of \"Cube\": "
                           "D:\\out\\models.room\\cube.zvmesh: No space left on device"));
    const ZarvexMesh after = readMesh("cube.zvmesh");
    ASSERT_EQ(after.verts.size(), before.verts.size());
    // Compares raw bytes, so any change to any vertex, even one of float rounding, would show.
    EXPECT_EQ(std::memcmp(after.verts.data(), before.verts.data(),
                          before.verts.size() * sizeof(ZarvexVec3)),
              0);
    // A failed write must leave no temporary file beside the mesh.
    EXPECT_FALSE(std::filesystem::exists(root / "out" / "models.room" / "cube.zvmesh.tmp"));
}

TEST_F(Mesh, TextureTagWithoutMaterialPrintsAnEmptyName) {
    headless::HObject* cube = addCube("Cube");
    // A tag with no material must not stop gathering; its name prints as "".
    addTextureTag(cube, nullptr);
    MeshGatherer g;
    ASSERT_EQ(exporter.gatherMesh(g, cube, nullptr), 1);
    EXPECT_TRUE(consoleHas("\"\""));
}

// The ordered-map method the deduplication must match exactly.
struct MapReference {
    // std::map orders float keys with <. Under that order 0 and -0 are equivalent, so they share
    // one entry, and the vertex keeps the sign of its first use.
    std::map<std::tuple<float, float, float, float, float, float>, uint32_t> vertices;
    std::map<std::pair<float, float>, uint32_t> uvs;
    ZarvexMesh mesh;
    // Without smoothing the normal in the key is zeroed, so position alone decides. With
    // smoothing, the same point with another normal is another vertex.
    uint32_t vertex(const ZarvexVec3& p, const ZarvexVec3& n, bool smoothed) {
        const auto key = smoothed ? std::make_tuple(p.x, p.y, p.z, n.x, n.y, n.z)
                                  : std::make_tuple(p.x, p.y, p.z, 0.0f, 0.0f, 0.0f);
        // emplace keeps an existing entry, so a repeat returns the index of its first use. A new
        // key takes the current size as its index, which keeps indices dense and in order of first
        // use.
        const auto [it, isNew] = vertices.emplace(key, uint32_t(mesh.verts.size()));
        if (isNew) {
            mesh.verts.push_back(p);
            if (smoothed) {
                mesh.normals.push_back(n);
            }
        }
        return it->second;
    }
    uint32_t uv(const ZarvexUVPair& t) {
        const auto [it, isNew] =
            uvs.emplace(std::make_pair(t.u, t.v), uint32_t(mesh.uv_pairs.size()));
        if (isNew) {
            mesh.uv_pairs.push_back(t);
        }
        return it->second;
    }
};

// Built on MapReference, this test requires the deduplicator to give the same indices and the same
// stored bytes.
TEST(Deduplication, GivesTheOrderedMapsIndicesInOrderOfFirstUse) {
    // Few distinct values, so keys repeat often; 0 and -0 are one value.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, 3.25f};
    // A fixed seed makes every run see the same sequence.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 6);
    for (const bool smoothed : {false, true}) {
        HashMeshDeduplicator hashed;
        // A small reservation makes the hash table grow many times during the 20000 look-ups.
        hashed.reserve(16, 16);
        ZarvexMesh mesh;
        MapReference reference;
        for (int i = 0; i < 20000; ++i) {
            const ZarvexVec3 p{values[pick(random)], values[pick(random)], values[pick(random)]};
            // The % 3 limits normal components to 0, -0 and 1, so normals that are equal but
            // signed differently reach both methods. z stays 1, so no normal is zero.
            const ZarvexVec3 n{values[pick(random) % 3], values[pick(random) % 3], 1.0f};
            const ZarvexUVPair t{values[pick(random)], values[pick(random)]};
            ASSERT_EQ(hashed.vertex(mesh, p, n, smoothed), reference.vertex(p, n, smoothed)) << i;
            ASSERT_EQ(hashed.uv(mesh, t), reference.uv(t)) << i;
        }
        ASSERT_EQ(mesh.verts.size(), reference.mesh.verts.size());
        ASSERT_EQ(mesh.normals.size(), reference.mesh.normals.size());
        for (std::size_t i = 0; i < mesh.verts.size(); ++i) {
            // Bytewise, so the first-stored sign of a zero must match too.
            EXPECT_EQ(std::memcmp(&mesh.verts[i], &reference.mesh.verts[i], sizeof(ZarvexVec3)), 0);
        }
        EXPECT_EQ(mesh.uv_pairs.size(), reference.mesh.uv_pairs.size());
        // Up to 343 positions are possible; more than 100 distinct vertices shows the comparison
        // did not pass on a trivial mesh.
        EXPECT_GT(mesh.verts.size(), 100u);
    }
}

TEST(Deduplication, NormalsOfMeshLength) {
    // Even a vector of length 1e-8 comes back exactly of unit length along its axis.
    const ZarvexVec3 tiny = normalizedMeshNormal({1e-8f, 0, 0});
    EXPECT_EQ(tiny.x, 1.0f);
    EXPECT_EQ(tiny.y, 0.0f);
    // A 3-4-5 vector: (0, 3, 4) / 5 = (0, 0.6, 0.8).
    const ZarvexVec3 scaled = normalizedMeshNormal({0, 3, 4});
    EXPECT_FLOAT_EQ(scaled.y, 0.6f);
    EXPECT_FLOAT_EQ(scaled.z, 0.8f);
    const ZarvexVec3 unit = normalizedMeshNormal({0, 1, 0});
    EXPECT_EQ(unit.y, 1.0f);
}

// The ordered-map method behind the gatherer's own interface.
class MapDeduplicator final : public MeshDeduplicator {
public:
    void reserve(std::size_t, std::size_t) override {}
    uint32_t vertex(ZarvexMesh& mesh, const ZarvexVec3& p, const ZarvexVec3& n,
                    bool smoothed) override {
        // The reference keeps its own mesh. Its new index equals the gatherer's mesh size only
        // while this deduplicator is the only one appending to a mesh that started empty.
        const uint32_t index = reference_.vertex(p, n, smoothed);
        if (index == mesh.verts.size()) {
            mesh.verts.push_back(p);
            if (smoothed) {
                mesh.normals.push_back(n);
            }
        }
        return index;
    }
    uint32_t uv(ZarvexMesh& mesh, const ZarvexUVPair& t) override {
        const uint32_t index = reference_.uv(t);
        if (index == mesh.uv_pairs.size()) {
            mesh.uv_pairs.push_back(t);
        }
        return index;
    }

private:
    MapReference reference_;
};

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    // The empty case skips memcmp, because data() of an empty vector may be null.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// A unit sphere of `around` x `rings` quadrangles, whose pole polygons are triangles (c == d).
std::pair<std::vector<Vector>, std::vector<HostPolygon>> latitudeLongitudeSphere(int around,
                                                                                 int rings) {
    // Point 0 is the south pole. Then come rings - 1 latitude rings of `around` points each, and
    // last the north pole. For 12 x 8 that is 2 + 7 * 12 = 86 points.
    std::vector<Vector> points{{0.0f, -1.0f, 0.0f}};
    for (int r = 1; r < rings; ++r) {
        const double polar = M_PI * r / rings;
        for (int a = 0; a < around; ++a) {
            const double azimuth = 2.0 * M_PI * a / around;
            points.push_back({float(std::sin(polar) * std::cos(azimuth)), float(-std::cos(polar)),
                              float(std::sin(polar) * std::sin(azimuth))});
        }
    }
    points.push_back({0.0f, 1.0f, 0.0f});
    const int32_t top = int32_t(points.size()) - 1;
    // The modulo wraps column around back to 0, which closes the seam without duplicate points.
    const auto at = [around](int ring, int a) { return 1 + (ring - 1) * around + a % around; };
    std::vector<HostPolygon> polygons;
    for (int a = 0; a < around; ++a) {
        // Each column gets one pole triangle at each end and rings - 2 quadrangles between them:
        // rings polygons in all, so 96 for 12 x 8.
        polygons.push_back({0, at(1, a + 1), at(1, a), at(1, a)});
        for (int r = 1; r + 1 < rings; ++r) {
            polygons.push_back({at(r, a), at(r, a + 1), at(r + 1, a + 1), at(r + 1, a)});
        }
        polygons.push_back({at(rings - 1, a), at(rings - 1, a + 1), top, top});
    }
    return {std::move(points), std::move(polygons)};
}

TEST_F(Mesh, WholeMeshesMatchTheOrderedMapMethod) {
    // A smoothed sphere with a spherical texture (seams, poles, shared and split corners) and
    // an unsmoothed one.
    for (const bool smoothed : {true, false}) {
        // Each pass adds another Ball to the fixture's document; both gathers read that same
        // object.
        auto [points, faces] = latitudeLongitudeSphere(12, 8);
        headless::HObject* polygons = addPolygons("Ball", std::move(points), std::move(faces));
        if (smoothed) {
            addTag(polygons, HostType::kPhongTag);
        }
        headless::HTag* texture = addTextureTag(polygons, addMaterial("M"));
        texture->data().setInt(TextureTagParam::kProjection, TextureProjection::kSpherical);
        MeshGatherer hashed;
        hashed.smoothed = smoothed;
        // Gathered with the gatherer's default deduplicator, then again with the map one, from the
        // same object.
        ASSERT_EQ(exporter.gatherMesh(hashed, polygons, nullptr), 1);
        MapDeduplicator map;
        MeshGatherer ordered;
        ordered.smoothed = smoothed;
        ordered.deduplicator = &map;
        ASSERT_EQ(exporter.gatherMesh(ordered, polygons, nullptr), 1);
        EXPECT_GT(hashed.mesh.uv_pairs.size(), 10u);
        EXPECT_EQ(hashed.mesh.normals.empty(), !smoothed);
        // Every array of both meshes must match byte for byte, triangles included.
        EXPECT_TRUE(sameBytes(hashed.mesh.verts, ordered.mesh.verts)) << smoothed;
        EXPECT_TRUE(sameBytes(hashed.mesh.normals, ordered.mesh.normals)) << smoothed;
        EXPECT_TRUE(sameBytes(hashed.mesh.uv_pairs, ordered.mesh.uv_pairs)) << smoothed;
        EXPECT_TRUE(sameBytes(hashed.mesh.triangles, ordered.mesh.triangles)) << smoothed;
    }
}

TEST_F(Mesh, ShuffledMeshesWithRepeatedPointsMatchTheOrderedMapMethod) {
    // Points repeat each other's positions (one vertex for several points), corners name points
    // out of range (the origin), polygons come in random order and the table grows while it
    // fills: every path of the look-up and of its shortcuts, with and without smoothing and UVs.
    std::mt19937 random(11);
    // Only 41 x 3 x 41 positions are possible for 3000 points, so many points repeat a position.
    std::uniform_int_distribution<int> coordinate(0, 40);
    std::vector<Vector> points;
    for (int i = 0; i < 3000; ++i) {
        points.push_back({float(coordinate(random)), 0.25f * float(coordinate(random) % 3),
                          float(coordinate(random))});
    }
    // -2, -1, 3000 and 3001 fall outside the 3000 points.
    std::uniform_int_distribution<int32_t> point(-2, 3001);
    std::vector<HostPolygon> faces;
    for (int i = 0; i < 4000; ++i) {
        const int32_t a = point(random), b = point(random), c = point(random);
        // Every third face repeats c as d, making it a triangle.
        faces.push_back({a, b, c, i % 3 == 0 ? c : point(random)});
    }
    for (const bool smoothed : {true, false}) {
        for (const bool textured : {true, false}) {
            headless::HObject* polygons = addPolygons("Heap", points, faces);
            if (smoothed) {
                addTag(polygons, HostType::kPhongTag);
            }
            if (textured) {
                headless::HTag* texture = addTextureTag(polygons, addMaterial("M"));
                texture->data().setInt(TextureTagParam::kProjection, TextureProjection::kCubic);
            }
            MeshGatherer hashed;
            hashed.smoothed = smoothed;
            ASSERT_EQ(exporter.gatherMesh(hashed, polygons, nullptr), 1);
            MapDeduplicator map;
            MeshGatherer ordered;
            ordered.smoothed = smoothed;
            ordered.deduplicator = &map;
            ASSERT_EQ(exporter.gatherMesh(ordered, polygons, nullptr), 1);
            // Only a textured heap yields more than one UV pair.
            EXPECT_EQ(hashed.mesh.uv_pairs.size() > 1, textured);
            EXPECT_EQ(hashed.mesh.normals.empty(), !smoothed);
            if (!smoothed) {
                // Without smoothing, repeated positions merge, so there are fewer vertices than
                // points.
                EXPECT_LT(hashed.mesh.verts.size(), points.size());
            }
            EXPECT_TRUE(sameBytes(hashed.mesh.verts, ordered.mesh.verts));
            EXPECT_TRUE(sameBytes(hashed.mesh.normals, ordered.mesh.normals));
            EXPECT_TRUE(sameBytes(hashed.mesh.uv_pairs, ordered.mesh.uv_pairs));
            EXPECT_TRUE(sameBytes(hashed.mesh.triangles, ordered.mesh.triangles));
        }
    }
}

TEST_F(Mesh, SmoothedObjectWithoutPhongNormalsIsWrittenUnsmoothed) {
    // The host gives Phong normals only for an object with a Phong tag.
    headless::HObject* cube = addCube("Cube");
    MeshGatherer g;
    // Requesting smoothing alone does not give normals; the mesh comes out as an unsmoothed cube.
    g.smoothed = true;
    ASSERT_EQ(exporter.gatherMesh(g, cube, nullptr), 1);
    EXPECT_TRUE(g.mesh.normals.empty());
    EXPECT_EQ(g.mesh.verts.size(), 8u);
    EXPECT_EQ(g.mesh.triangles.size(), 12u);
}

TEST_F(Mesh, OneMeshThatCannotBeWrittenIsLeftOutAndTheExportGoesOn) {
    headless::HObject* bad = addCube("Bad");
    HostMaterial* m = addMaterial("M");
    addTextureTag(bad, m);
    // A helper naming Bad's material with a 1100-character name makes Bad's mesh impossible to
    // write.
    addHelper(std::string(1100, 'h'), m);
    addCube("Good");
    // The export as a whole still succeeds, while only the bad mesh is left out.
    ASSERT_EQ(exportTo(), 1);
    EXPECT_TRUE(consoleHas("Mesh of \"Bad\" left out: String too long."));
    ASSERT_EQ(elements("mesh").size(), 1u);
    // The one mesh element left is named Good.
    EXPECT_EQ(elements("mesh")[0]->FirstChild()->ValueStr(), "Good");
    EXPECT_EQ(elements("model").size(), 1u);
    // The file checked holds a cube's 12 triangles.
    EXPECT_EQ(readMesh("room-3.zvmesh").triangles.size(), 12u);
}

TEST_F(Mesh, WrittenFilesReadBackWithTheCountsOfTheConsole) {
    // A grid with smoothing, a selection and a texture, a subdivided cube and an instance.
    headless::HObject* grid = add(HostType::kPlane, "Grid");
    grid->data().setInt(PlaneParam::kWidthSegments, 60);
    grid->data().setInt(PlaneParam::kHeightSegments, 40);
    addTag(grid, HostType::kPhongTag);
    addTextureTag(grid, addMaterial("M"));
    headless::HObject* generator = add(HostType::kSubdivisionGenerator, "Smooth");
    generator->data().setInt(SubdivisionGeneratorParam::kLevel, 2);
    headless::HObject* cube = addCube("Cube", generator);
    addSelection(cube, "Top", {1, 2});
    addInstance("Copy", generator);
    ASSERT_EQ(exportTo(), 1);
    // Captures the name and the triangle, vertex and UV counts. Both times are printed with three
    // decimals.
    const std::regex line(
        R"(--Exported mesh: (.*), (\d+) Tris, (\d+) Vertices, (\d+) UVs\. Processing Time: \d+\.\d{3}s\. Export Time: \d+\.\d{3}s)");
    const std::vector<std::string> lines = consoleStartingWith("--Exported mesh: ");
    // Two meshes, the grid and the subdivided cube. The instance adds no mesh line; it only bumps
    // the instance count.
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<const TiXmlElement*> meshes = elements("mesh");
    ASSERT_EQ(meshes.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
        // The mesh element's name child names the file read back, pairing console line i with mesh
        // element i.
        const ZarvexMesh mesh = readMesh(childText(meshes[i], "name"));
        EXPECT_EQ(std::to_string(mesh.triangles.size()), m[2].str());
        EXPECT_EQ(std::to_string(mesh.verts.size()), m[3].str());
        EXPECT_EQ(std::to_string(mesh.uv_pairs.size()), m[4].str());
        EXPECT_EQ(mesh.num_uv_mappings, 1u);
        ASSERT_EQ(mesh.uv_set_names.size(), 1u);
        EXPECT_EQ(mesh.uv_set_names[0].first, "default");
    }
    // 60 x 40 quadrangles, each split into two triangles: 4800.
    EXPECT_EQ(readMesh("room-1.zvmesh").triangles.size(), 60u * 40u * 2u);
    EXPECT_EQ(readMesh("room-1.zvmesh").normals.size(), readMesh("room-1.zvmesh").verts.size());
    // Level 2 makes 16 quadrangles of each; the selected ones are a group of their own.
    EXPECT_EQ(readMesh("room-2.zvmesh").triangles.size(), 6u * 16u * 2u);
    EXPECT_EQ(readMesh("room-2.zvmesh").used_materials, std::vector<std::string>{"defaultMat"});
    EXPECT_TRUE(consoleHas("Instances exported: 1"));
}

} // namespace
} // namespace testing_export
