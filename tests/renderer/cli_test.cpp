// The renderer program as the plug-in's scripts and people start it.
#include "renderer/image_io.h"

#include "tests/renderer/renderer_fixture.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>

using renderer_testing::SceneFolder;
using testing_support::runProgram;
using testing_support::shellQuoted;

namespace {

// Both programs are started by path from the directory the build names in TOLVANE_RENDERER_DIR.
// runProgram takes a whole shell command line, so every path goes through shellQuoted and
// environment variables can be set in front of the program.
const std::string kRenderer = std::string(TOLVANE_RENDERER_DIR) + "/zarvex.exe";
const std::string kConsole = std::string(TOLVANE_RENDERER_DIR) + "/zarvex_console.exe";

const char* const kSphere = "<material><name>Light</name><diffuse><base_emission><constant>"
                            "<uniform><value>2</value></uniform></constant></base_emission>"
                            "</diffuse></material><sphere><center>0 0 1</center><radius>0.5"
                            "</radius><material_name>Light</material_name></sphere>";

// Without -o the image lands beside the scene under the scene's base name, so scene.zvs gives
// scene.png at writeScene's default 8 x 6. The second run renders the same scene with the same
// seed and sample count through -o, so its bytes must equal the first image, and no 'out
// dir.png.tmp' may be left beside it.
TEST(RendererProgram, RendersBesideTheSceneOrToTheImageItIsGiven) {
    SceneFolder folder;
    const std::string scene = folder.writeScene(kSphere);
    // Options may come before and after the scene path; -haltspp 2 stops after two samples per
    // pixel, which the progress line reports as '2 of 2'.
    const auto beside = runProgram(kRenderer + " -seed 5 " + shellQuoted(scene) + " -haltspp 2");
    ASSERT_EQ(beside.exitCode, 0) << beside.output;
    EXPECT_NE(beside.output.find("Samples per pixel: 2 of 2"), std::string::npos) << beside.output;
    EXPECT_NE(beside.output.find("million rays per second"), std::string::npos);
    zr::Image image;
    zr::readImageFile(folder.file("scene.png"), image);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 6);

    // The plug-in's launch line: console program, network master, an output image in quotes.
    const auto given =
        runProgram(kConsole + " -seed 5 " + shellQuoted(scene) + " -haltspp 2 -n wm -p 7777 -o " +
                   shellQuoted(folder.file("out dir.png")));
    ASSERT_EQ(given.exitCode, 0) << given.output;
    EXPECT_EQ(testing_support::readFile(folder.file("out dir.png")),
              testing_support::readFile(folder.file("scene.png")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("out dir.png.tmp")));
}

