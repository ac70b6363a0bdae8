/*
 * Tests the plugin's settings file: storing the renderer directory through the chooser, reading
 * its location back, and writing and reading the last-used settings. Each write replaces one
 * section, global_settings or last_settings, keeps the other nodes, and goes through a temporary
 * file. A file that does not parse is first kept as a numbered backup. Reading follows the host's
 * rules for booleans and integers.
 */
#include "commands/settings_file.h"

#include "fixture.h"

namespace {

using SettingsFileTest = CommandsTest;

// The layout a fresh write produces: four-space indent, one key per line in this order, booleans
// as true or false and integers in decimal. The key names are matched exactly as they stand.
constexpr const char* kFreshLastSettings =
    "<last_settings>\n"
    "    <SPECIFY_RENDER_OUTPUT>true</SPECIFY_RENDER_OUTPUT>\n"
    "    <EXPORTANDRUN>true</EXPORTANDRUN>\n"
    "    <STARTMASTER>false</STARTMASTER>\n"
    "    <RENDERALPHA>true</RENDERALPHA>\n"
    "    <NOGEOMETRY>false</NOGEOMETRY>\n"
    "    <RENDERCLAY>false</RENDERCLAY>\n"
    "    <SEPERATE_MATS>false</SEPERATE_MATS>\n"
    "    <SEPERATE_SETTINGS>true</SEPERATE_SETTINGS>\n"
    "    <EXPORT_ANIMATION>false</EXPORT_ANIMATION>\n"
    "    <EXPORT_ANIMATION_STATIC>true</EXPORT_ANIMATION_STATIC>\n"
    "    <CONSOLEMODE>false</CONSOLEMODE>\n"
    "    <EXPORT_ANIMATION_START>-3</EXPORT_ANIMATION_START>\n"
    "    <EXPORT_ANIMATION_END>12</EXPORT_ANIMATION_END>\n"
    "    <PRIORITY_ID>1660</PRIORITY_ID>\n"
    "    <PORT_NUMBER>7777</PORT_NUMBER>\n"
    "</last_settings>\n";

// The flags set to 1 are written as true; the unset ones read back as 0.
LastSettings sampleSettings() {
    LastSettings s;
    s.specifyRenderOutput = 1;
    s.exportAndRun = 1;
    s.renderAlpha = 1;
    s.separateSettings = 1;
    s.exportAnimationStatic = 1;
    s.exportAnimationStart = -3;
    s.exportAnimationEnd = 12;
    s.priorityId = 1660;
    s.portNumber = 7777;
    return s;
}

// No .tmp file remains once the new file is in place.
TEST_F(SettingsFileTest, ChoosingTheDirectoryWritesAFreshFileWithOnlyThePath) {
    host.ui().answer(headless::UiPrompt::Kind::Directory, "D:\\Renderers\\Zarvex");
    EXPECT_TRUE(chooseRendererDirectory());
    EXPECT_EQ(read(settingsPath()), "<global_settings>\n"
                                    "    <PATH>D:\\Renderers\\Zarvex</PATH>\n"
                                    "</global_settings>\n");
    ASSERT_EQ(host.ui().transcript().size(), 1u);
    EXPECT_EQ(host.ui().transcript()[0].text, "Choose Zarvex dir");
    EXPECT_FALSE(fs::exists(settingsPath() + ".tmp"));
}

// The executable's name is appended only when asked for, and the console flag picks the console
// executable.
TEST_F(SettingsFileTest, RendererLocationWithAndWithoutTheExecutable) {
    storeRendererDirectory("D:\\Renderers\\Zarvex");
    struct Case {
        bool withExecutable;
        bool console;
        const char* expected;
    };
    for (const Case& c :
         {Case{false, false, "D:\\Renderers\\Zarvex"}, Case{false, true, "D:\\Renderers\\Zarvex"},
          Case{true, false, "D:\\Renderers\\Zarvex\\zarvex.exe"},
          Case{true, true, "D:\\Renderers\\Zarvex\\zarvex_console.exe"}}) {
        HostFilename location;
        EXPECT_TRUE(readRendererLocation(location, c.withExecutable, c.console));
        EXPECT_EQ(location.text(), c.expected);
    }
}

// No file, another root, a section without PATH and an unclosed section that does not parse all
// count as missing, and the output filename is left untouched.
TEST_F(SettingsFileTest, RendererLocationIsMissingWithoutTheFileTheSectionOrThePath) {
    for (const char* content : {static_cast<const char*>(nullptr), "<other/>\n",
                                "<global_settings><NAME>x</NAME></global_settings>",
                                "<global_settings><PATH>C:\\x</PATH>"}) {
        fs::remove(settingsPath());
        if (content != nullptr) {
            write(settingsPath(), content);
        }
        HostFilename location("unchanged");
        EXPECT_FALSE(readRendererLocation(location, true, false)) << (content ? content : "none");
        EXPECT_EQ(location.text(), "unchanged");
    }
}

// No answer is queued, so the chooser is cancelled. With nothing stored before, an empty PATH is
// written, and it reads back as the bare executable name.
TEST_F(SettingsFileTest, CancelledChooserStoresAnEmptyPathThatReadsAsFound) {
    EXPECT_TRUE(chooseRendererDirectory());
    EXPECT_EQ(read(settingsPath()), "<global_settings>\n    <PATH></PATH>\n</global_settings>\n");
    HostFilename location;
    ASSERT_TRUE(readRendererLocation(location, true, false));
    EXPECT_EQ(location.text(), "zarvex.exe");
}

// With a path already stored, cancelling leaves the file byte for byte the same.
TEST_F(SettingsFileTest, CancelledChooserKeepsAStoredPath) {
    storeRendererDirectory("D:\\Zarvex");
    const std::string before = read(settingsPath());
    EXPECT_TRUE(chooseRendererDirectory());
    EXPECT_EQ(read(settingsPath()), before);
}

TEST_F(SettingsFileTest, LastSettingsRoundTripInTheFilesOrderAndLayout) {
    EXPECT_TRUE(writeSettingsFile(sampleSettings(), std::nullopt));
    EXPECT_EQ(read(settingsPath()), kFreshLastSettings);
    const std::optional<LastSettings> back = readLastSettings();
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == sampleSettings());
}

