// Feeds any bytes to the plug-in's settings file reader as tolvaneSettings.cfg: the renderer's
// location and the last export's options are read, and then the file is saved over, which keeps
// a file that does not parse as a backup.
#include "commands/settings_file.h"
#include "fuzz_support.h"
#include "headless/host.h"
#include "plugin/host/application.h"
#include "plugin/plugin_state.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static headless::HeadlessHost host;
    static const bool ready = [] {
        host.drives().mapDrive('C', fuzzing::scratch().string());
        setHost(&host);
        setPluginPath("C:\\plugin\\tolvane.cdl");
        return true;
    }();
    (void)ready;
    fuzzing::clearScratch();
    const std::filesystem::path file =
        fuzzing::scratch() / "plugin" / "presets" / "tolvaneSettings.cfg";
    if (!fuzzing::putFile(file, std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    HostFilename location;
    readRendererLocation(location, true, true);
    const std::optional<LastSettings> last = readLastSettings();
    if (!writeSettingsFile(last.value_or(LastSettings{}), std::nullopt)) {
        std::abort();
    }
    // What was saved reads back as what was written.
    const std::optional<LastSettings> again = readLastSettings();
    if (!again || !(*again == last.value_or(LastSettings{}))) {
        std::abort();
    }
    host.clearConsole();
    return 0;
}
