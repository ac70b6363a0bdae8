/*
 * A light tag plug-in. It sets default light parameters and shows only the parameter groups that
 * the chosen spectrum and switches need. It also drives a preview of an IES light profile. The
 * preview command writes a preview scene and starts the external renderer, which renders into an
 * image file whose name is kept, hidden, in the tag's data. When the host asks for the preview
 * button's bitmap, that file is loaded if it exists.
 */
#include "objects/light_tag.h"

#include "commands/render_script.h"
#include "commands/settings_file.h"
#include "export/ies_preview.h"
#include "objects/light_tag_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/bitmap.h"
#include "plugin/host/description.h"
#include "plugin/host/document.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/node.h"
#include "plugin/host/tag.h"
#include "plugin/plugin_ids.h"

#include <cctype>
#include <string>

namespace {

// The image path read when the tag has none; no such file is expected.
const char* const kNoPath = "NOPATH";
// Timer readings tried for a free image name before a counter is added (a clock that stands
// still would otherwise give the same name for ever).
constexpr int kNameAttempts = 1000;

// A drive-letter check: "C:\x" is true, while "x\y" and "\\srv" are false.
bool namesDrive(const std::string& text) {
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
           text[1] == ':';
}

// Makes the folder of preview images (and the preview folder) when missing.
bool makeRendersDirectory(HostApplication& app) {
    // The preview folder comes first, so the renders folder is created inside an existing parent.
    for (const HostFilename& dir : {previewDirectory(), previewRendersDirectory()}) {
        if (!app.fileExists(dir, true) && !app.createDirectory(dir)) {
            return false;
        }
    }
    return true;
}

// A file name in the renders folder that no file has: "ies", two readings of the timer, ".png".
HostFilename freshImageName(HostApplication& app) {
    const HostFilename renders = previewRendersDirectory();
    // The name is two timer readings joined together. From attempt 1000 on, a counter is appended:
    // attempt 1000 adds "-1", and attempt 1001 adds "-2".
    for (int attempt = 0;; ++attempt) {
        std::string name = "ies" + std::to_string(app.timerMs());
        name += std::to_string(app.timerMs());
        if (attempt >= kNameAttempts) {
            name += "-" + std::to_string(attempt - kNameAttempts + 1);
        }
        const HostFilename file = renders + (name + ".png");
        if (!app.fileExists(file)) {
            return file;
        }
    }
}

// The profile as the renderer, started in its own folder, must be told it: a path relative to
// the document's folder is completed with it.
HostFilename absoluteProfile(HostNode* node, const HostFilename& profile) {
    // A drive path or a path starting with two backslashes is used as it is; anything else is
    // taken as relative.
    if (namesDrive(profile.text()) || profile.text().rfind("\\\\", 0) == 0) {
        return profile;
    }
    HostDocument* doc = node->document();
    // With no document, or a document without a path, the folder is empty and the profile is
    // returned unchanged.
    const HostFilename folder = doc != nullptr ? doc->path().directory() : HostFilename();
    return folder.empty() ? profile : folder + profile;
}

bool renderPreview(HostNode* node) {
    HostApplication& app = host();
    HostContainer& data = node->data();
    const HostFilename profile = data.getFilename(LIGHTTAG_IES_FILE);
    // Having no profile is not an error: the command is treated as handled and nothing is
    // rendered.
    if (profile.empty()) {
        return true;
    }
    if (!makeRendersDirectory(app)) {
        app.console("No light profile preview: cannot make the folder " +
                    previewRendersDirectory().text() + ".");
        return true;
    }
    // Once named, every later preview of this tag renders into the same image.
    HostFilename image = data.getFilename(LIGHTTAG_PREVIEW_PATH);
    if (image.empty()) {
        image = freshImageName(app);
        data.setFilename(LIGHTTAG_PREVIEW_PATH, image);
    }
    HostFilename renderer;
    // If the renderer location is unknown, the user is asked for it once and the read is retried;
    // only if it is still unknown does the message report false.
    if (!readRendererLocation(renderer, false, false)) {
        chooseRendererDirectory();
        if (!readRendererLocation(renderer, false, false)) {
            return false;
        }
    }
    const HostFilename file = absoluteProfile(node, profile);
    if (!app.fileExists(file)) {
        app.console("No light profile preview: the light profile " + file.text() +
                    " does not exist.");
        return true;
    }
    // If writing the preview scene fails, the command ends here and is still reported as handled.
    if (!writeIesPreviewScene(file)) {
        return true;
    }
    RenderLaunch launch;
    launch.sceneFile = iesPreviewScene();
    launch.belowNormal = true;
    launch.console = true;
    launch.startMaster = false;
    launch.port = 7777;
    launch.imageFile = image;
    launch.haltSamples = -1;
    runRenderer(launch);
    return true;
}

void handOverImage(HostNode* node, HostBitmapButtonImage& request) {
    HostApplication& app = host();
    const HostFilename image =
        node->data().getFilename(LIGHTTAG_PREVIEW_PATH, HostFilename(kNoPath));
    // When the tag has no stored path, kNoPath is read instead; since no such file exists, the
    // button is left without a bitmap.
    if (!app.fileExists(image)) {
        return;
    }
    std::unique_ptr<HostBitmap> bitmap = app.createBitmap();
    // An image the renderer is still writing does not load yet: the button stays empty.
    if (bitmap && bitmap->load(image)) {
        request.bitmap = std::move(bitmap);
    }
}

} // namespace

