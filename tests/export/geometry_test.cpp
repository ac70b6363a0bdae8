// Geometry elements: mesh, model, exit_portal and sphere, with their names, paths and transforms.
#include "export_fixture.h"

#include "objects/exit_portal_tag_ids.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/plugin_ids.h"
#include "util/xml_comment.h"

namespace testing_export {
namespace {

namespace fs = std::filesystem;

using Geometry = ExportTest;

// The exporter with its scene scale and scene root in reach, for element writers called alone.
class OpenExporter : public ZarvexSceneExporter {
public:
    // Exports small scenes through the ExportTest fixture and checks the geometry elements: each
    // mesh with its file name and external path, the model or exit_portal element that refers to
    // it, and sphere elements. Mesh files are named <scene base>-<n>.zvmesh inside models.<scene
    // base>, where n is the object's place in the walk. OpenExporter exposes the scene scale and
    // root, so writeTransform and writeSphereElement can be called on their own. The last test
    // feeds names full of hyphens and markup and checks that the comments carrying them keep the
    // scene well formed.
    void setScale(float s) { sceneScale_ = s; }
    void setRoot(TiXmlElement* root) { sceneRoot_ = root; }
};

std::vector<std::string> childNames(const TiXmlElement* e) {
    // Only element children are listed, in document order. The leading name comment and any text
    // are skipped.
    std::vector<std::string> names;
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        names.push_back(c->Value());
    }
    return names;
}

TEST_F(Geometry, ObjectWithoutPolygonsGivesNoElement) {
    // An object with two points and no polygons gets no element and no mesh file.
    addPolygons("Points only", {{0, 0, 0}, {1, 0, 0}}, {});
    ASSERT_EQ(exportTo(), 1);
    EXPECT_TRUE(elements("mesh").empty());
    EXPECT_TRUE(elements("model").empty());
    EXPECT_FALSE(fs::exists(root / "out" / "models.room" / "room-1.zvmesh"));
}

TEST_F(Geometry, MeshAndModelNamesAndPaths) {
    // The six nulls take numbers 1 to 6, so the cube's files are numbered 7. The number counts
    // every object walked, not only those that have meshes.
    for (int i = 0; i < 6; ++i) {
        add(HostType::kNull, "Null " + std::to_string(i));
    }
    headless::HObject* cube = addCube("Seventh");
    addTag(cube, HostType::kPhongTag);
    ASSERT_EQ(exportTo(), 1);
    ASSERT_EQ(elements("mesh").size(), 1u);
    const TiXmlElement* mesh = elements("mesh")[0];
    // The mesh's first child is a comment holding the object's name.
    EXPECT_EQ(mesh->FirstChild()->ValueStr(), "Seventh");
    EXPECT_EQ(childNames(mesh),
              (std::vector<std::string>{"name", "normal_smoothing", "external",
                                        "merge_vertices_with_same_pos_and_normal"}));
    EXPECT_EQ(childText(mesh, "name"), "room-7.zvmesh");
    // The Phong tag turns on normal_smoothing.
    EXPECT_EQ(childText(mesh, "normal_smoothing"), "true");
    EXPECT_EQ(childText(mesh->FirstChildElement("external"), "path"),
              "D:\\out\\models.room\\room-7.zvmesh");
    EXPECT_EQ(childText(mesh, "merge_vertices_with_same_pos_and_normal"), "false");
    const TiXmlElement* model = elements("model")[0];
    EXPECT_EQ(childNames(model),
              (std::vector<std::string>{"scale", "mesh_name", "pos", "rotation"}));
    EXPECT_EQ(childText(model, "scale"), "1.000000");
    EXPECT_EQ(childText(model, "mesh_name"), "room-7.zvmesh");
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "models.room" / "room-7.zvmesh"));
}

TEST_F(Geometry, ABaseNameWithADotNamesEveryMeshFileOfItsOwn) {
    headless::HObject* first = addCube("First");
    addCube("Second");
    std::vector<Vector> points = first->toPolygonObject()->points();
    // Moving one corner of First makes its mesh differ from Second's, so the two files can be told
    // apart.
    points[0].x += 0.5f;
    first->toPolygonObject()->setPoints(points);
    ASSERT_EQ(exportTo("D:\\out\\my.room.zvs"), 1);
    std::vector<std::string> names;
    for (const TiXmlElement* mesh : elements("mesh")) {
        names.push_back(childText(mesh, "name"));
    }
    // The base keeps its inner dot, so my.room.zvs gives my.room-1 and my.room-2. Splitting at the
    // first dot would have given my.zvmesh, which the last check rules out.
    EXPECT_EQ(names, (std::vector<std::string>{"my.room-1.zvmesh", "my.room-2.zvmesh"}));
    const fs::path models = root / "out" / "models.my.room";
    // Each object's own mesh: the moved corner only in the first file.
    ZarvexMesh meshes[2];
    readMeshFile((models / "my.room-1.zvmesh").string(), meshes[0]);
    readMeshFile((models / "my.room-2.zvmesh").string(), meshes[1]);
    ASSERT_EQ(meshes[0].verts.size(), meshes[1].verts.size());
    EXPECT_NE(meshes[0].verts[0].x, meshes[1].verts[0].x);
    EXPECT_FALSE(fs::exists(models / "my.zvmesh"));
}

