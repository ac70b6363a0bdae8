// Feeds any bytes to the stand-in renderer's archive unpacker as a material archive. It either
// extracts into its directory or refuses with a message; it never writes anywhere else.
#include "fuzz_support.h"
#include "renderer/archive.h"

#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::clearScratch();
    const std::filesystem::path archive = fuzzing::scratch() / "in.pzvm";
    const std::filesystem::path out = fuzzing::scratch() / "out";
    if (!fuzzing::putFile(archive, std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    try {
        zr::unpackArchive(archive.string(), out.string(), 1 << 20);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).empty()) {
            std::abort();
        }
    }
    // Nothing beside the archive and the directory it was unpacked into.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fuzzing::scratch(), ec)) {
        if (entry.path() != archive && entry.path() != out) {
            std::abort();
        }
    }
    return 0;
}
