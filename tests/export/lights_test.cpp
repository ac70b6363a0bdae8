// Light emitters: host lights as spheres and planes with their "defaultLight" material, emission
// scales and light profiles from light tags and material helpers.
#include "export_fixture.h"

#include "objects/light_tag_ids.h"
#include "objects/material_helper_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/render_data.h"
#include "plugin/plugin_ids.h"
#include "plugin/plugin_state.h"
#include "scene/render_settings_node.h"

#include "export/ies_preview.h"
#include "headless/node_registry.h"
#include "util/xml_parse.h"

#include <fstream>
#include <functional>

namespace testing_export {
namespace {

namespace fs = std::filesystem;

// Puts a plain file at the given path, so any later attempt to create a folder there fails; the
// last part of the temporary-nodes test uses this to block the models folder of blocked.zvs.
void writeBlockingFile(const fs::path& file) {
    std::ofstream(file) << "not a folder";
}

// The export fixture with the render-settings node (unit centimetres: scene scale 0.01) and the
// plug-in living on drive C:, whose presets folder holds the default light profile.
class Lights : public ExportTest {
protected:
    // Registration and drive mapping have to come before reset(), because reset() inserts the
    // render-settings video post and writes the default profile through drive C:, which here lives
    // at root/c.
    Lights() {
        RenderEffectRegistration settings;
        settings.id = PluginId::kRenderSettings;
        settings.name = "Render settings";
        settings.allocator = &RenderSettingsNode::alloc;
        host.registerRenderEffect(std::move(settings));
        fs::create_directories(root / "c" / "presets");
        host.drives().mapDrive('C', (root / "c").string());
        // With the plug-in path on C:, the default profile C:\presets\default.ies that spot lights
        // fall back to resolves into root/c/presets.
        PluginState::setPluginPath("C:\\tolvane.so");
        reset();
    }

    // A new document with the render settings, the default profile in place, an empty console.
    void reset() {
        // A fresh document drops the lights, tags and helpers of the previous case, so each case
        // in a loop starts empty.
        host.setDocument(std::make_unique<headless::HDocument>());
        doc().activeRenderData()->insertVideoPost(host.createVideoPost(PluginId::kRenderSettings),
                                                  nullptr);
        // Rewritten on every reset because one case deletes the default profile to check that the
        // missing file is reported.
        writeNative("C:\\presets\\default.ies");
        host.clearConsole();
    }

    // Creates the native parent folder before writing, so profiles in folders nothing else makes,
    // such as D:\out\ies, can be written; the content is only the LM-63 header line.
    void writeNative(const std::string& windowsPath) {
        fs::create_directories(native(windowsPath).parent_path());
        ASSERT_TRUE(host.writeFile(HostFilename(windowsPath), "IESNA:LM-63-2002\n"));
    }

    // Places the light by the offset of its local matrix in host units; with the 0.01 scene scale
    // and the axis swap, Vector(0, 100, 0) is exported as the sphere centre 0 0 1, and Vector(0,
    // 0, 100) as 0 1 0.
    headless::HObject* addLight(const std::string& name, int32_t type, Vector at = Vector()) {
        headless::HObject* light = add(HostType::kLight, name);
        light->data().setInt(HostLightParam::kType, type);
        HostMatrix m;
        m.off = at;
        light->setLocalMatrix(m);
        return light;
    }
    // Returns the tag's container, so cases can set the light-tag values in one chained call.
    HostContainer& addLightTag(headless::HObject* light) {
        return addTag(light, PluginId::kLightTag)->data();
    }

