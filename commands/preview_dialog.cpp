/*
 * Drives the material preview dialog and prepares its files. On Render the dialog writes the
 * helper's material and reads the subdivision and size gadgets. It rewrites the preview scene and
 * settings templates by parsing, editing, printing and replacing them, then launches the console
 * renderer with a sample limit taken from the quality choice. Template problems are printed to the
 * console but do not stop the render.
 */
#include "commands/preview_dialog.h"

#include "commands/preview_dialog_ids.h"
#include "commands/render_script.h"
#include "commands/settings_file.h"
#include "objects/material_helper_file.h"
#include "plugin/file_write.h"
#include "plugin/host/application.h"
#include "plugin/plugin_state.h"
#include "util/xml_parse.h"

#include <charconv>

namespace {

// Bounds of the two threshold fields.
constexpr Real kThresholdLimit = 9e18f;

// Loads an XML template through the host; Missing, Broken, or Written for a loaded one.
TemplateEdit loadTemplate(const HostFilename& file, TiXmlDocument& doc) {
    std::string text;
    // A file that exists but cannot be read is reported as Missing, like one that does not exist.
    if (!host().fileExists(file) || !host().readFile(file, text)) {
        return TemplateEdit::Missing;
    }
    return parseXmlDocument(text, doc) ? TemplateEdit::Written : TemplateEdit::Broken;
}

TemplateEdit saveTemplate(const HostFilename& file, const TiXmlDocument& doc) {
    TiXmlPrinter printer;
    // The whole document is printed and written with replaceFile; Written says only that the
    // replacement succeeded.
    doc.Accept(&printer);
    return replaceFile(file, printer.Str()) ? TemplateEdit::Written : TemplateEdit::WriteFailed;
}

void removeFirstChild(TiXmlElement* parent, const char* name) {
    // Only the first element of that name is removed; a duplicate stays and then becomes the first
    // one.
    if (TiXmlElement* child = parent->FirstChildElement(name)) {
        parent->RemoveChild(child);
    }
}

void appendText(TiXmlElement* parent, const char* name, const std::string& text) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text));
    parent->LinkEndChild(element);
}

// One console line for a template the preview could not adapt.
void reportTemplate(const HostFilename& file, TemplateEdit result) {
    switch (result) {
    case TemplateEdit::Missing:
        host().console("Preview: the template " + file.text() + " is missing.");
        break;
    case TemplateEdit::Broken:
        host().console("Preview: the template " + file.text() +
                       " is broken (it does not parse) and was left as it is.");
        break;
    case TemplateEdit::WriteFailed:
        host().console("Preview: the template " + file.text() + " could not be written.");
        break;
    case TemplateEdit::Written:
    case TemplateEdit::Unchanged:
        break;
    }
}

} // namespace

// Maps a quality choice to a sample count: PREVIEWDLG_QUALITY_LOW (1671) gives 75, while a plain
// 300 passes through as 300.
int32_t previewHaltSamples(int32_t quality) {
    switch (quality) {
    case PREVIEWDLG_QUALITY_HIGH:
        return 400;
    case PREVIEWDLG_QUALITY_MEDIUM:
        return 200;
    case PREVIEWDLG_QUALITY_LOW:
        return 75;
    case PREVIEWDLG_QUALITY_VERY_HIGH:
        return 1000;
    default:
        return quality;
    }
}

// Uses the same pattern for the image side: PREVIEWDLG_SIZE_MEDIUM gives 350, and an unknown 640
// stays 640.
int32_t previewImageSize(int32_t size) {
    switch (size) {
    case PREVIEWDLG_SIZE_SMALL:
        return 200;
    case PREVIEWDLG_SIZE_MEDIUM:
        return 350;
    case PREVIEWDLG_SIZE_LARGE:
        return 500;
    default:
        return size;
    }
}

std::string previewRealText(Real value) {
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back exactly, so 0.1f
    // becomes "0.1". It writes no terminator, which is why the string ends at result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TemplateEdit adaptPreviewScene(const HostFilename& sceneFile, const PreviewSubdivision& sub) {
    TiXmlDocument doc;
    const TemplateEdit loaded = loadTemplate(sceneFile, doc);
    // Missing and Broken are passed back as they are, so a file that does not parse is never
    // written over.
    if (loaded != TemplateEdit::Written) {
        return loaded;
    }
    TiXmlElement* scene = doc.FirstChildElement("scene");
    if (scene == nullptr) {
        return TemplateEdit::Unchanged;
    }
    for (TiXmlElement* mesh = scene->FirstChildElement("mesh"); mesh != nullptr;
         mesh = mesh->NextSiblingElement("mesh")) {
        const TiXmlElement* name = mesh->FirstChildElement("name");
        // A mesh with no name, an empty name or a different name is skipped.
        if (name == nullptr || name->GetText() == nullptr ||
            std::string(name->GetText()) != "preview_sphere") {
            continue;
        }
        // The old values are removed even when subdivide is off, so an unticked box leaves the
        // sphere with none of the four.
        for (const char* element : {"max_num_subdivisions", "subdivide_pixel_threshold",
                                    "subdivide_curvature_threshold", "subdivision_smoothing"}) {
            removeFirstChild(mesh, element);
        }
        if (sub.subdivide) {
            appendText(mesh, "max_num_subdivisions", std::to_string(sub.maximum));
            appendText(mesh, "subdivide_pixel_threshold", previewRealText(sub.pixelThreshold));
            appendText(mesh, "subdivide_curvature_threshold",
                       previewRealText(sub.curvatureThreshold));
            appendText(mesh, "subdivision_smoothing", sub.smoothing ? "true" : "false");
        }
        // Only the first matching mesh is adapted, because the function returns as soon as that
        // one is saved.
        return saveTemplate(sceneFile, doc);
    }
    // With no scene element or no preview_sphere mesh, the file is not touched.
    return TemplateEdit::Unchanged;
}

