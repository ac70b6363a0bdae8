// Feeds any bytes to the headless host's UI script reader, then lets prompts of every kind take
// what it queued.
#include "headless/ui_script.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    headless::UiScript script;
    std::string error;
    if (!script.parse(text, error)) {
        return 0;
    }
    using Kind = headless::UiPrompt::Kind;
    for (const Kind kind : {Kind::Message, Kind::Question, Kind::LoadFile, Kind::SaveFile,
                            Kind::Directory, Kind::Dialog}) {
        script.take(kind, "Title");
    }
    script.takeDialog(10021);
    return 0;
}