// Both keys get the same text. As a boolean only true, in any case, reads as 1, so yes and 1 read
// as 0. As integers, leading spaces are skipped, reading stops at the first non-digit, values
// clamp to the int32_t range, and text without digits reads as 0.
TEST_F(SettingsFileTest, KeysReadAsTheHostReadsThem) {
    struct Case {
        const char* text;
        int32_t asBool;
        int32_t asInt;
    };
    for (const Case& c :
         {Case{"true", 1, 0}, Case{"TRUE", 1, 0}, Case{"yes", 0, 0}, Case{"1", 0, 1},
          Case{"12abc", 0, 12}, Case{"  -5", 0, -5}, Case{"abc", 0, 0}, Case{"", 0, 0},
          Case{"99999999999", 0, INT32_MAX}, Case{"-99999999999", 0, INT32_MIN}}) {
        write(settingsPath(), std::string("<last_settings><RENDERALPHA>") + c.text +
                                  "</RENDERALPHA><PORT_NUMBER>" + c.text +
                                  "</PORT_NUMBER></last_settings>");
        const std::optional<LastSettings> s = readLastSettings();
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->renderAlpha, c.asBool) << c.text;
        EXPECT_EQ(s->portNumber, c.asInt) << c.text;
    }
}

// A key missing from the section reads as 0; only a missing section gives no settings at all.
TEST_F(SettingsFileTest, MissingKeysReadAsZeroAndAMissingSectionAsNone) {
    write(settingsPath(), "<global_settings><PATH>x</PATH></global_settings>");
    EXPECT_FALSE(readLastSettings());
    write(settingsPath(), "<last_settings><EXPORTANDRUN>true</EXPORTANDRUN></last_settings>");
    const std::optional<LastSettings> s = readLastSettings();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->exportAndRun, 1);
    EXPECT_EQ(s->portNumber, 0);
    EXPECT_EQ(s->priorityId, 0);
}

// The rewritten section is removed where it stood and appended at the end, behind the comment and
// the foreign element. The second write does the same to global_settings, so the old path
// disappears.
TEST_F(SettingsFileTest, ARewrittenSectionMovesToTheEndAndTheRestStays) {
    write(settingsPath(), "<!-- mine -->\n"
                          "<last_settings>\n    <PORT_NUMBER>1</PORT_NUMBER>\n</last_settings>\n"
                          "<global_settings>\n    <PATH>D:\\Zarvex</PATH>\n</global_settings>\n"
                          "<other a=\"1\">text</other>\n");
    EXPECT_TRUE(writeSettingsFile(sampleSettings(), std::nullopt));
    EXPECT_EQ(read(settingsPath()),
              std::string("<!-- mine -->\n"
                          "<global_settings>\n    <PATH>D:\\Zarvex</PATH>\n</global_settings>\n"
                          "<other a=\"1\">text</other>\n") +
                  kFreshLastSettings);
    EXPECT_TRUE(writeSettingsFile(std::nullopt, std::string("E:\\New")));
    const std::string text = read(settingsPath());
    const std::string section = "<global_settings>\n    <PATH>E:\\New</PATH>\n</global_settings>\n";
    ASSERT_GE(text.size(), section.size());
    EXPECT_EQ(text.substr(text.size() - section.size()), section);
    EXPECT_NE(text.find("<!-- mine -->"), std::string::npos);
    EXPECT_EQ(text.find("D:\\Zarvex"), std::string::npos);
}

