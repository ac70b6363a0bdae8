// The light tag in the headless host, through the plug-in module: its first values, the entries
// its attribute layout shows, its bitmap button, and the light-profile preview.
#include "headless/host.h"
#include "plugin/host/description.h"
#include "plugin/host/host_ids.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using testing_support::HostWithPlugin;
using testing_support::PluginFolder;

// IDs as stored in documents.
constexpr int32_t kLightTag = 1020892;
constexpr int32_t kSpectrum = 1215;
constexpr int32_t kBlackbodyGroup = 1220;
constexpr int32_t kRgbGroup = 1221;
constexpr int32_t kUniformGroup = 1222;
constexpr int32_t kPeakGroup = 1223;
constexpr int32_t kMeasure = 1300;
constexpr int32_t kMeasureValue = 1301;
constexpr int32_t kUseIes = 1307;
constexpr int32_t kIesFile = 1308;
constexpr int32_t kPreviewImage = 1310;
constexpr int32_t kPreviewPath = 1311;
constexpr int32_t kEmissionScale = 1312;

class LightTag : public ::testing::Test {
protected:
    void SetUp() override {
        const headless::StartResult started = plugin.start();
        ASSERT_TRUE(started.started()) << started.error;
    }
    headless::HeadlessHost& host() { return plugin.host(); }
    // A light with a light tag in the active document.
    HostTag* addTaggedLight() {
        std::unique_ptr<HostObject> light = host().createObject(HostType::kLight);
        light->setName("Spot");
        HostObject* inserted = host().document().insertObject(std::move(light), nullptr, nullptr);
        return inserted->insertTag(host().createTag(kLightTag), nullptr);
    }

    PluginFolder folder;
    HostWithPlugin plugin{folder};
};

TEST_F(LightTag, ANewTagStartsWithItsFirstValues) {
    const std::unique_ptr<HostTag> tag = host().createTag(kLightTag);
    ASSERT_NE(tag, nullptr);
    const HostContainer& d = tag->data();
    EXPECT_EQ(d.getInt(kSpectrum), 1217);
    const struct {
        int32_t id;
        Real value;
    } reals[] = {{1224, 6500}, {1225, 1},   {1226, 1}, {1228, 2.2f},        {1231, 300},
                 {1232, 550},  {1233, 200}, {1234, 0}, {kMeasureValue, 100}};
    for (const auto& r : reals) {
        EXPECT_EQ(d.type(r.id), HostValueType::Real) << r.id;
        EXPECT_FLOAT_EQ(d.getReal(r.id, -1), r.value) << r.id;
    }
    EXPECT_EQ(d.getVector(1227), Vector(1, 1, 1));
    EXPECT_EQ(d.getInt(kMeasure), 1305);
    EXPECT_EQ(d.type(kUseIes), HostValueType::Bool);
    EXPECT_FALSE(d.getBool(kUseIes, true));
    EXPECT_FALSE(d.getBool(kEmissionScale, true));
    EXPECT_EQ(d.getInt(1313, -1), 0);
    // No value for the groups, the profile, the buttons and the image path.
    for (int32_t id : {kBlackbodyGroup, kRgbGroup, kUniformGroup, kPeakGroup, kIesFile, 1309,
                       kPreviewImage, kPreviewPath}) {
        EXPECT_FALSE(d.has(id)) << id;
    }
}

