// The walk over the tree: generator inputs, deform caches, visibility, spheres, instancing and
// the material helpers' unique names.
#include "export_fixture.h"

#include <pthread.h>

#include "objects/instance_ids.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/plugin_ids.h"

namespace testing_export {
namespace {

namespace fs = std::filesystem;

// Gives code outside the fixture a public way to run exportTo; the thread function in the
// deep-hierarchy test calls it through a plain pointer to the fixture.
class Walk : public ExportTest {
public:
    int32_t exportOnce() { return exportTo(); }
};

// Keeps element order, so a test compares the sequence of file names or positions as the export
// wrote them, not just the set.
std::vector<std::string> meshNames(const std::vector<const TiXmlElement*>& elements,
                                   const char* child) {
    std::vector<std::string> names;
    for (const TiXmlElement* e : elements) {
        names.push_back(ExportTest::childText(e, child));
    }
    return names;
}

TEST_F(Walk, GeneratorInputIsNeitherExportedNorCounted) {
    headless::HObject* generator = add(HostType::kSubdivisionGenerator, "Subdivided");
    addCube("Input", generator);
    addCube("After");
    ASSERT_EQ(exportTo(), 1);
    // The generator's cache is object 1, the input is skipped, the cube after it is object 2.
    EXPECT_EQ(meshNames(elements("mesh"), "name"),
              (std::vector<std::string>{"room-1.zvmesh", "room-2.zvmesh"}));
    // The generator's cache is the cube subdivided once: 6 faces, each split into 4 quads of 2
    // triangles, so 48; the plain cube after it has 6 faces of 2 triangles, so 12.
    EXPECT_EQ(readMesh("room-1.zvmesh").triangles.size(), 6u * 4u * 2u);
    EXPECT_EQ(readMesh("room-2.zvmesh").triangles.size(), 12u);
}

// The input is a primitive, not a plain cube, so it has a cache of its own; the walk must still
// skip it and write only the generator's mesh.
TEST_F(Walk, GeneratorInputWithACacheOfItsOwnIsNotExported) {
    headless::HObject* generator = add(HostType::kSubdivisionGenerator, "Subdivided");
    add(HostType::kCube, "Input primitive", generator);
    ASSERT_EQ(exportTo(), 1);
    ASSERT_EQ(elements("mesh").size(), 1u);
    EXPECT_EQ(childText(elements("mesh")[0], "name"), "room-1.zvmesh");
    EXPECT_EQ(readMesh("room-1.zvmesh").triangles.size(), 6u * 4u * 2u);
}

TEST_F(Walk, DeformCacheIsExportedInTheObjectsMatrix) {
    headless::HObject* cube = addCube("Twisted");
    HostMatrix m;
    m.off = {10, 0, 0};
    cube->setLocalMatrix(m);
    headless::HObject* twist = add(HostType::kTwistDeformer, "Twist", cube);
    twist->data().setReal(TwistDeformerParam::kAnglePerUnit, 3.14159265f / 2);
    ASSERT_EQ(exportTo(), 1);
    ASSERT_EQ(elements("model").size(), 1u);
    // The object's offset (10, 0, 0) stays in the model's pos, so the mesh file holds the deformed
    // points in the object's own space.
    EXPECT_EQ(childText(elements("model")[0], "pos"), "10.000000 0.000000 0.000000");
    // The top corner (1, 1, 1) turned by a quarter: (1, 1, -1), written as (x, z, y).
    const ZarvexMesh mesh = readMesh("room-1.zvmesh");
    bool found = false;
    for (const ZarvexVec3& v : mesh.verts) {
        found = found || (std::abs(v.x - 1) < 1e-5f && std::abs(v.y + 1) < 1e-5f &&
                          std::abs(v.z - 1) < 1e-5f);
    }
    EXPECT_TRUE(found);
    // The deformer moves points but adds none: still the cube's 8 corners.
    EXPECT_EQ(mesh.verts.size(), 8u);
}

TEST_F(Walk, RenderVisibilityIsInheritedAndOverridden) {
    headless::HObject* hidden = add(HostType::kNull, "Hidden");
    hidden->setRenderVisibility(HostVisibility::Off);
    addCube("Default child", hidden)->setRenderVisibility(HostVisibility::Default);
    addCube("Visible child", hidden)->setRenderVisibility(HostVisibility::On);
    headless::HObject* hiddenCube = addCube("Hidden sibling");
    hiddenCube->setRenderVisibility(HostVisibility::Off);
    addCube("Next sibling");
    ASSERT_EQ(exportTo(), 1);
    // The first child of each model element carries the object's name, so this lists the visible
    // objects in the order they were written.
    std::vector<std::string> comments;
    for (const TiXmlElement* e : elements("model")) {
        comments.push_back(e->FirstChild()->ValueStr());
    }
    // A hidden sibling does not hide the siblings after it.
    EXPECT_EQ(comments, (std::vector<std::string>{"Visible child", "Next sibling"}));
}

TEST_F(Walk, UndeformedSphereIsASphereAndDeformedOneAMesh) {
    headless::HObject* plain = add(HostType::kSphere, "Plain");
    plain->data().setReal(SphereParam::kRadius, 50);
    headless::HObject* bent = add(HostType::kSphere, "Bent");
    add(HostType::kTwistDeformer, "Twist", bent)
        ->data()
        .setReal(TwistDeformerParam::kAnglePerUnit, 0.01f);
    ASSERT_EQ(exportTo(), 1);
    // A twist of 0.01 per unit still makes Bent a deformed object, so only Plain keeps the sphere
    // element with its radius.
    ASSERT_EQ(elements("sphere").size(), 1u);
    EXPECT_EQ(elements("sphere")[0]->FirstChild()->ValueStr(), "Plain");
    EXPECT_EQ(childText(elements("sphere")[0], "radius"), "50.000000");
    ASSERT_EQ(elements("mesh").size(), 1u);
    EXPECT_EQ(elements("mesh")[0]->FirstChild()->ValueStr(), "Bent");
}

TEST_F(Walk, TwoInstancesReuseOneMeshFile) {
    headless::HObject* cube = addCube("Cube");
    headless::HObject* a = addInstance("A", cube);
    headless::HObject* b = addInstance("B", cube);
    HostMatrix ma, mb;
    ma.off = {5, 0, 0};
    mb.off = {0, 0, 7};
    a->setLocalMatrix(ma);
    b->setLocalMatrix(mb);
    ASSERT_EQ(exportTo(), 1);
    EXPECT_EQ(elements("mesh").size(), 1u);
    // The cube's own model plus one model per instance, all pointing at the single mesh file of
    // the cube.
    EXPECT_EQ(meshNames(elements("model"), "mesh_name"),
              (std::vector<std::string>{"room-1.zvmesh", "room-1.zvmesh", "room-1.zvmesh"}));
    // Positions are written as (x, z, y): B's offset (0, 0, 7) comes out as 0 7 0.
    EXPECT_EQ(meshNames(elements("model"), "pos"),
              (std::vector<std::string>{"0.000000 0.000000 0.000000", "5.000000 0.000000 0.000000",
                                        "0.000000 7.000000 0.000000"}));
    EXPECT_TRUE(consoleHas("Instanced objects found: 1"));
    EXPECT_TRUE(consoleHas("Instances exported: 2"));
    // The mesh is written once even though three models use it.
    EXPECT_EQ(consoleStartingWith("--Exported mesh: ").size(), 1u);
}

TEST_F(Walk, InstanceMetBeforeItsObjectStillPointsAtTheSameMesh) {
    headless::HObject* group = add(HostType::kNull, "Group");
    headless::HObject* later = add(HostType::kNull, "Later");
    headless::HObject* cube = addCube("Cube", later);
    addCube("Child", cube);
    // Early sits under Group and links to Later, so the walk reaches the instance before the
    // object it copies.
    addInstance("Early", later, group);
    ASSERT_EQ(exportTo(), 1);
    // Objects: Group (1), Early (2), Later (3), Cube (4), Child (5); the instance walks Later
    // with its children and meets Cube and Child under the indexes they have at their place.
    EXPECT_EQ(meshNames(elements("mesh"), "name"),
              (std::vector<std::string>{"room-4.zvmesh", "room-5.zvmesh"}));
    EXPECT_EQ(meshNames(elements("model"), "mesh_name"),
              (std::vector<std::string>{"room-4.zvmesh", "room-5.zvmesh", "room-4.zvmesh",
                                        "room-5.zvmesh"}));
    EXPECT_TRUE(consoleHas("Instances exported: 2"));
}

TEST_F(Walk, InstanceOfItsOwnParentExportsNothing) {
    headless::HObject* parent = add(HostType::kNull, "Parent");
    addCube("Cube", parent);
    // Loop sits under Parent and links to Parent, so following the link would walk Loop itself
    // again.
    addInstance("Loop", parent, parent);
    ASSERT_EQ(exportTo(), 1);
    EXPECT_EQ(elements("model").size(), 1u);
    EXPECT_TRUE(consoleHas("Instances exported: 0"));
    EXPECT_TRUE(consoleHas("Instance Loop leads back to itself: left out"));
}

TEST_F(Walk, InstancesReferringIntoEachOthersSubtreesEnd) {
    headless::HObject* first = add(HostType::kNull, "First");
    headless::HObject* second = add(HostType::kNull, "Second");
    addCube("Cube", first);
    addInstance("To second", second, first);
    addInstance("To first", first, second);
    ASSERT_EQ(exportTo(), 1);
    EXPECT_EQ(elements("mesh").size(), 1u);
    // Only a lower bound is checked: the cube's own model and at least one copy through an
    // instance before the cycle is cut.
    EXPECT_GE(elements("model").size(), 2u);
    // The walk meets the cycle from both ends: each instance that closes it is named.
    EXPECT_TRUE(consoleHas("Instance To second leads back to itself: left out"));
    EXPECT_TRUE(consoleHas("Instance To first leads back to itself: left out"));
}

// A hierarchy deeper than a call stack holds is walked and exported whole.
TEST_F(Walk, HierarchiesDeeperThanTheStackExport) {
    headless::HObject* parent = nullptr;
    for (int i = 0; i < 3000; ++i) {
        // 3000 nulls, each a child of the one before, with the cube at the bottom.
        parent = add(HostType::kNull, "Level " + std::to_string(i), parent);
    }
    addCube("Deep cube", parent);
    int32_t result = 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A 256 KiB stack, so the export has to go 3000 levels deep without a large stack to spend.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // A pthread start routine takes a single void pointer, so the fixture and the result slot
    // travel together; the lambda captures nothing, so it converts to a plain function pointer.
    struct Run {
        Walk* test;
        int32_t* result;
    } run{this, &result};
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      auto* r = static_cast<Run*>(arg);
                      *r->result = r->test->exportOnce();
                      return nullptr;
                  },
                  &run),
              0);
    // run and result live in this frame and are read only after the thread has finished.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(result, 1);
    // Nulls give no model, so the single model is the deep cube.
    ASSERT_EQ(elements("model").size(), 1u);
    EXPECT_EQ(elements("mesh")[0]->FirstChild()->ValueStr(), "Deep cube");
}

