#include "util/xml_parse.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// What a scan of the text predicts about TinyXML's parse of it.
struct ParsePrediction {
    int deepest = 0;        // deepest element recursion the parse reaches
    int mostAttributes = 0; // most attributes that one start tag holds
    bool complete = false;  // the parse reads every node up to the end of the text without error
};

// Follows TinyXML 2.6.2's parser step by step without building nodes, to predict how deep its
// recursion goes before TinyXML is allowed to run. A simpler scan is not enough: TinyXML ends a
// processing instruction or a declaration at the first '>', lets a UTF-8 lead byte swallow the
// bytes after it (a '<', a quote, an end tag), and lets a character reference run to the next
// ';'; any scan that reads those differently can be led to count a shallow depth for a text
// that TinyXML nests without limit. The rules below are TinyXML's own, including its use of
// the C library's character classes, so that both see the same characters as whitespace and
// letters. Positions at or past the end read as NUL, as TinyXML sees the padded text it gets.
// Where TinyXML would stop with an error this scan stops too; the scan itself never recurses.
class TinyXmlShadow {
public:
    explicit TinyXmlShadow(std::string_view text) : text_(text) {
        // The C library's classes of every byte, asked once: the scan asks at nearly every byte.
        for (int c = 0; c < 256; ++c) {
            const auto u = static_cast<unsigned char>(c);
            classes_[u] = static_cast<unsigned char>(
                (std::isspace(u) != 0 || u == '\n' || u == '\r' ? kSpace : 0) |
                (u >= 127 || std::isalpha(u) != 0 ? kAlpha : 0) |
                (u >= 127 || std::isalnum(u) != 0 ? kAlphaNum : 0));
        }
    }

    // Records the element children of the first `list` inside the first top-level `root` in
    // `parts` while running.
    void recordList(const char* root, const char* list, std::vector<XmlPart>& parts) {
        outlineRoot_ = root;
        outlineList_ = list;
        parts_ = &parts;
    }

    ParsePrediction run() {
        runUntil(std::string::npos);
        return prediction();
    }
    // Reads on until the recorded list holds `parts` parts or the scan has ended.
    void runUntil(std::size_t parts);
    bool ended() const { return ended_; }
    // What the scan predicts about the text read so far; `complete` once it ended well.
    ParsePrediction prediction() const { return {deepest_, mostAttributes_, complete_}; }
    // Where the content of the recorded list begins (after its start tag), 0 before it is met.
    std::size_t listContent() const { return listContent_; }

private:
    enum class Encoding { Unknown, Utf8, Legacy };
    enum class Node { None, Declaration, Comment, CData, Unknown, Element };
    struct OpenElement {
        std::size_t nameStart;
        std::size_t nameLength;
    };

    static constexpr std::size_t kFail = std::string::npos;

    unsigned char at(std::size_t i) const {
        return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
    }
    bool more(std::size_t p) const { return p != kFail && at(p) != 0; }

    // TinyXML's classes: whitespace is isspace or a line break; bytes from 127 up are letters.
    static constexpr unsigned char kSpace = 1;
    static constexpr unsigned char kAlpha = 2;
    static constexpr unsigned char kAlphaNum = 4;
    bool isWhiteSpace(unsigned char c) const { return (classes_[c] & kSpace) != 0; }
    bool isAlpha(unsigned char c) const { return (classes_[c] & kAlpha) != 0; }
    bool isAlphaNum(unsigned char c) const { return (classes_[c] & kAlphaNum) != 0; }
    // Whether `endTag` starts at `p`, which holds a character: most end tags are one character.
    bool endsAt(std::size_t p, const char* endTag) const {
        return endTag[1] == 0 ? at(p) == static_cast<unsigned char>(endTag[0])
                              : startsWith(p, endTag);
    }
    int toLower(unsigned char byte, Encoding encoding) const;
    static int utf8Length(unsigned char lead);
    bool isByteOrderMark(std::size_t p) const;

