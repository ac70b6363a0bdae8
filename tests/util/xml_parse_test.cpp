#include "util/xml_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string repeat(const std::string& piece, int times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

std::string nested(int depth) {
    return repeat("<a>", depth) + repeat("</a>", depth);
}

// A document that already holds something, to see that a failed parse leaves nothing behind.
void fill(TiXmlDocument& document) {
    document.Clear();
    document.LinkEndChild(new TiXmlElement("stale"));
}

TEST(ParseXmlDocument, AcceptsAnOrdinaryFile) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<!-- written by hand -->\n"
                             "<scenedata>\n"
                             "  <material name=\"x > y\"><name>Chrome</name>"
                             "<shader><![CDATA[if (a < b) {}]]></shader></material>\n"
                             "</scenedata>\n";
    TiXmlDocument document;
    fill(document);
    ASSERT_TRUE(parseXmlDocument(text, document));
    const TiXmlElement* root = document.FirstChildElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "scenedata");
    EXPECT_EQ(root->NextSiblingElement(), nullptr);
    EXPECT_STREQ(root->FirstChildElement("material")->FirstChildElement("name")->GetText(),
                 "Chrome");
}

TEST(ParseXmlDocument, AllowsTopLevelElementsSideBySide) {
    TiXmlDocument document;
    ASSERT_TRUE(parseXmlDocument("<first>1</first>\n<second/>\n", document));
    const TiXmlElement* first = document.FirstChildElement();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Value(), "first");
    ASSERT_NE(first->NextSiblingElement(), nullptr);
    EXPECT_STREQ(first->NextSiblingElement()->Value(), "second");
}

TEST(ParseXmlDocument, NestingUpToTheLimitIsAcceptedAndOneMoreIsRefused) {
    TiXmlDocument document;
    EXPECT_EQ(xmlNestingDepth(nested(kMaxXmlNestingDepth)), kMaxXmlNestingDepth);
    EXPECT_TRUE(parseXmlDocument(nested(kMaxXmlNestingDepth), document));
    fill(document);
    EXPECT_FALSE(parseXmlDocument(nested(kMaxXmlNestingDepth + 1), document));
    EXPECT_EQ(document.FirstChild(), nullptr);
}

TEST(ParseXmlDocument, RefusesDeepNestingWithoutRecursing) {
    // Deep enough to overflow any thread's stack inside TinyXML.
    const std::string deep = nested(100000);
    EXPECT_EQ(xmlNestingDepth(deep), 100000);
    TiXmlDocument document;
    fill(document);
    EXPECT_FALSE(parseXmlDocument(deep, document));
    EXPECT_EQ(document.FirstChild(), nullptr);
    EXPECT_FALSE(parseXmlDocument(repeat("<a>", 100000), document));
}

std::string withAttributes(int count) {
    std::string element = "<a";
    for (int i = 0; i < count; ++i) {
        element += " x" + std::to_string(i) + "=\"1\"";
    }
    return element + "/>";
}

TEST(ParseXmlDocument, AttributesUpToTheLimitAreAcceptedAndOneMoreIsRefused) {
    // TinyXML's work grows with the square of the attributes of one element; many elements at
    // the limit are fine.
    TiXmlDocument document;
    ASSERT_TRUE(parseXmlDocument(
        "<r>" + repeat(withAttributes(kMaxXmlAttributesPerElement), 3) + "</r>", document));
    EXPECT_STREQ(document.RootElement()->FirstChildElement()->Attribute("x255"), "1");
    for (const std::string& text :
         {withAttributes(kMaxXmlAttributesPerElement + 1),
          "<r><b/>" + withAttributes(kMaxXmlAttributesPerElement + 1) + "</r>"}) {
        fill(document);
        EXPECT_FALSE(parseXmlDocument(text, document));
        EXPECT_EQ(document.FirstChild(), nullptr);
    }
}

// Texts on which TinyXML's structure differs from what a naive scan of the markup suggests.
// Each one nests 100000 elements as TinyXML reads it; passing it to TinyXML would crash.
struct DisguisedNesting {
    const char* name;
    std::string prefix;
    std::string level;
    std::string suffix;
};

void PrintTo(const DisguisedNesting& c, std::ostream* os) {
    *os << c.name;
}

class DisguisedDeepNesting : public ::testing::TestWithParam<DisguisedNesting> {};

