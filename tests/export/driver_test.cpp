// The export run: its console lines, paths, repeated runs, options and failures.
#include "export_fixture.h"

#include "plugin/host/host_ids.h"
#include "plugin/registration.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

namespace testing_export {
namespace {

namespace fs = std::filesystem;

using Driver = ExportTest;

// Runs whole exports through the ExportTest fixture and checks what each run leaves behind: the
// console lines in their order, the scene and mesh files under the mapped drive, and the 1 or 0
// that exportTo returns. Runs are repeated on one exporter to show their output does not drift.
// host.failWrite makes one chosen write fail, so the tests can check that a failed run names the
// path and the system's reason, returns 0 and leaves the previous files byte for byte. Two plain
// tests pin the time and number texts that the console and scene use.
TEST_F(Driver, WithoutDocumentReturnsZeroAndPrintsNothing) {
    ZarvexSceneExporter fresh;
    // A separately built exporter, never given a document, returns 0 and prints nothing at all,
    // not even the decoration line.
    EXPECT_EQ(fresh.exportScene(), 0);
    EXPECT_TRUE(host.consoleLines().empty());
}

TEST_F(Driver, EmptyDocumentPrintsTheRunsLinesInOrder) {
    // With no arguments exportTo saves to D:\out\room.zvs, as the expected "Saved scene to" line
    // shows.
    ASSERT_EQ(exportTo(), 1);
    const std::vector<std::string> expectedPrefixes = {kDecorationLine,
                                                       "Starting export...",
                                                       "Exporting materials...",
                                                       "Material export time: ",
                                                       " ",
                                                       "Instanced objects found: 0",
                                                       " ",
                                                       "Exporting objects and lights...",
                                                       "Object export time: ",
                                                       "Instances exported: 0",
                                                       " ",
                                                       "Processing time: ",
                                                       "Saved scene to: D:\\out\\room.zvs",
                                                       "Saving time: ",
                                                       kDecorationLine};
    const auto& lines = host.consoleLines();
    // The count is checked first so that the loop below cannot index past either vector.
    ASSERT_EQ(lines.size(), expectedPrefixes.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // rfind(prefix, 0) == 0 is a starts-with test, so the timing lines match whatever duration
        // follows their prefix. The lone " " entries only require the spacer lines to begin with a
        // space.
        EXPECT_EQ(lines[i].rfind(expectedPrefixes[i], 0), 0u) << i << ": " << lines[i];
    }
    const TiXmlElement* root = scene.FirstChildElement("scene");
    ASSERT_NE(root, nullptr);
    // Everything but geometry: the settings, the view's camera, the environment, tone mapping
    // and the built-in materials.
    std::vector<std::string> children;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        children.push_back(e->ValueStr());
    }
    // The order is checked exactly: settings, camera, background, tone mapping, the two materials
    // and then layer_name.
    EXPECT_EQ(children,
              (std::vector<std::string>{"renderer_settings", "camera", "background", "tonemapping",
                                        "material", "material", "layer_name"}));
    std::vector<std::string> materials;
    for (const TiXmlElement* m = root->FirstChildElement("material"); m;
         m = m->NextSiblingElement("material")) {
        const TiXmlElement* name = m->FirstChildElement("name");
        // A material without name text is recorded as "" so that it still takes a slot and shows
        // up as a mismatch.
        materials.push_back(name && name->GetText() ? name->GetText() : "");
    }
    EXPECT_EQ(materials, (std::vector<std::string>{"defaultMat", "nullMat"}));
}

TEST_F(Driver, SceneIsSavedWithItsOwnSuffixAndMeshesBesideIt) {
    addCube("Cube");
    // The requested .xml suffix is replaced by .zvs, and no .xml file is made. Meshes go into
    // models.<base> beside the scene, and the first object's mesh is <base>-1.zvmesh.
    ASSERT_EQ(exportTo("D:\\out\\test.xml"), 1);
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "test.zvs"));
    EXPECT_FALSE(fs::exists(root / "out" / "test.xml"));
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "models.test" / "test-1.zvmesh"));
    EXPECT_EQ(exporter.modelsDirectory().text(), "D:\\out\\models.test");
    EXPECT_TRUE(consoleHas("Saved scene to: D:\\out\\test.zvs"));
}