    bool startsWith(std::size_t p, const char* tag, bool ignoreCase, Encoding encoding) const;
    bool startsWith(std::size_t p, const char* tag) const {
        return startsWith(p, tag, false, encoding_);
    }
    std::size_t skipWhiteSpace(std::size_t p) const;
    std::size_t readName(std::size_t p) const;
    std::size_t readEntity(std::size_t p, std::string* value) const;
    void appendCharacter(unsigned long ucs, std::string& value) const;
    std::size_t readChar(std::size_t p, std::string* value) const;
    std::size_t readText(std::size_t p, bool trimWhiteSpace, const char* endTag,
                         std::string* value) const;
    Node identify(std::size_t p) const;

    std::size_t parseAttribute(std::size_t p, std::string* value) const;
    std::size_t parseDeclaration(std::size_t p, std::string& encodingName) const;
    std::size_t parseComment(std::size_t p) const;
    std::size_t parseCData(std::size_t p) const;
    std::size_t parseUnknown(std::size_t p) const;
    std::size_t parseText(std::size_t p) const;
    std::size_t parseStartTag(std::size_t p, OpenElement& element, bool& hasContent,
                              int& attributes) const;
    std::size_t parseEndTag(std::size_t p, const OpenElement& element) const;
    std::size_t parseNode(Node node, std::size_t p);
    void adoptDeclaredEncoding(const std::string& declared);

    bool named(const OpenElement& element, const char* name) const {
        return name != nullptr && text_.compare(element.nameStart, element.nameLength, name) == 0;
    }
    TiXmlEncoding tinyXmlEncoding() const {
        return encoding_ == Encoding::Utf8     ? TIXML_ENCODING_UTF8
               : encoding_ == Encoding::Legacy ? TIXML_ENCODING_LEGACY
                                               : TIXML_ENCODING_UNKNOWN;
    }
    // An element's start tag, from `p` to `end`, was read with `open_` as it was before it.
    void startedElement(const OpenElement& element, std::size_t p, std::size_t end,
                        bool hasContent);
    // An end tag was read up to `end` and its element closed.
    void endedElement(std::size_t end);

    std::string_view text_;
    unsigned char classes_[256] = {};
    Encoding encoding_ = Encoding::Unknown;
    std::vector<OpenElement> open_;
    int deepest_ = 0;
    int mostAttributes_ = 0;

    // Where the scan is: the next position, where the whitespace before it began (TinyXML
    // starts a text node there when it keeps whitespace), whether a top-level node was read,
    // whether it was started and ended, and whether it ended at the end of the text.
    std::size_t p_ = 0;
    std::size_t textStart_ = 0;
    bool sawNode_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool complete_ = false;
    std::size_t listContent_ = 0;

    // The list being recorded (recordList): the names, whether the open top-level element is
    // the root and the open element below it the list, whether each was met yet, the parts, and
    // the start of the part whose end tag is still to come.
    const char* outlineRoot_ = nullptr;
    const char* outlineList_ = nullptr;
    bool inRoot_ = false;
    bool inList_ = false;
    bool rootMet_ = false;
    bool listMet_ = false;
    std::vector<XmlPart>* parts_ = nullptr;
    std::size_t partBegin_ = 0;
    TiXmlEncoding partEncoding_ = TIXML_ENCODING_UNKNOWN;
};

void TinyXmlShadow::startedElement(const OpenElement& element, std::size_t p, std::size_t end,
                                   bool hasContent) {
    if (parts_ == nullptr) {
        return;
    }
    switch (open_.size()) {
    case 0:
        inRoot_ = !rootMet_ && named(element, outlineRoot_) && hasContent;
        rootMet_ = rootMet_ || named(element, outlineRoot_);
        break;
    case 1:
        if (inRoot_ && !listMet_ && named(element, outlineList_)) {
            listMet_ = true;
            inList_ = hasContent;
            listContent_ = hasContent ? end : 0;
        }
        break;
    case 2:
        if (inList_) {
            partBegin_ = p;
            partEncoding_ = tinyXmlEncoding();
            if (!hasContent) {
                parts_->push_back({p, end, 1, partEncoding_});
            }
        }
        break;
    default:
        break;
    }
}

