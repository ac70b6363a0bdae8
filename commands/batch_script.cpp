/*
 * Validates paths and writes them into batch script text. path() refuses line breaks, NUL and
 * double quotes and doubles each percent sign; argumentPath() builds on it with the
 * trailing-backslash rule; both end in the length check. Every refusal goes through refuse(),
 * which records only the first reason.
 */
#include "commands/batch_script.h"

namespace {

// The path as a console line can show it: line breaks and NUL as escapes.
std::string shown(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void BatchScript::refuse(const std::string& why, const std::string& path) {
    // Only the first reason is kept, so the console line names the first path that failed.
    if (refusal_.empty()) {
        refusal_ = "The " + subject_ + " was not started: " + why + ": " + shown(path);
    }
}

bool BatchScript::path(const std::string& path, std::string& written) {
    // The explicit length 3 is needed. Built from the literal alone, the string would stop at the
    // NUL and the search would find only CR and LF.
    if (path.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        refuse("a path holds a line break or NUL character", path);
        return false;
    }
    if (path.find('"') != std::string::npos) {
        refuse("a path holds a double quote", path);
        return false;
    }
    written.clear();
    for (char c : path) {
        written += c;
        // For example, 50%done is written as 50%%done.
        if (c == '%') {
            written += '%';
        }
    }
    return fitsScript(path, written);
}

bool BatchScript::argumentPath(const std::string& path, std::string& written) {
    if (!this->path(path, written)) {
        return false;
    }
    if (!written.empty() && written.back() == '\\') {
        written += '\\';
    }
    // Checked again because the added backslash can take a 999-character written path to 1000,
    // which is refused.
    return fitsScript(path, written);
}

bool BatchScript::fitsScript(const std::string& path, const std::string& written) {
    if (written.size() >= kScriptPieceLimit) {
        refuse("a path of " + std::to_string(kScriptPieceLimit) +
                   " characters or more does not fit into the script",
               path);
        return false;
    }
    return true;
}
