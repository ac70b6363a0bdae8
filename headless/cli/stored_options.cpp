/*
 * Rewrites the plug-in's XML settings file so that chosen boolean keys of its last_settings
 * section hold given values. The file is read whole and parsed, and each key is compared with how
 * the plug-in would read it. When nothing differs, nothing is written. Otherwise the keys are set
 * in the parsed tree, and a section created from scratch gets the dialog's first values for every
 * key. The printed tree goes to a temporary file that is then renamed over the settings file.
 */
#include "headless/cli/stored_options.h"

#include "util/xml_parse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace headless::cli {

namespace {

// The keys of last_settings in the file's order with the export dialog's first values, as the
// settings file's description gives them.
const std::pair<const char*, const char*> kFirstValues[] = {
    {"SPECIFY_RENDER_OUTPUT", "false"},
    {"EXPORTANDRUN", "true"},
    {"STARTMASTER", "false"},
    {"RENDERALPHA", "false"},
    {"NOGEOMETRY", "false"},
    {"RENDERCLAY", "false"},
    {"SEPERATE_MATS", "false"},
    {"SEPERATE_SETTINGS", "false"},
    {"EXPORT_ANIMATION", "false"},
    {"EXPORT_ANIMATION_STATIC", "true"},
    {"CONSOLEMODE", "false"},
    {"EXPORT_ANIMATION_START", "0"},
    {"EXPORT_ANIMATION_END", "0"},
    {"PRIORITY_ID", "1660"},
    {"PORT_NUMBER", "7777"},
};

// The command-line option that asks for a key.
std::string optionOf(const std::string& key) {
    // Only the two dialog-locked keys have options of their own; any other key appears in the
    // error message under its own name.
    if (key == "NOGEOMETRY") {
        return "--no-geometry";
    }
    if (key == "EXPORT_ANIMATION") {
        return "--frames";
    }
    return key;
}

// As the plug-in reads a boolean: "true" in any letter case is on.
bool readsAsOn(const TiXmlElement* section, const char* key) {
    // A missing section, missing element or empty text reads as off, and so does any text other
    // than "true" in some letter case, such as "1" or "yes".
    const TiXmlElement* e = section ? section->FirstChildElement(key) : nullptr;
    std::string text = e && e->GetText() ? e->GetText() : "";
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text == "true";
}

// A missing key is appended at the end of the section. Clear drops the old children, so the
// element ends up holding exactly one text node.
void setText(TiXmlElement& section, const char* key, const std::string& text) {
    TiXmlElement* e = section.FirstChildElement(key);
    if (e == nullptr) {
        e = new TiXmlElement(key);
        section.LinkEndChild(e);
    }
    e->Clear();
    e->LinkEndChild(new TiXmlText(text));
}

} // namespace

bool storeLockedOptions(const std::string& settingsPath, const std::map<std::string, bool>& values,
                        std::string& error) {
    TiXmlDocument doc;
    std::error_code ec;
    // The error_code form does not throw. A missing file leaves doc empty, so the section is null
    // and every key reads as off.
    if (std::filesystem::exists(settingsPath, ec)) {
        std::ifstream in(settingsPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        // An empty or all-whitespace file is not parsed at all and is treated like a missing one.
        const bool blank = std::all_of(content.begin(), content.end(),
                                       [](unsigned char c) { return std::isspace(c); });
        if (!blank && !parseXmlDocument(content, doc)) {
            // A file that does not parse reads as the first values (every option off): only the
            // options asked to be on need it changed.
            std::string asked;
            // The map iterates in key order, so with both keys on the message reads "--frames and
            // --no-geometry".
            for (const auto& [key, on] : values) {
                if (on) {
                    asked += (asked.empty() ? "" : " and ") + optionOf(key);
                }
            }
            if (asked.empty()) {
                return true;
            }
            error = "the settings file " + settingsPath + " does not parse, so " + asked +
                    " cannot be set in it; correct or remove the file";
            return false;
        }
    }
    TiXmlElement* section = doc.FirstChildElement("last_settings");
    // For an empty map all_of is true, so nothing is written.
    const bool same = std::all_of(values.begin(), values.end(), [&](const auto& v) {
        return readsAsOn(section, v.first.c_str()) == v.second;
    });
    if (same) {
        return true;
    }
    // The new section first gets all fifteen first values in order; the loop below then overwrites
    // the asked keys in place.
    if (section == nullptr) {
        section = new TiXmlElement("last_settings");
        for (const auto& [key, value] : kFirstValues) {
            setText(*section, key, value);
        }
        doc.LinkEndChild(section);
    }
    for (const auto& [key, on] : values) {
        setText(*section, key.c_str(), on ? "true" : "false");
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    doc.Accept(&printer);
    // Writing to a sibling file and renaming it means a failed write never leaves the settings
    // file half-written.
    const std::string partial = settingsPath + ".tmp";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << printer.Str();
        out.close();
        // The stream is checked only after close, so that errors raised while flushing are caught
        // too.
        if (!out) {
            std::remove(partial.c_str());
            error = "cannot write the settings file " + settingsPath;
            return false;
        }
    }
    // On POSIX systems the rename replaces an existing settings file in one step.
    std::filesystem::rename(partial, settingsPath, ec);
    if (ec) {
        std::remove(partial.c_str());
        error = "cannot write the settings file " + settingsPath;
        return false;
    }
    return true;
}

} // namespace headless::cli
