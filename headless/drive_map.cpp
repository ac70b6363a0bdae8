/*
 * Converts between drive-letter path text and native paths using one table that maps an upper-case
 * letter to a root directory, and that table starts with Z mapped to "/". mapDrive and unmapDrive
 * edit the table, while toNative, toWindows and describe only read it, so a change takes effect on
 * the next conversion. Roots are stored without trailing slashes, which lets both directions join
 * and compare them with plain string operations.
 */
#include "headless/drive_map.h"

#include <cctype>
#include <filesystem>

namespace headless {

namespace {

// Keys are stored upper case, so 'c' and 'C' name the same entry.
char driveKey(char letter) {
    return char(std::toupper((unsigned char)letter));
}

std::string withoutTrailingSlash(std::string path) {
    // A lone "/" is kept so the file system root survives; "/data//" becomes "/data".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

DriveMap::DriveMap() {
    roots_['Z'] = "/";
}

void DriveMap::mapDrive(char letter, const std::string& root) {
    roots_[driveKey(letter)] = withoutTrailingSlash(root);
}

void DriveMap::unmapDrive(char letter) {
    roots_.erase(driveKey(letter));
}

std::string DriveMap::toNative(const std::string& windowsPath) const {
    std::string rest = windowsPath;
    std::string root;
    // Only a letter followed by ':' counts as a drive; "C:" with nothing after it still qualifies.
    const bool hasDrive = windowsPath.size() >= 2 && windowsPath[1] == ':' &&
                          std::isalpha((unsigned char)windowsPath[0]);
    if (hasDrive) {
        const auto it = roots_.find(driveKey(windowsPath[0]));
        if (it == roots_.end()) {
            return std::string();
        }
        root = it->second;
        rest = windowsPath.substr(2);
    }
    for (char& c : rest) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (!hasDrive) {
        return rest;
    }
    // With root "/", "Z:tmp" gives "/tmp" and "Z:\" gives "/", with no doubled slash.
    if (root == "/") {
        return rest.empty() || rest[0] != '/' ? "/" + rest : rest;
    }
    if (rest.empty() || rest[0] != '/') {
        rest = "/" + rest;
    }
    // For root "/data": "C:" and "C:\" give "/data", and "C:x\y" gives "/data/x/y".
    return rest == "/" ? root : root + rest;
}

std::string DriveMap::toWindows(const std::string& nativePath) const {
    std::error_code ec;
    // If making the path absolute fails, the raw text is used without normalizing.
    std::string absolute = std::filesystem::absolute(nativePath, ec).lexically_normal().string();
    if (ec) {
        absolute = nativePath;
    }
    absolute = withoutTrailingSlash(absolute);
    char bestDrive = 0;
    std::size_t bestLength = 0;
    // Keeps the longest root that equals the path or is a prefix ending at a '/', so "/data" does
    // not claim "/database". "/" matches everything with length 0, so any other match beats it.
    // Ties keep the earliest letter, because the map iterates in ascending order and the
    // comparison is strict.
    for (const auto& [drive, root] : roots_) {
        const bool contains = root == "/" || absolute == root ||
                              (absolute.compare(0, root.size(), root) == 0 &&
                               absolute.size() > root.size() && absolute[root.size()] == '/');
        const std::size_t length = root == "/" ? 0 : root.size();
        if (contains && (bestDrive == 0 || length > bestLength)) {
            bestDrive = drive;
            bestLength = length;
        }
    }
    if (bestDrive == 0) {
        return std::string();
    }
    // "/data/x" under "/data" leaves "/x" and gives "C:\x"; under "/" the whole path remains, so
    // "/tmp/a" gives "Z:\tmp\a".
    std::string rest = absolute.substr(bestLength);
    for (char& c : rest) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (rest.empty()) {
        rest = "\\";
    }
    return std::string(1, bestDrive) + ":" + rest;
}

std::string DriveMap::describe() const {
    std::string text;
    for (const auto& [drive, root] : roots_) {
        // No ';' comes before the first entry; an empty table gives empty text.
        text += (text.empty() ? "" : ";") + std::string(1, drive) + "=" + root;
    }
    return text;
}

} // namespace headless