    // The emitter elements of the scene in order, one line each: the "defaultLight" materials,
    // spheres, meshes and models with their emission scales and light profiles.
    std::vector<std::string> emitters() {
        std::vector<std::string> out;
        // Without a scene root the loop never runs and the list is empty, which is what the cases
        // with no emitter expect.
        const TiXmlElement* root = scene.FirstChildElement("scene");
        for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e;
             e = e->NextSiblingElement()) {
            const std::string kind = e->ValueStr();
            // Materials with any other name are skipped, so only the light material shows up among
            // the emitters.
            if (kind == "material" && childText(e, "name") == "defaultLight") {
                out.push_back("material defaultLight");
            } else if (kind == "sphere") {
                out.push_back("sphere " + childText(e, "center") + " r " + childText(e, "radius") +
                              " " + childText(e, "material_name"));
            } else if (kind == "mesh") {
                out.push_back("mesh " + childText(e, "name"));
            } else if (kind == "model") {
                // The emission_scale and ies_profile children are appended in document order,
                // which lets a case check that a tag's scale is written before the default
                // profile.
                std::string line = "model " + childText(e, "mesh_name");
                for (const TiXmlElement* c = e->FirstChildElement(); c;
                     c = c->NextSiblingElement()) {
                    if (c->ValueStr() == "emission_scale") {
                        // A missing measure element gives empty text, hence the double space in
                        // "scale defaultLight  42.500000" for an unknown measure.
                        line += " | scale " + childText(c, "material_name") + " " +
                                childText(c, "measure") + " " + childText(c, "value");
                    } else if (c->ValueStr() == "ies_profile") {
                        line +=
                            " | ies " + childText(c, "material_name") + " " + childText(c, "path");
                    }
                }
                out.push_back(line);
            }
        }
        return out;
    }
};

// Each case builds its lights into a freshly reset document, exports, and compares the emitter
// lines and the "Light profile not found" console lines.
TEST_F(Lights, EveryLightTypeBecomesItsEmitter) {
    struct Case {
        const char* what;
        std::function<void()> build;
        std::vector<std::string> emitters;
        std::vector<std::string> console;
    };
    const Case cases[] = {
        {"a point light: a sphere of radius 0.01 at its position",
         [this] { addLight("Bulb", HostLightType::kPoint, Vector(0, 100, 0)); },
         {"material defaultLight", "sphere 0.000000 0.000000 1.000000 r 0.010000 defaultLight"},
         {}},
        {"a spot light without tag: the default profile, no emission scale",
         [this] { addLight("Spot", HostLightType::kSpot); },
         {"material defaultLight", "mesh lights-1.zvmesh",
          "model lights-1.zvmesh | ies defaultLight C:\\presets\\default.ies"},
         {}},
        {"a spot light whose tag uses a profile but names none: no profile at all",
         [this] {
             // Using a profile without naming one writes no profile at all; the spot light then
             // does not fall back to the default either.
             addLightTag(addLight("Spot", HostLightType::kSpot)).setBool(LIGHTTAG_USE_IES, true);
         },
         {"material defaultLight", "mesh lights-1.zvmesh", "model lights-1.zvmesh"},
         {}},
        {"a spot light whose tag names a profile beside the scene: relative, no default",
         [this] {
             // The profile is written under D:\out, so the scene refers to it relative to the
             // export folder, as ies\narrow.ies.
             writeNative("D:\\out\\ies\\narrow.ies");
             HostContainer& tag = addLightTag(addLight("Spot", HostLightType::kSpot));
             tag.setBool(LIGHTTAG_USE_IES, true);
             tag.setFilename(LIGHTTAG_IES_FILE, HostFilename("D:\\out\\ies\\narrow.ies"));
         },
         {"material defaultLight", "mesh lights-1.zvmesh",
          "model lights-1.zvmesh | ies defaultLight ies\\narrow.ies"},
         {}},
        {"a profile on another drive keeps its absolute path; a missing one is reported",
         [this] {
             // This profile is never written, so it is reported, yet the model still names it by
             // its absolute E: path.
             HostContainer& tag = addLightTag(addLight("Wall", HostLightType::kArea));
             tag.setBool(LIGHTTAG_USE_IES, true);
             tag.setFilename(LIGHTTAG_IES_FILE, HostFilename("E:\\profiles\\wide.ies"));
         },
         {"material defaultLight", "mesh lights-1.zvmesh",
          "model lights-1.zvmesh | ies defaultLight E:\\profiles\\wide.ies"},
         {"Light profile not found: E:\\profiles\\wide.ies (used by \"Wall\")"}},
        {"an area light with luminous flux: an emission scale and no profile",
         [this] {
             // No measure value is set, so the value comes from the tag's first value of 100; an
             // area light gets no default profile.
             HostContainer& tag = addLightTag(addLight("Panel", HostLightType::kArea));
             tag.setBool(LIGHTTAG_EMISSION_SCALE, true);
             tag.setInt(LIGHTTAG_MEASURE, LIGHTTAG_MEASURE_LUMINOUS_FLUX);
         },
         {"material defaultLight", "mesh lights-1.zvmesh",
          "model lights-1.zvmesh | scale defaultLight luminous_flux 100.000000"},
         {}},
        {"a spot light's tag scale comes before the default profile; unknown measures are empty",
         [this] {
             HostContainer& tag = addLightTag(addLight("Spot", HostLightType::kSpot));
             tag.setBool(LIGHTTAG_EMISSION_SCALE, true);
             // 1303 is not one of the four measures the tag layout offers, so the measure text is
             // empty while the value is still written.
             tag.setInt(LIGHTTAG_MEASURE, 1303);
             tag.setReal(LIGHTTAG_MEASURE_VALUE, 42.5f);
         },
         {"material defaultLight", "mesh lights-1.zvmesh",
          "model lights-1.zvmesh | scale defaultLight  42.500000 | ies defaultLight "
          "C:\\presets\\default.ies"},
         {}},
        {"a light type the renderer has no emitter for writes nothing",
         [this] { addLight("Sun lamp", 3); },
         {},
         {}},
        {"two point lights: two defaultLight materials",
         [this] {
             // Each point light gets its own defaultLight material before its sphere, as the
             // expected lines show.
             addLight("One", HostLightType::kPoint, Vector(100, 0, 0));
             addLight("Two", HostLightType::kPoint, Vector(0, 0, 100));
         },
         {"material defaultLight", "sphere 1.000000 0.000000 0.000000 r 0.010000 defaultLight",
          "material defaultLight", "sphere 0.000000 1.000000 0.000000 r 0.010000 defaultLight"},
         {}},
        {"a disabled light is left out",
         [this] { addLight("Off", HostLightType::kPoint)->setEnabled(false); },
         {},
         {}},
        {"the default profile missing from the plug-in's folder is reported",
         [this] {
             // With the default profile gone, the model still names it and the console reports it
             // against the light's name.
             fs::remove(root / "c" / "presets" / "default.ies");
             addLight("Spot", HostLightType::kSpot);
         },
         {"material defaultLight", "mesh lights-1.zvmesh",
          "model lights-1.zvmesh | ies defaultLight C:\\presets\\default.ies"},
         {"Light profile not found: C:\\presets\\default.ies (used by \"Spot\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The console is cleared by reset(), so only this case's lines are compared.
        reset();
        c.build();
        ASSERT_EQ(exportTo(), 1);
        EXPECT_EQ(emitters(), c.emitters);
        // Only console lines with this prefix are compared; other export output is ignored.
        EXPECT_EQ(consoleStartingWith("Light profile not found"), c.console);
    }
}

// Both plane lights become a four-vertex, two-triangle mesh whose only material is defaultLight,
// and whose size depends on the light type.
TEST_F(Lights, PlaneLightsWriteTwoTrianglesOfTheLightMaterial) {
    struct Case {
        int32_t type;
        // Half the plane's edge in scene units.
        float half;
    };
    // The spot light's plane is a thousandth the size of the area light's: its half edge is 0.0005
    // against 0.5 scene units.
    for (const Case c : {Case{HostLightType::kArea, 0.5f}, Case{HostLightType::kSpot, 0.0005f}}) {
        reset();
        addLight("Lamp", c.type);
        ASSERT_EQ(exportTo(), 1);
        const ZarvexMesh mesh = readMesh("lights-1.zvmesh");
        EXPECT_EQ(mesh.used_materials, std::vector<std::string>{"defaultLight"});
        ASSERT_EQ(mesh.triangles.size(), 2u);
        ASSERT_EQ(mesh.verts.size(), 4u);
        for (const ZarvexVec3& v : mesh.verts) {
            // The plane faces the light's z axis: it spans x and y in the host, x and z in the
            // scene.
            EXPECT_NEAR(std::abs(v.x), c.half, c.half * 1e-3f);
            EXPECT_NEAR(std::abs(v.z), c.half, c.half * 1e-3f);
            EXPECT_NEAR(v.y, 0.0f, 1e-6f);
        }
        const TiXmlElement* meshElement = elements("mesh").at(0);
        // The first child node of the scene's mesh element carries the light's name.
        EXPECT_EQ(meshElement->FirstChild()->ValueStr(), "Lamp");
    }
}

// The instance adds a second defaultLight material and model that point at the same
// lights-1.zvmesh as the original.
TEST_F(Lights, AnInstanceOfALightReusesItsMesh) {
    headless::HObject* panel = addLight("Panel", HostLightType::kArea, Vector(0, 300, 0));
    addInstance("Copy", panel);
    ASSERT_EQ(exportTo(), 1);
    EXPECT_EQ(emitters(),
              (std::vector<std::string>{"material defaultLight", "mesh lights-1.zvmesh",
                                        "model lights-1.zvmesh", "material defaultLight",
                                        "model lights-1.zvmesh"}));
    // Only one "--Exported mesh: Panel" line, so the instance did not write the mesh file again.
    EXPECT_TRUE(consoleHas("Instances exported: 1"));
    // The mesh file was written once.
    EXPECT_EQ(consoleStartingWith("--Exported mesh: Panel").size(), 1u);
}

TEST_F(Lights, TemporaryNodesAreFreedEvenWhenTheMeshCannotBeWritten) {
    addLight("Bulb", HostLightType::kPoint);
    addLight("Spot", HostLightType::kSpot);
    addLight("Panel", HostLightType::kArea);
    // The live node count is taken after the lights are built, so any temporary nodes made during
    // the export must be freed by the time it ends.
    const std::size_t before = headless::liveNodeCount();
    ASSERT_EQ(exportTo(), 1);
    EXPECT_EQ(headless::liveNodeCount(), before);
    // Only the spot and area lights become models; the point light is written as a sphere.
    EXPECT_EQ(elements("model").size(), 2u);

    // A file where the models folder would be: the meshes cannot be written and the run fails,
    // without leaving nodes behind.
    reset();
    addLight("Spot", HostLightType::kSpot);
    addLight("Panel", HostLightType::kArea);
    // The blocking file takes the name of the models folder for blocked.zvs, so the mesh files
    // cannot be written.
    writeBlockingFile(root / "out" / "models.blocked");
    const std::size_t again = headless::liveNodeCount();
    // A return of 0 marks the failed run, and no scene file may be left behind.
    EXPECT_EQ(exportTo("D:\\out\\blocked.zvs"), 0);
    EXPECT_EQ(headless::liveNodeCount(), again);
    EXPECT_FALSE(fs::exists(root / "out" / "blocked.zvs"));
}

TEST_F(Lights, WithoutGeometryTheMeshIsNamedButNotWritten) {
    addLight("Panel", HostLightType::kArea);
    // The extra arguments ask for an export without geometry, as the test's name says; the scene
    // still names lights-1.zvmesh, but the file is not created.
    ASSERT_EQ(exportTo("D:\\out\\room.zvs", false, true), 1);
    EXPECT_EQ(emitters(), (std::vector<std::string>{"material defaultLight", "mesh lights-1.zvmesh",
                                                    "model lights-1.zvmesh"}));
    EXPECT_FALSE(fs::exists(root / "out" / "models.room" / "lights-1.zvmesh"));
}

TEST_F(Lights, HelpersGiveTheirModelsEmissionScalesAndProfiles) {
    // A cube whose two halves use two emitting helpers: one without a measure but with a
    // profile, one in luminous intensity without a profile; a third helper on no polygon.
    HostMaterial* glow = addMaterial("Glow");
    HostMaterial* lamp = addMaterial("Lamp");
    HostMaterial* unused = addMaterial("Unused");
    HostContainer& a = addHelper("Glow", glow)->data();
    // A measure of none gives Glow no emission scale, but its profile is still used.
    a.setInt(MATHELPER_EMISSION_SCALE_MEASURE, MATHELPER_MEASURE_NONE);
    a.setBool(MATHELPER_USE_IES, true);
    a.setFilename(MATHELPER_IES_FILE, HostFilename("D:\\ies\\tube.ies"));
    HostContainer& b = addHelper("Lamp", lamp)->data();
    b.setInt(MATHELPER_EMISSION_SCALE_MEASURE, MATHELPER_MEASURE_LUMINOUS_INTENSITY);
    b.setReal(MATHELPER_EMISSION_SCALE_VALUE, 250.0f);
    // Lamp names a file but does not turn on its profile, so this path must not appear.
    b.setFilename(MATHELPER_IES_FILE, HostFilename("D:\\ies\\ignored.ies"));
    // This helper belongs to a material on no polygon, so its luminance measure leaves no trace in
    // the scene.
    addHelper("Unused", unused)
        ->data()
        .setInt(MATHELPER_EMISSION_SCALE_MEASURE, MATHELPER_MEASURE_LUMINANCE);
    headless::HObject* cube = addCube("Fixture");
    // Polygons 0 to 2 form the Top selection that takes Lamp; the rest of the cube takes Glow.
    addSelection(cube, "Top", {0, 1, 2});
    addTextureTag(cube, glow);
    addTextureTag(cube, lamp, "Top");
    ASSERT_EQ(exportTo(), 1);
    const std::vector<std::string> all = emitters();
    ASSERT_FALSE(all.empty());
    // The cube's model holds Lamp's scale first and then Glow's profile, made relative to D:\out
    // as ..\ies\tube.ies.
    EXPECT_EQ(all.back(),
              "model room-4.zvmesh | scale Lamp luminous_intensity 250.000000 | ies Glow "
              "..\\ies\\tube.ies");
    // tube.ies is never written, so it is reported against the cube's name; ignored.ies is not
    // checked.
    EXPECT_EQ(consoleStartingWith("Light profile not found"),
              std::vector<std::string>{
                  "Light profile not found: D:\\ies\\tube.ies (used by \"Fixture\")"});
}

} // namespace
} // namespace testing_export

namespace testing_export {
namespace {

// iesPreviewSceneText rewrites the first model that has an ies_profile; scenes it cannot use give
// no text and an error phrase, which the light tag appends to its console message.
TEST(IesPreviewScene, TheFirstModelWithAProfileGetsThePath) {
    struct Case {
        const char* what;
        const char* scene;
        // The profile paths of the scene's models afterwards, "-" for a model without a
        // profile; empty when the scene is refused.
        std::vector<std::string> paths;
        const char* error;
    };
    const Case cases[] = {
        {"the first model's path is replaced",
         "<scene><model><ies_profile><material_name>m</material_name><path>old.ies</path>"
         "</ies_profile></model><model><ies_profile><path>keep.ies</path></ies_profile></model>"
         "</scene>",
         {"C:\\ies\\new.ies", "keep.ies"},
         ""},
        {"the second model when the first has no profile",
         "<scene><model><mesh_name>a</mesh_name></model><model><ies_profile><material_name>m"
         "</material_name></ies_profile></model></scene>",
         {"-", "C:\\ies\\new.ies"},
         ""},
        {"every old path goes",
         "<scene><model><ies_profile><path>a</path><path>b</path></ies_profile></model></scene>",
         {"C:\\ies\\new.ies"},
         ""},
        {"no model with a profile",
         "<scene><model/><sphere/></scene>",
         {},
         "it has no model with an ies_profile"},
        {"another root",
         "<scenedata><model><ies_profile/></model></scenedata>",
         {},
         "it has no scene root element"},
        {"not XML", "<scene><model>", {}, "it is not a readable XML file"},
        {"empty", "", {}, "it is not a readable XML file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // On success the error stays empty; on refusal the optional is empty and the error is set.
        const std::optional<std::string> text =
            iesPreviewSceneText(c.scene, "C:\\ies\\new.ies", error);
        EXPECT_EQ(error, c.error);
        // An empty list of expected paths marks a refused scene, so text and error must agree with
        // it.
        ASSERT_EQ(text.has_value(), !c.paths.empty());
        if (!text) {
            continue;
        }
        TiXmlDocument doc;
        ASSERT_TRUE(parseXmlDocument(*text, doc));
        std::vector<std::string> paths;
        // Only the root's direct model children are walked, in order, matching the order of the
        // expected paths.
        for (const TiXmlElement* m = doc.RootElement()->FirstChildElement("model"); m;
             m = m->NextSiblingElement("model")) {
            const TiXmlElement* profile = m->FirstChildElement("ies_profile");
            std::string path = "-";
            if (profile != nullptr) {
                path.clear();
                for (const TiXmlElement* p = profile->FirstChildElement("path"); p;
                     p = p->NextSiblingElement("path")) {
                    // Several path elements are joined with "|", so the third case proves the old
                    // paths were replaced by a single new one.
                    path += (path.empty() ? "" : "|") + std::string(p->GetText());
                }
            }
            paths.push_back(path);
        }
        EXPECT_EQ(paths, c.paths);
    }
}

} // namespace
} // namespace testing_export
