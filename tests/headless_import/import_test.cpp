// Model files imported into host documents: the objects, matrices, polygons, UVs, materials,
// cameras and lights the document gets, what is dropped with a warning, and files that cannot be
// read.
#include "headless/scene_import.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/render_data.h"
#include "tests/headless_import/model_files.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using namespace import_test;
using testing::HasSubstr;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

constexpr int32_t kInstanceObject = 1022273;
constexpr int32_t kInstanceLink = 10000;

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.start().started()); }

    headless::SceneImportResult import(const std::string& file) {
        return headless::importScene(plugin.host(), file);
    }

    static std::vector<HostObject*> objects(headless::HDocument& doc) {
        std::vector<HostObject*> all;
        headless::forEachObject(doc.firstObject(), [&](HostObject* o) { all.push_back(o); });
        return all;
    }
    static HostObject* find(headless::HDocument& doc, const std::string& name) {
        for (HostObject* o : objects(doc)) {
            if (o->name() == name) {
                return o;
            }
        }
        return nullptr;
    }
    static std::vector<HostTag*> tags(HostObject* o, int32_t type) {
        std::vector<HostTag*> found;
        for (HostTag* t = o->firstTag(); t != nullptr; t = t->next()) {
            if (t->type() == type) {
                found.push_back(t);
            }
        }
        return found;
    }
    static HostMaterial* material(headless::HDocument& doc, const std::string& name) {
        for (HostMaterial* m = doc.firstMaterial(); m != nullptr; m = m->next()) {
            if (m->name() == name) {
                return m;
            }
        }
        return nullptr;
    }
    // The file name of the bitmap shader in a material's channel, or "" without one.
    static std::string channelFile(HostMaterial* m, int32_t channel) {
        const HostNode* shader =
            m->data().getLink(HostMaterialParam::shaderLinkOfChannel(channel), m->document());
        if (shader == nullptr || shader->type() != HostType::kBitmapShader) {
            return std::string();
        }
        return shader->data().getFilename(HostShaderParam::kBitmapFile).text();
    }
    // The host's normal of a polygon: the cross product of its diagonals.
    static Vector polygonNormal(HostPolygonObject* mesh, std::size_t index) {
        const HostPolygon& p = mesh->polygons()[index];
        const auto& pts = mesh->points();
        const Vector a = pts[std::size_t(p.a)], b = pts[std::size_t(p.b)],
                     c = pts[std::size_t(p.c)], d = pts[std::size_t(p.d)];
        const Vector e = c - a, f = d - b;
        return Vector(e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x);
    }
    static void expectNear(const Vector& v, const Vector& expected, const std::string& what) {
        EXPECT_NEAR(v.x, expected.x, 1e-3) << what;
        EXPECT_NEAR(v.y, expected.y, 1e-3) << what;
        EXPECT_NEAR(v.z, expected.z, 1e-3) << what;
    }

    testing_support::PluginFolder folder;
    testing_support::HostWithPlugin plugin{folder};
    TempDir dir;
};