// The broken text is copied unchanged to the backup before the fresh file replaces it, and the
// console message names both files.
TEST_F(SettingsFileTest, AnUnparsableFileIsKeptAsBackupBeforeItIsReplaced) {
    const std::string broken = "<global_settings><PATH>D:\\Zarvex</PATH>";
    write(settingsPath(), broken);
    EXPECT_FALSE(readLastSettings());
    EXPECT_TRUE(writeSettingsFile(sampleSettings(), std::nullopt));
    EXPECT_EQ(read(settingsPath() + ".bak"), broken);
    EXPECT_EQ(read(settingsPath()), kFreshLastSettings);
    EXPECT_TRUE(consoleHas("The settings file C:\\plugin\\presets\\tolvaneSettings.cfg does "
                           "not parse; it was kept as "
                           "C:\\plugin\\presets\\tolvaneSettings.cfg.bak and a new one was "
                           "started."));
}

// A directory at .bak sends the first backup to .bak2, and each later broken file takes the next
// unused number. "third" holds no element at all and still counts as not parsing.
TEST_F(SettingsFileTest, BackupsNeverOverwriteAnEarlierBackup) {
    // A folder at the first backup name is passed over as a file there is.
    fs::create_directory(settingsPath() + ".bak");
    const std::string broken[] = {"<a>first", "<b>second", "third"};
    for (const std::string& text : broken) {
        write(settingsPath(), text);
        EXPECT_TRUE(writeSettingsFile(std::nullopt, std::string("D:\\Zarvex")));
    }
    EXPECT_TRUE(fs::is_directory(settingsPath() + ".bak"));
    EXPECT_EQ(read(settingsPath() + ".bak2"), broken[0]);
    EXPECT_EQ(read(settingsPath() + ".bak3"), broken[1]);
    EXPECT_EQ(read(settingsPath() + ".bak4"), broken[2]);
    for (const char* kept : {".bak2", ".bak3", ".bak4"}) {
        EXPECT_TRUE(consoleHas("The settings file C:\\plugin\\presets\\tolvaneSettings.cfg "
                               "does not parse; it was kept as "
                               "C:\\plugin\\presets\\tolvaneSettings.cfg" +
                               std::string(kept) + " and a new one was started."))
            << kept;
    }
    HostFilename path;
    EXPECT_TRUE(readRendererLocation(path, false, false));
    EXPECT_EQ(path.text(), "D:\\Zarvex");
}

// Both copies of the section are dropped and one new one is written. The rest of the file is
// written back as parsed, which is why <other/> comes out as <other />.
TEST_F(SettingsFileTest, ASectionWrittenIsTheOneReadEvenWhenTheFileHeldItTwice) {
    write(settingsPath(), "<global_settings><PATH>D:\\First</PATH></global_settings>\n"
                          "<global_settings><PATH>D:\\Second</PATH></global_settings>\n"
                          "<other/>\n");
    EXPECT_TRUE(writeSettingsFile(std::nullopt, std::string("E:\\New")));
    HostFilename path;
    ASSERT_TRUE(readRendererLocation(path, false, false));
    EXPECT_EQ(path.text(), "E:\\New");
    const std::string text = read(settingsPath());
    EXPECT_EQ(text.find("D:\\"), std::string::npos);
    EXPECT_NE(text.find("<other />"), std::string::npos);
}

// A directory at the .tmp name makes the write fail. The message names the settings file, and the
// original keeps its content.
TEST_F(SettingsFileTest, AFailedWriteLeavesTheFileAsItWas) {
    storeRendererDirectory("D:\\Zarvex");
    const std::string before = read(settingsPath());
    // Something that is no file stands where the new file is written first.
    fs::create_directory(settingsPath() + ".tmp");
    EXPECT_FALSE(writeSettingsFile(sampleSettings(), std::nullopt));
    EXPECT_EQ(read(settingsPath()), before);
    EXPECT_TRUE(consoleHas("Could not save the settings: "
                           "C:\\plugin\\presets\\tolvaneSettings.cfg: Is a directory"));
}

// Passing neither section or both is refused before anything is written.
TEST_F(SettingsFileTest, ExactlyOneSectionIsWritten) {
    EXPECT_FALSE(writeSettingsFile(std::nullopt, std::nullopt));
    EXPECT_FALSE(writeSettingsFile(sampleSettings(), std::string("D:\\Zarvex")));
    EXPECT_FALSE(fs::exists(settingsPath()));
}

} // namespace
