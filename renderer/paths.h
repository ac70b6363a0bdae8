// Windows path text in scenes to paths of this machine. Drive letters map as the headless host
// maps them: Z: is the root of the file system, and further letters come from the environment
// variable TOLVANE_DRIVES ("C=/some/dir;D=/other/dir"), which the headless host sets for every
// program it starts.
#pragma once

#include <map>
#include <string>

namespace zr {

constexpr const char* kDrivesVariable = "TOLVANE_DRIVES";

class DriveMap {
public:
    // Z: only.
    DriveMap();
    // Z: and the drives listed in TOLVANE_DRIVES; malformed entries are ignored.
    static DriveMap fromEnvironment();
    // Adds the entries of `text` ("C=/dir;D=/dir"); returns false when an entry is malformed
    // (the well-formed ones are added all the same).
    bool parse(const std::string& text);
    void map(char letter, const std::string& root);

    // The native path of `text` as written in a scene or on a command line:
    // - "C:\a\b" or "C:/a/b": the mapped root of C: joined with a/b; empty when C: is unmapped;
    // - "/a/b": unchanged (already native);
    // - anything else is relative: joined to `baseDirectory` with backslashes made slashes.
    std::string resolve(const std::string& text, const std::string& baseDirectory) const;

private:
    std::map<char, std::string> roots_;
};

// True for "C:\..." and "C:/...".
bool isWindowsAbsolute(const std::string& text);

} // namespace zr
