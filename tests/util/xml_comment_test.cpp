/*
 * Tests that xmlCommentText makes text fit inside an XML comment. Each "--" is split by a space,
 * and a trailing '-' gets a space after it. Control bytes other than tab, newline and CR become
 * spaces. All other bytes pass unchanged, markup and UTF-8 included. The second test prints each
 * result through TinyXML, parses it back and checks the body and where the comment ends.
 */
#include "util/xml_comment.h"

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// `text` is the input and `safe` is the exact string expected back.
struct CommentCase {
    const char* text;
    const char* safe;
};

TEST(XmlCommentText, BreaksHyphenRunsAndTrailingHyphensAndBlanksControls) {
    // For example, in "part--2 -" a space goes between the two hyphens and after the final one,
    // giving "part- -2 - ".
    const CommentCase cases[] = {
        {"", ""},
        {"Cube", "Cube"},
        {"part--2 -", "part- -2 - "},
        {"-", "- "},
        {"--", "- - "},
        {"---", "- - - "},
        {"a---b", "a- - -b"},
        {"-x-", "-x- "},
        {"<a & b>", "<a & b>"},
        {"]]>", "]]>"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xE5\xAE\xB6", "caf\xC3\xA9 \xE2\x80\x94 \xE5\xAE\xB6"},
        {"tab\there\nline\rcr", "tab\there\nline\rcr"},
        {"bell\x07"
         "esc\x1b",
         "bell esc "},
    };
    for (const CommentCase& c : cases) {
        EXPECT_EQ(xmlCommentText(c.text), c.safe) << '"' << c.text << '"';
    }
    // The explicit length keeps the NUL byte. NUL and \x01 each become a space, and the last '-'
    // gets one after it.
    EXPECT_EQ(xmlCommentText(std::string("a\0-\x01-", 5)), "a - - ");
    // Appended, the text is judged on its own: the "<!--" before it breaks nothing.
    std::string out = "<!--";
    // The leading '-' is left as is, even though it follows the "<!--" already in `out`.
    appendXmlCommentText("-a--", out);
    EXPECT_EQ(out, "<!---a- - ");
}

TEST(XmlCommentText, EveryTextParsesBackAsTheOneCommentItWasWrittenAs) {
    const std::string texts[] = {"part--2 -",
                                 "--->",
                                 "-->",
                                 "<!--",
                                 "- -- --- ----",
                                 "]]>&lt;",
                                 "\xF0\x9F\x98\x80--\xC3\xA9-"};
    for (const std::string& text : texts) {
        TiXmlDocument doc;
        auto* root = new TiXmlElement("scene");
        root->LinkEndChild(new TiXmlComment(xmlCommentText(text).c_str()));
        root->LinkEndChild(new TiXmlElement("after"));
        doc.LinkEndChild(root);
        TiXmlPrinter printer;
        doc.Accept(&printer);
        const std::string printed = printer.Str();
        // Well-formed: no "--" inside the body, which TinyXML accepts but XML does not.
        const std::size_t open = printed.find("<!--") + 4;
        const std::size_t close = printed.find("-->", open);
        ASSERT_NE(close, std::string::npos) << printed;
        const std::string body = printed.substr(open, close - open);
        EXPECT_EQ(body.find("--"), std::string::npos) << printed;
        // A final '-' would join the closer into "--->".
        EXPECT_NE(body.back(), '-') << printed;
        TiXmlDocument back;
        back.Parse(printed.c_str());
        ASSERT_FALSE(back.Error()) << printed;
        const TiXmlNode* first = back.RootElement()->FirstChild();
        ASSERT_NE(first->ToComment(), nullptr) << printed;
        EXPECT_EQ(first->ValueStr(), xmlCommentText(text));
        // The sibling still being found shows the comment ended where it was meant to.
        EXPECT_NE(back.RootElement()->FirstChildElement("after"), nullptr) << printed;
    }
}

} // namespace
