/*
 * Tests a cmd-style script interpreter and the host that runs scripts with it. The free functions
 * come first: splitCommandLine is checked against quoting and backslash cases, and expandPercents
 * against %% escapes, environment variables and script arguments. The fixture maps drive C to a
 * temp directory. It runs script text through a CmdInterpreter whose launcher only marks each
 * ProgramStart as started, so output lines, directory changes and recorded starts can be compared.
 * The later tests go through HeadlessHost, which really runs .exe files that are shell scripts,
 * and they read back what those scripts wrote after waitForPrograms.
 */
#include "headless/cmd_interpreter.h"
#include "headless/host.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace headless;

TEST(SplitCommandLine, FollowsTheWindowsRuntimesRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    for (const Case& c : {
             Case{"a b\tc", {"a", "b", "c"}},
             Case{"  \"a b\"  c ", {"a b", "c"}},
             Case{"-seed 12 \"C:\\my scenes\\room.zvs\" ",
                  {"-seed", "12", "C:\\my scenes\\room.zvs"}},
             Case{"a\"b c\"d", {"ab cd"}},
             Case{"\"\"", {""}},
             Case{"C:\\dir\\ x", {"C:\\dir\\", "x"}},
             Case{"\"C:\\\\\" x", {"C:\\", "x"}},
             Case{"\"C:\\\" x", {"C:\" x"}},
             Case{"a\\\\\\\"b", {"a\\\"b"}},
             Case{"\"a\"\"b\"", {"a\"b"}},
         }) {
        EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
    }
}

// One variable is set and the other removed first, so the results do not depend on the environment
// the test runs in.
TEST(ExpandPercents, AsAScriptFileDoes) {
    ::setenv("TOLVANE_TEST_VAR", "value", 1);
    ::unsetenv("TOLVANE_TEST_UNSET");
    struct Case {
        const char* line;
        const char* expanded;
    };
    // %% gives one percent sign, and %NAME% gives the variable's value, or nothing if it is unset.
    // %0 is the script path passed as the second argument, while %1 and %* are empty. A lone %
    // with no closing partner is dropped, so "lone % sign" keeps both spaces.
    for (const Case& c : {
             Case{"100%% done", "100% done"},
             Case{"C:\\50%%\\a%%b", "C:\\50%\\a%b"},
             Case{"[%TOLVANE_TEST_VAR%]", "[value]"},
             Case{"[%TOLVANE_TEST_UNSET%]", "[]"},
             Case{"%0 and %1 and %*", "C:\\s.cmd and  and "},
             Case{"lone % sign", "lone  sign"},
             Case{"end %", "end "},
         }) {
        EXPECT_EQ(expandPercents(c.line, "C:\\s.cmd"), c.expanded) << c.line;
    }
}

class CmdInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        drives.mapDrive('C', dir.path());
        dir.write("renderer/tool.exe", "#!/bin/sh\nexit 0\n", true);
        std::filesystem::create_directories(dir / "scripts");
    }

    // Runs the script text with a launcher that records instead of starting.
    ScriptRun run(const std::string& text) {
        ScriptRun r;
        r.file = "C:\\scripts\\run.cmd";
        // The launcher only marks the start and gives it pid 1, so no process is created and every
        // ProgramStart stays in r.starts for inspection.
        CmdInterpreter interpreter(drives, [](ProgramStart& s) {
            s.started = true;
            s.pid = 1;
        });
        // Starting in scripts is why cd ..\renderer, and a start of missing.exe, resolve against
        // dir/scripts.
        interpreter.run(text, dir / "scripts", r);
        return r;
    }

    TempDir dir;
    DriveMap drives;
};

TEST_F(CmdInterpreterTest, RunsTheLinesThePluginWrites) {
    // CRLF and LF endings are both accepted. rem and :: lines print nothing, and echo. prints the
    // empty third output line.
    const ScriptRun r = run("@echo off\r\n"
                            "cd /d \"C:\\renderer\"\r\n"
                            "echo Rendering frame 1...\n"
                            "start /belownormal tool.exe -seed 7 \"C:\\my scenes\\100%%.zvs\" -o "
                            "\"C:/out/a.png\" relative\\x \n"
                            "echo Done!\n"
                            "rem nothing\n"
                            ":: nothing either\n"
                            "echo.\n");
    EXPECT_EQ(r.output, (std::vector<std::string>{"Rendering frame 1...", "Done!", ""}));
    ASSERT_EQ(r.starts.size(), 1u);
    const ProgramStart& s = r.starts[0];
    EXPECT_TRUE(s.started);
    EXPECT_TRUE(s.belowNormal);
    EXPECT_EQ(s.program, dir / "renderer/tool.exe");
    EXPECT_EQ(s.directory, dir / "renderer");
    EXPECT_EQ(s.argumentText,
              "-seed 7 \"C:\\my scenes\\100%.zvs\" -o \"C:/out/a.png\" relative\\x ");
    // Arguments holding a drive path, with backslashes or forward slashes, are mapped to host
    // paths, while relative\x stays as written.
    EXPECT_EQ(s.arguments, (std::vector<std::string>{"-seed", "7", dir / "my scenes/100%.zvs", "-o",
                                                     dir / "out/a.png", "relative\\x"}));
}

TEST_F(CmdInterpreterTest, EchoShowsCommandsUntilSwitchedOff) {
    // With echo on, each command is printed after the current directory in Windows form and '>'.
    // So the cd line still shows scripts and the next echo shows renderer. A bare echo reports the
    // state, @echo off is not printed, and cd alone prints the directory.
    const ScriptRun r = run("echo hi\ncd ..\\renderer\necho\n@echo off\necho\ncd\n");
    const std::string scripts = drives.toWindows(dir / "scripts");
    const std::string renderer = drives.toWindows(dir / "renderer");
    EXPECT_EQ(r.output, (std::vector<std::string>{scripts + ">echo hi", "hi",
                                                  scripts + ">cd ..\\renderer", renderer + ">echo",
                                                  "ECHO is on.", "ECHO is off.", renderer}));
}

