// The material preview: the helper's preview button, the preview dialog, the templates it adapts
// and the renderer start it makes.
#include "helper_fixture.h"

#include "commands/preview_dialog.h"
#include "commands/preview_dialog_ids.h"
#include "objects/material_helper_ids.h"
#include "plugin/host/description.h"

#include <algorithm>

namespace objecttest {
namespace {

namespace fs = std::filesystem;

// A scene template whose preview sphere already carries subdivision settings.
const char* const kSceneTemplate =
    "<scene><mesh><name>floor</name></mesh>"
    "<mesh><name>preview_sphere</name><max_num_subdivisions>9</max_num_subdivisions>"
    "<external><path>preview_sphere.zvmesh</path></external>"
    "<subdivide_pixel_threshold>5</subdivide_pixel_threshold>"
    "<subdivide_curvature_threshold>5</subdivide_curvature_threshold>"
    "<subdivision_smoothing>true</subdivision_smoothing></mesh></scene>";

// Every test starts from the same state: a fake renderer installed, the preview scene template
// written from kSceneTemplate, the settings template copied from the source tree, and one diffuse
// helper on a material named Paint. The preview adapts both templates in place, so they must be on
// drive C before any button press.
class PreviewTest : public HelperTest {
protected:
    PreviewTest() {
        installFakeRenderer();
        writeNativeFile(driveC() / "plugin" / "preview" / "preview.zvs", kSceneTemplate);
        fs::copy_file(fs::path(TOLVANE_SOURCE_DIR) / "preview" / "settings.zvs",
                      driveC() / "plugin" / "preview" / "settings.zvs");
        // helper_ is the only helper the tests press or edit; CancelWritesNothing later compares
        // preview.zvs byte for byte against kSceneTemplate.
        helper_ = addHelper(addMaterial("Paint"), MATHELPER_TYPE_DIFFUSE);
    }

    // Presses the helper's preview button; the dialog that opens gets `steps` and, unless
    // `render` is off, a press of Render.
    void preview(std::vector<headless::DialogStep> steps, bool render = true) {
        // Render is appended after the caller's steps, so every Set step reaches the dialog before
        // Render is pressed; CancelWritesNothing passes render false so that its own Cancel is the
        // only press.
        if (render) {
            headless::DialogStep press;
            press.gadget = PREVIEWDLG_RENDER;
            steps.push_back(press);
        }
        // The script is queued on the headless UI before the button is pressed, so the dialog that
        // the press opens can take its steps from it.
        headless::DialogScript script;
        script.resource = PREVIEWDLG_RESOURCE;
        script.steps = std::move(steps);
        host_.ui().dialog(std::move(script));
        bool answer = false;
        std::string error;
        // ASSERT_TRUE in this void helper returns only from the helper, not from the calling test,
        // which then goes on to its own checks; the error text is printed when the press fails.
        ASSERT_TRUE(host_.pressButton(*helper_, MATHELPER_PREVIEW, answer, error)) << error;
        EXPECT_TRUE(answer);
    }

    // The value is always a string, whether the gadget takes a choice number, a boolean such as
    // "false" or a decimal such as "1.5".
    static headless::DialogStep set(int32_t gadget, const std::string& value) {
        headless::DialogStep step;
        step.action = headless::DialogStep::Action::Set;
        step.gadget = gadget;
        step.value = value;
        return step;
    }

    std::string previewFile(const std::string& name) {
        return readNative(driveC() / "plugin" / "preview" / name);
    }