void TinyXmlShadow::endedElement(std::size_t end) {
    if (parts_ == nullptr) {
        return;
    }
    if (open_.size() == 2 && inList_) {
        parts_->push_back({partBegin_, end, 1, partEncoding_});
    } else if (open_.size() == 1) {
        inList_ = false;
    } else if (open_.empty()) {
        inRoot_ = false;
    }
}

int TinyXmlShadow::toLower(unsigned char byte, Encoding encoding) const {
    // TinyXML passes the plain (signed) char on to tolower.
    const int v = static_cast<char>(byte);
    if (encoding == Encoding::Utf8) {
        return v < 128 ? std::tolower(v) : v;
    }
    return std::tolower(v);
}

int TinyXmlShadow::utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

bool TinyXmlShadow::isByteOrderMark(std::size_t p) const {
    return at(p) == 0xEF && ((at(p + 1) == 0xBB && at(p + 2) == 0xBF) ||
                             (at(p + 1) == 0xBF && (at(p + 2) == 0xBE || at(p + 2) == 0xBF)));
}

bool TinyXmlShadow::startsWith(std::size_t p, const char* tag, bool ignoreCase,
                               Encoding encoding) const {
    for (; *tag != 0; ++p, ++tag) {
        const unsigned char c = at(p);
        if (c == 0) {
            return false;
        }
        const unsigned char t = static_cast<unsigned char>(*tag);
        if (ignoreCase ? toLower(c, encoding) != toLower(t, encoding) : c != t) {
            return false;
        }
    }
    return true;
}

std::size_t TinyXmlShadow::skipWhiteSpace(std::size_t p) const {
    if (!more(p)) {
        return kFail;
    }
    while (at(p) != 0) {
        if (encoding_ == Encoding::Utf8 && isByteOrderMark(p)) {
            p += 3;
        } else if (isWhiteSpace(at(p))) {
            ++p;
        } else {
            break;
        }
    }
    return p;
}

std::size_t TinyXmlShadow::readName(std::size_t p) const {
    if (!more(p) || !(isAlpha(at(p)) || at(p) == '_')) {
        return kFail;
    }
    while (at(p) != 0 &&
           (isAlphaNum(at(p)) || at(p) == '_' || at(p) == '-' || at(p) == '.' || at(p) == ':')) {
        ++p;
    }
    return p;
}

std::size_t TinyXmlShadow::readEntity(std::size_t p, std::string* value) const {
    if (at(p + 1) == '#' && at(p + 2) != 0) {
        // A character reference runs to the next ';' wherever it is; the characters just before
        // it, back to the nearest 'x' or '#', must be digits of the base.
        const bool hex = at(p + 2) == 'x';
        if (hex && at(p + 3) == 0) {
            return kFail;
        }
        std::size_t semicolon = p + (hex ? 3 : 2);
        while (at(semicolon) != 0 && at(semicolon) != ';') {
            ++semicolon;
        }
        if (at(semicolon) == 0) {
            return kFail;
        }
        unsigned long ucs = 0;
        unsigned mult = 1;
        for (std::size_t q = semicolon - 1; at(q) != (hex ? 'x' : '#'); --q) {
            const unsigned char c = at(q);
            unsigned digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return kFail;
            }
            ucs += mult * digit;
            mult *= hex ? 16 : 10;
        }
        if (value != nullptr) {
            appendCharacter(ucs, *value);
        }
        return semicolon + 1;
    }
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& entity : kEntities) {
        if (startsWith(p, entity.first, false, encoding_)) {
            if (value != nullptr) {
                value->push_back(entity.second);
            }
            return p + std::strlen(entity.first);
        }
    }
    // An unrecognised entity: TinyXML steps over the '&' and adds nothing to the value.
    return p + 1;
}