TEST_F(LightTag, TheLayoutShowsWhatTheSettingsUse) {
    HostTag* tag = addTaggedLight();
    const std::set<int32_t> watched = {kBlackbodyGroup, kRgbGroup, kUniformGroup, kPeakGroup,
                                       kIesFile,        kMeasure,  kMeasureValue, kPreviewPath};
    struct Case {
        int32_t spectrum;
        bool useIes;
        bool emissionScale;
        std::set<int32_t> shown;
    };
    const Case cases[] = {
        {1217, false, false, {kRgbGroup}},
        {1216, false, false, {kPeakGroup}},
        {1218, true, false, {kBlackbodyGroup, kIesFile}},
        {1219, false, true, {kUniformGroup, kMeasure, kMeasureValue}},
        // A value no choice has shows no spectrum group.
        {4, true, true, {kIesFile, kMeasure, kMeasureValue}},
    };
    for (const Case& c : cases) {
        tag->data().setInt(kSpectrum, c.spectrum);
        tag->data().setBool(kUseIes, c.useIes);
        tag->data().setBool(kEmissionScale, c.emissionScale);
        const std::unique_ptr<headless::HDescription> layout = host().describe(*tag);
        ASSERT_NE(layout, nullptr);
        std::set<int32_t> shown;
        for (int32_t id : watched) {
            if (layout->isShown(id)) {
                shown.insert(id);
            }
        }
        EXPECT_EQ(shown, c.shown) << c.spectrum << " " << c.useIes << " " << c.emissionScale;
        // The preview button and image are always there; the measure offers the four choices
        // the export knows.
        EXPECT_TRUE(layout->isShown(1309));
        EXPECT_TRUE(layout->isShown(kPreviewImage));
        std::vector<int32_t> measures;
        for (const headless::DescriptionChoice& choice : layout->entry(kMeasure)->choices) {
            measures.push_back(choice.value);
        }
        EXPECT_EQ(measures, (std::vector<int32_t>{1302, 1304, 1305, 1306}));
    }
}

TEST_F(LightTag, ThePreviewImageIsTheTagsOwnParameter) {
    HostTag* tag = addTaggedLight();
    HostValue value;
    ASSERT_TRUE(tag->getParameter(kPreviewImage, value));
    ASSERT_NE(value.get<HostCustomData>(), nullptr);
    EXPECT_EQ(value.get<HostCustomData>()->type, 1001053);
    EXPECT_TRUE(value.get<HostCustomData>()->data.empty());
    EXPECT_TRUE(tag->setParameter(kPreviewImage, HostValue(int32_t(5))));
    EXPECT_FALSE(tag->data().has(kPreviewImage));
    // Other parameters read and write the container.
    EXPECT_TRUE(tag->setParameter(kSpectrum, HostValue(int32_t(1218))));
    EXPECT_EQ(tag->data().getInt(kSpectrum), 1218);
    // The tag does nothing when the document is evaluated.
    EXPECT_TRUE(host().document().evaluate());
    EXPECT_EQ(tag->data().getInt(kSpectrum), 1218);
}

// The preview: a renderer directory whose console program records its arguments and "renders"
// by copying an icon to the image it is given.
class LightPreview : public LightTag {
protected:
    void SetUp() override {
        LightTag::SetUp();
        fs::create_directories(renderer);
        const std::string program = renderer + "/zarvex_console.exe";
        testing_support::writeFile(
            program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/args\"\n"
                     "while [ $# -gt 0 ]; do\n"
                     "  if [ \"$1\" = -o ]; then cp \"" +
                         folder.file("res/LightTag.tif") +
                         "\" \"$2\"; fi\n"
                         "  shift\n"
                         "done\n");
        fs::permissions(program, fs::perms::owner_all);
        fs::create_directories(fs::path(profileNative).parent_path());
        testing_support::writeFile(profileNative, "IESNA:LM-63-2002\n");
        tag = addTaggedLight();
        tag->data().setBool(kUseIes, true);
        tag->data().setFilename(kIesFile, HostFilename(windows(profileNative)));
    }
    std::string windows(const std::string& native) { return host().drives().toWindows(native); }
    std::string sceneText() const {
        return testing_support::readFile(folder.file("preview/iespreview.zvs"));
    }
    bool press() {
        bool answer = false;
        std::string error;
        EXPECT_TRUE(host().pressButton(*tag, 1309, answer, error)) << error;
        return answer;
    }

    testing_support::TempDir dir;
    std::string renderer = dir.file("zarvex");
    std::string profileNative = dir.file("profiles/wide.ies");
    HostTag* tag = nullptr;
};

