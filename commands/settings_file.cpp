/*
 * Reads and writes the plug-in's XML settings file, which holds a global_settings section with the
 * renderer directory and a last_settings section with the export dialog's last choices. Every read
 * parses the whole file afresh. A writer replaces one section, keeps the rest of the document and
 * replaces the file, first renaming a file that does not parse to a free backup name. The
 * kLastSettingsKeys table drives reading, writing and comparing the last choices, so one row adds
 * a key to all three.
 */
#include "commands/settings_file.h"

#include "commands/export_dialog_ids.h"
#include "plugin/file_write.h"
#include "plugin/host/application.h"
#include "plugin/plugin_state.h"
#include "plugin/renderer.h"
#include "util/xml_parse.h"

#include <cctype>
#include <climits>

// Each row gives the XML element name, the LastSettings member, whether the value is written as
// true/false or as an integer, and the export dialog gadget. Elements are written in row order.
const LastSettingsKey kLastSettingsKeys[kLastSettingsKeyCount] = {
    {"SPECIFY_RENDER_OUTPUT", &LastSettings::specifyRenderOutput, true,
     EXPORTDLG_SPECIFY_RENDER_OUTPUT},
    {"EXPORTANDRUN", &LastSettings::exportAndRun, true, EXPORTDLG_EXPORTANDRUN},
    {"STARTMASTER", &LastSettings::startMaster, true, EXPORTDLG_STARTMASTER},
    {"RENDERALPHA", &LastSettings::renderAlpha, true, EXPORTDLG_RENDERALPHA},
    {"NOGEOMETRY", &LastSettings::noGeometry, true, EXPORTDLG_NOGEOMETRY},
    {"RENDERCLAY", &LastSettings::renderClay, true, EXPORTDLG_RENDERCLAY},
    {"SEPERATE_MATS", &LastSettings::separateMaterials, true, EXPORTDLG_SEPERATE_MATS},
    {"SEPERATE_SETTINGS", &LastSettings::separateSettings, true, EXPORTDLG_SEPERATE_SETTINGS},
    {"EXPORT_ANIMATION", &LastSettings::exportAnimation, true, EXPORTDLG_EXPORT_ANIMATION},
    {"EXPORT_ANIMATION_STATIC", &LastSettings::exportAnimationStatic, true,
     EXPORTDLG_EXPORT_ANIMATION_STATIC},
    {"CONSOLEMODE", &LastSettings::consoleMode, true, EXPORTDLG_CONSOLEMODE},
    {"EXPORT_ANIMATION_START", &LastSettings::exportAnimationStart, false,
     EXPORTDLG_EXPORT_ANIMATION_START},
    {"EXPORT_ANIMATION_END", &LastSettings::exportAnimationEnd, false,
     EXPORTDLG_EXPORT_ANIMATION_END},
    {"PRIORITY_ID", &LastSettings::priorityId, false, EXPORTDLG_PRIORITY_ID},
    {"PORT_NUMBER", &LastSettings::portNumber, false, EXPORTDLG_PORT_NUMBER},
};

namespace {

constexpr const char* kGlobalSection = "global_settings";
constexpr const char* kLastSection = "last_settings";
constexpr const char* kPathKey = "PATH";

enum class LoadResult { Missing, Unparsable, Loaded };

// An empty text counts as whitespace only, so an empty file reads as missing.
bool onlyWhitespace(const std::string& text) {
    for (char c : text) {
        if (!std::isspace((unsigned char)c)) {
            return false;
        }
    }
    return true;
}

// The settings file's document. A file that holds nothing but blanks counts as missing: there
// is nothing in it to keep.
LoadResult loadSettings(TiXmlDocument& doc) {
    const HostFilename file = settingsFile();
    if (!host().fileExists(file)) {
        return LoadResult::Missing;
    }
    std::string text;
    // An existing file that cannot be read counts as unparsable, which makes a writer set it
    // aside.
    if (!host().readFile(file, text)) {
        return LoadResult::Unparsable;
    }
    if (onlyWhitespace(text)) {
        return LoadResult::Missing;
    }
    return parseXmlDocument(text, doc) ? LoadResult::Loaded : LoadResult::Unparsable;
}

std::string elementText(const TiXmlElement& e) {
    const char* text = e.GetText();
    // An element with no text reads as the empty string, which readBool takes as off and readInt
    // as 0.
    return text ? text : "";
}

// The host's case conversion before the comparison with "true": "TRUE" reads as on too.
bool readBool(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        c = char(std::tolower((unsigned char)c));
    }
    // "True" and "TRUE" are on; "1", "yes" and "" are off.
    return lower == "true";
}

// The host's text-to-integer conversion: leading blanks, an optional sign and the digits up to
// the first other character; no digits give 0, and values beyond 32 bits saturate.
int32_t readInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace((unsigned char)text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit((unsigned char)text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2^31 while reading keeps long long from overflowing on long runs of digits,
        // and leaves exactly INT32_MIN after negation.
        if (value > 2147483648LL) {
            value = 2147483648LL;
        }
    }
    if (negative) {
        value = -value;
    }
    // "  +12ab" gives 12, "99999999999" gives INT32_MAX and "-99999999999" gives INT32_MIN.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    return int32_t(value);
}

void appendTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text));
    parent.LinkEndChild(element);
}

// Removes the top-level elements of that name and appends `section` at the end. A second one
// left in place would be the first one of its name afterwards and read in place of `section`.
void replaceSection(TiXmlDocument& doc, TiXmlElement* section) {
    while (TiXmlElement* old = doc.FirstChildElement(section->Value())) {
        doc.RemoveChild(old);
    }
    doc.LinkEndChild(section);
}

