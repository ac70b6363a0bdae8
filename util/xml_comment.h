// Text that can stand inside an XML comment.
#pragma once

#include <string>
#include <string_view>

// `text` made fit for the body of an XML comment (`<!--` body `-->`), so that the document stays
// well-formed whatever the text holds: every "--" becomes "- -" (also within longer runs of
// hyphens), a trailing "-" is followed by a blank, and control characters that XML 1.0 does not
// allow (below 0x20 except tab, line feed and carriage return) become blanks. Everything else,
// markup characters and non-ASCII bytes included, is kept as it is. Does not throw except
// std::bad_alloc.
std::string xmlCommentText(const std::string& text);

// The same, appended to `out`.
void appendXmlCommentText(std::string_view text, std::string& out);
