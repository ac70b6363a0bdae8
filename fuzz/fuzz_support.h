// Shared by the fuzz targets: a scratch folder of this process for readers that take a file.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzing {

constexpr const char* kScratchPrefix = "tolvane-fuzz-";

// Removes the scratch folders of fuzz runs that have ended: libFuzzer ends a timed run with
// _Exit, so a run cannot remove its own.
inline void removeStaleScratch(const std::filesystem::path& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + std::strlen(kScratchPrefix), nullptr, 10);
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
}

// A folder of this process, made on first use and emptied by clearScratch().
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        removeStaleScratch(base);
        const std::filesystem::path made = base / (kScratchPrefix + std::to_string(::getpid()));
        std::filesystem::create_directories(made, ec);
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