void TinyXmlShadow::appendCharacter(unsigned long ucs, std::string& value) const {
    // As TinyXML: one byte outside UTF-8, else the code point's UTF-8 bytes, and nothing for a
    // code point that UTF-8 sequences of four bytes cannot hold.
    if (encoding_ != Encoding::Utf8 || ucs < 0x80) {
        value.push_back(static_cast<char>(ucs));
        return;
    }
    const int length = ucs < 0x800 ? 2 : ucs < 0x10000 ? 3 : ucs < 0x200000 ? 4 : 0;
    if (length == 0) {
        return;
    }
    static const unsigned long kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    char bytes[4];
    for (int i = length - 1; i > 0; --i) {
        bytes[i] = static_cast<char>((ucs | 0x80) & 0xBF);
        ucs >>= 6;
    }
    bytes[0] = static_cast<char>(ucs | kFirstByteMark[length]);
    value.append(bytes, static_cast<std::size_t>(length));
}

std::size_t TinyXmlShadow::readChar(std::size_t p, std::string* value) const {
    // In UTF-8 mode TinyXML takes a lead byte and the bytes its sequence claims as one
    // character, whatever those bytes are.
    const int length = encoding_ == Encoding::Utf8 ? utf8Length(at(p)) : 1;
    if (length == 1) {
        if (at(p) == '&') {
            return readEntity(p, value);
        }
        if (value != nullptr) {
            value->push_back(static_cast<char>(at(p)));
        }
        return p + 1;
    }
    return p + length;
}

std::size_t TinyXmlShadow::readText(std::size_t p, bool trimWhiteSpace, const char* endTag,
                                    std::string* value) const {
    if (!trimWhiteSpace || !TiXmlBase::IsWhiteSpaceCondensed()) {
        while (more(p) && !endsAt(p, endTag)) {
            // A plain ASCII character that nobody keeps is only stepped over.
            const unsigned char c = at(p);
            p = value == nullptr && c < 0x80 && c != '&' ? p + 1 : readChar(p, value);
        }
    } else {
        p = skipWhiteSpace(p);
        while (more(p) && !endsAt(p, endTag)) {
            p = isWhiteSpace(at(p)) ? p + 1 : readChar(p, value);
        }
    }
    if (more(p)) {
        p += std::strlen(endTag);
    }
    return more(p) ? p : kFail;
}

TinyXmlShadow::Node TinyXmlShadow::identify(std::size_t p) const {
    p = skipWhiteSpace(p);
    if (!more(p) || at(p) != '<') {
        return Node::None;
    }
    if (startsWith(p, "<?xml", true, encoding_)) {
        return Node::Declaration;
    }
    if (startsWith(p, "<!--")) {
        return Node::Comment;
    }
    if (startsWith(p, "<![CDATA[")) {
        return Node::CData;
    }
    if (startsWith(p, "<!")) {
        return Node::Unknown;
    }
    if (isAlpha(at(p + 1)) || at(p + 1) == '_') {
        return Node::Element;
    }
    return Node::Unknown;
}

std::size_t TinyXmlShadow::parseAttribute(std::size_t p, std::string* value) const {
    p = readName(skipWhiteSpace(p));
    if (!more(p)) {
        return kFail;
    }
    p = skipWhiteSpace(p);
    if (!more(p) || at(p) != '=') {
        return kFail;
    }
    p = skipWhiteSpace(p + 1);
    if (!more(p)) {
        return kFail;
    }
    if (at(p) == '\'') {
        return readText(p + 1, false, "'", value);
    }
    if (at(p) == '"') {
        return readText(p + 1, false, "\"", value);
    }
    while (more(p) && !isWhiteSpace(at(p)) && at(p) != '/' && at(p) != '>') {
        if (at(p) == '\'' || at(p) == '"') {
            return kFail;
        }
        if (value != nullptr) {
            value->push_back(static_cast<char>(at(p)));
        }
        ++p;
    }
    return p;
}

