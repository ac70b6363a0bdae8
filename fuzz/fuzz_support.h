// Shared by the fuzz targets: a scratch folder of this process for readers that take a file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzing {

inline const std::filesystem::path& scratch();

inline void removeScratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratch(), ec);
}

// A folder of this process, made on first use, emptied by clearScratch() and removed when the
// process exits.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        const std::filesystem::path made = base / ("tolvane-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made, ec);
        std::atexit(removeScratch);
        return made;
    }();
    return folder;
}

inline void clearScratch() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

// Writes `bytes` to `file` (made with its folders); false when that failed.
inline bool putFile(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

} // namespace fuzzing
