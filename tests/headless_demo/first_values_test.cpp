// A document file that gives its nodes only their kinds and names exports the scene of a document
// whose nodes were just made: every node read from a file starts with its kind's first values.
#include "tests/headless_demo/demo_export_fixture.h"

#include "headless/document_file.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/plugin_ids.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace demotest {

namespace {

using namespace headless;

// Exports a document installed in the host and collects the scene text and each mesh file under
// its file name, so two exports can be compared file for file.
class FirstValues : public DemoExportTest {
protected:
    // The scene and every mesh file of an export of `doc`.
    std::map<std::string, std::string> exported(std::unique_ptr<HDocument> doc) {
        // Every document gets the same path stem, so each export writes first.zvs and the
        // models.first folder, and the outputs of different documents line up under the same keys.
        doc->setPath(HostFilename(windowsPath(folder() + "/first.tvd")));
        host().setDocument(std::move(doc));
        std::map<std::string, std::string> files;
        const std::string scene = folder() + "/first.zvs";
        std::error_code ec;
        // Mesh files left by an earlier export are removed, so the map holds only this export's
        // files. The error_code keeps a missing folder from throwing.
        fs::remove_all(folder() + "/models.first", ec);
        std::string text;
        EXPECT_TRUE(exportTo(scene, text));
        files["first.zvs"] = text;
        // With the error_code overload a missing folder yields no entries instead of an exception,
        // so an export without meshes gives just the scene entry.
        for (const auto& entry : fs::directory_iterator(folder() + "/models.first", ec)) {
            files[entry.path().filename().string()] = testing_support::readFile(entry.path());
        }
        return files;
    }

    // Appends a new object as the last child of `parent`, or as the last top-level object when
    // `parent` is null. It walks to the final sibling and inserts after it, and sets the name only
    // once the object is in the document.
    HostObject* add(HDocument& doc, int32_t type, const char* name, HostObject* parent = nullptr) {
        HostObject* last = nullptr;
        for (HostObject* o = parent ? parent->down() : doc.firstObject(); o; o = o->next()) {
            last = o;
        }
        HostObject* object = doc.insertObject(host().createObject(type), parent, last);
        EXPECT_NE(object, nullptr) << name;
        object->setName(name);
        return object;
    }