std::size_t TinyXmlShadow::parseDeclaration(std::size_t p, std::string& encodingName) const {
    // Only the three known pseudo-attributes keep a quoted '>' inside the declaration; anything
    // else is read over up to whitespace or the first '>'.
    p += std::strlen("<?xml");
    while (more(p)) {
        if (at(p) == '>') {
            return p + 1;
        }
        p = skipWhiteSpace(p);
        if (!more(p)) {
            break;
        }
        if (startsWith(p, "version", true, encoding_) ||
            startsWith(p, "standalone", true, encoding_)) {
            p = parseAttribute(p, nullptr);
        } else if (startsWith(p, "encoding", true, encoding_)) {
            encodingName.clear();
            p = parseAttribute(p, &encodingName);
        } else {
            while (more(p) && at(p) != '>' && !isWhiteSpace(at(p))) {
                ++p;
            }
        }
    }
    return kFail;
}

std::size_t TinyXmlShadow::parseComment(std::size_t p) const {
    p += std::strlen("<!--");
    while (more(p) && !startsWith(p, "-->")) {
        ++p;
    }
    return more(p) ? p + 3 : p;
}

std::size_t TinyXmlShadow::parseCData(std::size_t p) const {
    p += std::strlen("<![CDATA[");
    while (more(p) && !startsWith(p, "]]>")) {
        ++p;
    }
    return readText(p, false, "]]>", nullptr);
}

std::size_t TinyXmlShadow::parseUnknown(std::size_t p) const {
    ++p;
    while (more(p) && at(p) != '>') {
        ++p;
    }
    return at(p) == '>' ? p + 1 : p;
}

std::size_t TinyXmlShadow::parseText(std::size_t p) const {
    p = readText(p, true, "<", nullptr);
    return more(p) ? p - 1 : kFail;
}

std::size_t TinyXmlShadow::parseStartTag(std::size_t p, OpenElement& element, bool& hasContent,
                                         int& attributes) const {
    p = skipWhiteSpace(p + 1);
    element.nameStart = p;
    p = readName(p);
    if (!more(p)) {
        return kFail;
    }
    element.nameLength = p - element.nameStart;
    for (;;) {
        p = skipWhiteSpace(p);
        if (!more(p)) {
            return kFail;
        }
        if (at(p) == '/') {
            hasContent = false;
            return at(p + 1) == '>' ? p + 2 : kFail;
        }
        if (at(p) == '>') {
            hasContent = true;
            return p + 1;
        }
        p = parseAttribute(p, nullptr);
        if (!more(p)) {
            return kFail;
        }
        ++attributes;
    }
}

std::size_t TinyXmlShadow::parseEndTag(std::size_t p, const OpenElement& element) const {
    if (p + 2 + element.nameLength > text_.size() ||
        text_.compare(p + 2, element.nameLength, text_, element.nameStart, element.nameLength) !=
            0) {
        return kFail;
    }
    p = skipWhiteSpace(p + 2 + element.nameLength);
    return more(p) && at(p) == '>' ? p + 1 : kFail;
}

std::size_t TinyXmlShadow::parseNode(Node node, std::size_t p) {
    switch (node) {
    case Node::Declaration: {
        std::string encodingName;
        const std::size_t end = parseDeclaration(p, encodingName);
        if (open_.empty()) {
            adoptDeclaredEncoding(encodingName);
        }
        return end;
    }
    case Node::Comment:
        return parseComment(p);
    case Node::CData:
        return parseCData(p);
    case Node::Element: {
        deepest_ = std::max(deepest_, static_cast<int>(open_.size()) + 1);
        OpenElement element{};
        bool hasContent = false;
        int attributes = 0;
        const std::size_t end = parseStartTag(p, element, hasContent, attributes);
        mostAttributes_ = std::max(mostAttributes_, attributes);
        if (end != kFail) {
            startedElement(element, p, end, hasContent);
        }
        if (end != kFail && hasContent) {
            open_.push_back(element);
        }
        return end;
    }
    case Node::Unknown:
    case Node::None:
        break;
    }
    return parseUnknown(p);
}