TEST_F(Geometry, NoGeometryWritesElementsButNoFiles) {
    addCube("Cube");
    // The third argument turns geometry off: the elements are still written, but no mesh file and
    // no exported-mesh line appear.
    ASSERT_EQ(exportTo("D:\\out\\room.zvs", false, true), 1);
    EXPECT_EQ(elements("mesh").size(), 1u);
    EXPECT_EQ(elements("model").size(), 1u);
    EXPECT_FALSE(fs::exists(root / "out" / "models.room" / "room-1.zvmesh"));
    EXPECT_TRUE(consoleStartingWith("--Exported mesh: ").empty());
}

TEST_F(Geometry, TransformTexts) {
    struct Case {
        HostMatrix matrix;
        float scale;
        const char* pos;
        const char* rotation;
    };
    HostMatrix shifted;
    shifted.off = {1, 2, 3};
    HostMatrix turned;
    turned.v1 = {0, 0, -1};
    turned.v2 = {0, 1, 0};
    turned.v3 = {1, 0, 0};
    HostMatrix scaled;
    scaled.v1 = {2, 0, 0};
    scaled.off = {0, 100, 0};
    // The host's y and z swap places. With scale 0.01, an offset of (1, 2, 3) gives pos x 0.01,
    // then z 0.03, then y 0.02. For turned, the axes after the swap, written row by row, give 0 1
    // 0 / -1 0 0 / 0 0 1. For scaled, y 100 times 0.5 gives a third component of 50.
    const Case cases[] = {
        {shifted, 0.01f, "0.010000 0.030000 0.020000",
         "1.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 "
         "0.00000000 1.00000000"},
        {turned, 1.0f, "0.000000 0.000000 0.000000",
         "0.00000000 1.00000000 0.00000000 -1.00000000 0.00000000 0.00000000 0.00000000 "
         "0.00000000 1.00000000"},
        // The axes keep their scaling and are not multiplied by the scene scale.
        {scaled, 0.5f, "0.000000 0.000000 50.000000",
         "2.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 "
         "0.00000000 1.00000000"},
    };
    for (const Case& c : cases) {
        OpenExporter e;
        e.setScale(c.scale);
        TiXmlElement parent("model");
        // writeTransform appends pos and a rotation holding a matrix to the given parent.
        e.writeTransform(&parent, c.matrix);
        EXPECT_EQ(childText(&parent, "pos"), c.pos);
        EXPECT_EQ(childText(parent.FirstChildElement("rotation"), "matrix"), c.rotation);
    }
}

TEST_F(Geometry, ExitPortalTag) {
    headless::HObject* on = addCube("Portal");
    addTag(on, PluginId::kExitPortalTag);
    headless::HObject* off = addCube("Switched off");
    // With the tag switched off, the object still gets its mesh (room-2) but neither a model nor
    // an exit_portal.
    addTag(off, PluginId::kExitPortalTag)->data().setBool(EXITPORTAL_ENABLED, false);
    ASSERT_EQ(exportTo(), 1);
    EXPECT_EQ(elements("mesh").size(), 2u);
    EXPECT_TRUE(elements("model").empty());
    ASSERT_EQ(elements("exit_portal").size(), 1u);
    const TiXmlElement* portal = elements("exit_portal")[0];
    EXPECT_EQ(portal->FirstChild()->ValueStr(), "Portal");
    EXPECT_EQ(childNames(portal),
              (std::vector<std::string>{"scale", "mesh_name", "pos", "rotation"}));
    // The enabled portal refers to its own mesh, room-1, in place of a model.
    EXPECT_EQ(childText(portal, "mesh_name"), "room-1.zvmesh");
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "models.room" / "room-2.zvmesh"));
}

TEST_F(Geometry, ObjectWithLightTagKeepsItsMeshButGetsNoModel) {
    // A light tag keeps the mesh element but leaves out the model.
    addTag(addCube("Glowing"), PluginId::kLightTag);
    ASSERT_EQ(exportTo(), 1);
    EXPECT_EQ(elements("mesh").size(), 1u);
    EXPECT_TRUE(elements("model").empty());
}

TEST_F(Geometry, NewSubdivisionTagWritesItsDefaults) {
    addTag(addCube("Subdivided"), PluginId::kSubdivisionTag);
    ASSERT_EQ(exportTo(), 1);
    const TiXmlElement* mesh = elements("mesh")[0];
    // The subdivision settings follow the four usual mesh children in this order.
    EXPECT_EQ(childNames(mesh),
              (std::vector<std::string>{
                  "name", "normal_smoothing", "external", "merge_vertices_with_same_pos_and_normal",
                  "max_num_subdivisions", "subdivide_pixel_threshold",
                  "subdivide_curvature_threshold", "displacement_error_threshold",
                  "subdivision_smoothing", "view_dependent_subdivision", "wrap_u", "wrap_v"}));
    EXPECT_EQ(childText(mesh, "max_num_subdivisions"), "3");
    EXPECT_EQ(childText(mesh, "subdivide_pixel_threshold"), "0.000000");
    EXPECT_EQ(childText(mesh, "subdivide_curvature_threshold"), "0.100000");
    EXPECT_EQ(childText(mesh, "displacement_error_threshold"), "0.000000");
    for (const char* flag :
         {"subdivision_smoothing", "view_dependent_subdivision", "wrap_u", "wrap_v"}) {
        EXPECT_EQ(childText(mesh, flag), "false") << flag;
    }
}

