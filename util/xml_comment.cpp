/*
 * Makes text fit the body of an XML comment by blanking disallowed control bytes and keeping
 * hyphens from pairing.
 */
#include "util/xml_comment.h"

#include <algorithm>

void appendXmlCommentText(std::string_view text, std::string& out) {
    // Bytes from 0x80 up count as plain, so text without control bytes or hyphens is copied
    // unchanged.
    const auto plain = [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '-'; };
    if (std::all_of(text.begin(), text.end(), plain)) {
        out += text;
        return;
    }
    bool afterDash = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += ' ';
            afterDash = false;
            continue;
        }
        // For example, "a---" becomes "a- - - ": each hyphen after a hyphen gets a blank before
        // it, and a trailing hyphen gets one after.
        if (c == '-' && afterDash) {
            out += ' ';
        }
        out += c;
        afterDash = c == '-';
    }
    if (afterDash) {
        out += ' ';
    }
}

std::string xmlCommentText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendXmlCommentText(text, out);
    return out;
}