TEST_P(DisguisedDeepNesting, IsCountedAsTinyXmlNestsIt) {
    const DisguisedNesting& c = GetParam();
    const std::string text = c.prefix + repeat(c.level, 100000) + c.suffix;
    EXPECT_EQ(xmlNestingDepth(text), 100000);
    TiXmlDocument document;
    EXPECT_FALSE(parseXmlDocument(text, document));
    EXPECT_EQ(document.FirstChild(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisguisedDeepNesting,
    ::testing::Values(
        // TinyXML ends a processing instruction and a declaration at the first '>'.
        DisguisedNesting{"ProcessingInstruction", "<?pi >", "<a>", "?>"},
        DisguisedNesting{"Declaration", "<?xml >", "<a>", "?>"},
        // After a UTF-8 declaration a lead byte takes the next bytes with it, even an end tag
        // or a closing quote.
        DisguisedNesting{"Utf8LeadByteSwallowsEndTag", "<?xml version=\"1.0\"?>", "<a>\xE0</a>",
                         ""},
        DisguisedNesting{"Utf8LeadByteSwallowsQuote", "<?xml version=\"1.0\"?>", "<a b=\"\xC3\"\">",
                         ""},
        DisguisedNesting{"ByteOrderMarkSelectsUtf8", "\xEF\xBB\xBF", "<a>\xE0</a>", ""},
        // An unrecognised entity adds nothing to the encoding's name, which is then empty and
        // selects UTF-8; a character reference adds its character.
        DisguisedNesting{"UnrecognisedEntityInEncoding", "<?xml encoding=\"&\"?>", "<a>\xF4</a>",
                         ""},
        DisguisedNesting{"UnrecognisedEntitiesBeforeUtf8", "<?xml encoding=\"&&UTF-8\"?>",
                         "<a>\xE0</a>", ""},
        DisguisedNesting{"CharacterReferenceInEncoding", "<?xml encoding='&#85;&#x54;F8'?>",
                         "<a>\xC3</a>", ""},
        // A hexadecimal character reference runs to the next ';'.
        DisguisedNesting{"CharacterReference", "", "<a>&#x</a>x;", ""}),
    [](const ::testing::TestParamInfo<DisguisedNesting>& info) { return info.param.name; });

TEST(XmlNestingDepth, SkipsWhatTinyXmlReadsAsTextOrMarkup) {
    // Quoted '>' and "/>" in attribute values, '<' in comments and CDATA sections, an unknown
    // declaration and a legacy encoding, in which bytes stand alone.
    EXPECT_EQ(xmlNestingDepth("<a b=\">\" c='/>'><d/></a>"), 2);
    EXPECT_EQ(xmlNestingDepth("<a><!-- <b><b> --><![CDATA[<c><c>]]></a>"), 1);
    EXPECT_EQ(xmlNestingDepth("<!DOCTYPE a><a><b></b><b/></a>"), 2);
    EXPECT_EQ(xmlNestingDepth("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE0</a><a/>"), 1);
    EXPECT_EQ(xmlNestingDepth(""), 0);
    EXPECT_EQ(xmlNestingDepth("no markup"), 0);
}

// Deepest element nesting of a parsed tree, without recursing.
int treeDepth(const TiXmlNode& root) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending = {{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            pending.emplace_back(child, depth + (child->ToElement() != nullptr ? 1 : 0));
        }
    }
    return deepest;
}

TEST(XmlNestingDepth, FollowsTinyXmlOnShortTextsThatOnceMisledIt) {
    // Each text is short enough to hand to TinyXML itself; the scan must reach TinyXML's depth
    // exactly, whether or not the parse ends in an error.
    const std::string texts[] = {
        std::string("<?xmlencoding=\"&\"><a>\xF4</><i", 27),
        "<?xml encoding=\"&\"?><a>\xF4</a><b></b></a>",
        "<?xml encoding=\"&\"?><a>\xF4</a><a>\xF4</a><a>\xF4</a></a>",
        "<?xml encoding=\"&amp;\"?><a>\xF4</a><b/></a>",
        "<?xml encoding=\"&#0;\"?><a>\xE0</a><b/></a>",
        "<?xml encoding=\"&#x55;TF-8\"?><a>\xE0</a><b/></a>",
        "<?xml encoding=\"&lt;\"?><a>\xE0</a><b/></a>",
        "<?xml encoding=\"&&\" encoding=\"latin1\"?><a>\xE0</a><b/></a>",
        "<a b=\"&#x10FFFF;&#x200000;&bogus;\"><c>&#1;&</c></a>",
        "<?xml version=\"1.0\"?><a>&#xE0;<b>\xE0</b><c/></a>",
    };
    for (const std::string& text : texts) {
        TiXmlDocument tinyXml;
        tinyXml.Parse((text + std::string(4, '\0')).c_str());
        EXPECT_EQ(xmlNestingDepth(text), treeDepth(tinyXml)) << ::testing::PrintToString(text);
    }
}

TEST(ParseXmlDocument, FailsWithoutAnElement) {
    for (const std::string text :
         {"", "   \n", "<?xml version=\"1.0\"?>", "<!-- only a comment -->", "plain text"}) {
        TiXmlDocument document;
        fill(document);
        EXPECT_FALSE(parseXmlDocument(text, document)) << text;
        EXPECT_EQ(document.FirstChild(), nullptr) << text;
    }
}

TEST(ParseXmlDocument, LeavesNothingBehindAParseError) {
    // Each text starts with a valid element, which TinyXML keeps in its tree on its own.
    for (const std::string text : {"<a><b>1</b></a><c>", "<a><b>1</b></a><c></d>",
                                   "<a><b>1</b></a><c x=\"1\" x=\"2\"/>", "<a>1</a><c x=\"1"}) {
        TiXmlDocument document;
        fill(document);
        EXPECT_FALSE(parseXmlDocument(text, document)) << text;
        EXPECT_EQ(document.FirstChild(), nullptr) << text;
    }
}

TEST(ParseXmlDocument, FailsWhenTinyXmlWouldSilentlyStopBeforeTheEnd) {
    // TinyXML reports success on these and drops the element after the junk.
    for (const std::string text : {"<a/>junk<b/>", "<a/><?xml version ?><b/>"}) {
        TiXmlDocument document;
        EXPECT_FALSE(parseXmlDocument(text, document)) << text;
        EXPECT_EQ(document.FirstChild(), nullptr) << text;
    }
}

TEST(ParseXmlDocument, RefusesAnEmbeddedNul) {
    const std::string text("<a>1</a>\0<b/>", 13);
    TiXmlDocument document;
    fill(document);
    EXPECT_FALSE(parseXmlDocument(text, document));
    EXPECT_EQ(document.FirstChild(), nullptr);
}

TEST(ParseXmlDocument, ReplacesWhatTheDocumentHeld) {
    TiXmlDocument document;
    fill(document);
    ASSERT_TRUE(parseXmlDocument("<fresh/>", document));
    EXPECT_STREQ(document.FirstChildElement()->Value(), "fresh");
    EXPECT_EQ(document.FirstChildElement()->NextSiblingElement(), nullptr);
}

} // namespace