    // It waits for started programs before reading, so args.txt reflects a finished run; the file
    // is split into one argument per line.
    std::vector<std::string> rendererArguments() {
        host_.waitForPrograms();
        std::vector<std::string> lines;
        std::istringstream in(readNative(driveC() / "zarvex" / "args.txt"));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    HostObject* helper_ = nullptr;
};

TEST_F(PreviewTest, DefaultSettings) {
    preview({});
    const std::string image = helper_->data().getFilename(MATHELPER_PREVIEW_FILE).text();
    // rfind with a start position of 0 can only match at the front, so comparing the result with 0
    // is a starts-with check on the stored image path.
    EXPECT_EQ(image.rfind("C:\\plugin\\preview\\renders\\", 0), 0u) << image;
    EXPECT_TRUE(fs::is_directory(driveC() / "plugin" / "preview" / "renders"));
    EXPECT_NE(previewFile("preview.zvm").find("<name>previewMat</name>"), std::string::npos);
    const std::string settings = previewFile("settings.zvs");
    EXPECT_NE(settings.find("<width>200</width>"), std::string::npos) << settings;
    EXPECT_NE(settings.find("<height>200</height>"), std::string::npos) << settings;
    const std::string script = readNative(driveC() / "plugin" / "presets" / "zarvex_run.cmd");
    EXPECT_NE(script.find("start /belownormal zarvex_console.exe -seed "), std::string::npos)
        << script;
    // The script quotes the same path that the helper stores, after the default -haltspp 200.
    EXPECT_NE(script.find(" -haltspp 200 -o \"" + image + "\""), std::string::npos) << script;
    const std::vector<std::string> args = rendererArguments();
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args.front(), "-seed");
    // halt[1] is the argument that follows -haltspp; the ASSERT_NE first makes sure the flag was
    // found.
    const auto halt = std::find(args.begin(), args.end(), "-haltspp");
    ASSERT_NE(halt, args.end());
    EXPECT_EQ(halt[1], "200");
}

// The two choices set here lead to a 500 by 500 image and 1000 halt samples, where the defaults
// give 200 and 200.
TEST_F(PreviewTest, QualityAndSizeChoices) {
    preview({set(PREVIEWDLG_QUALITY, "1702"), set(PREVIEWDLG_SIZE, "1724")});
    const std::string settings = previewFile("settings.zvs");
    EXPECT_NE(settings.find("<width>500</width>"), std::string::npos) << settings;
    EXPECT_NE(settings.find("<height>500</height>"), std::string::npos) << settings;
    const std::vector<std::string> args = rendererArguments();
    const auto halt = std::find(args.begin(), args.end(), "-haltspp");
    ASSERT_NE(halt, args.end());
    EXPECT_EQ(halt[1], "1000");
    // Values outside the choices are taken as they are.
    EXPECT_EQ(previewHaltSamples(33), 33);
    EXPECT_EQ(previewImageSize(64), 64);
    EXPECT_EQ(previewHaltSamples(PREVIEWDLG_QUALITY_HIGH), 400);
    EXPECT_EQ(previewHaltSamples(PREVIEWDLG_QUALITY_LOW), 75);
    EXPECT_EQ(previewImageSize(PREVIEWDLG_SIZE_MEDIUM), 350);
}

// Switching subdivision off drops all four subdivision elements from preview_sphere and leaves
// floor untouched. The rewritten file is indented four spaces per level and ends with a newline,
// unlike the one-line template.
TEST_F(PreviewTest, SubdivisionOffRemovesTheSpheresSettings) {
    preview({set(PREVIEWDLG_SUBDIVIDE, "false")});
    EXPECT_EQ(previewFile("preview.zvs"), "<scene>\n"
                                          "    <mesh>\n"
                                          "        <name>floor</name>\n"
                                          "    </mesh>\n"
                                          "    <mesh>\n"
                                          "        <name>preview_sphere</name>\n"
                                          "        <external>\n"
                                          "            <path>preview_sphere.zvmesh</path>\n"
                                          "        </external>\n"
                                          "    </mesh>\n"
                                          "</scene>\n");
}

// The template gave max 9, thresholds 5 and 5, and smoothing true; none of these survive. The
// dialog's 3, 1.5 and false are written, the unset curvature threshold comes out as 0.1, and the
// four elements follow external in a fixed order rather than the template's order.
TEST_F(PreviewTest, SubdivisionOnAppendsItsSettingsInOrder) {
    preview({set(PREVIEWDLG_SUBDIVIDE, "true"), set(PREVIEWDLG_MAX_SUBDIVISIONS, "3"),
             set(PREVIEWDLG_SMOOTHING, "false"), set(PREVIEWDLG_PIXEL_THRESHOLD, "1.5")});
    EXPECT_EQ(previewFile("preview.zvs"),
              "<scene>\n"
              "    <mesh>\n"
              "        <name>floor</name>\n"
              "    </mesh>\n"
              "    <mesh>\n"
              "        <name>preview_sphere</name>\n"
              "        <external>\n"
              "            <path>preview_sphere.zvmesh</path>\n"
              "        </external>\n"
              "        <max_num_subdivisions>3</max_num_subdivisions>\n"
              "        <subdivide_pixel_threshold>1.5</subdivide_pixel_threshold>\n"
              "        <subdivide_curvature_threshold>0.1</subdivide_curvature_threshold>\n"
              "        <subdivision_smoothing>false</subdivision_smoothing>\n"
              "    </mesh>\n"
              "</scene>\n");
}

// With an empty stored path no image name is made: the path stays empty, and the script leaves out
// -o but still passes the default -haltspp 200.
TEST_F(PreviewTest, EmptyImagePathStartsTheRendererWithoutOutput) {
    helper_->data().setFilename(MATHELPER_PREVIEW_FILE, HostFilename(""));
    preview({});
    EXPECT_EQ(helper_->data().getFilename(MATHELPER_PREVIEW_FILE).text(), "");
    const std::string script = readNative(driveC() / "plugin" / "presets" / "zarvex_run.cmd");
    EXPECT_EQ(script.find(" -o "), std::string::npos) << script;
    EXPECT_NE(script.find(" -haltspp 200"), std::string::npos) << script;
}

// A later preview picks a new name and deletes the helper's earlier image inside renders. A file
// outside renders that the helper was set to name is kept.
TEST_F(PreviewTest, NextPreviewRemovesTheHelpersPreviousImage) {
    preview({});
    const std::string first = helper_->data().getFilename(MATHELPER_PREVIEW_FILE).text();
    // The renderer wrote the image; a file elsewhere that the helper once named stays.
    const fs::path renders = driveC() / "plugin" / "preview" / "renders";
    // The file name after the last backslash of the stored path is joined to the native renders
    // folder to find the image on disk.
    const fs::path firstImage = renders / fs::path(first.substr(first.rfind('\\') + 1));
    writeNativeFile(firstImage, "png");
    preview({});
    const std::string second = helper_->data().getFilename(MATHELPER_PREVIEW_FILE).text();
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(firstImage));