void TinyXmlShadow::adoptDeclaredEncoding(const std::string& declared) {
    if (encoding_ != Encoding::Unknown) {
        return;
    }
    // TinyXML reads the name as C text: a decoded "&#0;" ends it.
    const std::string encodingName = declared.substr(0, declared.find('\0'));
    const auto named = [&encodingName](const char* name) {
        for (std::size_t i = 0; name[i] != 0; ++i) {
            if (i >= encodingName.size() ||
                std::tolower(static_cast<int>(encodingName[i])) != std::tolower(name[i])) {
                return false;
            }
        }
        return true;
    };
    encoding_ =
        encodingName.empty() || named("UTF-8") || named("UTF8") ? Encoding::Utf8 : Encoding::Legacy;
}

void TinyXmlShadow::runUntil(std::size_t parts) {
    if (!started_) {
        started_ = true;
        if (at(0) == 0) {
            ended_ = true;
            return;
        }
        if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
            encoding_ = Encoding::Utf8;
        }
        p_ = skipWhiteSpace(0);
    }
    std::size_t& p = p_;
    while (!ended_ && (parts_ == nullptr || parts_->size() < parts)) {
        if (open_.empty()) {
            // Between top-level nodes: the end of the text ends the parse, and so, silently,
            // does anything that is not markup.
            if (!more(p)) {
                complete_ = sawNode_;
                ended_ = true;
                break;
            }
            const Node node = identify(p);
            if (node == Node::None) {
                ended_ = true;
                break;
            }
            sawNode_ = true;
            p = parseNode(node, p);
        } else {
            // Inside an element: text, child nodes, and the end tag of the open element.
            if (!more(p)) {
                ended_ = true;
                break;
            }
            if (at(p) != '<') {
                p = parseText(TiXmlBase::IsWhiteSpaceCondensed() ? p : textStart_);
            } else if (startsWith(p, "</")) {
                p = parseEndTag(p, open_.back());
                open_.pop_back();
                if (p != kFail) {
                    endedElement(p);
                }
            } else {
                p = parseNode(identify(p), p);
            }
        }
        if (p == kFail) {
            ended_ = true;
            break;
        }
        textStart_ = p;
        p = skipWhiteSpace(p);
    }
}

} // namespace

int xmlNestingDepth(const std::string& text) {
    return TinyXmlShadow(text).run().deepest;
}

bool parseXmlDocument(const std::string& text, TiXmlDocument& document) {
    document.Clear();
    document.ClearError();
    if (text.find('\0') != std::string::npos) {
        return false;
    }
    const ParsePrediction prediction = TinyXmlShadow(text).run();
    if (prediction.deepest > kMaxXmlNestingDepth ||
        prediction.mostAttributes > kMaxXmlAttributesPerElement || !prediction.complete) {
        return false;
    }
    // TinyXML lets a UTF-8 lead byte near the end step up to three bytes past the terminating
    // NUL; the padding keeps those reads inside the buffer.
    const std::string padded = text + std::string(4, '\0');
    document.Parse(padded.c_str());
    if (document.Error() || document.FirstChildElement() == nullptr) {
        document.Clear();
        return false;
    }
    return true;
}

namespace {

// TinyXML on `text`, which must end in four NULs of padding: TinyXML lets a UTF-8 lead byte near
// the end step up to three bytes past the terminating NUL.
bool parsePadded(const std::string& padded, TiXmlDocument& document,
                 TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN) {
    document.Parse(padded.c_str(), nullptr, encoding);
    if (document.Error() || document.FirstChildElement() == nullptr) {
        document.Clear();
        return false;
    }
    return true;
}

} // namespace

struct XmlOutlineReader::State {
    State(std::string_view text, const char* root, const char* list)
        : text(text), root(root), list(list), shadow(text) {
        shadow.recordList(root, list, found);
        noNul = text.find('\0') == std::string_view::npos;
    }

    // The scan so far predicts nothing TinyXML must not be given.
    bool withinLimits() const {
        const ParsePrediction prediction = shadow.prediction();
        return noNul && prediction.deepest <= kMaxXmlNestingDepth &&
               prediction.mostAttributes <= kMaxXmlAttributesPerElement;
    }

