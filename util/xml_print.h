// Printing TinyXML nodes piece by piece, in exactly the bytes TiXmlPrinter's default layout gives
// (four blanks of indent per level, "\n" after each line), so that a large document can be
// printed as it is made, one finished subtree at a time, instead of holding the whole tree.
#pragma once

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

#include <string>
#include <string_view>

// Appends `node` and everything below it to `out` as TiXmlPrinter prints it when the node sits
// at nesting level `depth` of its document (0 for the document's own children). A document node
// prints its children at `depth`. Precondition: depth >= 0. Never throws except std::bad_alloc.
void appendXmlNode(const TiXmlNode& node, int depth, std::string& out);

// The start tag of `element` with its attributes on a line of its own, as TiXmlPrinter prints an
// element at `depth` whose children are not one lone text; appendXmlEndTag prints its end. With
// appendXmlNode for each child at depth + 1 in between, the three print what appendXmlNode prints
// for the whole element. Never throw except std::bad_alloc.
void appendXmlStartTag(const TiXmlElement& element, int depth, std::string& out);
void appendXmlEndTag(const TiXmlElement& element, int depth, std::string& out);

// A text node's text as TiXmlPrinter prints it (markup characters and control bytes escaped),
// appended to `out`. Never throws except std::bad_alloc.
void appendXmlText(std::string_view text, std::string& out);
