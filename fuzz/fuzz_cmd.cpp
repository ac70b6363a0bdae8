// Feeds any bytes to the headless host's command script interpreter as a .cmd file. Programs
// are never started: the launcher only records that it was asked.
#include "fuzz_support.h"
#include "headless/cmd_interpreter.h"
#include "headless/drive_map.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static headless::DriveMap drives;
    static const bool ready = [] {
        drives.mapDrive('C', fuzzing::scratch().string());
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    headless::CmdInterpreter interpreter(drives, [](headless::ProgramStart& start) {
        start.started = false;
        start.error = "not started while fuzzing";
    });
    headless::ScriptRun run;
    interpreter.run(text, fuzzing::scratch().string(), run);
    return 0;
}