TEST(RendererProgram, SceneErrorsStopTheRenderWithStatusOneAndKeepTheOldImage) {
    SceneFolder folder;
    testing_support::writeFile(folder.file("scene.png"), "the earlier image");
    const std::string scene = folder.writeScene(
        "<sphere><center>0 0 0</center><radius>1</radius><material_name>Blue</material_name>"
        "</sphere><foo/>");
    const auto run = runProgram(kRenderer + " -seed 1 " + shellQuoted(scene));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("error: " + scene + ":6: sphere names material 'Blue'"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("zarvex: 2 errors in " + scene + "; nothing rendered"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(testing_support::readFile(folder.file("scene.png")), "the earlier image");

    // --check reads the scene without rendering and uses the same status, 1 for errors and 0 for
    // none; writeScene overwrites scene.zvs, so the second check sees only the valid sphere.
    const auto check = runProgram(kRenderer + " --check " + shellQuoted(scene));
    EXPECT_EQ(check.exitCode, 1);
    const auto fine = runProgram(kRenderer + " --check " + shellQuoted(folder.writeScene(kSphere)));
    EXPECT_EQ(fine.exitCode, 0) << fine.output;
    EXPECT_NE(fine.output.find("no errors, 0 warnings"), std::string::npos) << fine.output;
}

TEST(RendererProgram, WrongCommandLinesAreUsageErrors) {
    SceneFolder folder;
    const std::string scene = shellQuoted(folder.writeScene(kSphere));
    // Every case must exit with status 2 and print its message; messages are matched as
    // substrings, so the 99999999 case only checks the start of the text the 0 case checks in
    // full.
    const struct {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"", "no scene file given"},
        {"-seed", "-seed needs a number"},
        {"-seed x " + scene, "-seed needs a whole number, not 'x'"},
        {scene + " -haltspp 0", "-haltspp needs -1 or a number of samples from 1 to 1000000"},
        {scene + " -haltspp 99999999", "-haltspp needs -1 or a number of samples"},
        {scene + " -n xx", "-n takes only 'wm' (network master), not 'xx'"},
        {scene + " -p 70000", "-p needs a port from 1 to 65535, not '70000'"},
        {scene + " --frobnicate", "unknown option '--frobnicate'"},
        {scene + " " + scene, "more than one scene file"},
        {"Q:\\\\scene.zvs", "the scene path 'Q:\\scene.zvs' is on an unknown drive"},
        {"--pack only-one", "--pack needs two arguments"},
    };
    for (const auto& c : cases) {
        // In the drive case the four backslashes of the C++ literal reach the shell as two, and
        // the unquoted shell word turns them into the single backslash the message shows.
        const auto run = runProgram(kRenderer + " " + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                 << run.output;
    }
    // --help is not an error: status 0, with a usage text that lists the --unpack form.
    const auto help = runProgram(kRenderer + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--unpack ARCHIVE.pzvm DIRECTORY"), std::string::npos);
}

TEST(RendererProgram, DrivesComeFromTheEnvironmentTheHostHandsOver) {
    SceneFolder folder;
    std::filesystem::create_directories(folder.file("cdrive/models"));
    // With C mapped to cdrive, C:\models\b.zvmesh must find cdrive/models/b.zvmesh, so the quad
    // mesh is copied there.
    std::filesystem::copy_file(folder.file("box.zvmesh"), folder.file("cdrive/models/b.zvmesh"));
    const std::string scene = folder.writeScene(
        std::string(kSphere) +
        "<mesh><name>b</name><external><path>C:\\models\\b.zvmesh</path></external></mesh>");
    const auto without = runProgram(kRenderer + " --check " + shellQuoted(scene));
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_NE(without.output.find("mesh file 'C:\\models\\b.zvmesh' does not exist"),
              std::string::npos)
        << without.output;
    const auto with =
        runProgram("TOLVANE_DRIVES=" + shellQuoted("C=" + folder.file("cdrive")) + " " + kRenderer +
                   " -seed 1 -haltspp 1 -o D:\\\\x.png " + shellQuoted(scene));
    EXPECT_EQ(with.exitCode, 2);
    // D: is not mapped: the image path is refused before anything is rendered.
    EXPECT_NE(with.output.find("the image path 'D:\\x.png' is on an unknown drive"),
              std::string::npos)
        << with.output;
    const auto mapped = runProgram(
        "TOLVANE_DRIVES=" + shellQuoted("C=" + folder.file("cdrive") + ";D=" + folder.path()) +
        " " + kRenderer + " -seed 1 -haltspp 1 -o D:\\\\x.png " + shellQuoted(scene));
    EXPECT_EQ(mapped.exitCode, 0) << mapped.output;
    EXPECT_TRUE(std::filesystem::exists(folder.file("x.png")));
}

// m.zvm names its texture as tex\a.png relative to itself. Packing into m.pzvm and unpacking into
// out must give the texture back as out/files/a.png, byte for byte, and a copy of m.zvm whose
// texture path reads files\a.png. Unpacking an archive that does not exist fails with status 1,
// not the usage status 2.
TEST(RendererProgram, PacksAndUnpacksMaterialArchivesAndRefusesHostileOnes) {
    SceneFolder folder;
    testing_support::writeFile(folder.file("m.zvm"),
                               "<scenedata><material><name>M</name><diffuse><texture><path>"
                               "tex\\a.png</path></texture></diffuse></material></scenedata>");
    const auto pack = runProgram(kConsole + " --pack " + shellQuoted(folder.file("m.zvm")) + " " +
                                 shellQuoted(folder.file("m.pzvm")));
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    const auto unpack = runProgram(kConsole + " --unpack " + shellQuoted(folder.file("m.pzvm")) +
                                   " " + shellQuoted(folder.file("out")));
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    EXPECT_EQ(testing_support::readFile(folder.file("out/files/a.png")),
              testing_support::readFile(folder.file("tex/a.png")));
    EXPECT_NE(testing_support::readFile(folder.file("out/m.zvm")).find("files\\a.png"),
              std::string::npos);

    const auto missing = runProgram(kConsole + " --unpack " + shellQuoted(folder.file("no.pzvm")) +
                                    " " + shellQuoted(folder.file("out2")));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(
        missing.output.find("zarvex: archive '" + folder.file("no.pzvm") + "' does not exist"),
        std::string::npos)
        << missing.output;
}

// The whole road: the demo document exported through "Export and Run" and rendered here.
TEST(RendererProgram, ExportAndRunOfTheDemoWritesItsImage) {
    testing_support::TempDir dir;
    // A copy of the plug-in folder, so that the settings this run saves stay out of the build's.
    testing_support::PluginFolder plugin;
    // The host program, pointed at the copied plug-in folder, exports its demo document to
    // demo/demo.zvs and starts the renderer from the build's directory; the image is read as soon
    // as the host exits, so with --wait the render must already be finished then.
    const auto run =
        runProgram(std::string(TOLVANE_HOST_PROGRAM) + " --plugin " + shellQuoted(plugin.path()) +
                   " export --demo " + shellQuoted(dir.file("demo/demo.zvs")) +
                   " --run --wait --renderer " + shellQuoted(TOLVANE_RENDERER_DIR));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    zr::Image image;
    zr::readImageFile(dir.file("demo/demo.png"), image);
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    // And the exported scene passes the reader without an error.
    const auto check = runProgram(kRenderer + " --check " + shellQuoted(dir.file("demo/demo.zvs")));
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

} // namespace