TEST_F(Driver, TwoRunsOfOneExporterWriteTheSameFiles) {
    headless::HObject* cube = addCube("Cube");
    // The Phong tag and the instance make both runs also cover normals and instance counting.
    addTag(cube, HostType::kPhongTag);
    addInstance("Again", cube);
    ASSERT_EQ(exportTo(), 1);
    const std::string first = sceneText("D:\\out\\room.zvs");
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(exportTo(), 1);
    // The second run on the same exporter must give identical scene text and again report 1
    // instance. A count or list carried over from the first run would break either check.
    EXPECT_EQ(sceneText("D:\\out\\room.zvs"), first);
    EXPECT_EQ(consoleStartingWith("Instances exported: "),
              (std::vector<std::string>{"Instances exported: 1", "Instances exported: 1"}));
}

TEST_F(Driver, ForegroundAlphaOnlyWhenAsked) {
    for (const bool alpha : {false, true}) {
        // Each pass exports again, which refreshes scene. With alpha on, the option is the first
        // child of renderer_settings and reads "true". With it off, the element is left out rather
        // than written as false.
        ASSERT_EQ(exportTo("D:\\out\\room.zvs", alpha), 1);
        const TiXmlElement* settings =
            scene.FirstChildElement("scene")->FirstChildElement("renderer_settings");
        const TiXmlElement* first = settings->FirstChildElement();
        if (alpha) {
            ASSERT_NE(first, nullptr);
            EXPECT_STREQ(first->Value(), "render_foreground_alpha");
            EXPECT_STREQ(first->GetText(), "true");
        } else {
            EXPECT_EQ(settings->FirstChildElement("render_foreground_alpha"), nullptr);
        }
    }
}

TEST_F(Driver, UnwritableSceneFileIsReportedAndReturnsZero) {
    // The scene's directory is a file, so the scene cannot be written.
    fs::create_directories(root / "out");
    // This makes a regular file named blocked, so the scene path has a file as its parent and the
    // system reports "Not a directory".
    std::ofstream(root / "out" / "blocked") << "x";
    EXPECT_EQ(exportTo("D:\\out\\blocked\\room.zvs"), 0);
    EXPECT_TRUE(consoleStartingWith("Saved scene to: ").empty());
    EXPECT_EQ(consoleStartingWith("Could not write the scene file: "),
              std::vector<std::string>{
                  "Could not write the scene file: D:\\out\\blocked\\room.zvs: Not a directory"});
    // A failed run still closes with the decoration line.
    EXPECT_EQ(host.consoleLines().back(), kDecorationLine);
}

// Every file below `folder` with its bytes, by path relative to it.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // The walk skips directories and keys each file by its path relative to folder, so snapshots
    // from two runs compare with ==. A temporary file left behind would show up as an extra key.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), folder).string()] = bytes.str();
        }
    }
    return files;
}

TEST_F(Driver, AWriteThatFailsFailsTheRunAndKeepsThePreviousFiles) {
    headless::HObject* cube = addCube("Cube");
    headless::HObject* box = addCube("Box");
    ASSERT_EQ(exportTo(), 1);
    const std::map<std::string, std::string> previous = filesBelow(root / "out");
    // The three files are the scene and the meshes of Cube and Box.
    ASSERT_EQ(previous.size(), 3u);
    // With normals every file of the next run differs from the previous one.
    addTag(cube, HostType::kPhongTag);
    addTag(box, HostType::kPhongTag);
    // A run writes the meshes in walk order, then the scene; each write fails in turn.
    const std::string lines[] = {
        "Could not write the mesh file of \"Cube\": D:\\out\\models.room\\room-1.zvmesh: No "
        "space left on device",
        "Could not write the mesh file of \"Box\": D:\\out\\models.room\\room-2.zvmesh: No "
        "space left on device",
        "Could not write the scene file: D:\\out\\room.zvs: No space left on device"};
    // failing counts writes in the order the host sees them: 1 is Cube's mesh, 2 is Box's mesh and
    // 3 is the scene, which matches lines[failing - 1].
    for (int failing = 1; failing <= 3; ++failing) {
        host.clearConsole();
        host.failWrite(failing, ENOSPC);
        EXPECT_EQ(exportTo(), 0) << failing;
        // An equal snapshot proves that no target changed and that no extra file was left.
        EXPECT_EQ(filesBelow(root / "out"), previous) << failing;
        EXPECT_TRUE(consoleHas(lines[failing - 1])) << failing;
        EXPECT_TRUE(consoleStartingWith("Saved scene to: ").empty()) << failing;
        EXPECT_EQ(host.consoleLines().back(), kDecorationLine);
    }
    // A failed mesh write lets the run go on, so that every object that fails is named.
    host.clearConsole();
    host.failWrite(1, ENOSPC);
    EXPECT_EQ(exportTo(), 0);
    // A single exported-mesh line shows that Box's mesh was still written after Cube's write
    // failed. The summary line then says that nothing was replaced.
    EXPECT_EQ(consoleStartingWith("--Exported mesh: ").size(), 1u);
    EXPECT_EQ(consoleStartingWith("Export failed: "),
              std::vector<std::string>{"Export failed: files of the scene could not be written; "
                                       "D:\\out\\room.zvs and its mesh files were left as they "
                                       "were."});
    // The next run that can write replaces them all.
    ASSERT_EQ(exportTo(), 1);
    const std::map<std::string, std::string> next = filesBelow(root / "out");
    ASSERT_EQ(next.size(), 3u);
    for (const auto& [file, bytes] : next) {
        EXPECT_NE(bytes, previous.at(file)) << file;
    }
}