// An OBJ with two materials from a material library: a quadrangle, a triangle and a concave
// quadrangle (a dart) in "Red", a concave hexagon (an L) in "Wood", whose colour map exists beside
// the file and whose bump map does not.
TEST_F(ImportTest, ObjWithTwoMaterialsQuadNgonAndTexture) {
    writeFile(dir.file("wood.png"), "not read by the import");
    writeFile(dir.file("thing.mtl"), "newmtl Red\nKd 0.8 0.1 0.1\n"
                                     "newmtl Wood\nKd 1 1 1\nmap_Kd wood.png\n"
                                     "map_bump missing_bump.png\n");
    writeFile(dir.file("thing.obj"), "mtllib thing.mtl\n"
                                     "o Thing\n"
                                     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                     "v 2 0 0\nv 3 0 0\nv 3 2 0\nv 2 2 0\n"
                                     "v 0 0 1\nv 2 0 1\nv 2 1 1\nv 1 1 1\nv 1 2 1\nv 0 2 1\n"
                                     "v 0 0 2\nv 2 1 2\nv 0 2 2\nv 0.5 1 2\n"
                                     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                     "usemtl Red\n"
                                     "f 1/1 2/2 3/3 4/4\n"
                                     "f 5/1 6/2 7/3\n"
                                     "f 15 16 17 18\n"
                                     "usemtl Wood\n"
                                     "f 9 10 11 12 13 14\n");
    headless::SceneImportResult r = import(dir.file("thing.obj"));
    ASSERT_TRUE(r.document) << r.error;
    HostObject* thing = find(*r.document, "Thing");
    ASSERT_NE(thing, nullptr);
    HostPolygonObject* mesh = thing->toPolygonObject();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(thing->type(), HostType::kPolygonObject);
    // The quadrangle stays one, the triangle one, the dart two triangles, the hexagon four.
    ASSERT_EQ(mesh->polygons().size(), 8u);
    EXPECT_FALSE(mesh->polygons()[0].isTriangle());
    for (std::size_t p = 1; p < 8; ++p) {
        EXPECT_TRUE(mesh->polygons()[p].isTriangle()) << p;
    }
    EXPECT_EQ(r.stats.triangles, 2 + 1 + 2 + 4);
    // Metres to centimetres, z mirrored into the host's left-handed axes.
    expectNear(mesh->points()[std::size_t(mesh->polygons()[0].a)], Vector(0, 0, 0), "corner");
    bool found = false;
    for (const Vector& p : mesh->points()) {
        found = found || (std::fabs(p.x - 100) < 1e-3f && std::fabs(p.y - 200) < 1e-3f &&
                          std::fabs(p.z + 100) < 1e-3f);
    }
    EXPECT_TRUE(found) << "v 1 2 1 as (100, 200, -100)";
    // Faces keep facing the way they did: the file's +z is the host's -z.
    for (std::size_t p = 0; p < 8; ++p) {
        const Vector n = polygonNormal(mesh, p);
        EXPECT_LT(n.z, 0) << p;
        EXPECT_NEAR(n.x, 0, 1e-3) << p;
    }
    // The concave polygons' triangles cover their areas (the dart 1.5 square units, the L 3),
    // none outside them.
    const auto area = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t p = from; p < to; ++p) {
            const Vector n = polygonNormal(mesh, p);
            sum += std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z) / 2;
        }
        return sum;
    };
    EXPECT_NEAR(area(2, 4), 1.5 * 100 * 100, 1);
    EXPECT_NEAR(area(4, 8), 3 * 100 * 100, 1);

    // UVs: the quadrangle's corners, with v turned to run down the image.
    std::vector<HostTag*> uvw = tags(thing, HostType::kUvwTag);
    ASSERT_EQ(uvw.size(), 1u);
    ASSERT_EQ(uvw[0]->uvwData()->size(), 8u);
    const HostUvw& quad = (*uvw[0]->uvwData())[0];
    // The corners come in reversed order: a stays, then the file's last corner.
    expectNear(quad.a, Vector(0, 1, 0), "uv a");
    expectNear(quad.b, Vector(0, 0, 0), "uv b");
    expectNear(quad.c, Vector(1, 0, 0), "uv c");
    expectNear(quad.d, Vector(1, 1, 0), "uv d");

    // Two materials: selections by material and texture tags restricted to them.
    std::vector<HostTag*> selections = tags(thing, HostType::kPolygonSelectionTag);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0]->name(), "Red");
    EXPECT_EQ(selections[0]->polygonSelection()->indices(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(selections[1]->name(), "Wood");
    EXPECT_EQ(selections[1]->polygonSelection()->indices(), (std::vector<int32_t>{4, 5, 6, 7}));
    std::vector<HostTag*> textures = tags(thing, HostType::kTextureTag);
    ASSERT_EQ(textures.size(), 2u);
    HostMaterial* red = material(*r.document, "Red");
    HostMaterial* wood = material(*r.document, "Wood");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(textures[0]->toTextureTag()->material(), red);
    EXPECT_EQ(textures[0]->data().getString(TextureTagParam::kRestriction), "Red");
    EXPECT_EQ(textures[1]->toTextureTag()->material(), wood);
    EXPECT_EQ(textures[1]->data().getString(TextureTagParam::kRestriction), "Wood");

    // Materials: colour, the colour map by its full path, the missing bump map kept by its path.
    expectNear(red->data().getVector(HostMaterialParam::kColour), Vector(0.8f, 0.1f, 0.1f), "Kd");
    EXPECT_EQ(channelFile(red, 0), "");
    EXPECT_EQ(channelFile(wood, 0), plugin.host().drives().toWindows(dir.file("wood.png")));
    EXPECT_TRUE(wood->channelEnabled(0));
    EXPECT_TRUE(wood->channelEnabled(6));
    EXPECT_EQ(channelFile(wood, 6), plugin.host().drives().toWindows(dir.file("missing_bump.png")));
    EXPECT_FALSE(red->channelEnabled(HostChannel::kSpecular));
    EXPECT_EQ(r.stats.materials, 2);
    EXPECT_EQ(r.stats.textures, 2);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_THAT(r.warnings[0], HasSubstr("texture file not found, kept by its path"));
    EXPECT_THAT(r.warnings[0], HasSubstr("missing_bump.png"));
    // The console says what was read, and lists the warnings once.
    const std::vector<std::string>& console = plugin.host().consoleLines();
    EXPECT_THAT(console,
                testing::Contains(testing::StartsWith(
                    "Imported thing.obj: 1 object, 9 triangles, 2 materials, 2 textures")));
    EXPECT_THAT(console, testing::Contains("Import warnings:"));
}

// Smoothing follows the file's normals: three quadrangles in a row, the first two meeting
// smoothly (shared normals along their edge), the last folded up at a hard edge (each side its
// own normal). The smooth edge is one row of points, the hard edge two.
TEST_F(ImportTest, PhongTagFromTheFilesNormalsKeepsHardEdges) {
    writeFile(dir.file("fold.obj"), "o Fold\n"
                                    "v 0 0 0\nv 0 0 1\nv 1 0 0\nv 1 0 1\nv 2 0 0\nv 2 0 1\n"
                                    "v 2 1 0\nv 2 1 1\n"
                                    "vn 0 1 0\nvn 0.1 1 0\nvn -1 0 0\n"
                                    // First two: smooth across x = 1 (normal 2 on both sides).
                                    "f 1//1 2//1 4//2 3//2\n"
                                    "f 3//2 4//2 6//1 5//1\n"
                                    // The wall at x = 2: its own normal, a hard edge.
                                    "f 5//3 6//3 8//3 7//3\n");
    headless::SceneImportResult r = import(dir.file("fold.obj"));
    ASSERT_TRUE(r.document) << r.error;
    HostObject* fold = find(*r.document, "Fold");
    ASSERT_NE(fold, nullptr);
    HostPolygonObject* mesh = fold->toPolygonObject();
    ASSERT_EQ(mesh->polygons().size(), 3u);
    EXPECT_EQ(mesh->points().size(), 10u);
    ASSERT_EQ(tags(fold, HostType::kPhongTag).size(), 1u);
    const std::vector<Vector> normals = mesh->phongNormals();
    ASSERT_EQ(normals.size(), 12u);
    // The wall's corners keep the wall's own normal (the file's -x, the host's -x): the hard
    // edge is not smoothed.
    for (std::size_t k = 8; k < 12; ++k) {
        EXPECT_NEAR(normals[k].x, -1, 1e-4) << k;
        EXPECT_NEAR(normals[k].y, 0, 1e-4) << k;
    }
    // The floor's corners at x = 2 face up: the floor does not bend towards the wall.
    for (std::size_t k = 4; k < 8; ++k) {
        EXPECT_NEAR(normals[k].x, 0, 1e-4) << k;
        EXPECT_GT(normals[k].y, 0.99) << k;
    }

    // A file whose normals are all the faces' own gets no Phong tag.
    writeFile(dir.file("flat.obj"), "o Flat\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n"
                                    "f 1//1 2//1 3//1\n");
    headless::SceneImportResult flat = import(dir.file("flat.obj"));
    ASSERT_TRUE(flat.document) << flat.error;
    EXPECT_TRUE(tags(find(*flat.document, "Flat"), HostType::kPhongTag).empty());
}

// A glTF file with a hierarchy (a turned parent holding a triangle), a camera the view looks
// through and a point light (KHR_lights_punctual).
TEST_F(ImportTest, GltfHierarchyCameraAndPointLight) {
    const float s = std::sqrt(0.5f);
    const std::string nodes =
        R"([{"name":"Root","children":[1,3,4]},)"
        // Parent: at (1, 2, 3), turned 90 degrees about y.
        R"({"name":"Parent","translation":[1,2,3],"rotation":[0,)" +
        std::to_string(s) + "," + "0," + std::to_string(s) +
        R"(],"children":[2]},)"
        R"({"name":"Child","mesh":0,"translation":[0,1,0]},)"
        R"({"name":"Cam","camera":0,"translation":[0,0,5]},)"
        R"({"name":"Lamp","translation":[0,3,0],"extensions":{"KHR_lights_punctual":{"light":0}}}])";
    const std::string extra =
        R"(,"cameras":[{"type":"perspective","perspective":{"yfov":0.8,"aspectRatio":1.5,)"
        R"("znear":0.1}}],"extensionsUsed":["KHR_lights_punctual"],)"
        R"("extensions":{"KHR_lights_punctual":{"lights":[{"type":"point",)"
        R"("color":[1,0.5,0.25],"intensity":2}]}})";
    writeFile(dir.file("scene.gltf"), gltf({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, nodes, extra));
    headless::SceneImportResult r = import(dir.file("scene.gltf"));
    ASSERT_TRUE(r.document) << r.error;
    headless::HDocument& doc = *r.document;
    HostObject* root = find(doc, "Root");
    HostObject* parent = find(doc, "Parent");
    HostObject* child = find(doc, "Child");
    HostObject* cam = find(doc, "Cam");
    HostObject* lamp = find(doc, "Lamp");
    ASSERT_TRUE(root && parent && child && cam && lamp);
    EXPECT_EQ(root->type(), HostType::kNull);
    EXPECT_EQ(parent->type(), HostType::kNull);
    EXPECT_EQ(parent->up(), root);
    EXPECT_EQ(child->up(), parent);
    EXPECT_EQ(child->type(), HostType::kPolygonObject);
    // The parent: (1, 2, 3) m is (100, 200, -300) cm; the turn about y keeps its sense for the
    // eye, so in mirrored z the x axis goes to +z and the z axis to -x.
    const HostMatrix pm = parent->localMatrix();
    expectNear(pm.off, Vector(100, 200, -300), "parent offset");
    expectNear(pm.v1, Vector(0, 0, 1), "parent x axis");
    expectNear(pm.v2, Vector(0, 1, 0), "parent y axis");
    expectNear(pm.v3, Vector(-1, 0, 0), "parent z axis");
    expectNear(child->localMatrix().off, Vector(0, 100, 0), "child offset");
    // The triangle in object coordinates, facing the host's -z as it faced the file's +z.
    HostPolygonObject* mesh = child->toPolygonObject();
    ASSERT_EQ(mesh->polygons().size(), 1u);
    EXPECT_LT(polygonNormal(mesh, 0).z, 0);
    // The child's world position: the parent's turn and place applied.
    expectNear(child->globalMatrix().off, Vector(100, 300, -300), "child in the world");

    // The camera: looking along the file's -z, the host's +z; placed once (by its node).
    EXPECT_EQ(cam->type(), HostType::kCamera);
    expectNear(cam->localMatrix().off, Vector(0, 0, -500), "camera place");
    expectNear(cam->localMatrix().v3, Vector(0, 0, 1), "camera looks");
    expectNear(cam->localMatrix().v2, Vector(0, 1, 0), "camera up");
    // Horizontal field of view 2 atan(1.5 tan 0.4) on a 36 mm film.
    EXPECT_NEAR(cam->data().getReal(HostCameraParam::kFocalLength), 18.0 / (1.5 * std::tan(0.4)),
                1e-3);
    EXPECT_NEAR(cam->data().getReal(HostCameraParam::kFilmWidth), 36.0, 1e-6);
    EXPECT_EQ(doc.activeView()->sceneCamera(), cam);
    EXPECT_EQ(doc.renderData()->data().getInt(HostRenderParam::kHeight), 533);

    // The light: a point light of the file's colour, its intensity as brightness.
    EXPECT_EQ(lamp->type(), HostType::kLight);
    EXPECT_EQ(lamp->data().getInt(HostLightParam::kType), HostLightType::kPoint);
    expectNear(lamp->data().getVector(HostLightParam::kColour), Vector(1, 0.5f, 0.25f), "colour");
    EXPECT_NEAR(lamp->data().getReal(HostLightParam::kBrightness), 2.0, 1e-4);
    expectNear(lamp->globalMatrix().off, Vector(0, 300, 0), "light place");

    // The material: its base colour.
    HostMaterial* paint = material(doc, "Paint");
    ASSERT_NE(paint, nullptr);
    expectNear(paint->data().getVector(HostMaterialParam::kColour), Vector(0.5f, 0.25f, 1), "base");
    EXPECT_FALSE(paint->channelEnabled(HostChannel::kReflection));
    EXPECT_EQ(r.stats.cameras, 1);
    EXPECT_EQ(r.stats.lights, 1);
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
}

// Spot and directional lights: their kinds, their direction (a glTF light shines along its
// node's -z, a host light along its +z), and what the host cannot hold listed once.
TEST_F(ImportTest, SpotAndDirectionalLightsWithOneWarningForTheirCones) {
    const std::string nodes =
        R"([{"name":"Stage","children":[1,2,3,4]},{"name":"Mesh","mesh":0},)"
        R"({"name":"S1","translation":[0,2,0],"extensions":{"KHR_lights_punctual":{"light":0}}},)"
        R"({"name":"S2","rotation":[0,1,0,0],"extensions":{"KHR_lights_punctual":{"light":1}}},)"
        R"({"name":"Sun","extensions":{"KHR_lights_punctual":{"light":2}}}])";
    const std::string extra =
        R"(,"extensionsUsed":["KHR_lights_punctual"],"extensions":{"KHR_lights_punctual":)"
        R"({"lights":[{"type":"spot","color":[1,1,1],"intensity":1,)"
        R"("spot":{"innerConeAngle":0.2,"outerConeAngle":0.5}},)"
        R"({"type":"spot","color":[1,1,1],"intensity":1,"spot":{"outerConeAngle":0.7}},)"
        R"({"type":"directional","color":[1,1,0.5],"intensity":3}]}})";
    writeFile(dir.file("lights.gltf"), gltf({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, nodes, extra));
    headless::SceneImportResult r = import(dir.file("lights.gltf"));
    ASSERT_TRUE(r.document) << r.error;
    HostObject* s1 = find(*r.document, "S1");
    HostObject* s2 = find(*r.document, "S2");
    HostObject* sun = find(*r.document, "Sun");
    ASSERT_TRUE(s1 && s2 && sun);
    EXPECT_EQ(s1->data().getInt(HostLightParam::kType), HostLightType::kSpot);
    EXPECT_EQ(s2->data().getInt(HostLightParam::kType), HostLightType::kSpot);
    EXPECT_EQ(sun->data().getInt(HostLightParam::kType), 3);
    EXPECT_NEAR(sun->data().getReal(HostLightParam::kBrightness), 3.0, 1e-4);
    expectNear(sun->data().getVector(HostLightParam::kColour), Vector(1, 1, 0.5f), "sun colour");
    // The file's -z is the host's +z; S2 is turned half around y, so it shines along -z.
    expectNear(s1->globalMatrix().v3, Vector(0, 0, 1), "S1 shines");
    expectNear(s2->globalMatrix().v3, Vector(0, 0, -1), "S2 shines");
    expectNear(s1->globalMatrix().off, Vector(0, 200, 0), "S1 place");
    EXPECT_EQ(r.stats.lights, 3);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "spot lights keep their direction, not their cone angles: S1, S2");
}

// A Collada file (Z up, in centimetres) whose node holding a box is placed twice by instance
// nodes: the first place is a polygon object, the second an instance of it.
TEST_F(ImportTest, ColladaInstancedNodes) {
    writeFile(dir.file("crates.dae"), R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="centimeter" meter="0.01"/><up_axis>Z_UP</up_axis></asset>
  <library_geometries>
    <geometry id="quad" name="quad"><mesh>
      <source id="quad-pos"><float_array id="quad-pos-array" count="12">0 0 0 10 0 0 10 10 0 0 10 0</float_array>
        <technique_common><accessor source="#quad-pos-array" count="4" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="quad-vtx"><input semantic="POSITION" source="#quad-pos"/></vertices>
      <polylist count="1"><input semantic="VERTEX" source="#quad-vtx" offset="0"/>
        <vcount>4</vcount><p>0 1 2 3</p></polylist>
    </mesh></geometry>
  </library_geometries>
  <library_nodes>
    <node id="crate" name="crate"><instance_geometry url="#quad"/></node>
  </library_nodes>
  <library_visual_scenes>
    <visual_scene id="scene">
      <node id="a" name="A"><translate>0 0 100</translate><instance_node url="#crate"/></node>
      <node id="b" name="B"><translate>50 0 0</translate><instance_node url="#crate"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)");
    headless::SceneImportResult r = import(dir.file("crates.dae"));
    ASSERT_TRUE(r.document) << r.error;
    std::vector<HostObject*> all = objects(*r.document);
    std::vector<HostObject*> meshes, instances;
    for (HostObject* o : all) {
        if (o->type() == HostType::kPolygonObject) {
            meshes.push_back(o);
        } else if (o->type() == kInstanceObject) {
            instances.push_back(o);
        }
    }
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0]->data().getLink(kInstanceLink, r.document.get()), meshes[0]);
    EXPECT_EQ(r.stats.instances, 1);
    EXPECT_EQ(meshes[0]->toPolygonObject()->polygons().size(), 1u);
    // Z up in centimetres: the file's height z is the host's y, its depth y the host's z.
    HostObject* a = find(*r.document, "A");
    HostObject* b = find(*r.document, "B");
    ASSERT_TRUE(a && b);
    expectNear(a->globalMatrix().off, Vector(0, 100, 0), "A");
    expectNear(b->globalMatrix().off, Vector(50, 0, 0), "B");
    ASSERT_NE(a->down(), nullptr);
    ASSERT_NE(b->down(), nullptr);
    EXPECT_EQ(a->down(), meshes[0]);
    EXPECT_EQ(b->down(), instances[0]);
    expectNear(a->down()->localMatrix().v1, Vector(1, 0, 0), "plain axes");
    bool corner = false;
    for (const Vector& p : meshes[0]->toPolygonObject()->points()) {
        corner = corner || (std::fabs(p.x - 10) < 1e-3f && std::fabs(p.y) < 1e-3f &&
                            std::fabs(p.z - 10) < 1e-3f);
    }
    EXPECT_TRUE(corner) << "the corner (10, 10, 0) z-up is (10, 0, 10) in the host";
    // The quadrangle faces the file's +z, up: the host's +y.
    EXPECT_GT(polygonNormal(meshes[0]->toPolygonObject(), 0).y, 0);
}