bool MyLightTag::init(HostNode* node) {
    HostContainer& d = node->data();
    d.setInt(LIGHTTAG_SPECTRUM, LIGHTTAG_SPECTRUM_RGB);
    d.setReal(LIGHTTAG_TEMPERATURE, 6500.0f);
    d.setReal(LIGHTTAG_GAIN, 1.0f);
    d.setReal(LIGHTTAG_UNIFORM_VALUE, 1.0f);
    d.setVector(LIGHTTAG_COLOUR, Vector(1, 1, 1));
    d.setReal(LIGHTTAG_GAMMA, 2.2f);
    d.setReal(LIGHTTAG_PEAK_MIN, 300.0f);
    d.setReal(LIGHTTAG_PEAK_WIDTH, 550.0f);
    d.setReal(LIGHTTAG_PEAK_VALUE, 200.0f);
    d.setReal(LIGHTTAG_BASE_VALUE, 0.0f);
    d.setInt(LIGHTTAG_MEASURE, LIGHTTAG_MEASURE_LUMINANCE);
    d.setReal(LIGHTTAG_MEASURE_VALUE, 100.0f);
    d.setBool(LIGHTTAG_USE_IES, false);
    d.setBool(LIGHTTAG_EMISSION_SCALE, false);
    d.setInt(LIGHTTAG_LAYER, 0);
    return true;
}

// Null nodes or data are ignored. The only false result comes from renderPreview when no renderer
// location can be found.
bool MyLightTag::message(HostNode* node, int32_t type, void* data) {
    if (node == nullptr || data == nullptr) {
        return true;
    }
    if (type == HostMessage::kDescriptionCommand &&
        static_cast<HostDescriptionCommand*>(data)->id == LIGHTTAG_PREVIEW) {
        return renderPreview(node);
    }
    if (type == HostMessage::kBitmapButtonImage) {
        auto* request = static_cast<HostBitmapButtonImage*>(data);
        if (request->id == LIGHTTAG_PREVIEW_IMAGE) {
            handOverImage(node, *request);
        }
    }
    return true;
}

bool MyLightTag::getDescription(HostNode* node, HostDescription& description, uint32_t& flags) {
    if (!description.load(PluginId::kLightTag)) {
        return false;
    }
    const HostContainer& d = node->data();
    const int32_t spectrum = d.getInt(LIGHTTAG_SPECTRUM, LIGHTTAG_SPECTRUM_RGB);
    // Exactly one of the four spectrum groups stays visible, the one matching the stored spectrum;
    // any other stored value hides all four.
    description.setHidden(LIGHTTAG_BLACKBODY_GROUP, spectrum != LIGHTTAG_SPECTRUM_BLACKBODY);
    description.setHidden(LIGHTTAG_RGB_GROUP, spectrum != LIGHTTAG_SPECTRUM_RGB);
    description.setHidden(LIGHTTAG_UNIFORM_GROUP, spectrum != LIGHTTAG_SPECTRUM_UNIFORM);
    description.setHidden(LIGHTTAG_PEAK_GROUP, spectrum != LIGHTTAG_SPECTRUM_PEAK);
    // The boolean switches are read as integers; only the value 1 counts as on.
    description.setHidden(LIGHTTAG_IES_FILE, d.getInt(LIGHTTAG_USE_IES) != 1);
    const bool scale = d.getInt(LIGHTTAG_EMISSION_SCALE) == 1;
    description.setHidden(LIGHTTAG_MEASURE, !scale);
    description.setHidden(LIGHTTAG_MEASURE_VALUE, !scale);
    // The preview image path is internal state and is always hidden.
    description.setHidden(LIGHTTAG_PREVIEW_PATH, true);
    flags |= kDescriptionLoaded;
    return true;
}

// For the preview image, a bitmap-button value is supplied and marked handled; every other ID is
// left to the host.
bool MyLightTag::getParameter(HostNode*, int32_t id, HostValue& value, uint32_t& flags) {
    if (id == LIGHTTAG_PREVIEW_IMAGE) {
        HostCustomData button;
        button.type = HostCustomType::kBitmapButton;
        value = HostValue(button);
        flags |= kParameterHandled;
    }
    return true;
}

bool MyLightTag::setParameter(HostNode*, int32_t id, const HostValue&, uint32_t& flags) {
    if (id == LIGHTTAG_PREVIEW_IMAGE) {
        flags |= kParameterHandled;
    }
    return true;
}

int32_t MyLightTag::execute(HostTag*, HostDocument*, HostObject*) {
    return 0;
}