TEST_F(Driver, AMeshFolderThatCannotBeMadeFailsTheRun) {
    addCube("Cube");
    fs::create_directories(root / "out");
    // A file sits where the mesh folder must be made, so the first mesh path fails with "Not a
    // directory" and the old scene text stays.
    std::ofstream(root / "out" / "models.room") << "a file where the mesh folder goes";
    std::ofstream(root / "out" / "room.zvs") << "<scene>previous</scene>";
    EXPECT_EQ(exportTo(), 0);
    EXPECT_TRUE(consoleHas("Could not write the mesh file of \"Cube\": "
                           "D:\\out\\models.room\\room-1.zvmesh: Not a directory"));
    EXPECT_EQ(sceneText(), "<scene>previous</scene>");
}

TEST(TimeTexts, SecondsAndMinutes) {
    struct Case {
        int32_t ms;
        const char* seconds;
        const char* minutes;
    };
    // Example: 65250 ms gives 65.250 s, and in minutes 65250 / 60000 = 1 m with 5250 ms left,
    // which is 5.250 s. 3600000 ms stays at 60 m, because minutes never roll over into hours.
    const Case cases[] = {{0, "0.000 s", "0 m, 0.000 s"},
                          {2375, "2.375 s", "0 m, 2.375 s"},
                          {65250, "65.250 s", "1 m, 5.250 s"},
                          {3600000, "3600.000 s", "60 m, 0.000 s"}};
    for (const Case& c : cases) {
        EXPECT_EQ(secondsText(c.ms), c.seconds) << c.ms;
        EXPECT_EQ(minutesText(c.ms), c.minutes) << c.ms;
    }
}

TEST(ValueTexts, RealsAndMatrixEntries) {
    // realText prints six decimals. matrixEntryText prints eight decimals and prints -0.0 and tiny
    // negatives such as -4e-9 without a minus sign.
    EXPECT_EQ(realText(1.0f), "1.000000");
    EXPECT_EQ(realText(-0.5f), "-0.500000");
    EXPECT_EQ(realText(12.5f), "12.500000");
    EXPECT_EQ(matrixEntryText(1.0f), "1.00000000");
    EXPECT_EQ(matrixEntryText(-1.0f), "-1.00000000");
    EXPECT_EQ(matrixEntryText(-0.0f), "0.00000000");
    EXPECT_EQ(matrixEntryText(-4e-9f), "0.00000000");
}

TEST_F(Driver, LongNamesAreWrittenWhole) {
    // A 2500-character name has to come back whole as the mesh's leading comment, so the comment
    // is not cut short at any length.
    const std::string name(2500, 'n');
    addCube(name);
    ASSERT_EQ(exportTo(), 1);
    const std::vector<const TiXmlElement*> meshes = elements("mesh");
    ASSERT_EQ(meshes.size(), 1u);
    const TiXmlNode* comment = meshes[0]->FirstChild();
    ASSERT_NE(comment->ToComment(), nullptr);
    EXPECT_EQ(comment->ValueStr(), name);
}

} // namespace
} // namespace testing_export
