/*
 * Checks that appendXmlNode, appendXmlStartTag and appendXmlEndTag write exactly the text that
 * TinyXML's TiXmlPrinter writes for the same nodes. The three tests cover parsed documents,
 * hand-built trees with awkward texts, and one document printed piece by piece. Each test compares
 * against tinyXmlPrinted as the reference.
 */
#include "util/xml_parse.h"
#include "util/xml_print.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string tinyXmlPrinted(const TiXmlNode& node) {
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// Starts from a non-empty string so that the test also proves appendXmlNode appends rather than
// replaces, then returns only the appended part.
std::string printedInPieces(const TiXmlNode& node) {
    std::string out = "kept ";
    appendXmlNode(node, 0, out);
    EXPECT_EQ(out.substr(0, 5), "kept ") << "what the text held before is kept";
    return out.substr(5);
}

TEST(XmlPrint, ParsedDocumentsPrintAsTiXmlPrinterPrintsThem) {
    const char* texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!-- head --><root a=\"1\" b='say \"hi\"'>"
        "<empty/><empty2 x=\"&lt;&amp;&gt;\" /><text>plain</text><escaped>a &lt; b &amp; "
        "c &gt; d &quot;q&quot; &apos;s&apos; &#x0A;line&#x09;tab</escaped>"
        "<mixed>before<inner>x</inner>after</mixed><cdata><![CDATA[raw <text> & more]]></cdata>"
        "<nested><a><b><c>deep</c></b></a><!--comment inside--></nested>"
        "<unicode name=\"Grüße\">Ωmega 日本</unicode><!DOCTYPE something></root>"
        "<second/>",
        "<scene><renderer_settings><width>800</width></renderer_settings>"
        "<model><!--Cube--><scale>1.000000</scale><pos>1.000000 2.000000 3.000000</pos>"
        "<rotation><matrix>1.00000000 0.00000000</matrix></rotation></model></scene>",
        "<only/>",
    };
    // The first text mixes a declaration, comments, entities, CDATA, non-ASCII text and a DOCTYPE,
    // and ends with a second top-level element.
    for (const char* text : texts) {
        TiXmlDocument doc;
        ASSERT_TRUE(parseXmlDocument(text, doc)) << text;
        EXPECT_EQ(printedInPieces(doc), tinyXmlPrinted(doc)) << text;
    }
}

TEST(XmlPrint, BuiltTreesWithAwkwardTextsPrintAsTiXmlPrinterPrintsThem) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlComment("Generated -- with\nnewline"));
    auto* root = new TiXmlElement("scene");
    doc.LinkEndChild(root);
    // Each text goes into both an attribute and a text node, so quotes, control bytes, line
    // breaks, high bytes and markup are checked in both escaping contexts.
    const char* texts[] = {"",
                           "control \x01\x1f chars",
                           "line\nbreak\r\n",
                           "&#x41; kept",
                           "quote \" and ' both",
                           "\xff\xfe high bytes",
                           "<tag>&amp;"};
    for (const char* text : texts) {
        auto* e = new TiXmlElement("value");
        e->SetAttribute("attr", text);
        e->LinkEndChild(new TiXmlText(text));
        root->LinkEndChild(e);
    }
    auto* cdataOnly = new TiXmlElement("cdata");
    auto* cdata = new TiXmlText("x < y");
    cdata->SetCDATA(true);
    cdataOnly->LinkEndChild(cdata);
    root->LinkEndChild(cdataOnly);
    // Two adjacent text nodes under one element, which parsing would not produce.
    auto* twoTexts = new TiXmlElement("two");
    twoTexts->LinkEndChild(new TiXmlText("one"));
    twoTexts->LinkEndChild(new TiXmlText("two"));
    root->LinkEndChild(twoTexts);
    EXPECT_EQ(printedInPieces(doc), tinyXmlPrinted(doc));
}

TEST(XmlPrint, ADocumentPrintedElementByElementIsTheWholeDocument) {
    TiXmlDocument doc;
    ASSERT_TRUE(parseXmlDocument("<!--a--><!--b--><scene><first>1</first><second><x/></second>"
                                 "<!--c--><third a=\"&quot;\">t</third></scene>",
                                 doc));
    std::string out;
    const TiXmlElement* scene = doc.FirstChildElement("scene");
    // Nodes before the root go at level 0, then the root's start tag, its children at level 1, and
    // its end tag; together they must equal the whole document's print.
    for (const TiXmlNode* n = doc.FirstChild(); n != scene; n = n->NextSibling()) {
        appendXmlNode(*n, 0, out);
    }
    appendXmlStartTag(*scene, 0, out);
    for (const TiXmlNode* n = scene->FirstChild(); n != nullptr; n = n->NextSibling()) {
        appendXmlNode(*n, 1, out);
    }
    appendXmlEndTag(*scene, 0, out);
    EXPECT_EQ(out, tinyXmlPrinted(doc));
}

} // namespace