TEST_F(LightPreview, TwoPressesRenderIntoTheSameImage) {
    host().ui().answer(headless::UiPrompt::Kind::Directory, renderer);
    // No image yet: the bitmap button shows nothing.
    EXPECT_EQ(host().bitmapButtonImage(*tag, kPreviewImage), nullptr);
    ASSERT_TRUE(press());
    const HostFilename image = tag->data().getFilename(kPreviewPath);
    EXPECT_EQ(image.directory().text(), windows(folder.file("preview/renders")));
    EXPECT_EQ(image.file().text().rfind("ies", 0), 0u);
    EXPECT_EQ(image.suffix(), "png");
    // The renderer directory was asked for once; the second press knows it.
    ASSERT_TRUE(press());
    EXPECT_EQ(tag->data().getFilename(kPreviewPath), image);
    EXPECT_EQ(host().ui().transcript().size(), 1u);
    host().waitForPrograms();

    ASSERT_EQ(host().scriptRuns().size(), 2u) << ::testing::PrintToString(host().consoleLines());
    const std::string expected = "-o\n" + host().nativePath(image) + "\n";
    const std::string args = testing_support::readFile(renderer + "/args");
    EXPECT_NE(
        args.find(host().nativePath(HostFilename(windows(folder.file("preview/iespreview.zvs"))))),
        std::string::npos)
        << args;
    std::size_t starts = 0;
    for (std::size_t at = args.find(expected); at != std::string::npos;
         at = args.find(expected, at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 2u) << args;
    // The scene names the profile by its full path.
    EXPECT_NE(sceneText().find("<path>" + windows(profileNative) + "</path>"), std::string::npos)
        << sceneText();
    // Now the image exists, and the bitmap button shows it.
    const std::unique_ptr<HostBitmap> shown = host().bitmapButtonImage(*tag, kPreviewImage);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width(), 32);
}

TEST_F(LightPreview, NothingHappensWithoutAProfileOrWithAnUnusableScene) {
    host().ui().answer(headless::UiPrompt::Kind::Directory, renderer);
    // No profile: nothing at all.
    tag->data().setFilename(kIesFile, HostFilename());
    ASSERT_TRUE(press());
    EXPECT_FALSE(tag->data().has(kPreviewPath));
    EXPECT_TRUE(host().ui().transcript().empty());

    // Preview scenes the preview cannot use: one console line each, no renderer, the file left as
    // it was, the tag still usable.
    tag->data().setFilename(kIesFile, HostFilename(windows(profileNative)));
    const std::string shipped = sceneText();
    for (const char* broken :
         {"<scene><model><mesh_name>x</mesh_name></model></scene>", "<scene><model>", "<other/>"}) {
        testing_support::writeFile(folder.file("preview/iespreview.zvs"), broken);
        host().clearConsole();
        EXPECT_TRUE(press()) << broken;
        EXPECT_EQ(sceneText(), broken);
        ASSERT_EQ(host().consoleLines().size(), 1u) << broken;
        EXPECT_EQ(host().consoleLines()[0].rfind("No light profile preview: the preview scene ", 0),
                  0u)
            << host().consoleLines()[0];
    }
    fs::remove(folder.file("preview/iespreview.zvs"));
    host().clearConsole();
    EXPECT_TRUE(press());
    EXPECT_EQ(host().consoleLines().size(), 1u);
    // A profile that is gone is said so, and not rendered.
    testing_support::writeFile(folder.file("preview/iespreview.zvs"), shipped);
    fs::remove(profileNative);
    host().clearConsole();
    EXPECT_TRUE(press());
    EXPECT_EQ(host().consoleLines(),
              std::vector<std::string>{"No light profile preview: the light profile " +
                                       windows(profileNative) + " does not exist."});
    EXPECT_TRUE(host().scriptRuns().empty());
    EXPECT_EQ(sceneText(), shipped);
    // An image path that names no file shows nothing.
    tag->data().setFilename(kPreviewPath, HostFilename());
    EXPECT_EQ(host().bitmapButtonImage(*tag, kPreviewImage), nullptr);
}

} // namespace