TemplateEdit adaptPreviewSettings(const HostFilename& settingsFile, int32_t size) {
    TiXmlDocument doc;
    const TemplateEdit loaded = loadTemplate(settingsFile, doc);
    if (loaded != TemplateEdit::Written) {
        return loaded;
    }
    TiXmlElement* scenedata = doc.FirstChildElement("scenedata");
    TiXmlElement* settings =
        scenedata != nullptr ? scenedata->FirstChildElement("renderer_settings") : nullptr;
    if (settings == nullptr) {
        return TemplateEdit::Unchanged;
    }
    // Both sides get the same value, so the image is square: size 350 gives width 350 and height
    // 350.
    removeFirstChild(settings, "width");
    appendText(settings, "width", std::to_string(size));
    removeFirstChild(settings, "height");
    appendText(settings, "height", std::to_string(size));
    return saveTemplate(settingsFile, doc);
}

bool PreviewDialog::createLayout() {
    return loadDialogResource(PREVIEWDLG_RESOURCE);
}

bool PreviewDialog::initValues() {
    setInt(PREVIEWDLG_QUALITY, PREVIEWDLG_QUALITY_MEDIUM);
    setInt(PREVIEWDLG_SIZE, PREVIEWDLG_SIZE_SMALL);
    // Maximum subdivisions start at 2, within 0 to 50 in steps of 1; the thresholds accept nearly
    // any float on either side of zero.
    setInt(PREVIEWDLG_MAX_SUBDIVISIONS, 2, 0, 50, 1);
    setReal(PREVIEWDLG_PIXEL_THRESHOLD, 0.0f, -kThresholdLimit, kThresholdLimit, 1.0f);
    setReal(PREVIEWDLG_CURVATURE_THRESHOLD, 0.1f, -kThresholdLimit, kThresholdLimit, 1.0f);
    setBool(PREVIEWDLG_SMOOTHING, true);
    setInt(PREVIEWDLG_CHOOSER_1683, PREVIEWDLG_CHOOSER_1683_FIRST);
    // With executable and console set, the path read is the console program inside the stored
    // directory. The directory chooser runs once, and a second failed read keeps the dialog from
    // opening.
    if (!readRendererLocation(rendererPath_, true, true)) {
        chooseRendererDirectory();
        if (!readRendererLocation(rendererPath_, true, true)) {
            return false;
        }
    }
    setString(PREVIEWDLG_RENDERER_PATH, rendererPath_.text());
    return true;
}

bool PreviewDialog::command(int32_t id, const HostContainer&) {
    switch (id) {
    case PREVIEWDLG_RENDER:
        render();
        close(true);
        break;
    case PREVIEWDLG_CANCEL:
        close(false);
        break;
    case PREVIEWDLG_CHOOSE_DIR: {
        chooseRendererDirectory();
        // The result is not checked: readRendererLocation leaves rendererPath_ alone on failure,
        // so the field then shows the previous path.
        readRendererLocation(rendererPath_, true, true);
        setString(PREVIEWDLG_RENDERER_PATH, rendererPath_.text());
        // The path field changed: the dialog hears of it as of every change.
        HostContainer result;
        HostContainer msg;
        // Index 0 carries the message kind and kGadget names the gadget that changed; result is
        // not read afterwards.
        msg.setInt(0, DialogMessage::kAction);
        msg.setInt(DialogMessage::kGadget, PREVIEWDLG_RENDERER_PATH);
        message(msg, result);
        break;
    }
    default:
        break;
    }
    return true;
}

void PreviewDialog::render() {
    const HostFilename folder = pluginDirectory() + "preview";
    const HostFilename sceneFile = folder + "preview.zvs";
    const HostFilename materialFile = folder + "preview.zvm";
    writeMaterialFile(host().activeDocument(), helper_, materialFile, true);

    PreviewSubdivision sub;
    // When a getter fails, the defaults stand: the small size, and the PreviewSubdivision member
    // defaults for the subdivision.
    int32_t size = PREVIEWDLG_SIZE_SMALL;
    getBool(PREVIEWDLG_SUBDIVIDE, sub.subdivide);
    getInt(PREVIEWDLG_MAX_SUBDIVISIONS, sub.maximum);
    getReal(PREVIEWDLG_PIXEL_THRESHOLD, sub.pixelThreshold);
    getReal(PREVIEWDLG_CURVATURE_THRESHOLD, sub.curvatureThreshold);
    getBool(PREVIEWDLG_SMOOTHING, sub.smoothing);
    getInt(PREVIEWDLG_SIZE, size);
    // A template that cannot be adapted is only reported; the render still goes ahead with the
    // file as it is.
    reportTemplate(sceneFile, adaptPreviewScene(sceneFile, sub));
    const HostFilename settingsFile = folder + "settings.zvs";
    reportTemplate(settingsFile, adaptPreviewSettings(settingsFile, previewImageSize(size)));

    int32_t quality = PREVIEWDLG_QUALITY_MEDIUM;
    getInt(PREVIEWDLG_QUALITY, quality);
    RenderLaunch launch;
    launch.sceneFile = sceneFile;
    launch.belowNormal = true;
    launch.console = true;
    launch.startMaster = false;
    launch.port = 7777;
    launch.imageFile = imageFile_;
    // The medium choice, which is also the fallback when the gadget cannot be read, gives 200
    // samples.
    launch.haltSamples = previewHaltSamples(quality);
    runRenderer(launch);
}