    writeNativeFile(driveC() / "mine.png", "mine");
    // C:\mine.png lies outside the renders folder, so the next preview leaves the file alone.
    helper_->data().setFilename(MATHELPER_PREVIEW_FILE, HostFilename("C:\\mine.png"));
    preview({});
    EXPECT_TRUE(fs::exists(driveC() / "mine.png"));
}

TEST_F(PreviewTest, NewNameSkipsImagesThatExist) {
    const int32_t t = host_.timerMs();
    // The taken name is the timer value written twice, followed by .png. Because a file of that
    // name already exists, the preview must pick another name and keep the older file.
    const std::string taken = std::to_string(t) + std::to_string(t) + ".png";
    writeNativeFile(driveC() / "plugin" / "preview" / "renders" / taken, "older");
    preview({});
    const std::string image = helper_->data().getFilename(MATHELPER_PREVIEW_FILE).text();
    EXPECT_NE(image, "C:\\plugin\\preview\\renders\\" + taken);
    EXPECT_TRUE(fs::exists(driveC() / "plugin" / "preview" / "renders" / taken));
}

// Templates that do not parse stay byte for byte as they were, and the console gets one line for
// each of them; the renderer is still started.
TEST_F(PreviewTest, BrokenTemplatesAreLeftAsTheyAreAndTheRendererStillStarts) {
    writeNativeFile(driveC() / "plugin" / "preview" / "preview.zvs", "<scene><mesh>");
    writeNativeFile(driveC() / "plugin" / "preview" / "settings.zvs", "<scenedata><renderer_");
    preview({});
    EXPECT_EQ(previewFile("preview.zvs"), "<scene><mesh>");
    EXPECT_EQ(previewFile("settings.zvs"), "<scenedata><renderer_");
    const auto& console = host_.consoleLines();
    EXPECT_NE(std::find(console.begin(), console.end(),
                        "Preview: the template C:\\plugin\\preview\\preview.zvs is broken (it does "
                        "not parse) and was left as it is."),
              console.end());
    EXPECT_NE(std::find(console.begin(), console.end(),
                        "Preview: the template C:\\plugin\\preview\\settings.zvs is broken (it "
                        "does not parse) and was left as it is."),
              console.end());
    EXPECT_FALSE(rendererArguments().empty());
}

// With render false, Cancel is the only press. No preview.zvm appears, the scene template is
// unchanged and no script is run.
TEST_F(PreviewTest, CancelWritesNothing) {
    preview({headless::DialogStep{headless::DialogStep::Action::Press, PREVIEWDLG_CANCEL, "", ""}},
            false);
    EXPECT_FALSE(fs::exists(driveC() / "plugin" / "preview" / "preview.zvm"));
    EXPECT_EQ(previewFile("preview.zvs"), kSceneTemplate);
    EXPECT_TRUE(host_.scriptRuns().empty());
}

// The material link is cleared, and no dialog script is queued. The press opens no dialog, so the
// transcript stays empty, and no preview file entry is stored on the helper.
TEST_F(PreviewTest, HelperWithoutMaterialOpensNoPreview) {
    helper_->data().setLink(MATHELPER_MATERIAL, nullptr);
    bool answer = false;
    std::string error;
    ASSERT_TRUE(host_.pressButton(*helper_, MATHELPER_PREVIEW, answer, error)) << error;
    EXPECT_EQ(host_.ui().transcript().size(), 0u);
    EXPECT_FALSE(helper_->data().has(MATHELPER_PREVIEW_FILE));
}

// The scene template is copied fresh on each pass because adapting rewrites it. The settings file
// is copied only once, by the constructor, so the second pass also shows that an already adapted
// settings file adapts again.
TEST_F(PreviewTest, ShippedTemplatesHoldWhatThePreviewAdapts) {
    for (const bool subdivide : {true, false}) {
        fs::copy_file(fs::path(TOLVANE_SOURCE_DIR) / "preview" / "preview.zvs",
                      driveC() / "plugin" / "preview" / "preview.zvs",
                      fs::copy_options::overwrite_existing);
        PreviewSubdivision sub;
        sub.subdivide = subdivide;
        EXPECT_EQ(adaptPreviewScene(HostFilename("C:\\plugin\\preview\\preview.zvs"), sub),
                  TemplateEdit::Written);
        EXPECT_EQ(adaptPreviewSettings(HostFilename("C:\\plugin\\preview\\settings.zvs"), 350),
                  TemplateEdit::Written);
    }
    // A path with no file behind it gives Missing, not Written; {} passes a default
    // PreviewSubdivision.
    EXPECT_EQ(adaptPreviewScene(HostFilename("C:\\plugin\\preview\\none.zvs"), {}),
              TemplateEdit::Missing);
}

} // namespace
} // namespace objecttest
