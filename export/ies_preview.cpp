/*
 * Sets the paths of the light-profile preview under the plug-in directory and points the preview
 * scene at a chosen profile. iesPreviewSceneText does the XML work on text alone.
 * writeIesPreviewScene reads the scene file through the host, passes the text to
 * iesPreviewSceneText and replaces the file with the result. Any failure along that path ends in a
 * single console line.
 */
#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include "export/ies_preview.h"

#include "plugin/file_write.h"
#include "plugin/host/application.h"
#include "plugin/plugin_state.h"
#include "util/xml_parse.h"

#include <tinyxml.h>

HostFilename previewDirectory() {
    return pluginDirectory() + "preview";
}

HostFilename iesPreviewScene() {
    return previewDirectory() + "iespreview.zvs";
}

HostFilename previewRendersDirectory() {
    return previewDirectory() + "renders";
}

std::optional<std::string> iesPreviewSceneText(const std::string& sceneText,
                                               const std::string& profilePath, std::string& error) {
    TiXmlDocument document;
    if (!parseXmlDocument(sceneText, document)) {
        error = "it is not a readable XML file";
        return std::nullopt;
    }
    TiXmlElement* scene = document.RootElement();
    if (scene == nullptr || scene->ValueStr() != "scene") {
        error = "it has no scene root element";
        return std::nullopt;
    }
    for (TiXmlElement* model = scene->FirstChildElement("model"); model != nullptr;
         model = model->NextSiblingElement("model")) {
        TiXmlElement* profile = model->FirstChildElement("ies_profile");
        if (profile == nullptr) {
            continue;
        }
        // Removing every existing path first leaves the profile with exactly one path, however
        // many it held before.
        while (TiXmlElement* old = profile->FirstChildElement("path")) {
            profile->RemoveChild(old);
        }
        auto* path = new TiXmlElement("path");
        path->LinkEndChild(new TiXmlText(profilePath));
        profile->LinkEndChild(path);
        TiXmlPrinter printer;
        document.Accept(&printer);
        // The loop ends at the first model with a profile, so later such models stay untouched.
        return printer.Str();
    }
    error = "it has no model with an ies_profile";
    return std::nullopt;
}

bool writeIesPreviewScene(const HostFilename& profile, const HostFilename& scene) {
    HostApplication& app = host();
    std::string text;
    std::string error;
    std::optional<std::string> rewritten;
    // A read failure leaves rewritten empty, and a write failure resets it, so both reach the same
    // console report below.
    if (!app.readFile(scene, text)) {
        error = "it cannot be read";
    } else {
        rewritten = iesPreviewSceneText(text, profile.text(), error);
    }
    if (rewritten && !replaceFile(scene, *rewritten)) {
        error = "it cannot be written";
        rewritten.reset();
    }
    if (!rewritten) {
        app.console("No light profile preview: the preview scene " + scene.text() +
                    " is unusable (" + error + ").");
        return false;
    }
    return true;
}
