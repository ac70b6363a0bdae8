/*
 * Turns path text from scenes and command lines into native paths. DriveMap keeps a table from
 * upper-cased drive letter to native root, starting with Z: as "/" and extended by parse or map.
 * resolve sorts the text into drive paths, native absolute paths, rooted paths without a drive,
 * and relative paths, and builds the result with slashes and join. An empty result means the text
 * names no place this machine can reach.
 */
#include "renderer/paths.h"

#include <cctype>
#include <cstdlib>

namespace zr {

namespace {

// Letters are stored upper-case, so "c:" and "C:" find the same entry.
char key(char letter) {
    return char(std::toupper((unsigned char)letter));
}

std::string slashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

// Puts exactly one slash at the seam: "/a/" + "/b" and "/a" + "b" both give "/a/b"; an empty side
// returns the other unchanged.
std::string join(const std::string& base, const std::string& rest) {
    if (base.empty()) {
        return rest;
    }
    if (rest.empty()) {
        return base;
    }
    const bool baseSlash = base.back() == '/';
    const bool restSlash = rest.front() == '/';
    if (baseSlash && restSlash) {
        return base + rest.substr(1);
    }
    return baseSlash || restSlash ? base + rest : base + "/" + rest;
}

} // namespace

bool isWindowsAbsolute(const std::string& text) {
    return text.size() >= 3 && std::isalpha((unsigned char)text[0]) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

DriveMap::DriveMap() {
    roots_['Z'] = "/";
}

DriveMap DriveMap::fromEnvironment() {
    DriveMap drives;
    if (const char* text = std::getenv(kDrivesVariable)) {
        drives.parse(text);
    }
    return drives;
}

// The loop runs while at <= size, so the entry after the last ';' is still read. Empty entries
// such as in ";;" are skipped without failing. An entry needs a letter, '=', then a root starting
// with '/'. A later entry for the same letter replaces an earlier one.
bool DriveMap::parse(const std::string& text) {
    bool ok = true;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string entry = text.substr(at, end - at);
        if (!entry.empty()) {
            if (entry.size() >= 3 && std::isalpha((unsigned char)entry[0]) && entry[1] == '=' &&
                entry[2] == '/') {
                map(entry[0], entry.substr(2));
            } else {
                ok = false;
            }
        }
        at = end + 1;
    }
    return ok;
}

// Trailing slashes are dropped but a lone "/" is kept: "/data//" becomes "/data".
void DriveMap::map(char letter, const std::string& root) {
    std::string r = root;
    while (r.size() > 1 && r.back() == '/') {
        r.pop_back();
    }
    roots_[key(letter)] = r;
}

// With C mapped to /srv/c, "C:\a\b" gives "/srv/c/a/b", and "Z:\tmp" gives "/tmp" through
// join("/", "tmp"); "C:\" alone gives the root "/srv/c".
std::string DriveMap::resolve(const std::string& text, const std::string& baseDirectory) const {
    if (text.empty()) {
        return std::string();
    }
    if (text.size() >= 2 && std::isalpha((unsigned char)text[0]) && text[1] == ':') {
        if (!isWindowsAbsolute(text)) {
            return std::string(); // "C:relative" names no fixed place
        }
        const auto it = roots_.find(key(text[0]));
        if (it == roots_.end()) {
            return std::string();
        }
        return join(it->second, slashes(text.substr(3)));
    }
    // Native absolute paths are returned as they are; their backslashes are not converted.
    if (text[0] == '/') {
        return text;
    }
    if (text[0] == '\\') {
        return std::string(); // a rooted path without a drive, or a network share
    }
    // Relative text has its backslashes made slashes and is joined to the base: "tex\a.png" with
    // base "/s" gives "/s/tex/a.png".
    return join(baseDirectory, slashes(text));
}

} // namespace zr
