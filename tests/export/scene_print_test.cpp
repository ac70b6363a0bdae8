// The scene printed as it is made against the scene held whole and printed by TinyXML's printer
// at the end: the same bytes, for the demo (every kind of element the export writes) and for
// documents of many instances.
#include "export/exporter.h"
#include "headless/demo.h"
#include "headless/document.h"
#include "headless/document_file.h"
#include "headless/host.h"
#include "objects/instance_ids.h"
#include "plugin/host/host_ids.h"
#include "plugin/plugin_ids.h"
#include "plugin/plugin_state.h"
#include "plugin/registration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A headless host with the whole plug-in started in this process (its resources from the built
// plug-in folder), a scratch folder as drive D:.
class ScenePrint : public ::testing::Test {
protected:
    ScenePrint() {
        fs::remove_all(root);
        fs::create_directories(root / "out");
        host.drives().mapDrive('D', root.string());
        setHost(&host);
        PluginState::setPluginPath(
            host.drives().toWindows(std::string(TOLVANE_PLUGIN_DIR) + "/tolvane.so"));
        started = host.loadResources(pluginDirectory()) && startPlugin();
    }
    ~ScenePrint() override {
        host.releasePlugins();
        PluginState::releaseExportFlag();
        setHost(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The scene of one export of the active document, printed as made or held whole.
    std::string exportScene(bool printAsMade, const std::string& name) {
        *PluginState::exportFlag() = 1;
        host.document().evaluate();
        ZarvexSceneExporter exporter;
        exporter.setPrintAsMade(printAsMade);
        exporter.configureExport(&host.document(), HostFilename("D:\\out\\" + name + ".zvs"), false,
                                 false, false);
        const int32_t result = exporter.exportScene();
        *PluginState::exportFlag() = 0;
        EXPECT_EQ(result, 1) << name << [&] {
            std::string all;
            for (const auto& l : host.consoleLines())
                all += l + "\n";
            return all;
        }();
        std::ifstream in(root / "out" / (name + ".zvs"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void expectSameBothWays() {
        const std::string whole = exportScene(false, "whole");
        const std::string asMade = exportScene(true, "made");
        ASSERT_GT(whole.size(), 1000u);
        // The mesh paths name the scene: the same bytes once the names are the same.
        std::string renamed = asMade;
        for (std::size_t at = 0; (at = renamed.find("made", at)) != std::string::npos;) {
            renamed.replace(at, 4, "whole");
        }
        EXPECT_EQ(renamed, whole);
    }

    fs::path root = fs::temp_directory_path() / ("tolvane-print-" + std::to_string(::getpid()));
    headless::HeadlessHost host;
    bool started = false;
};

TEST_F(ScenePrint, TheDemoPrintsTheSameBytes) {
    ASSERT_TRUE(started);
    std::string error;
    fs::create_directories(root / "demo");
    ASSERT_TRUE(headless::writeDemoFiles(host, HostFilename("D:\\demo"), error)) << error;
    std::unique_ptr<headless::HDocument> demo =
        headless::buildDemoDocument(host, error, HostFilename("D:\\demo"));
    ASSERT_NE(demo, nullptr) << error;
    host.setDocument(std::move(demo));
    expectSameBothWays();
}

TEST_F(ScenePrint, TheExampleDocumentsPrintTheSameBytes) {
    ASSERT_TRUE(started);
    for (const char* example : {"lit-cube.tvd", "nested-instances.tvd", "unicode-names.tvd"}) {
        std::ifstream in(fs::path(TOLVANE_SOURCE_DIR) / "docs" / "examples" / example);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        std::unique_ptr<headless::HDocument> doc =
            headless::loadDocumentFile(host, text.str(), error);
        ASSERT_NE(doc, nullptr) << example << ": " << error;
        host.setDocument(std::move(doc));
        SCOPED_TRACE(example);
        expectSameBothWays();
    }
}

TEST_F(ScenePrint, ManyInstancesPrintTheSameBytes) {
    ASSERT_TRUE(started);
    auto doc = std::make_unique<headless::HDocument>();
    std::unique_ptr<HostObject> cube = host.createObject(HostType::kCube);
    cube->setName("Cube <&> \"quoted\"");
    HostObject* target = doc->insertObject(std::move(cube), nullptr, nullptr);
    HostObject* pred = target;
    // Turned, scaled, far and tiny placements: every kind of number the matrices print.
    for (int k = 0; k < 500; ++k) {
        std::unique_ptr<HostObject> instance = host.createObject(PluginId::kInstance);
        instance->setName("Instance " + std::to_string(k) + (k % 50 == 0 ? " -- odd" : ""));
        instance->data().setLink(INSTANCE_LINK, target);
        const float angle = float(k) * 0.37f;
        const float scale = k % 3 == 0 ? 1e-6f : float(k) * 0.5f;
        HostMatrix m;
        m.off = {float(k) * 1e5f, -float(k) / 3.0f, k % 7 == 0 ? -0.0f : 1e-9f * float(k)};
        m.v1 = {std::cos(angle) * scale, 0, -std::sin(angle) * scale};
        m.v2 = {0, scale, 0};
        m.v3 = {std::sin(angle) * scale, 0, std::cos(angle) * scale};
        instance->setLocalMatrix(m);
        pred = doc->insertObject(std::move(instance), nullptr, pred);
    }
    host.setDocument(std::move(doc));
    expectSameBothWays();
}

} // namespace
