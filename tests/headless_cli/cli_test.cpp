// tolvane-host as people run it: the program with a copy of the plug-in folder and a stand-in
// renderer directory whose programs record how they were started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary root holding a copy of the plug-in folder and a renderer folder
// of shell scripts named like the renderer programs; helpers run the host through a shell and read
// back the files the host and the scripts leave.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so pattern holds the new folder's name afterwards;
        // the ASSERT ends SetUp if it fails.
        char pattern[] = "/tmp/tolvane-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // Copied so that the settings and scenes the host writes under plugin stay inside root and
        // vanish in TearDown.
        fs::copy(TOLVANE_PLUGIN_DIR, root + "/plugin", fs::copy_options::recursive);
        // Not a settings file left behind by a run by hand in the build's plug-in folder.
        fs::remove(root + "/plugin/presets/tolvaneSettings.cfg");
        for (const char* program : {"zarvex.exe", "zarvex_console.exe"}) {
            const std::string file = root + "/renderer/" + program;
            // Each script writes its arguments one per line into <program>.args beside itself,
            // replacing the last run's record, so recorded() can compare them as a list and a
            // missing file shows the program never ran.
            write(file, std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/") +
                            program + ".args\"\n");
            ::chmod(file.c_str(), 0755);
        }
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root, ec);
    }

    static void write(const std::string& file, const std::string& text) {
        // Parent folders are made first, so tests can plant files such as models.a or blocked at
        // any depth.
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string read(const std::string& file) {
        // A file that cannot be opened reads as empty text, which lines() turns into no lines.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        // getline drops each newline; a final line without one is still kept, and empty text gives
        // an empty vector.
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    static int count(const std::string& text, const std::string& prefix) {
        int n = 0;
        for (const std::string& line : lines(text)) {
            // compare(0, n, prefix) compares only the first n characters, so only lines that begin
            // with prefix count; a shorter line never matches.
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return n;
    }

    // Runs tolvane-host with the plug-in copy; its exit status, with standard output and error
    // in `output`.
    int host(const std::string& arguments, std::string& output) {
        // The plug-in copy is named before the command, so every run reads and writes its settings
        // inside root.
        return program("--plugin " + root + "/plugin " + arguments, output);
    }
    // Runs tolvane-host with exactly these arguments.
    static int program(const std::string& arguments, std::string& output) {
        // The text is run by the shell, so quotes inside arguments such as "Key Light" group
        // words, and 2>&1 merges error output into the pipe.
        const std::string command = std::string(TOLVANE_HOST_PROGRAM) + " " + arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        output.clear();
        char buffer[4096];
        // Reads until fread returns 0 at the end of output, so output holds everything the host
        // printed.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, n);
        }
        const int status = ::pclose(pipe);
        // A host stopped by a signal has no exit status and yields -1, which matches no expected
        // code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The launch line of the render script and the arguments the renderer program recorded.
    std::string launchLine() {
        const std::vector<std::string> script =
            lines(read(root + "/plugin/presets/zarvex_run.cmd"));
        // The launch command is the fourth line of the run script; a missing or shorter script
        // gives an empty string.
        return script.size() > 3 ? script[3] : std::string();
    }
    std::vector<std::string> recorded(const char* program) {
        return lines(read(root + "/renderer/" + program + ".args"));
    }
    // The seed written into a launch line.
    static std::string seedOf(const std::string& line) {
        const std::size_t at = line.find("-seed ");
        // Takes the text between "-seed " and the next space: for zarvex.exe -seed 42 "Z:\a.zvs"
        // that is 42. With no space after the seed, npos makes substr run to the end of the line.
        return at == std::string::npos ? "" : line.substr(at + 6, line.find(' ', at + 6) - at - 6);
    }
    // Gives the form the host shows for a native path through the Z drive, which maps to /:
    // /tmp/x/a.zvs becomes Z:\tmp\x\a.zvs.
    std::string windows(const std::string& native) const {
        std::string text = "Z:" + native;
        for (char& c : text) {
            c = c == '/' ? '\\' : c;
        }
        return text;
    }

    // The temporary folder made in SetUp and removed whole in TearDown.
    std::string root;
};

TEST_F(CliTest, ExportOfTheDemoStartsTheRendererWithTheLaunchLinesArguments) {
    std::string out;
    ASSERT_EQ(host("export --demo " + root + "/out/demo.zvs --run --renderer " + root +
                       "/renderer --wait",
                   out),
              0)
        << out;
    const std::string scene = root + "/out/demo.zvs";
    EXPECT_TRUE(fs::exists(scene));
    const std::string line = launchLine();
    // The seed is read back from the script rather than fixed, and the same value must then appear
    // in both the launch line and the recorded arguments.
    const std::string seed = seedOf(line);
    EXPECT_EQ(line, "start /belownormal zarvex.exe -seed " + seed + " \"" + windows(scene) + "\"");
    // The script names the Windows form of the scene, while the program receives the native path.
    EXPECT_EQ(recorded("zarvex.exe"), (std::vector<std::string>{"-seed", seed, scene}));
    // Counting lines rather than searching also catches a message printed twice.
    EXPECT_EQ(count(out, "Saved scene to: " + windows(scene)), 1);
    EXPECT_NE(out.find("Wrote:\n  " + scene + "\n"), std::string::npos);
    // The demo's textures lie beside the scene, where the scene finds them.
    EXPECT_NE(out.find("  " + root + "/out/tex/brick.png\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(root + "/out/tex/brick.png"));
    // The scene names the texture relative to its own folder, with a backslash separator.
    EXPECT_NE(read(scene).find("<path>tex\\brick.png</path>"), std::string::npos);
}

TEST_F(CliTest, ExportOptionsReachTheSceneAndTheLaunch) {
    std::string out;
    // --console picks the console program, --master 7000 becomes -n wm -p 7000, and --image
    // becomes -o with the Windows form of the path.
    ASSERT_EQ(host("export --demo " + root +
                       "/out/a.zvs --alpha --run --console --master 7000 "
                       "--image " +
                       root + "/img/shot.png --renderer " + root + "/renderer --wait",
                   out),
              0)
        << out;
    EXPECT_NE(read(root + "/out/a.zvs").find("<render_foreground_alpha>true"), std::string::npos);
    const std::string seed = seedOf(launchLine());
    EXPECT_EQ(launchLine(), "start /belownormal zarvex_console.exe -seed " + seed + " \"" +
                                windows(root + "/out/a.zvs") + "\" -n wm -p 7000 -o \"" +
                                windows(root + "/img/shot.png") + "\"");
    EXPECT_EQ(recorded("zarvex_console.exe"),
              (std::vector<std::string>{"-seed", seed, root + "/out/a.zvs", "-n", "wm", "-p",
                                        "7000", "-o", root + "/img/shot.png"}));
}

TEST_F(CliTest, ASavedDocumentExportsAFrameRange) {
    std::string out;
    // The document's folder is made as a file chooser makes a new folder.
    ASSERT_EQ(host("save-demo " + root + "/docs/new/demo.tvd", out), 0) << out;
    ASSERT_EQ(
        host("export " + root + "/docs/new/demo.tvd " + root + "/out/anim.zvs --frames 0:2", out),
        0)
        << out;
    // Frames 0:2 include both ends, so three scenes are saved.
    EXPECT_EQ(count(out, "Saved scene to: "), 3);
    // The frame range is kept in the settings file of the plug-in copy.
    const std::string settings = read(root + "/plugin/presets/tolvaneSettings.cfg");
    EXPECT_NE(settings.find("<EXPORT_ANIMATION>true</EXPORT_ANIMATION>"), std::string::npos);
    EXPECT_NE(settings.find("<EXPORT_ANIMATION_END>2</EXPORT_ANIMATION_END>"), std::string::npos);
    // The next export without a range exports one frame, and over the same file only after the
    // overwrite question.
    ASSERT_EQ(
        host("export " + root + "/docs/new/demo.tvd " + root + "/out/anim.zvs --no-geometry", out),
        0)
        << out;
    // The range did not carry over from the settings file: one scene is saved, and the settings
    // now say no animation.
    EXPECT_EQ(count(out, "Saved scene to: "), 1);
    // The host prints each question with the answer it took; the scene from the first export was
    // already there.
    EXPECT_NE(out.find("[question] File already exists. Overwrite? -> yes"), std::string::npos);
    const std::string after = read(root + "/plugin/presets/tolvaneSettings.cfg");
    EXPECT_NE(after.find("<EXPORT_ANIMATION>false</EXPORT_ANIMATION>"), std::string::npos);
    EXPECT_NE(after.find("<NOGEOMETRY>true</NOGEOMETRY>"), std::string::npos);
}

TEST_F(CliTest, AFailedExportStartsNoRendererAndFails) {
    // A plain file where a folder is needed makes every folder below it impossible to create.
    write(root + "/blocked", "a file, not a folder");
    std::string out;
    // The demo cannot live in a folder that cannot be made.
    EXPECT_EQ(host("export --demo " + root + "/blocked/a.zvs", out), 1) << out;
    // The demo's textures go into tex beside the scene, and that is the folder the message names.
    EXPECT_NE(out.find("tolvane-host: cannot make the folder " + root + "/blocked/tex"),
              std::string::npos)
        << out;
    ASSERT_EQ(host("save-demo " + root + "/demo.tvd", out), 0) << out;
    EXPECT_EQ(host("export " + root + "/demo.tvd " + root + "/blocked/a.zvs --run --renderer " +
                       root + "/renderer",
                   out),
              1)
        << out;
    EXPECT_NE(out.find("The renderer was not started: the export did not complete."),
              std::string::npos);
    EXPECT_NE(out.find("tolvane-host: the export failed: 0 of 1 frames were written"),
              std::string::npos);
    // The args file is missing, so zarvex.exe was never started.
    EXPECT_FALSE(fs::exists(root + "/renderer/zarvex.exe.args"));
}

TEST_F(CliTest, AFileThatCannotBeWrittenFailsTheExportAndKeepsThePreviousScene) {
    std::string out;
    // A first, successful export leaves a scene to compare against.
    ASSERT_EQ(host("save-demo " + root + "/demo.tvd", out), 0) << out;
    ASSERT_EQ(host("export " + root + "/demo.tvd " + root + "/out/a.zvs", out), 0) << out;
    const std::string previous = read(root + "/out/a.zvs");
    // The mesh folder's name is taken by a file now.
    fs::remove_all(root + "/out/models.a");
    write(root + "/out/models.a", "not a folder");
    EXPECT_EQ(host("export " + root + "/demo.tvd " + root + "/out/a.zvs", out), 1) << out;
    EXPECT_NE(out.find("Could not write the mesh file of \""), std::string::npos) << out;
    // The system's error text follows the mesh file's name.
    EXPECT_NE(out.find(": Not a directory"), std::string::npos) << out;
    EXPECT_NE(out.find("tolvane-host: the export failed: 0 of 1 frames were written"),
              std::string::npos)
        << out;
    // The old scene stays byte for byte, and no a.zvs.tmp is left beside it.
    EXPECT_EQ(read(root + "/out/a.zvs"), previous);
    EXPECT_FALSE(fs::exists(root + "/out/a.zvs.tmp"));
    // A document is replaced whole or not at all.
    fs::create_directories(root + "/taken.tvd");
    // A folder at the document path makes save-demo fail, and the folder stays in place.
    EXPECT_EQ(host("save-demo " + root + "/taken.tvd", out), 1) << out;
    EXPECT_TRUE(fs::is_directory(root + "/taken.tvd"));
}

TEST_F(CliTest, QuickRenderOfTheDemo) {
    std::string out;
    ASSERT_EQ(host("quick-render --demo --renderer " + root + "/renderer --wait", out), 0) << out;
    // The quick-render scene goes to a fixed place inside the plug-in copy's presets folder.
    const std::string scene = root + "/plugin/presets/quickrender/quickrender.zvs";
    EXPECT_TRUE(fs::exists(scene));
    EXPECT_EQ(recorded("zarvex.exe"),
              (std::vector<std::string>{"-seed", seedOf(launchLine()), scene}));
    // Once the renderer is known, a quick render needs no choosing.
    fs::remove(root + "/renderer/zarvex.exe.args");
    // The args file was removed first, so finding it again proves that this run, given no
    // --renderer, started the renderer remembered from the first run.
    ASSERT_EQ(host("quick-render --demo --wait", out), 0) << out;
    EXPECT_EQ(out.find("[choose directory]"), std::string::npos);
    EXPECT_TRUE(fs::exists(root + "/renderer/zarvex.exe.args"));
}

TEST_F(CliTest, PressFindsTheNodeAndPressesOnlyButtonsAUserSees) {
    std::string out;
    // A tag of the demo's light: the press reaches it, the bitmap buttons are asked for images,
    // and the document is saved afterwards.
    ASSERT_EQ(host("press --demo --object \"Key Light\" --tag 1020892 --button 1309 --save " +
                       root + "/doc/pressed.tvd",
                   out),
              0)
        << out;
    // The press is reported with the parameter's name and ID, and then its result.
    EXPECT_NE(out.find("[press] LIGHTTAG_PREVIEW (1309) of tag 1020892 of object \"Key Light\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[press] LIGHTTAG_PREVIEW (1309) -> true\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[bitmap button] LIGHTTAG_PREVIEW_IMAGE (1310): "), std::string::npos)
        << out;
    EXPECT_NE(read(root + "/doc/pressed.tvd").find("<tag type=\"1020892\""), std::string::npos);
    // The saved document presses the same.
    EXPECT_EQ(host("press " + root + "/doc/pressed.tvd --object \"Key Light\" --tag 1020892 " +
                       "--button 1309",
                   out),
              0)
        << out;

    // Each refused press: its arguments after --demo, the exit code, and part of the message.
    struct Refused {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // Lookups that find nothing exit 1; wrong combinations of options exit 2, as usage errors.
    const Refused refused[] = {
        {"--object Nobody --button 1", 1, "the document has no object \"Nobody\""},
        {"--object \"Key Light\" --tag 5616 --button 1", 1,
         "the object \"Key Light\" has no tag of type 5616"},
        {"--object \"Key Light\" --tag 1020892 --button 1311", 1,
         "cannot press 1311 of tag 1020892 of object \"Key Light\": LIGHTTAG_PREVIEW_PATH (1311) "
         "is a filename, not a button"},
        {"--object \"Key Light\" --tag 1020892 --button 4242", 1,
         "the attribute layout has no entry 4242"},
        {"--material Nothing --button 1", 1, "the document has no material \"Nothing\""},
        {"--button 1309", 2, "press takes either --object NAME or --material NAME"},
        {"--material Neon --tag 5616 --button 1", 2, "--tag goes with --object"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(host("press --demo " + r.arguments, out), r.exitCode) << r.arguments << out;
        EXPECT_NE(out.find(r.message), std::string::npos) << r.arguments << out;
    }
    // A document path and --demo together is a usage error.
    EXPECT_EQ(host("press " + root + "/doc/pressed.tvd --demo --object X --button 1", out), 2);
}

TEST_F(CliTest, PressRendersTheDemoSpotLightsProfile) {
    // A renderer that also "renders": it copies an icon to the image it is given.
    const std::string program = root + "/renderer/zarvex_console.exe";
    // This console script also copies the plug-in's LightTag.tif to the path after -o, so the
    // preview image exists for the bitmap button to load; its first line still records the
    // arguments.
    write(program,
          "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/zarvex_console.exe.args\"\n"
          "while [ $# -gt 0 ]; do\n"
          "  if [ \"$1\" = -o ]; then cp \"" +
              root +
              "/plugin/res/LightTag.tif\" \"$2\"; fi\n"
              "  shift\n"
              "done\n");
    ::chmod(program.c_str(), 0755);
    std::string out;
    ASSERT_EQ(host("press --demo --object \"Spot Light\" --tag 1020892 --button 1309 --renderer " +
                       root + "/renderer --wait --save " + root + "/doc/demo.tvd",
                   out),
              0)
        << out;
    const std::string scene = root + "/plugin/preview/iespreview.zvs";
    // The renderer ran on the preview scene, which names the demo's profile by its full path.
    const std::vector<std::string> args = recorded("zarvex_console.exe");
    ASSERT_GE(args.size(), 5u) << out;
    EXPECT_EQ(args[2], scene);
    EXPECT_NE(read(scene).find("<path>" + windows(root + "/doc/ies/spot.ies") + "</path>"),
              std::string::npos);
    EXPECT_EQ(args[args.size() - 2], "-o");
    const std::string image = args.back();
    // rfind at position 0 matches only at the start, so this is a prefix test; the file name past
    // the prefix is left unchecked.
    EXPECT_EQ(image.rfind(root + "/plugin/preview/renders/ies", 0), 0u) << image;
    EXPECT_TRUE(fs::exists(image));
    // 32 x 32 is the size of the copied icon as the bitmap button reports it.
    EXPECT_NE(out.find("[bitmap button] LIGHTTAG_PREVIEW_IMAGE (1310): 32 x 32 image"),
              std::string::npos)
        << out;
    // The saved document keeps the tag's image, which the next press renders into again.
    EXPECT_NE(read(root + "/doc/demo.tvd").find(windows(image)), std::string::npos);
    // Without --renderer, this run relies on the remembered renderer, and the image path stored in
    // the document is rendered into again.
    ASSERT_EQ(host("press " + root + "/doc/demo.tvd --object \"Spot Light\" --tag 1020892 " +
                       "--button 1309 --wait",
                   out),
              0)
        << out;
    EXPECT_EQ(recorded("zarvex_console.exe").back(), image);
}

TEST_F(CliTest, UsageAndHelp) {
    std::string out;
    // Each command's help exits 0 and names the command.
    for (const char* command : {"export", "quick-render", "save-demo", "press"}) {
        EXPECT_EQ(host(std::string(command) + " --help", out), 0) << command;
        EXPECT_NE(out.find(command), std::string::npos) << out;
    }
    // Usage mistakes exit 2; --console without --run only has to fail, with no fixed code.
    EXPECT_EQ(host("export --demo a.zvs b.zvs", out), 2);
    EXPECT_NE(out.find("export --demo takes the scene file only"), std::string::npos);
    EXPECT_EQ(host("export --demo a.zvs --frames 2", out), 2);
    EXPECT_NE(out.find("--frames takes FIRST:LAST"), std::string::npos);
    EXPECT_NE(host("export --demo a.zvs --console", out), 0);
    // A document that cannot be read is a failure, exit 1, not a usage error.
    EXPECT_EQ(host("export " + root + "/missing.tvd " + root + "/a.zvs", out), 1);
    EXPECT_NE(out.find("cannot read the document file"), std::string::npos);
}

// Each usage error exits 2 and each failure 1, with a message that names the problem.
TEST_F(CliTest, ExitStatusAndMessageOfEveryKindOfMistake) {
    // A renderer folder that exists but holds none of the programs.
    write(root + "/empty-renderer/readme.txt", "no programs here");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::string scene = root + "/out/a.zvs";
    // Unknown commands and options, a missing command and a bad --master value exit 2; --wait or
    // --image without --run and an unusable renderer folder exit 1.
    const std::vector<Case> cases = {
        {"bogus", 2, "tolvane-host: unknown command 'bogus'"},
        {"", 2, "tolvane-host: a command is required"},
        {"export", 2, "tolvane-host: "},
        {"export --demo " + scene + " --bogus", 2, "tolvane-host: "},
        {"export --demo " + scene + " --master 0 --run", 2, "tolvane-host: "},
        {"export --demo " + scene + " --wait", 1, "tolvane-host: --wait needs --run"},
        {"export --demo " + scene + " --image " + root + "/a.png", 1,
         "tolvane-host: --image needs --run"},
        {"export --demo " + scene + " --run --renderer " + root + "/nowhere", 1,
         "tolvane-host: the renderer directory " + root + "/nowhere does not exist"},
        {"export --demo " + scene + " --run --renderer " + root + "/empty-renderer", 1,
         "tolvane-host: the renderer was not started: "},
        {"quick-render --demo --renderer " + root + "/nowhere", 1,
         "tolvane-host: the renderer directory " + root + "/nowhere does not exist"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(host(c.arguments, out), c.status) << c.arguments << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.arguments << "\n" << out;
    }
    std::string out;
    EXPECT_EQ(program("--version", out), 0) << out;
    EXPECT_EQ(out.rfind("tolvane-host ", 0), 0u) << out;
    EXPECT_EQ(host("export --help", out), 0);
    EXPECT_NE(out.find("export (DOCUMENT | --demo) SCENE.zvs"), std::string::npos) << out;
    // --plugin after the command names the same folder.
    EXPECT_EQ(program("start --plugin " + root + "/plugin", out), 0) << out;
    EXPECT_EQ(program("start --plugin " + root + "/nowhere", out), 1) << out;
}

// "Wrote:" lists what this run wrote: no stale mesh lying in the folder, no mesh after
// --no-geometry.
TEST_F(CliTest, TheSummaryListsTheFilesThisRunWrote) {
    std::string out;
    const std::string scene = root + "/out/room.zvs";
    // A mesh file from an earlier export already lies in the mesh folder and must not be listed.
    write(root + "/out/models.room/stale.zvmesh", "from an older export");
    ASSERT_EQ(host("export --demo " + scene, out), 0) << out;
    const std::size_t wrote = out.find("Wrote:\n");
    ASSERT_NE(wrote, std::string::npos) << out;
    // Everything from the first "Wrote:" line to the end of the output.
    const std::string summary = out.substr(wrote);
    EXPECT_EQ(summary.find("stale.zvmesh"), std::string::npos) << summary;
    EXPECT_NE(summary.find("  " + root + "/out/models.room/room-"), std::string::npos) << summary;
    // Every mesh listed was written; every mesh the scene names is listed.
    for (const std::string& line : lines(summary)) {
        if (line.find(".zvmesh") != std::string::npos) {
            // Listed lines are indented by two spaces, so substr(2) is the path.
            EXPECT_TRUE(fs::exists(line.substr(2))) << line;
        }
    }
    // Each exported mesh is reported once on its own line, and the summary must list exactly as
    // many .zvmesh lines.
    const int meshes = count(out, "--Exported mesh: ");
    EXPECT_GT(meshes, 0);
    int listed = 0;
    for (const std::string& line : lines(summary)) {
        listed += line.find(".zvmesh") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(listed, meshes);

    // With --no-geometry no mesh is written, and the summary still lists the scene.
    ASSERT_EQ(host("export --demo " + scene + " --no-geometry", out), 0) << out;
    const std::string again = out.substr(out.find("Wrote:\n"));
    EXPECT_EQ(again.find(".zvmesh"), std::string::npos) << again;
    EXPECT_NE(again.find("  " + scene + "\n"), std::string::npos) << again;
}

TEST_F(CliTest, QuickRenderOfTheDemoWritesTheFilesItsSceneNames) {
    std::string out;
    // The quick render's scene gets the demo's textures and material file beside it.
    ASSERT_EQ(host("quick-render --demo --renderer " + root + "/renderer --wait", out), 0) << out;
    const std::string folder = root + "/plugin/presets/quickrender";
    const std::string scene = read(folder + "/quickrender.zvs");
    EXPECT_NE(scene.find("<path>tex\\brick.png</path>"), std::string::npos) << scene;
    EXPECT_NE(out.find("Wrote:\n  " + folder + "/quickrender.zvs\n"), std::string::npos) << out;
    // Each file must be both written into the quick-render folder and listed in the summary.
    for (const char* file : {"tex/brick.png", "tex/brick_bump.png", "tex/marble.png",
                             "tex/obstacle.png", "gold.zvm"}) {
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + file)) << file;
        EXPECT_NE(out.find("  " + folder + "/" + file + "\n"), std::string::npos) << file;
    }
}

TEST_F(CliTest, SaveDemoIntoAFolderItCannotWriteWritesNothing) {
    std::string out;
    write(root + "/blocked", "a file, not a folder");
    EXPECT_EQ(host("save-demo " + root + "/blocked/demo.tvd", out), 1) << out;
    EXPECT_NE(out.find("tolvane-host: cannot make the folder " + root + "/blocked: "),
              std::string::npos)
        << out;
    // A folder at the document path is refused before anything is written, so no tex folder
    // appears.
    fs::create_directories(root + "/docs/demo.tvd");
    EXPECT_EQ(host("save-demo " + root + "/docs/demo.tvd", out), 1) << out;
    EXPECT_NE(out.find("it is a directory"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root + "/docs/tex")) << out;
    // The permission case is skipped when running as root, which ignores the 0555 mode.
    if (::geteuid() != 0) {
        // The system's reason; root writes everywhere.
        fs::create_directories(root + "/locked");
        ::chmod((root + "/locked").c_str(), 0555);
        EXPECT_EQ(host("save-demo " + root + "/locked/demo.tvd", out), 1) << out;
        EXPECT_NE(out.find("cannot write into " + root + "/locked: Permission denied"),
                  std::string::npos)
            << out;
        EXPECT_TRUE(fs::is_empty(root + "/locked"));
        ::chmod((root + "/locked").c_str(), 0755);
    }
}

// Load errors name the file, the line and the node as the file has it; a folder is no document; a
// broken settings file blocks only the options that would change it.
TEST_F(CliTest, ErrorsNameWhatTheUserCanFix) {
    std::string out;
    const std::string doc = root + "/bad.tvd";
    write(doc, "<tolvane-document version=\"1\">\n<objects>\n<object type=\"5140\" uid=\"70\"/>\n"
               "<object type=\"5160\" uid=\"71\" parent=\"70\">\n<data>\n"
               "<int id=\"1111\" value=\"2147483647\"/>\n</data>\n</object>\n</objects>\n"
               "</tolvane-document>\n");
    EXPECT_EQ(host("export " + doc + " " + root + "/out/a.zvs", out), 1) << out;
    EXPECT_NE(out.find("tolvane-host: " + doc +
                       ", line 4: object 71: the sphere's segment count (parameter 1111) is "
                       "2147483647, outside 3 to 1000"),
              std::string::npos)
        << out;
    fs::create_directories(root + "/folder.tvd");
    // A folder named like a document is refused as a document.
    EXPECT_EQ(host("export " + root + "/folder.tvd " + root + "/out/a.zvs", out), 1) << out;
    EXPECT_NE(out.find("tolvane-host: " + root + "/folder.tvd is a directory, not a document file"),
              std::string::npos)
        << out;

    const std::string settings = root + "/plugin/presets/tolvaneSettings.cfg";
    // A settings file cut off in the middle, so it does not parse.
    write(settings, "<last_settings><NOGEOMETRY>tr");
    // --no-geometry would have to change the broken settings file, so this export fails with 1.
    EXPECT_EQ(host("export --demo " + root + "/out/b.zvs --no-geometry", out), 1) << out;
    EXPECT_NE(out.find("tolvane-host: the settings file " + settings +
                       " does not parse, so --no-geometry cannot be set in it"),
              std::string::npos)
        << out;
    // Without options that change it, the export goes on.
    EXPECT_EQ(host("export --demo " + root + "/out/b.zvs", out), 0) << out;
}

} // namespace
