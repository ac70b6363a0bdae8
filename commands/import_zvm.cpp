/*
 * Runs the material import: it asks for a file, unpacks a .pzvm into a fresh folder, loads the
 * .zvm as XML and hands its scenedata element to ZvmMaterialImporter, then shows the warnings
 * gathered. file_ is a member, so the chooser starts at the previous choice. Any std::exception
 * from the import is reported on the console, and materials already imported stay.
 */
#include "commands/import_zvm.h"

#include "commands/import_zvm_convert.h"
#include "commands/pack_script.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/host/host_ids.h"
#include "plugin/plugin_state.h"
#include "util/xml_parse.h"

#include <exception>
#include <string>
#include <vector>

namespace {

constexpr const char* kDialogTitle = "Select .zvm/.pzvm file";

// A folder of its own for one unpacked archive: presets\materials\<timer>, made (with
// presets\materials) when missing. Empty when it cannot be made.
HostFilename unpackFolder() {
    const HostFilename materials = presetsDirectory() + "materials";
    // The timer in milliseconds gives each unpack its own folder name.
    const HostFilename folder = materials + std::to_string(host().timerMs());
    // The parent comes first in the list, so it exists before the child is made.
    for (const HostFilename& f : {materials, folder}) {
        if (!host().fileExists(f, true) && !host().createDirectory(f)) {
            host().console("Could not make the folder " + f.text() +
                           " to unpack the material archive into.");
            return HostFilename();
        }
    }
    return folder;
}

void showWarnings(const std::vector<std::string>& warnings) {
    if (warnings.empty()) {
        return;
    }
    std::string text = "Import warnings:";
    for (const std::string& w : warnings) {
        text += "\n- " + w;
    }
    host().messageDialog(text);
}

// Loads the file as XML through the host; false, after a console line naming the file, when it
// cannot be read or is no well-formed XML.
bool loadMaterialFile(const HostFilename& file, TiXmlDocument& xml) {
    std::string text;
    if (!host().fileExists(file) || !host().readFile(file, text)) {
        host().console("Could not read the material file " + file.text());
        return false;
    }
    // The host reads the whole file into text first; parsing then works on that text.
    if (!parseXmlDocument(text, xml)) {
        host().console("The material file " + file.text() + " is not well-formed XML");
        return false;
    }
    return true;
}

} // namespace

bool ImportZVM::execute(HostDocument* doc) {
    if (doc == nullptr) {
        doc = host().activeDocument();
    }
    if (doc == nullptr) {
        return true;
    }
    std::vector<std::string> warnings;
    try {
        // A cancelled chooser ends the command: the file chosen last is not imported again.
        if (!host().fileSelect(HostFileSelect::Load, kDialogTitle, file_)) {
            return true;
        }
        if (file_.checkSuffix("pzvm")) {
            const HostFilename folder = unpackFolder();
            // Without a folder nothing is unpacked and file_ is set to an empty name. Otherwise
            // file_ becomes whatever the unpacking returns, and the suffix check below tests it.
            file_ = folder.empty() ? HostFilename() : unpackMaterialArchive(file_, folder);
        }
        if (!file_.checkSuffix("zvm")) {
            host().console("no zvm");
        } else {
            TiXmlDocument xml;
            if (loadMaterialFile(file_, xml)) {
                const TiXmlElement* scenedata = xml.FirstChildElement("scenedata");
                // A file without a scenedata element imports nothing and gives no message.
                if (scenedata != nullptr) {
                    ZvmMaterialImporter importer(*doc, file_);
                    try {
                        importer.importScenedata(*scenedata);
                    } catch (...) {
                        warnings = importer.warnings();
                        throw;
                    }
                    warnings = importer.warnings();
                }
            }
            // The update is sent whenever a zvm was chosen, even when the file could not be
            // loaded.
            doc->message(HostMessage::kUpdate);
            host().eventAdd();
        }
    } catch (const std::exception& e) {
        // The update is still sent, so the materials imported before the failure show up.
        host().console(std::string("The material import stopped (") + e.what() +
                       "); the materials imported before stay in the document.");
        doc->message(HostMessage::kUpdate);
        host().eventAdd();
    }
    // Runs after both the normal path and a caught exception. An early cancel returns before this
    // point, so there is nothing to show.
    showWarnings(warnings);
    return true;
}
