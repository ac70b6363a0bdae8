/*
 * Serializes a TinyXML tree into a std::string, indenting four spaces per depth level.
 * appendXmlNode recurses over the tree: a childless element becomes a self-closing tag, an element
 * whose only child is non-CDATA text goes on one line, and any other element gets its start tag,
 * its children at depth + 1, then its end tag. appendXmlStartTag and appendXmlEndTag let a caller
 * write an element's tags around children it emits itself.
 */
#include "util/xml_print.h"

#include <algorithm>

namespace {

void indent(int depth, std::string& out) {
    // Depth 2 gives eight spaces.
    out.append(std::size_t(depth) * 4, ' ');
}

void openTag(const TiXmlElement& element, int depth, std::string& out) {
    indent(depth, out);
    out += '<';
    out += element.ValueStr();
    // Each attribute is preceded by a space and printed by TinyXML itself; the tag is left open so
    // the caller closes it with ">" or " />".
    for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
        out += ' ';
        a->Print(nullptr, 0, &out);
    }
}

// The characters TinyXML's printer escapes: markup and controls.
constexpr bool escapedByPrinter(unsigned char c) {
    // Below 32 covers tab and newline too, so multi-line text always goes through EncodeString.
    return c < 32 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

void encoded(std::string_view text, std::string& out) {
    // TinyXML appends the encoded text; scratch space only where it must escape.
    for (const char c : text) {
        if (escapedByPrinter(static_cast<unsigned char>(c))) {
            std::string escaped;
            TiXmlBase::EncodeString(std::string(text), &escaped);
            out += escaped;
            return;
        }
    }
    out += text;
}

} // namespace

void appendXmlText(std::string_view text, std::string& out) {
    encoded(text, out);
}

void appendXmlStartTag(const TiXmlElement& element, int depth, std::string& out) {
    openTag(element, depth, out);
    out += ">\n";
}

void appendXmlEndTag(const TiXmlElement& element, int depth, std::string& out) {
    indent(depth, out);
    out += "</";
    out += element.ValueStr();
    out += ">\n";
}

void appendXmlNode(const TiXmlNode& node, int depth, std::string& out) {
    if (const TiXmlElement* element = node.ToElement()) {
        const TiXmlNode* first = element->FirstChild();
        if (first == nullptr) {
            openTag(*element, depth, out);
            out += " />\n";
            return;
        }
        const TiXmlText* text = first->ToText();
        // CDATA is excluded here so that it takes the general path below and is written raw inside
        // a CDATA section.
        if (text != nullptr && element->LastChild() == first && !text->CDATA()) {
            // One lone text: on the line of its element.
            openTag(*element, depth, out);
            out += '>';
            encoded(text->ValueStr(), out);
            out += "</";
            out += element->ValueStr();
            out += ">\n";
            return;
        }
        appendXmlStartTag(*element, depth, out);
        for (const TiXmlNode* child = first; child != nullptr; child = child->NextSibling()) {
            appendXmlNode(*child, depth + 1, out);
        }
        appendXmlEndTag(*element, depth, out);
        return;
    }
    if (const TiXmlText* text = node.ToText()) {
        indent(depth, out);
        // CDATA content is written without escaping.
        if (text->CDATA()) {
            out += "<![CDATA[";
            out += text->ValueStr();
            out += "]]>";
        } else {
            encoded(text->ValueStr(), out);
        }
        out += '\n';
        return;
    }
    if (const TiXmlComment* comment = node.ToComment()) {
        indent(depth, out);
        out += "<!--";
        out += comment->ValueStr();
        out += "-->\n";
        return;
    }
    if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
        indent(depth, out);
        declaration->Print(nullptr, 0, &out);
        out += '\n';
        return;
    }
    // The stored value goes back between angle brackets unchanged.
    if (const TiXmlUnknown* unknown = node.ToUnknown()) {
        indent(depth, out);
        out += '<';
        out += unknown->ValueStr();
        out += ">\n";
        return;
    }
    // The document node writes nothing itself; its children stay at the same depth.
    if (const TiXmlDocument* document = node.ToDocument()) {
        for (const TiXmlNode* child = document->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            appendXmlNode(*child, depth, out);
        }
    }
}
