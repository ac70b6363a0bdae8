// Parsing XML text safely.
//
// TinyXML parses recursively without a depth limit, so a deeply nested file overflows the stack
// and crashes the host, and after a parse error it leaves a partial tree behind. Every XML read
// of the plug-in and of the headless host goes through parseXmlDocument instead of calling
// TiXmlDocument::Parse or LoadFile itself.
#pragma once

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Element nesting deeper than this is refused before TinyXML sees the text. Real scene, material,
// settings and resource files stay below ten levels.
constexpr int kMaxXmlNestingDepth = 256;

// More attributes than this on one element are refused before TinyXML sees the text: TinyXML
// checks each new attribute against all earlier ones of its element, so that a few hundred
// kilobytes of attributes on one element take it minutes. Below the limit that check costs no
// more than the rest of the parse. Files of this system carry a dozen at most.
constexpr int kMaxXmlAttributesPerElement = 256;

// Deepest element nesting that TinyXML's recursive parser reaches on `text`, found by a scan
// that follows TinyXML's own rules (declarations and processing instructions ending at the first
// '>', UTF-8 sequences, entities and character references, quoted attribute values) without
// recursing, so it is safe on any text. Where TinyXML would stop with an error the count stops too.
// Does not throw except std::bad_alloc.
int xmlNestingDepth(const std::string& text);

// Parses `text` into `document`, replacing what it held.
//
// Returns true when the text nests no deeper than kMaxXmlNestingDepth, has no element with more
// than kMaxXmlAttributesPerElement attributes, holds no NUL byte, parses
// without error up to its end and yields at least one element; several top-level elements side
// by side are allowed. Text after the last top-level node that TinyXML would silently leave
// unread (for example "<a/>junk<b/>", which would lose b) is a failure too. On false,
// `document` is cleared: callers never see a partial tree, and must not save the document back
// over the file the text came from. Does not throw except std::bad_alloc.
bool parseXmlDocument(const std::string& text, TiXmlDocument& document);

// One element of a list that parseXmlOutline leaves out of the tree: its bytes in the text, the
// line it starts on (as TiXmlNode::Row counts) and the encoding TinyXML parses it in.
struct XmlPart {
    std::size_t begin = 0;
    std::size_t end = 0;
    int line = 1;
    TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
};

// Parses `text` as parseXmlDocument does (the same checks, the same result; what TinyXML itself
// refuses inside a part, such as a repeated attribute, shows when the part is parsed), except that
// the element children of one list (the first element named `list` directly inside the first
// top-level element named `root`) are left out of `outline`: `parts` lists them in order instead,
// each to be parsed on its own with parseXmlPart, so that a list of a million elements never
// stands in memory as one tree. The outline keeps every other node, and every line of the text
// where it was (an element after the list has the Row() it has in the whole text). On false both
// are cleared. Does not throw except std::bad_alloc.
bool parseXmlOutline(std::string_view text, const char* root, const char* list,
                     TiXmlDocument& outline, std::vector<XmlPart>& parts);

// Reads a text as parseXmlOutline does, a few parts at a time, so that the parts can be parsed
// and used while the rest of the text is still being checked. Every part handed out lies in text
// already checked (within the nesting and attribute limits, no NUL byte), so parseXmlPart is safe
// on it; but only a true finish() says that the whole text is one parseXmlOutline accepts, with
// the same parts and lines. A caller that acts on parts before then must be able to undo it.
class XmlOutlineReader {
public:
    // `text`, `root` and `list` must outlive the reader.
    XmlOutlineReader(std::string_view text, const char* root, const char* list);
    XmlOutlineReader(std::string&& text, const char* root, const char* list) = delete;
    ~XmlOutlineReader();
    XmlOutlineReader(const XmlOutlineReader&) = delete;
    XmlOutlineReader& operator=(const XmlOutlineReader&) = delete;

    // Checks on until `count` more parts are found and appends them to `parts`; true when it
    // appended any. False once the list or the text has ended, or the text was refused.
    bool next(std::size_t count, std::vector<XmlPart>& parts);
    // Parses into `outline` the text up to the content of the list, as though the list and the
    // root ended right after the list's start tag: the root's attributes and every node before
    // the list, as the whole outline has them, rows included. False (and `outline` cleared) when
    // the list was not found with content, or the text before it is refused.
    bool head(TiXmlDocument& outline);
    // Checks the rest of the text, appends to `parts` the parts not yet handed out and parses
    // `outline`: true exactly when parseXmlOutline is, the parts handed out and appended being
    // the parts it gives. On false `outline` is cleared.
    bool finish(TiXmlDocument& outline, std::vector<XmlPart>& parts);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The element `part` of `text` (both from one successful parseXmlOutline) parsed on its own into
// `document`, replacing what it held: as TinyXML parses it inside the whole text, except that
// rows count from 1 at the part's first line (add part.line - 1 for the row in the text). False,
// with `document` cleared, when TinyXML fails on it.
bool parseXmlPart(std::string_view text, const XmlPart& part, TiXmlDocument& document);
