// Feeds any bytes to the stand-in renderer's scene reader as a scene file. Whatever it finds
// wrong must come back as messages; nothing may crash, hang or leak.
#include "fuzz_support.h"
#include "renderer/scene_reader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::clearScratch();
    const std::filesystem::path file = fuzzing::scratch() / "scene.zvs";
    if (!fuzzing::putFile(file, std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    zr::ReadOptions options;
    options.rendererDirectory = fuzzing::scratch().string();
    zr::Scene scene;
    zr::Diagnostics diagnostics;
    const bool read = zr::readScene(file.string(), options, scene, diagnostics);
    // A scene read without an error has no error message, and a refused one says why.
    if (read != diagnostics.errors.empty()) {
        std::abort();
    }
    return 0;
}