// Degenerate triangles, coordinates that are not finite and empty meshes are dropped and counted
// for their object; what is left is imported.
TEST_F(ImportTest, DropsBadPolygonsWithACountPerObject) {
    const float nan = std::nanf("");
    // Triangles: a good one, one with a NaN corner, one with no area, one repeating a corner.
    writeFile(dir.file("bad.gltf"),
              gltf({0, 0, 0, 1, 0, 0, 0, 1, 0, nan, 0, 0, 2, 0, 0},
                   {0, 1, 2, 0, 1, 3, 0, 1, 4, 0, 0, 2}, R"([{"name":"Holey","mesh":0}])"));
    headless::SceneImportResult r = import(dir.file("bad.gltf"));
    ASSERT_TRUE(r.document) << r.error;
    HostObject* holey = find(*r.document, "Holey");
    ASSERT_NE(holey, nullptr);
    EXPECT_EQ(holey->toPolygonObject()->polygons().size(), 1u);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "Holey: dropped 2 degenerate polygons and 1 polygon with NaN or "
                             "infinite coordinates");
}

// A file that cannot be read is an error naming the file and the reader's reason.
TEST_F(ImportTest, UnreadableFilesAreErrors) {
    writeFile(dir.file("good.gltf"),
              gltf({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, R"([{"name":"T","mesh":0}])"));
    const std::string good = testing_support::readFile(dir.file("good.gltf"));
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage += char((i * 7919 + 13) & 0xff);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"truncated.gltf", good.substr(0, good.size() / 2), ""},
        {"garbage.glb", "glTF" + garbage, ""},
        {"garbage.fbx", garbage, ""},
        {"nobuffer.gltf",
         gltf({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, R"([{"name":"T","mesh":0}])", "",
              "missing.bin"),
         "missing.bin"},
        {"empty.dae", "", ""},
    };
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), c.bytes);
        headless::SceneImportResult r = import(dir.file(c.name));
        EXPECT_FALSE(r.document) << c.name;
        EXPECT_THAT(r.error, testing::StartsWith("cannot import " + dir.file(c.name) + ": "))
            << c.name;
        EXPECT_GT(r.error.size(), ("cannot import " + dir.file(c.name) + ": ").size()) << c.name;
        EXPECT_THAT(r.error, HasSubstr(c.reason)) << c.name;
    }
    headless::SceneImportResult missing = import(dir.file("nothing.obj"));
    EXPECT_FALSE(missing.document);
    EXPECT_EQ(missing.error, "cannot import " + dir.file("nothing.obj") + ": no such file");
}

TEST(SceneFileTest, ModelFilesAreTheOnesAssimpReadsButDocuments) {
    EXPECT_TRUE(headless::isSceneFile("/x/model.glb"));
    EXPECT_TRUE(headless::isSceneFile("/x/model.GLTF"));
    EXPECT_TRUE(headless::isSceneFile("/x/model.fbx"));
    EXPECT_TRUE(headless::isSceneFile("model.obj"));
    EXPECT_TRUE(headless::isSceneFile("model.dae"));
    EXPECT_FALSE(headless::isSceneFile("/x/scene.tvd"));
    EXPECT_FALSE(headless::isSceneFile("/x/scene.TVD"));
    EXPECT_FALSE(headless::isSceneFile("/x/notes.txt"));
    EXPECT_FALSE(headless::isSceneFile("/x/noextension"));
}

} // namespace
