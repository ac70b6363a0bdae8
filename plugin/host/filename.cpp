/*
 * Splits and joins host path texts, taking either '\' or '/' as a separator and locating every
 * part from the last separator. The suffix is only a dot after that separator and after the first
 * character of the file part. Joins always insert a backslash.
 */
#include "plugin/host/filename.h"

#include <cctype>

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Scanning from the end returns the last separator's index, or npos when there is none.
std::string::size_type lastSeparator(const std::string& s) {
    // A loop: find_last_of looks each character up in its set, for every character.
    for (std::size_t i = s.size(); i > 0; --i) {
        if (isSeparator(s[i - 1])) {
            return i - 1;
        }
    }
    return std::string::npos;
}

bool isDriveRoot(const std::string& s, std::string::size_type separator) {
    // Matches a separator at index 2 after a letter and colon, as in "C:\room.zvs".
    return separator == 2 && s.size() >= 3 && s[1] == ':' && std::isalpha((unsigned char)s[0]);
}

// Index of the dot that starts the suffix in the file part, or npos.
std::string::size_type suffixDot(const std::string& s) {
    const auto sep = lastSeparator(s);
    const auto start = sep == std::string::npos ? 0 : sep + 1;
    const auto dot = s.find_last_of('.');
    // A dot in a directory or at the start of the file part is no suffix: "C:\a.b\file" and ".cfg"
    // both give npos.
    if (dot == std::string::npos || dot <= start) {
        return std::string::npos;
    }
    return dot;
}

} // namespace

HostFilename HostFilename::directory() const {
    const auto sep = lastSeparator(text_);
    if (sep == std::string::npos) {
        return HostFilename();
    }
    // A separator at index 0 or a drive root keeps it: "\x" gives "\", while "a\b" gives "a".
    if (sep == 0 || isDriveRoot(text_, sep)) {
        return HostFilename(text_.substr(0, sep + 1));
    }
    return HostFilename(text_.substr(0, sep));
}

HostFilename HostFilename::file() const {
    return HostFilename(std::string(fileText()));
}

std::string_view HostFilename::fileText() const {
    const auto sep = lastSeparator(text_);
    return sep == std::string::npos ? std::string_view(text_)
                                    : std::string_view(text_).substr(sep + 1);
}

std::string HostFilename::suffix() const {
    const auto dot = suffixDot(text_);
    return dot == std::string::npos ? std::string() : text_.substr(dot + 1);
}

bool HostFilename::checkSuffix(const std::string& s) const {
    const std::string own = suffix();
    if (own.size() != s.size()) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The unsigned char cast keeps bytes above 127 in the range tolower accepts.
        if (std::tolower((unsigned char)own[i]) != std::tolower((unsigned char)s[i])) {
            return false;
        }
    }
    return true;
}

void HostFilename::setSuffix(const std::string& s) {
    // An empty path takes no suffix.
    if (text_.empty()) {
        return;
    }
    const auto dot = suffixDot(text_);
    if (dot != std::string::npos) {
        // Truncating at the dot drops the old suffix: "room.zvs" with "obj" becomes "room.obj".
        text_.erase(dot);
    }
    if (!s.empty()) {
        text_ += '.';
        text_ += s;
    }
}

std::string HostFilename::fileStem() const {
    HostFilename f = file();
    f.setSuffix(std::string());
    return f.text();
}

HostFilename HostFilename::operator+(const HostFilename& name) const {
    if (text_.empty()) {
        return name;
    }
    if (name.empty()) {
        return *this;
    }
    std::string joined = text_;
    if (!isSeparator(joined.back())) {
        // Only one separator is added and leading separators of name are skipped: "C:\scenes" and
        // "\room.zvs" join as "C:\scenes\room.zvs".
        joined += '\\';
    }
    std::string::size_type start = 0;
    while (start < name.text_.size() && isSeparator(name.text_[start])) {
        ++start;
    }
    joined.append(name.text_, start, std::string::npos);
    return HostFilename(std::move(joined));
}
