/*
 * Copies the plug-in's build folder into a scratch directory so a test can edit its resources, and
 * runs a headless host with a plug-in session on that copy. Edits through PluginFolder must be
 * made before HostWithPlugin::start, which hands the session the copy's path. HostWithPlugin keeps
 * a reference to its folder, so the folder has to outlive it.
 */
#include "tests/support/plugin_fixture.h"

#include <filesystem>
#include <regex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

PluginFolder::PluginFolder() : path_(dir_.file("tolvane")) {
    std::error_code ec;
    // The error code turns a failed copy into an exception instead of letting the test run on a
    // partial folder.
    fs::copy(TOLVANE_PLUGIN_DIR, path_, fs::copy_options::recursive, ec);
    if (ec) {
        throw std::runtime_error("cannot copy the plug-in folder: " + ec.message());
    }
    // A settings file left in the build's plug-in folder by a run by hand would make the copy
    // remember that run's renderer and choices.
    fs::remove(file("presets/tolvaneSettings.cfg"), ec);
}

void PluginFolder::setString(int id, const std::string& text) {
    const std::string strings = file("res/strings.xml");
    const std::string before = readFile(strings);
    const std::regex entry("<string id=\"" + std::to_string(id) + "\">[^<]*</string>");
    const std::string after = std::regex_replace(
        before, entry, "<string id=\"" + std::to_string(id) + "\">" + text + "</string>");
    // This throws only when the id appears nowhere in the file; setting a string to the text it
    // already holds leaves `after` equal to `before`, but it still passes.
    if (after == before && before.find("id=\"" + std::to_string(id) + "\"") == std::string::npos) {
        throw std::runtime_error("no string resource " + std::to_string(id));
    }
    writeFile(strings, after);
}

HostWithPlugin::HostWithPlugin(const PluginFolder& folder)
    : folder_(folder), host_(std::make_unique<headless::HeadlessHost>()),
      session_(std::make_unique<headless::PluginSession>(*host_)) {}

// The session is reset first because it was built on `*host_` and must not outlive it.
HostWithPlugin::~HostWithPlugin() {
    session_.reset();
    host_.reset();
}

headless::StartResult HostWithPlugin::start() {
    return session_->start(folder_.path());
}

} // namespace testing_support