TiXmlElement* lastSettingsSection(const LastSettings& settings) {
    auto* section = new TiXmlElement(kLastSection);
    for (const LastSettingsKey& key : kLastSettingsKeys) {
        // Booleans are kept in int32_t members, and any non-zero value is written as "true".
        const int32_t value = settings.*key.field;
        appendTextElement(*section, key.name,
                          key.isBool ? (value != 0 ? "true" : "false") : std::to_string(value));
    }
    return section;
}

TiXmlElement* globalSettingsSection(const std::string& rendererDirectory) {
    auto* section = new TiXmlElement(kGlobalSection);
    appendTextElement(*section, kPathKey, rendererDirectory);
    return section;
}

// The first of "NAME.bak", "NAME.bak2", "NAME.bak3", ... that no file holds, or empty when
// all of them up to kMaxBackups are taken.
constexpr int kMaxBackups = 1000;

HostFilename freeBackupName(const HostFilename& file) {
    for (int n = 1; n <= kMaxBackups; ++n) {
        const HostFilename backup(file.text() + ".bak" + (n == 1 ? "" : std::to_string(n)));
        // A name counts as free only when both existence checks fail; with NAME.bak and NAME.bak2
        // present, the result is NAME.bak3.
        if (!host().fileExists(backup, false) && !host().fileExists(backup, true)) {
            return backup;
        }
    }
    return HostFilename();
}

} // namespace

bool LastSettings::operator==(const LastSettings& o) const {
    for (const LastSettingsKey& key : kLastSettingsKeys) {
        // Compares only the members listed in kLastSettingsKeys.
        if (this->*key.field != o.*key.field) {
            return false;
        }
    }
    return true;
}

HostFilename settingsFile() {
    return presetsDirectory() + "tolvaneSettings.cfg";
}

bool readRendererLocation(HostFilename& path, bool withExecutable, bool console) {
    TiXmlDocument doc;
    if (loadSettings(doc) != LoadResult::Loaded) {
        return false;
    }
    const TiXmlElement* section = doc.FirstChildElement(kGlobalSection);
    // A missing section or a missing PATH key means no location; an empty PATH is still a
    // location, the empty directory.
    const TiXmlElement* key = section ? section->FirstChildElement(kPathKey) : nullptr;
    if (key == nullptr) {
        return false;
    }
    const HostFilename directory(elementText(*key));
    // With withExecutable and console set, the path is the stored directory followed by
    // Renderer::kConsoleProgram; otherwise it is the directory alone.
    path = withExecutable
               ? directory + (console ? Renderer::kConsoleProgram : Renderer::kWindowProgram)
               : directory;
    return true;
}

bool chooseRendererDirectory() {
    HostFilename directory;
    const bool chosen =
        host().fileSelect(HostFileSelect::Directory, "Choose Zarvex dir", directory) &&
        !directory.empty();
    HostFilename stored;
    // A cancelled choice writes an empty path only when none is stored yet, so an existing path
    // survives a cancel; the result is true either way.
    if (chosen || !readRendererLocation(stored, false, false)) {
        writeSettingsFile(std::nullopt, chosen ? directory.text() : std::string());
    }
    return true;
}

std::optional<LastSettings> readLastSettings() {
    TiXmlDocument doc;
    if (loadSettings(doc) != LoadResult::Loaded) {
        return std::nullopt;
    }
    const TiXmlElement* section = doc.FirstChildElement(kLastSection);
    if (section == nullptr) {
        return std::nullopt;
    }
    LastSettings settings;
    for (const LastSettingsKey& key : kLastSettingsKeys) {
        // Keys missing from the section keep the values of a default LastSettings.
        if (const TiXmlElement* e = section->FirstChildElement(key.name)) {
            const std::string text = elementText(*e);
            settings.*key.field = key.isBool ? (readBool(text) ? 1 : 0) : readInt(text);
        }
    }
    return settings;
}

bool writeSettingsFile(const std::optional<LastSettings>& settings,
                       const std::optional<std::string>& rendererDirectory) {
    // Exactly one of the two must be given: a call writes either the last choices or the renderer
    // directory, never both and never neither.
    if (settings.has_value() == rendererDirectory.has_value()) {
        return false;
    }
    const HostFilename file = settingsFile();
    TiXmlDocument doc;
    // A missing or blank file starts from an empty document; a loaded one keeps all its other
    // content.
    const LoadResult loaded = loadSettings(doc);
    if (loaded == LoadResult::Unparsable) {
        // Never written over: the user may still want what is in it, and so is every copy kept
        // before.
        const HostFilename backup = freeBackupName(file);
        if (backup.empty() || !host().renameFile(file, backup)) {
            const std::string reason =
                backup.empty() ? "every backup name is taken" : host().fileError();
            host().console("The settings file " + file.text() +
                           " does not parse and could not be kept aside (" + reason +
                           "); it was left as it was and the settings were not saved.");
            return false;
        }
        host().console("The settings file " + file.text() + " does not parse; it was kept as " +
                       backup.text() + " and a new one was started.");
        // Nothing from the unparsable text is carried over: the new file holds only the section
        // written below.
        doc.Clear();
    }
    replaceSection(doc, settings ? lastSettingsSection(*settings)
                                 : globalSettingsSection(*rendererDirectory));
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    doc.Accept(&printer);
    // On a first save the presets directory may not exist, so it is created before the file is
    // written into it.
    if (!host().fileExists(presetsDirectory(), true)) {
        host().createDirectory(presetsDirectory());
    }
    std::string error;
    if (!replaceFile(file, printer.Str(), &error)) {
        host().console("Could not save the settings: " + error);
        return false;
    }
    return true;
}