    // Appends a tag after the object's last tag in the same way. A failing ASSERT here only
    // returns from this helper, not from the calling test.
    void tag(HostObject* object, int32_t type) {
        HostTag* last = nullptr;
        for (HostTag* t = object->firstTag(); t; t = t->next()) {
            last = t;
        }
        ASSERT_NE(object->insertTag(host().createTag(type), last), nullptr) << type;
    }
};

TEST_F(FirstValues, ADocumentFileWithOnlyKindsAndNamesExportsTheSceneOfNewNodes) {
    // Made new, in memory.
    auto made = std::make_unique<HDocument>();
    HostMaterial* wall =
        made->insertMaterial(host().createMaterial(HostType::kStandardMaterial), nullptr);
    wall->setName("Wall");
    add(*made, PluginId::kMaterialHelper, "Wall helper");
    HostObject* cube = add(*made, HostType::kCube, "Box");
    tag(cube, HostType::kTextureTag);
    // The link targets "Wall", matching the hand-written file, where the tag links to uid 1, the
    // Wall material.
    cube->tag(HostType::kTextureTag)->data().setLink(TextureTagParam::kMaterial, wall);
    tag(cube, PluginId::kSubdivisionTag);
    add(*made, HostType::kSphere, "Ball");
    HostObject* plane = add(*made, HostType::kPlane, "Window");
    tag(plane, PluginId::kExitPortalTag);
    HostObject* lamp = add(*made, HostType::kLight, "Lamp");
    tag(lamp, PluginId::kLightTag);
    add(*made, PluginId::kInstance, "Copy");
    HostObject* camera = add(*made, HostType::kCamera, "Eye");
    tag(camera, PluginId::kCameraTag);
    // The scene camera is "Eye", which the hand-written file gives as the view's camera uid 12.
    made->view().setSceneCamera(camera);
    ASSERT_NE(made->renderData()->insertVideoPost(host().createVideoPost(PluginId::kRenderSettings),
                                                  nullptr),
              nullptr);
    const std::map<std::string, std::string> fromNew = exported(std::move(made));
    // The exported document is removed from the host so the file-loaded document is exported on
    // its own.
    host().setDocument(nullptr);

    // The same as a document file written by hand.
    const std::string text =
        "<tolvane-document version=\"1\">\n"
        "<materials><material type=\"5703\" uid=\"1\" name=\"Wall\"/></materials>\n"
        "<objects>\n"
        "<object type=\"1020893\" uid=\"2\" name=\"Wall helper\"/>\n"
        "<object type=\"5159\" uid=\"3\" name=\"Box\">\n"
        "  <tag type=\"5616\" uid=\"4\"><data><link id=\"1010\" uid=\"1\"/></data></tag>\n"
        "  <tag type=\"1022667\" uid=\"5\"/>\n"
        "</object>\n"
        "<object type=\"5160\" uid=\"6\" name=\"Ball\"/>\n"
        "<object type=\"5168\" uid=\"7\" name=\"Window\"><tag type=\"1021223\" "
        "uid=\"8\"/></object>\n"
        "<object type=\"5102\" uid=\"9\" name=\"Lamp\"><tag type=\"1020892\" "
        "uid=\"10\"/></object>\n"
        "<object type=\"1022273\" uid=\"11\" name=\"Copy\"/>\n"
        "<object type=\"5103\" uid=\"12\" name=\"Eye\"><tag type=\"1022083\" "
        "uid=\"13\"/></object>\n"
        "</objects>\n"
        "<render-data type=\"110304\" uid=\"14\"><effect type=\"1020896\" "
        "uid=\"15\"/></render-data>\n"
        "<view camera=\"12\"/>\n"
        "</tolvane-document>\n";
    std::string error;
    // The file gives only types, uids, names, the one link and the view camera, so every other
    // value must come from each kind's starting values.
    std::unique_ptr<HDocument> loaded = loadDocumentFile(host(), text, error);
    ASSERT_TRUE(loaded) << error;
    const std::map<std::string, std::string> fromFile = exported(std::move(loaded));

    // Requires the same number of files and, for each file of the new export, the same name with
    // identical bytes. This covers the scene and every mesh file.
    ASSERT_EQ(fromFile.size(), fromNew.size());
    for (const auto& [name, bytes] : fromNew) {
        ASSERT_TRUE(fromFile.count(name)) << name;
        EXPECT_EQ(fromFile.at(name), bytes) << name;
    }
    // Not a scene of zeros: the new nodes' values are there.
    const std::string& scene = fromFile.at("first.zvs");
    // A non-zero starting value is searched for, so two exports cannot pass merely because both
    // lack values.
    EXPECT_NE(scene.find("<halt_time>-1.000000</halt_time>"), std::string::npos) << scene;
}

// The documentation's examples, as a reader of the documentation writes them.
TEST_F(FirstValues, TheDocumentedExamplesLoadAndExport) {
    const std::string docs = std::string(TOLVANE_SOURCE_DIR) + "/docs/";
    // The example inside the text, indented by four blanks.
    std::string inText;
    {
        const std::string page = testing_support::readFile(docs + "headless-host.md");
        // The example is located by its four-space-indented opening and closing tags, with the
        // closing search starting at the opening one. If the opening is missing, `begin` is npos,
        // the closing search fails too, and the assertion stops the test.
        const std::size_t begin = page.find("    <tolvane-document");
        const std::size_t end = page.find("    </tolvane-document>", begin);
        ASSERT_NE(end, std::string::npos);
        std::size_t at = begin;
        // Each line from the opening tag through the closing one loses its first four characters;
        // "    <tolvane-document" becomes "<tolvane-document". The loop ends because `at` moves
        // past the closing line's newline.
        while (at <= end) {
            const std::size_t eol = page.find('\n', at);
            inText += page.substr(at + 4, eol - at - 4) + "\n";
            at = eol + 1;
        }
    }
    // The example file and the example in the text go through the same load, export and checks.
    for (const std::string& text :
         {testing_support::readFile(docs + "examples/lit-cube.tvd"), inText}) {
        std::string error;
        std::unique_ptr<HDocument> loaded = loadDocumentFile(host(), text, error);
        ASSERT_TRUE(loaded) << error << "\n" << text;
        const std::map<std::string, std::string> files = exported(std::move(loaded));
        const std::string& scene = files.at("first.zvs");
        TiXmlDocument xml;
        // The parse is accepted when Parse returns a position or when the document reports no
        // error.
        ASSERT_TRUE(xml.Parse(scene.c_str()) != nullptr || !xml.Error()) << scene;
        const TiXmlElement* root = xml.RootElement();
        ASSERT_NE(root, nullptr);
        // The helper's material with the colour the file gave its host material, a camera
        // and meshes written to files.
        bool red = false;
        // Passes if any material in the scene is named "Red"; its position does not matter.
        for (const TiXmlElement* m : elements(*root, "material")) {
            red = red || childText(*m, "name") == "Red";
        }
        EXPECT_TRUE(red) << scene;
        EXPECT_EQ(elements(*root, "camera").size(), 1u);
        EXPECT_FALSE(elements(*root, "mesh").empty());
        // The host is emptied so the next example is exported without this document.
        host().setDocument(nullptr);
    }
}

} // namespace
} // namespace demotest