TEST_F(Geometry, SphereRadiusIgnoresTheObjectsScale) {
    headless::HObject* sphere = add(HostType::kSphere, "Ball");
    sphere->data().setReal(SphereParam::kRadius, 50);
    HostMatrix m;
    m.v1 = {3, 0, 0};
    m.off = {0, 100, 0};
    OpenExporter e;
    e.setScale(0.01f);
    TiXmlElement root("scene");
    e.setRoot(&root);
    // The third argument picks the material: false gives defaultMat and true gives defaultLight.
    e.writeSphereElement(sphere, m, false);
    e.writeSphereElement(sphere, m, true);
    const TiXmlElement* first = root.FirstChildElement("sphere");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(childNames(first), (std::vector<std::string>{"center", "radius", "material_name"}));
    // The center is (0, 100, 0) times 0.01, written with y last. The radius is 50 times 0.01 =
    // 0.5, and the x axis scale of 3 is not applied.
    EXPECT_EQ(childText(first, "center"), "0.000000 0.000000 1.000000");
    EXPECT_EQ(childText(first, "radius"), "0.500000");
    EXPECT_EQ(childText(first, "material_name"), "defaultMat");
    EXPECT_EQ(childText(first->NextSiblingElement("sphere"), "material_name"), "defaultLight");
}

TEST_F(Geometry, SphereUsesTheHelperOfItsTexture) {
    headless::HObject* sphere = add(HostType::kSphere, "Ball");
    HostMaterial* m = addMaterial("Red");
    addTextureTag(sphere, m);
    addHelper("Red helper", m);
    ASSERT_EQ(exportTo(), 1);
    ASSERT_EQ(elements("sphere").size(), 1u);
    EXPECT_EQ(childText(elements("sphere")[0], "material_name"), "Red helper");
    // The material name is that of the helper made for the texture's material. An unset radius
    // comes out as 100.000000.
    EXPECT_EQ(childText(elements("sphere")[0], "radius"), "100.000000");
}

// Names are the user's: hyphens, markup and non-ASCII text must neither end a comment early nor
// leave "--" inside one, which no conforming XML reader accepts.
TEST_F(Geometry, UserNamesInCommentsKeepTheSceneWellFormed) {
    const std::vector<std::string> names = {"part--2 -",
                                            "-",
                                            "--->",
                                            "a<b & c>d",
                                            "]]>",
                                            "<!-- x -->",
                                            "caf\xC3\xA9 \xE5\xAE\xB6--\xE2\x80\x94-",
                                            "tab\tbell\x07"};
    for (const std::string& name : names) {
        addCube(name);
    }
    add(HostType::kSphere, "ball--");
    HostMaterial* material = addMaterial("mat--<&>-");
    addHelper("helper--]]>-", material);
    ASSERT_EQ(exportTo(), 1);
    const std::string text = sceneText();
    // Every comment body, as a strict reader sees it.
    std::size_t comments = 0;
    // Each "<!--" is paired with the first "-->" after it, the way a strict reader ends a comment.
    for (std::size_t at = text.find("<!--"); at != std::string::npos;
         at = text.find("<!--", at + 4)) {
        const std::size_t close = text.find("-->", at + 4);
        ASSERT_NE(close, std::string::npos) << text.substr(at);
        const std::string body = text.substr(at + 4, close - at - 4);
        EXPECT_EQ(body.find("--"), std::string::npos) << body;
        // A body ending in '-' would form "--->" with the closing marker.
        EXPECT_TRUE(body.empty() || body.back() != '-') << body;
        ++comments;
    }
    // There is at least one comment for each cube and one more for the sphere.
    EXPECT_GE(comments, names.size() + 1);
    // The whole scene parses back, every object written after its own comment.
    const std::vector<const TiXmlElement*> meshes = elements("mesh");
    ASSERT_EQ(meshes.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_NE(meshes[i]->FirstChild()->ToComment(), nullptr);
        // Each mesh comment equals xmlCommentText of the raw name, so the writer goes through that
        // helper.
        EXPECT_EQ(meshes[i]->FirstChild()->ValueStr(), xmlCommentText(names[i]));
    }
    ASSERT_EQ(elements("sphere").size(), 1u);
    // Here each hyphen of "ball--" is followed by a space, so no two hyphens touch and the body
    // does not end in '-'.
    EXPECT_EQ(elements("sphere")[0]->FirstChild()->ValueStr(), "ball- - ");
    EXPECT_EQ(elements("model").size(), names.size());
}

} // namespace
} // namespace testing_export