TEST_F(CmdInterpreterTest, AFailingLineShowsItsErrorAndTheScriptGoesOn) {
    const ScriptRun r = run("@echo off\n"
                            "cd /d \"C:\\nowhere\"\n"
                            "cd /d \"Q:\\unmapped\"\n"
                            "start missing.exe a\n"
                            "start /wait tool.exe\n"
                            "start\n"
                            "copy a b\n"
                            "cd /d C:\\renderer\n"
                            "start \"a title\" tool.exe x\n");
    // Each failing line prints one message and the script goes on. The missing directory and the
    // unmapped Q: drive give the same message, start /wait and a bare start record nothing, and
    // copy is unknown.
    EXPECT_EQ(r.output,
              (std::vector<std::string>{
                  "The system cannot find the path specified.",
                  "The system cannot find the path specified.",
                  "Windows cannot find 'missing.exe'. Make sure you typed the name correctly, and "
                  "then try again.",
                  "Invalid switch - \"/wait\".", "The syntax of the command is incorrect.",
                  "'copy' is not recognized as an internal or external command, operable program "
                  "or batch file."}));
    ASSERT_EQ(r.starts.size(), 2u);
    EXPECT_FALSE(r.starts[0].started);
    // The failed start is still recorded, resolved against scripts, because both cd lines failed.
    EXPECT_EQ(r.starts[0].program, dir / "scripts/missing.exe");
    EXPECT_TRUE(r.starts[1].started);
    // A quoted first word after start is taken as a title, so only x reaches the program.
    EXPECT_EQ(r.starts[1].arguments, std::vector<std::string>{"x"});
}

TEST_F(CmdInterpreterTest, StartedProgramsRunInTheirDirectoryAtLowerPriority) {
    // record.exe writes its working directory, its nice value (field 19 of /proc/<pid>/stat) and
    // each argument on its own line to ../record.txt, which is dir.
    dir.write("renderer/record.exe",
              "#!/bin/sh\n"
              "{ pwd; cut -d' ' -f19 /proc/$$/stat; printf '%s\\n' \"$@\"; } > ../record.txt\n",
              true);
    HeadlessHost host;
    host.drives().mapDrive('C', dir.path());
    dir.write("scripts/run.cmd", "@echo off\ncd /d \"C:\\renderer\"\n"
                                 "start /belownormal record.exe \"C:\\a b\" --flag\n");
    EXPECT_TRUE(host.executeFile(HostFilename("C:\\scripts\\run.cmd")));
    host.waitForPrograms();
    const int parentNice = ::getpriority(PRIO_PROCESS, 0);
    // belownormal is expected to add 10 to the test's own nice value, capped at 19: 0 gives 10,
    // and 15 gives 19.
    EXPECT_EQ(dir.read("record.txt"), dir / "renderer" + "\n" +
                                          std::to_string(std::min(parentNice + 10, 19)) + "\n" +
                                          dir / "a b" + "\n--flag\n");
    ASSERT_EQ(host.scriptRuns().size(), 1u);
    EXPECT_TRUE(host.scriptRuns()[0].starts.at(0).started);
    EXPECT_GT(host.scriptRuns()[0].starts[0].pid, 0);
    EXPECT_EQ(host.executions(), std::vector<std::string>{"C:\\scripts\\run.cmd"});
}

TEST_F(CmdInterpreterTest, StartedProgramsReceiveTheHostsDriveMap) {
    dir.write("renderer/drives.exe",
              "#!/bin/sh\nprintf '%s\\n' \"$TOLVANE_DRIVES\" > ../drives.txt\n", true);
    HeadlessHost host;
    host.drives().mapDrive('C', dir.path());
    host.drives().mapDrive('D', dir / "renderer");
    dir.write("scripts/run.cmd", "@echo off\ncd /d \"C:\\renderer\"\nstart drives.exe\n");
    EXPECT_TRUE(host.executeFile(HostFilename("C:\\scripts\\run.cmd")));
    host.waitForPrograms();
    EXPECT_EQ(dir.read("drives.txt"), "C=" + dir.path() + ";D=" + (dir / "renderer") + ";Z=/\n");
}

TEST_F(CmdInterpreterTest, AProgramThatCannotRunIsRecordedAsNotStarted) {
    dir.write("renderer/broken.exe",
              "\x7f"
              "garbage, not a program",
              true);
    ProgramStart s;
    s.program = dir / "renderer/broken.exe";
    s.directory = dir / "renderer";
    launchProgram(s);
    EXPECT_FALSE(s.started);
    // The file is executable but not runnable, so started stays false and the system's exec
    // message follows "cannot start: ".
    EXPECT_EQ(s.error, "cannot start: Exec format error");
}

TEST_F(CmdInterpreterTest, OnlyScriptsRunAndMissingFilesFail) {
    HeadlessHost host;
    host.drives().mapDrive('C', dir.path());
    dir.write("notes.txt", "echo no");
    // A file that is not a .cmd counts as executed but adds no script run. A missing file and an
    // empty name fail, yet all three calls are listed in executions.
    EXPECT_TRUE(host.executeFile(HostFilename("C:\\notes.txt")));
    EXPECT_FALSE(host.executeFile(HostFilename("C:\\missing.cmd")));
    EXPECT_FALSE(host.executeFile(HostFilename()));
    EXPECT_TRUE(host.scriptRuns().empty());
    EXPECT_EQ(host.executions().size(), 3u);
}

} // namespace