TEST_F(Walk, InstanceWithoutLinkOrWithUnreachedTargetIsLeftOut) {
    // An instance with no link at all.
    addInstance("Empty", nullptr);
    headless::HObject* hidden = add(HostType::kNull, "Hidden");
    hidden->setRenderVisibility(HostVisibility::Off);
    headless::HObject* cube = addCube("Cube");
    headless::HObject* holder = add(HostType::kNull, "Holder");
    // A hidden instance is not collected, so its target gets no record.
    headless::HObject* hiddenInstance = addInstance("Hidden instance", holder, hidden);
    (void)hiddenInstance;
    (void)cube;
    ASSERT_EQ(exportTo(), 1);
    EXPECT_TRUE(consoleHas("Instanced objects found: 0"));
    // Only Cube becomes a model: Holder is a null, Empty has no target, and the hidden instance is
    // never collected.
    EXPECT_EQ(elements("model").size(), 1u);
}

TEST_F(Walk, HelpersWithTheSameNameGetUnderscores) {
    HostMaterial* m = addMaterial("Mat");
    addHelper("N", m);
    addHelper("N", m);
    addHelper("N", m);
    addHelper("N_", m);
    ASSERT_EQ(exportTo(), 1);
    std::vector<std::string> names;
    for (const MaterialHelperRecord& r : exporter.materialHelpers()) {
        names.push_back(r.name);
    }
    // Each clash adds one more underscore: the second N becomes N_, the third finds N_ taken and
    // becomes N__, and the user's own N_ finds N_ and N__ taken and becomes N___.
    EXPECT_EQ(names, (std::vector<std::string>{"N", "N_", "N__", "N___"}));
}

} // namespace
} // namespace testing_export