    // Counts the lines of the text from `begin` to `end` as TinyXML counts them (CR LF and LF CR
    // are one break); with `keep`, adds each break to `rest` with a blank after it, so that two
    // breaks never pair up once the text between them is gone.
    void countLines(std::size_t begin, std::size_t end, bool keep) {
        for (std::size_t i = begin; i < end; ++i) {
            const char c = text[i];
            if (c != '\n' && c != '\r') {
                continue;
            }
            ++line;
            const char other = c == '\n' ? '\r' : '\n';
            const bool pair = i + 1 < end && text[i + 1] == other;
            if (keep) {
                rest += c;
                if (pair) {
                    rest += other;
                }
                rest += ' ';
            }
            i += pair ? 1 : 0;
        }
    }

    // Gives `part` its line and leaves it out of the outline's text, keeping its line breaks so
    // that the lines after it stay where they were.
    void settle(XmlPart& part) {
        rest.append(text, from, part.begin - from);
        countLines(from, part.begin, false);
        part.line = line;
        countLines(part.begin, part.end, true);
        from = part.end;
    }

    // Moves up to `count` parts found and not yet handed out to `out`, settled.
    std::size_t handOut(std::size_t count, std::vector<XmlPart>& out) {
        std::size_t n = 0;
        for (; handed < found.size() && n < count; ++handed, ++n) {
            settle(found[handed]);
            out.push_back(found[handed]);
        }
        if (handed == found.size()) {
            found.clear();
            handed = 0;
        }
        return n;
    }

    std::string_view text;
    const char* root;
    const char* list;
    TinyXmlShadow shadow;
    bool noNul = false;
    std::vector<XmlPart> found;
    std::size_t handed = 0;
    std::string rest;
    int line = 1;
    std::size_t from = 0;
};

XmlOutlineReader::XmlOutlineReader(std::string_view text, const char* root, const char* list)
    : state_(std::make_unique<State>(text, root, list)) {}

XmlOutlineReader::~XmlOutlineReader() = default;

bool XmlOutlineReader::next(std::size_t count, std::vector<XmlPart>& parts) {
    State& s = *state_;
    if (s.found.size() - s.handed < count) {
        s.shadow.runUntil(s.handed + count);
    }
    return s.withinLimits() && s.handOut(count, parts) > 0;
}

bool XmlOutlineReader::head(TiXmlDocument& outline) {
    outline.Clear();
    outline.ClearError();
    State& s = *state_;
    if (s.shadow.listContent() == 0) {
        s.shadow.runUntil(s.handed + 1);
    }
    if (s.shadow.listContent() == 0 || !s.withinLimits()) {
        return false;
    }
    // The text up to the list's content, with the list and the root closed right there.
    std::string head(s.text.substr(0, s.shadow.listContent()));
    head.append("</").append(s.list).append("></").append(s.root).append(">");
    head.append(4, '\0');
    return parsePadded(head, outline);
}

bool XmlOutlineReader::finish(TiXmlDocument& outline, std::vector<XmlPart>& parts) {
    outline.Clear();
    outline.ClearError();
    State& s = *state_;
    s.shadow.runUntil(std::string::npos);
    s.handOut(std::string::npos, parts);
    if (!s.withinLimits() || !s.shadow.prediction().complete) {
        return false;
    }
    s.rest.append(s.text.substr(s.from));
    s.rest.append(4, '\0');
    return parsePadded(s.rest, outline);
}

bool parseXmlOutline(std::string_view text, const char* root, const char* list,
                     TiXmlDocument& outline, std::vector<XmlPart>& parts) {
    parts.clear();
    XmlOutlineReader reader(text, root, list);
    if (!reader.finish(outline, parts)) {
        parts.clear();
        return false;
    }
    return true;
}

bool parseXmlPart(std::string_view text, const XmlPart& part, TiXmlDocument& document) {
    document.Clear();
    document.ClearError();
    std::string padded;
    padded.reserve(part.end - part.begin + 4);
    padded.append(text, part.begin, part.end - part.begin);
    padded.append(4, '\0');
    return parsePadded(padded, document, part.encoding);
}