namespace outline_test {

// Every element of `a` and `b` in document order, with its row in the whole text.
void collectRows(const TiXmlNode& node, int base, std::vector<std::pair<std::string, int>>& rows) {
    for (const TiXmlElement* e = node.FirstChildElement(); e; e = e->NextSiblingElement()) {
        rows.push_back({e->ValueStr(), e->Row() + base});
        collectRows(*e, base, rows);
    }
}

std::string printed(const TiXmlNode& node) {
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// Texts with a list of parts among other nodes, line ends of every kind and lists that are not
// the one read.
const std::vector<const char*>& outlineTexts() {
    static const std::vector<const char*> texts = {
        "<doc>\n  <head a=\"1\"/>\n  <list>\n    <item n=\"1\"/>\n    <!-- note -->\n"
        "    <item n=\"2\">\n      <child>text</child>\n    </item>\n  </list>\n"
        "  <tail>\n    <x/>\n  </tail>\n</doc>\n",
        // Windows and old Mac line ends, and breaks that would pair up once apart text is gone.
        "<doc>\r\n<list>\r\n<item/>\r\n<item>\n<a/>\r</item>\n\r<item/></list>\r<tail/></doc>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc><list>text<item>\xc3\xa9</item>more"
        "</list><after/></doc>",
        // A second list and lists deeper down are not parts; nor is a list in another root.
        "<other><list><item/></list></other>\n<doc><x><list><item/></list></x><list>"
        "<item id=\"a\"/></list>\n<list><item id=\"b\"/></list></doc>",
        "<doc><list/><list><item/></list></doc>",
        "<doc><tail/></doc>",
    };
    return texts;
}

TEST(XmlOutline, PartsAndOutlineTogetherAreTheWholeDocument) {
    for (const char* text : outlineTexts()) {
        SCOPED_TRACE(text);
        TiXmlDocument whole;
        ASSERT_TRUE(parseXmlDocument(text, whole));
        TiXmlDocument outline;
        std::vector<XmlPart> parts;
        ASSERT_TRUE(parseXmlOutline(text, "doc", "list", outline, parts));
        // The list of the whole parse, with the children the outline leaves out.
        TiXmlElement* doc = nullptr;
        for (TiXmlElement* e = whole.FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (e->ValueStr() == "doc") {
                doc = e;
                break;
            }
        }
        ASSERT_NE(doc, nullptr);
        TiXmlElement* list = doc->FirstChildElement("list");
        std::vector<const TiXmlElement*> items;
        for (const TiXmlElement* e = list ? list->FirstChildElement() : nullptr; e;
             e = e->NextSiblingElement()) {
            items.push_back(e);
        }
        ASSERT_EQ(parts.size(), items.size());
        for (std::size_t k = 0; k < parts.size(); ++k) {
            TiXmlDocument part;
            ASSERT_TRUE(parseXmlPart(text, parts[k], part));
            EXPECT_EQ(printed(part), printed(*items[k]));
            std::vector<std::pair<std::string, int>> partRows;
            std::vector<std::pair<std::string, int>> wholeRows{
                {items[k]->ValueStr(), items[k]->Row()}};
            collectRows(part, parts[k].line - 1, partRows);
            collectRows(*items[k], 0, wholeRows);
            EXPECT_EQ(partRows, wholeRows) << k;
        }
        // The whole parse without those children is the outline, rows included.
        if (list != nullptr) {
            for (TiXmlElement* e = list->FirstChildElement(); e;) {
                TiXmlElement* next = e->NextSiblingElement();
                list->RemoveChild(e);
                e = next;
            }
            for (TiXmlNode* n = list->FirstChild(); n;) {
                TiXmlNode* next = n->NextSibling();
                list->RemoveChild(n);
                n = next;
            }
        }
        TiXmlElement* outlineDoc = nullptr;
        for (TiXmlElement* e = outline.FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (e->ValueStr() == "doc") {
                outlineDoc = e;
                break;
            }
        }
        ASSERT_NE(outlineDoc, nullptr);
        if (TiXmlElement* l = outlineDoc->FirstChildElement("list")) {
            // Text between the parts is not kept either.
            while (TiXmlNode* n = l->FirstChild()) {
                l->RemoveChild(n);
            }
        }
        EXPECT_EQ(printed(outline), printed(whole));
        std::vector<std::pair<std::string, int>> outlineRows;
        std::vector<std::pair<std::string, int>> wholeRows;
        collectRows(outline, 0, outlineRows);
        collectRows(whole, 0, wholeRows);
        EXPECT_EQ(outlineRows, wholeRows);
    }
}

TEST(XmlOutline, RefusesWhatTheWholeParseRefuses) {
    const char* texts[] = {"", "<doc><list><item></list></doc>", "<doc><list><item/>",
                           "<doc/>junk<b/>", "<doc><list a='1' a='2'><item/></list></doc>"};
    for (const char* text : texts) {
        TiXmlDocument whole;
        TiXmlDocument outline;
        std::vector<XmlPart> parts;
        EXPECT_EQ(parseXmlOutline(text, "doc", "list", outline, parts),
                  parseXmlDocument(text, whole))
            << text;
    }
    TiXmlDocument outline;
    std::vector<XmlPart> parts;
    // What TinyXML refuses inside a part shows as the part is parsed.
    const std::string repeated = "<doc><list><item/><item a='1' a='2'/></list></doc>";
    ASSERT_TRUE(parseXmlOutline(repeated, "doc", "list", outline, parts));
    ASSERT_EQ(parts.size(), 2u);
    TiXmlDocument part;
    EXPECT_TRUE(parseXmlPart(repeated, parts[0], part));
    EXPECT_FALSE(parseXmlPart(repeated, parts[1], part));
    EXPECT_EQ(part.FirstChild(), nullptr);
    EXPECT_FALSE(parseXmlOutline("<doc><list><item/></list>", "doc", "list", outline, parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(outline.FirstChild(), nullptr);
}

bool sameParts(const std::vector<XmlPart>& a, const std::vector<XmlPart>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.begin == y.begin && x.end == y.end && x.line == y.line && x.encoding == y.encoding;
    });
}

TEST(XmlOutlineReader, ReadingAFewPartsAtATimeGivesWhatTheWholeOutlineGives) {
    for (const std::string text : outlineTexts()) {
        TiXmlDocument outline;
        std::vector<XmlPart> parts;
        ASSERT_TRUE(parseXmlOutline(text, "doc", "list", outline, parts));
        for (std::size_t count : {1, 2, 1000}) {
            SCOPED_TRACE(text + ", " + std::to_string(count) + " at a time");
            for (bool withHead : {false, true}) {
                XmlOutlineReader reader(text, "doc", "list");
                TiXmlDocument head;
                const bool hasHead = withHead && reader.head(head);
                std::vector<XmlPart> read;
                while (reader.next(count, read)) {
                }
                TiXmlDocument finished;
                ASSERT_TRUE(reader.finish(finished, read));
                EXPECT_TRUE(sameParts(read, parts));
                EXPECT_EQ(printed(finished), printed(outline));
                if (!hasHead) {
                    continue;
                }
                // The head is the outline up to the list, whose parts and everything after it
                // are left out.
                TiXmlElement* doc = outline.FirstChildElement("doc");
                ASSERT_NE(doc, nullptr);
                TiXmlDocument cut(outline);
                TiXmlElement* cutDoc = nullptr;
                for (TiXmlElement* e = cut.FirstChildElement(); e; e = e->NextSiblingElement()) {
                    if (e->ValueStr() == "doc") {
                        cutDoc = e;
                        break;
                    }
                }
                while (cutDoc->NextSibling() != nullptr) {
                    cut.RemoveChild(cutDoc->NextSibling());
                }
                TiXmlElement* list = cutDoc->FirstChildElement("list");
                while (list->NextSibling() != nullptr) {
                    cutDoc->RemoveChild(list->NextSibling());
                }
                while (list->FirstChild() != nullptr) {
                    list->RemoveChild(list->FirstChild());
                }
                EXPECT_EQ(printed(head), printed(cut));
                std::vector<std::pair<std::string, int>> headRows;
                std::vector<std::pair<std::string, int>> cutRows;
                collectRows(head, 0, headRows);
                collectRows(cut, 0, cutRows);
                EXPECT_EQ(headRows, cutRows);
            }
        }
    }
}

TEST(XmlOutlineReader, HandsOutOnlyPartsBeforeWhatIsRefused) {
    std::string deep;
    for (int k = 0; k <= kMaxXmlNestingDepth; ++k) {
        deep += "<a>";
    }
    const std::string many = [] {
        std::string attributes;
        for (int k = 0; k <= kMaxXmlAttributesPerElement; ++k) {
            attributes += " a" + std::to_string(k) + "='1'";
        }
        return attributes;
    }();
    const std::string texts[] = {
        "<doc><list><item/><item>" + deep + "</item><item/></list></doc>",
        "<doc><list><item/><item" + many + "/><item/></list></doc>",
        std::string("<doc><list><item/><item>\0</item><item/></list></doc>", 51),
        // Refused after the list: the parts were all handed out, but finish says no.
        "<doc><list><item/><item/></list><tail></doc>",
        "<doc><list><item/><item/></list></doc>junk<b/>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::size_t second = text.find("<item", text.find("<item") + 1);
        XmlOutlineReader reader(text, "doc", "list");
        std::vector<XmlPart> read;
        while (reader.next(1, read)) {
        }
        for (const XmlPart& part : read) {
            EXPECT_LE(part.end, text.find('\0') == std::string::npos ? text.size() : second);
        }
        TiXmlDocument outline;
        std::vector<XmlPart> rest;
        EXPECT_FALSE(reader.finish(outline, rest));
        EXPECT_EQ(outline.FirstChild(), nullptr);
    }
    // Before the list is reached, nothing at all.
    const std::string manyOnRoot = "<doc " + many + "><list><item/></list></doc>";
    XmlOutlineReader reader(manyOnRoot, "doc", "list");
    TiXmlDocument head;
    EXPECT_FALSE(reader.head(head));
    std::vector<XmlPart> read;
    EXPECT_FALSE(reader.next(1, read));
    EXPECT_TRUE(read.empty());
}

} // namespace outline_test
