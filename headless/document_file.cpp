#include "headless/document_file.h"

#include "headless/document.h"
#include "headless/host.h"
#include "headless/node_registry.h"
#include "headless/primitives.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "util/xml_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace headless {

namespace {

constexpr const char* kRoot = "tolvane-document";

// --- Numbers and texts.

template <class T> std::string numberTextOf(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

template <class T> bool parseNumber(const char* begin, const char* end, T& value) {
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

template <class T> bool parseNumber(const std::string& text, T& value) {
    return !text.empty() && parseNumber(text.data(), text.data() + text.size(), value);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Calls `each` with every blank-separated word of `text`; false as soon as `each` is.
template <class Each> bool forEachWord(const std::string& text, Each&& each) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && isBlank(*p)) {
            ++p;
        }
        const char* word = p;
        while (p < end && !isBlank(*p)) {
            ++p;
        }
        if (word < p && !each(word, p)) {
            return false;
        }
    }
    return true;
}

std::string hexText(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool parseHex(const std::string& text, std::string& bytes) {
    if (text.size() % 2 != 0) {
        return false;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]);
        const int lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes += char(hi * 16 + lo);
    }
    return true;
}

std::string attribute(const TiXmlElement& e, const char* name) {
    const char* v = e.Attribute(name);
    return v ? v : "";
}

bool hasAttribute(const TiXmlElement& e, const char* name) {
    return e.Attribute(name) != nullptr;
}

// --- Container values: one element per value, named by its type.

struct ValueKind {
    HostValueType type;
    const char* element;
};

constexpr ValueKind kValueKinds[] = {
    {HostValueType::None, "none"},         {HostValueType::Bool, "bool"},
    {HostValueType::Int, "int"},           {HostValueType::Real, "real"},
    {HostValueType::Vector, "vector"},     {HostValueType::String, "string"},
    {HostValueType::Filename, "filename"}, {HostValueType::Link, "link"},
    {HostValueType::Custom, "custom"},
};

const char* valueElement(HostValueType type) {
    for (const ValueKind& k : kValueKinds) {
        if (k.type == type) {
            return k.element;
        }
    }
    return "none";
}

bool valueType(const std::string& element, HostValueType& type) {
    for (const ValueKind& k : kValueKinds) {
        if (element == k.element) {
            type = k.type;
            return true;
        }
    }
    return false;
}

void writeValue(int32_t id, const HostValue& value, TiXmlElement& parent) {
    auto* e = new TiXmlElement(valueElement(value.type()));
    e->SetAttribute("id", id);
    setValueAttributes(*e, value);
    parent.LinkEndChild(e);
}

// --- What a host document can hold.

// Frames per second the host offers.
constexpr int32_t kMaxFps = 1000;

bool valueFinite(const HostValue& value) {
    if (const Real* r = value.get<Real>()) {
        return std::isfinite(*r);
    }
    if (const Vector* v = value.get<Vector>()) {
        return isFinite(*v);
    }
    return true;
}

// A matrix element whose vectors hold only finite numbers; false naming the first that does not.
bool matrixFinite(const TiXmlElement& e, std::string& why) {
    for (const char* name : {"off", "v1", "v2", "v3"}) {
        Vector v;
        if (!parseVector(attribute(e, name), v) || !isFinite(v)) {
            why = std::string("the matrix's ") + name + " \"" + attribute(e, name) +
                  "\" is not three finite numbers";
            return false;
        }
    }
    return true;
}

// Parameters of the host's objects that the host keeps within limits.
bool checkObjectParameters(const HObject& object, std::string& why) {
    const HostContainer& d = object.data();
    auto intWithin = [&](int32_t id, int32_t low, int32_t high, const char* what) {
        const HostValue* v = d.find(id);
        const int32_t* i = v != nullptr ? v->get<int32_t>() : nullptr;
        if (i != nullptr && (*i < low || *i > high)) {
            why = std::string(what) + " (parameter " + std::to_string(id) + ") is " +
                  std::to_string(*i) + ", outside " + std::to_string(low) + " to " +
                  std::to_string(high);
            return false;
        }
        return true;
    };
    switch (object.type()) {
    case HostType::kSphere: {
        const HostValue* v = d.find(SphereParam::kRadius);
        const Real* radius = v != nullptr ? v->get<Real>() : nullptr;
        if (radius != nullptr && !(*radius >= 0)) {
            why = "the radius (parameter " + std::to_string(SphereParam::kRadius) + ") is " +
                  realText(*radius) + ", less than 0";
            return false;
        }
        return intWithin(SphereParam::kSegments, kMinSphereSegments, kMaxSphereSegments,
                         "the sphere's segment count");
    }
    case HostType::kPlane:
        return intWithin(PlaneParam::kWidthSegments, kMinPlaneSegments, kMaxPlaneSegments,
                         "the plane's width segment count") &&
               intWithin(PlaneParam::kHeightSegments, kMinPlaneSegments, kMaxPlaneSegments,
                         "the plane's height segment count");
    case HostType::kSubdivisionGenerator:
        return intWithin(SubdivisionGeneratorParam::kLevel, 0, kMaxSubdivisionLevel,
                         "the subdivision level");
    default:
        return true;
    }
}

// --- Nodes.

const char* visibilityName(HostVisibility v) {
    switch (v) {
    case HostVisibility::On:
        return "on";
    case HostVisibility::Off:
        return "off";
    case HostVisibility::Default:
        return "default";
    }
    return "default";
}

bool visibilityFromName(const std::string& name, HostVisibility& v) {
    for (HostVisibility candidate :
         {HostVisibility::On, HostVisibility::Off, HostVisibility::Default}) {
        if (name == visibilityName(candidate)) {
            v = candidate;
            return true;
        }
    }
    return false;
}

template <class Node> uint32_t nodeBits(const Node& node) {
    return node.bits();
}

template <class Node> void setNodeBits(Node& node, uint32_t bits) {
    for (int i = 0; i < 32; ++i) {
        node.setBit(uint32_t(1) << i, (bits >> i) & 1u);
    }
}

uint32_t hostNodeBits(const HostNode& node) {
    uint32_t bits = 0;
    for (int i = 0; i < 32; ++i) {
        if (node.hasBit(uint32_t(1) << i)) {
            bits |= uint32_t(1) << i;
        }
    }
    return bits;
}

// The node's ID, name and bits from its element; the node takes its file ID unless a live node
// has it.
bool readNodeAttributes(const TiXmlElement& e, HostNode& node,
                        const std::function<void(uint64_t)>& restoreUid,
                        DocumentLoadContext& context, std::string& error) {
    uint64_t uid = 0;
    if (!parseUid(attribute(e, "uid"), uid)) {
        error = "a <" + e.ValueStr() + "> without a numeric uid";
        return false;
    }
    if (context.knows(uid)) {
        error = "the uid " + numberText(uid) + " is used twice";
        return false;
    }
    restoreUid(uid);
    context.add(uid, &node);
    std::string name;
    if (textAttribute(e, "name", name)) {
        node.setName(name);
    }
    if (hasAttribute(e, "bits")) {
        uint32_t bits = 0;
        if (!parseNumber(attribute(e, "bits"), bits)) {
            error = "bits of node " + numberText(uid) + " is not a number";
            return false;
        }
        setNodeBits(node, bits);
    }
    return true;
}

// What every node element has: type, unique ID, name, bits, the container, the families.
template <class Node> TiXmlElement* nodeElement(const char* name, Node& node) {
    auto* e = new TiXmlElement(name);
    e->SetAttribute("type", node.type());
    e->SetAttribute("uid", numberText(node.uid()));
    setTextAttribute(*e, "name", node.name());
    if (nodeBits(node) != 0) {
        e->SetAttribute("bits", numberTextOf(nodeBits(node)));
    }
    return e;
}

template <class Node> void saveNodeData(Node& node, TiXmlElement& e) {
    if (!node.data().empty()) {
        auto* data = new TiXmlElement("data");
        writeContainer(node.data(), *data);
        e.LinkEndChild(data);
    }
    for (const NodeFamily& family : documentNodeFamilies()) {
        if (family.applies(node)) {
            auto* f = new TiXmlElement(family.element);
            family.save(node, *f);
            e.LinkEndChild(f);
        }
    }
}

void saveTag(HTag& tag, TiXmlElement& parent) {
    TiXmlElement* e = nodeElement("tag", tag);
    saveNodeData(tag, *e);
    parent.LinkEndChild(e);
}

void saveObject(HObject& object, TiXmlElement& parent) {
    TiXmlElement* e = nodeElement("object", object);
    if (HObject* up = object.parentObject()) {
        e->SetAttribute("parent", numberText(up->uid()));
    }
    e->SetAttribute("render", visibilityName(object.renderVisibility()));
    e->SetAttribute("editor", visibilityName(object.editorVisibility()));
    e->SetAttribute("enabled", object.enabled() ? "true" : "false");
    if (object.selected()) {
        e->SetAttribute("selected", "true");
    }
    auto* matrix = new TiXmlElement("matrix");
    setMatrixAttributes(*matrix, object.localMatrix());
    e->LinkEndChild(matrix);
    saveNodeData(object, *e);
    for (const auto& tag : object.tags()) {
        saveTag(*static_cast<HTag*>(tag.get()), *e);
    }
    parent.LinkEndChild(e);
}

// Parses the parts of the objects list ahead of the loader, on a worker thread: TinyXML's parse
// of each object needs nothing of the host, while creating the nodes must stay on the host's
// thread. The parts come from `source`, which the loader's thread calls for more whenever it
// would otherwise wait or the worker runs short: when the source checks the text as it goes,
// that check runs beside the worker's parse instead of before it. Parts go over in batches, so
// the two threads meet once a batch rather than once an object, and a used batch goes back to
// the worker to be freed there: memory is returned on the thread that took it, not across
// threads under the allocator's lock. Bounded queues keep only a few thousand parts and a few
// hundred parsed objects in memory; they come out in the order of the file.
class PartsAhead {
public:
    // Appends the next few parts of the text to its argument; false once there are no more.
    using Source = std::function<bool(std::vector<XmlPart>&)>;

    PartsAhead(std::string_view text, Source source) : text_(text), source_(std::move(source)) {}
    ~PartsAhead() {
        if (worker_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            worker_.join();
        }
    }
    PartsAhead(const PartsAhead&) = delete;
    PartsAhead& operator=(const PartsAhead&) = delete;

    // A part, its document (whose root element is the part's object) and whether TinyXML
    // accepted it.
    struct Parsed {
        XmlPart part;
        std::unique_ptr<TiXmlDocument> document;
        bool ok = false;
    };
    using Batch = std::vector<Parsed>;

    // The next part, valid until the next call; null when there are no more.
    const Parsed* next() {
        if (inCurrent_ == current_.size() && !(worker_.joinable() ? takeBatch() : parseHere())) {
            return nullptr;
        }
        return &current_[inCurrent_++];
    }

private:
    // Few objects are parsed on the loader's thread.
    static constexpr std::size_t kAlone = 1000;
    static constexpr std::size_t kBatch = 64;
    static constexpr std::size_t kBatchesAhead = 4;
    // The loader's thread fetches more parts when fewer than this wait to be parsed, and while
    // it waits for a batch when fewer than kMostWaiting do.
    static constexpr std::size_t kFewWaiting = 2048;
    static constexpr std::size_t kMostWaiting = 16384;

    Parsed parse(const XmlPart& part) const {
        Parsed parsed;
        parsed.part = part;
        parsed.document = std::make_unique<TiXmlDocument>();
        parsed.ok = parseXmlPart(text_, part, *parsed.document);
        return parsed;
    }

    // Calls the source once (on the loader's thread, outside the lock) and queues what it gave.
    void fetch() {
        std::vector<XmlPart> parts;
        const bool more = source_(parts);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.insert(waiting_.end(), parts.begin(), parts.end());
            fetched_ += parts.size();
            sourceDone_ = !more;
        }
        changed_.notify_all();
    }

    // Without the worker: parses the next part here, starting the worker once the parts are
    // many.
    bool parseHere() {
        current_.clear();
        inCurrent_ = 0;
        if (waiting_.empty() && !sourceDone_) {
            fetch();
        }
        if (fetched_ > kAlone) {
            worker_ = std::thread([this] { parseAll(); });
            return takeBatch();
        }
        if (waiting_.empty()) {
            return false;
        }
        current_.push_back(parse(waiting_.front()));
        waiting_.pop_front();
        return true;
    }

    bool takeBatch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!current_.empty()) {
            spent_.push_back(std::move(current_));
            current_.clear();
        }
        while (ready_.empty()) {
            if (workerDone_) {
                return false;
            }
            if (!sourceDone_ && waiting_.size() < kMostWaiting) {
                lock.unlock();
                fetch();
                lock.lock();
                continue;
            }
            changed_.wait(lock);
        }
        current_ = std::move(ready_.front());
        ready_.pop_front();
        inCurrent_ = 0;
        const bool fetchMore = !sourceDone_ && waiting_.size() < kFewWaiting;
        lock.unlock();
        changed_.notify_all();
        if (fetchMore) {
            fetch();
        }
        return true;
    }

    void parseAll() {
        for (;;) {
            std::vector<XmlPart> parts;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] {
                    return stop_ || (!waiting_.empty() && ready_.size() < kBatchesAhead) ||
                           (sourceDone_ && waiting_.empty());
                });
                if (stop_ || waiting_.empty()) {
                    workerDone_ = true;
                    lock.unlock();
                    changed_.notify_all();
                    return;
                }
                const std::size_t n = std::min(kBatch, waiting_.size());
                parts.assign(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(n));
                waiting_.erase(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(n));
            }
            Batch batch;
            batch.reserve(parts.size());
            bool ok = true;
            for (std::size_t k = 0; k < parts.size() && ok; ++k) {
                batch.push_back(parse(parts[k]));
                ok = batch.back().ok;
            }
            std::deque<Batch> spent;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ready_.push_back(std::move(batch));
                spent.swap(spent_);
                // A part TinyXML refused ends the load: nothing after it is needed.
                workerDone_ = !ok;
            }
            changed_.notify_all();
            if (!ok) {
                return;
            }
        }
    }

    std::string_view text_;
    Source source_;
    Batch current_;
    std::size_t inCurrent_ = 0;
    std::size_t fetched_ = 0;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Under the mutex once the worker runs: parts not yet parsed, whether the source has more,
    // whether the worker has ended, batches parsed and batches used.
    std::deque<XmlPart> waiting_;
    bool sourceDone_ = false;
    bool workerDone_ = false;
    std::deque<Batch> ready_;
    std::deque<Batch> spent_;
    bool stop_ = false;
};

using Release = std::function<void(std::size_t begin, std::size_t end)>;

// The loader of one file.
class Loader {
public:
    // Calls `release` (when set) with the ranges of the text the load has used, as it goes.
    Loader(HeadlessHost& host, std::string& error, int* line, Release release = nullptr)
        : host_(host), error_(error), line_(line), context_(host), release_(std::move(release)) {}

    // Loads the document of `text`, checking the whole text before the first object is made.
    std::unique_ptr<HDocument> load(std::string_view text) {
        // The objects are read one at a time from their own parts of the text, so that a
        // document of a million objects never stands in memory as one XML tree.
        TiXmlDocument xml;
        std::vector<XmlPart> parts;
        if (!parseXmlOutline(text, kRoot, "objects", xml, parts)) {
            return fail("not a well-formed XML text");
        }
        const TiXmlElement* root = xml.FirstChildElement(kRoot);
        if (!rootAccepted(root)) {
            return nullptr;
        }
        context_.reserve(parts.size());
        auto doc = std::make_unique<HDocument>();
        PartsAhead ahead(text, [&parts](std::vector<XmlPart>& out) {
            out.swap(parts);
            return false;
        });
        if (!documentAttributes(*root, *doc) || !materials(*root, *doc) || !objects(ahead, *doc) ||
            !sections(*root, *doc)) {
            return nullptr;
        }
        return doc;
    }

    // Loads the document of `text` as load() does, but makes the objects while the rest of the
    // text is still being checked (on the loader's thread, beside the worker parsing the
    // objects). Null, whatever the reason, unless the document is the one load() would give:
    // the caller then loads with load(), which refuses the text with the exact reason and line.
    // Every node is made in the same order as load() makes it.
    std::unique_ptr<HDocument> loadAhead(std::string_view text) {
        XmlOutlineReader reader(text, kRoot, "objects");
        TiXmlDocument head;
        if (!reader.head(head)) {
            return nullptr;
        }
        // The root's start tag and the materials before the objects are whole in the head.
        const TiXmlElement* root = head.FirstChildElement(kRoot);
        if (!rootAccepted(root)) {
            return nullptr;
        }
        context_.reserve(text.size() / kObjectBytes);
        auto doc = std::make_unique<HDocument>();
        if (!documentAttributes(*root, *doc) || !materials(*root, *doc)) {
            return nullptr;
        }
        {
            PartsAhead ahead(text, [&reader](std::vector<XmlPart>& out) {
                return reader.next(kPartsAtOnce, out);
            });
            if (!objects(ahead, *doc)) {
                return nullptr;
            }
        }
        TiXmlDocument xml;
        std::vector<XmlPart> unread;
        if (!reader.finish(xml, unread) || !unread.empty()) {
            return nullptr;
        }
        // Now the whole text is known: it holds one root, and load() would have read the same
        // materials (none after the objects).
        const TiXmlElement* whole = xml.FirstChildElement(kRoot);
        if (!rootAccepted(whole) || (root->FirstChildElement("materials") == nullptr) !=
                                        (whole->FirstChildElement("materials") == nullptr)) {
            return nullptr;
        }
        if (!sections(*whole, *doc)) {
            return nullptr;
        }
        return doc;
    }

private:
    // Bytes of text an instance object takes, for the room the maps of a load reserve.
    static constexpr std::size_t kObjectBytes = 256;
    // Parts the text is checked for at a time while objects are made.
    static constexpr std::size_t kPartsAtOnce = 1024;
    // Objects made between two releases of the text they came from.
    static constexpr std::size_t kObjectsPerRelease = 4096;

    std::nullptr_t fail(const std::string& why) {
        failed(why);
        return nullptr;
    }

    // The document's element: the only top-level one, of this file version.
    bool rootAccepted(const TiXmlElement* root) {
        if (root != nullptr) {
            context_.at(*root);
        }
        if (root == nullptr || root->NextSiblingElement() != nullptr) {
            return failed(std::string("the file holds one <") + kRoot + "> element");
        }
        int version = 0;
        if (!parseNumber(attribute(*root, "version"), version) || version != kDocumentFileVersion) {
            return failed("version " + attribute(*root, "version") +
                          " is not the document file version " +
                          std::to_string(kDocumentFileVersion));
        }
        return true;
    }

    // The document's sections (the materials and the objects read already), then what waits
    // for every node to exist.
    bool sections(const TiXmlElement& root, HDocument& doc) {
        int lists = 0;
        for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement()) {
            context_.at(*e);
            if (e->ValueStr() == "materials" || e->ValueStr() == "objects") {
                if (++lists > 2 || root.FirstChildElement(e->ValueStr()) != e) {
                    return failed("<" + e->ValueStr() + "> is given twice");
                }
                continue;
            }
            const DocumentSection* section = findSection(e->ValueStr());
            if (section == nullptr) {
                return failed("unknown document element <" + e->ValueStr() + ">");
            }
            std::string why;
            if (!section->load(doc, *e, context_, why)) {
                return failed("<" + e->ValueStr() + ">: " + why);
            }
        }
        std::string why;
        return context_.finish(why) || failed(why);
    }

    static const DocumentSection* findSection(const std::string& name) {
        for (const DocumentSection& s : documentSections()) {
            if (name == s.element) {
                return &s;
            }
        }
        return nullptr;
    }

    static const NodeFamily* findFamily(const std::string& name) {
        for (const NodeFamily& f : documentNodeFamilies()) {
            if (name == f.element) {
                return &f;
            }
        }
        return nullptr;
    }

    bool documentAttributes(const TiXmlElement& root, HDocument& doc) {
        std::string name;
        if (textAttribute(root, "name", name)) {
            doc.setName(name);
        }
        if (hasAttribute(root, "fps")) {
            int32_t fps = 0;
            if (!parseNumber(attribute(root, "fps"), fps) || fps > kMaxFps || !doc.setFps(fps)) {
                return failed("fps " + attribute(root, "fps") +
                              " is not a whole number from 1 to " + std::to_string(kMaxFps));
            }
        }
        if (hasAttribute(root, "time")) {
            double seconds = 0;
            if (!parseNumber(attribute(root, "time"), seconds)) {
                return failed("time is a number of seconds");
            }
            std::string why;
            if (!timeFits(seconds, doc.fps(), why)) {
                return failed("time " + attribute(root, "time") + " " + why);
            }
            doc.setTime(HostTime{seconds});
        } else if (hasAttribute(root, "frame")) {
            int32_t frame = 0;
            if (!parseNumber(attribute(root, "frame"), frame)) {
                return failed("frame is a whole number");
            }
            doc.setTime(HostTime::fromFrame(frame, doc.fps()));
        }
        return true;
    }

    // Type, ID, name and bits of a new node; the node takes its file ID unless a live node has
    // it.
    template <class Node> bool nodeAttributes(const TiXmlElement& e, Node& node) {
        // A refusal names the element's line too.
        return readNodeAttributes(
                   e, node, [&node](uint64_t uid) { node.restoreUid(uid); }, context_, error_) ||
               failed(std::string(error_));
    }

    bool failed(const std::string& why) {
        error_ = why;
        if (line_ != nullptr) {
            *line_ = context_.line();
        }
        return false;
    }

    // "object UID" as the file names the object; made only for a message, as finding the ID
    // the file gave a node costs a look-up among every node of the file.
    std::string objectName(const HostNode& object) const {
        return "object " + numberText(context_.fileUid(object));
    }

    // "node UID" as the file names the node.
    std::string nodeName(const HostNode& node) const {
        return "node " + numberText(context_.fileUid(node));
    }

    // The container (replacing the plug-in's first values) and the families.
    // `own` names the child elements the caller reads itself.
    bool nodeData(const TiXmlElement& e, HostNode& node, std::initializer_list<const char*> own) {
        context_.remapLinksLater(node);
        bool hadData = false;
        for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) {
            const std::string name = c->ValueStr();
            if (name == "data") {
                context_.at(*c);
                if (hadData) {
                    return failed(nodeName(node) + ": <data> is given twice");
                }
                hadData = true;
                // The node keeps the first values it was made with; the file's values go on top.
                std::string why;
                int line = 0;
                if (!readContainerOnto(*c, node.data(), why, &line)) {
                    context_.atLine(line);
                    return failed(nodeName(node) + ": " + why);
                }
                continue;
            }
            if (std::any_of(own.begin(), own.end(), [&](const char* o) { return name == o; })) {
                continue;
            }
            context_.at(*c);
            const NodeFamily* family = findFamily(name);
            if (family == nullptr) {
                return failed(nodeName(node) + ": unknown element <" + name + ">");
            }
            std::string why;
            if (!family->load(node, *c, context_, why)) {
                return failed(nodeName(node) + ", <" + name + ">: " + why);
            }
        }
        return true;
    }

    int32_t typeOf(const TiXmlElement& e) {
        int32_t type = 0;
        if (!parseNumber(attribute(e, "type"), type)) {
            return 0;
        }
        return type;
    }

    bool materials(const TiXmlElement& root, HDocument& doc) {
        const TiXmlElement* list = root.FirstChildElement("materials");
        HostMaterial* previous = nullptr;
        for (const TiXmlElement* e = list ? list->FirstChildElement() : nullptr; e;
             e = e->NextSiblingElement()) {
            context_.at(*e);
            if (e->ValueStr() != "material") {
                return failed("<materials> holds only <material> elements");
            }
            const int32_t type = typeOf(*e);
            std::unique_ptr<HostMaterial> created = host_.createMaterial(type);
            auto* material = dynamic_cast<HMaterial*>(created.get());
            if (material == nullptr) {
                return failed("the host cannot create a material of type " + attribute(*e, "type"));
            }
            if (!nodeAttributes(*e, *material)) {
                return false;
            }
            if (hasAttribute(*e, "selected")) {
                const std::string selected = attribute(*e, "selected");
                if (selected != "true" && selected != "false") {
                    return failed("material " + attribute(*e, "id") +
                                  ": selected is true or false");
                }
                material->setSelected(selected == "true");
            }
            previous = doc.insertMaterial(std::move(created), previous);
            if (previous == nullptr) {
                return failed(nodeName(*material) + " cannot be inserted");
            }
            if (!nodeData(*e, *material, {})) {
                return false;
            }
        }
        return true;
    }

    bool objects(PartsAhead& ahead, HDocument& doc) {
        std::map<HostObject*, HostObject*> lastChild;
        HostObject* lastTop = nullptr;
        context_.setLineBase(0);
        std::size_t made = 0;
        std::size_t used = std::string_view::npos;
        while (const PartsAhead::Parsed* part = ahead.next()) {
            // The text before this object is read: the scan and the parse are past it, and
            // the root's and the list's names (which the scan checks their end tags against)
            // come before the first object.
            if (used == std::string_view::npos) {
                used = part->part.begin;
            }
            if (release_ && ++made % kObjectsPerRelease == 0) {
                release_(used, part->part.begin);
                used = part->part.begin;
            }
            if (!part->ok) {
                context_.setLineBase(0);
                context_.atLine(0);
                return failed("not a well-formed XML text");
            }
            // Rows inside the part count from its first line.
            context_.setLineBase(part->part.line - 1);
            const TiXmlElement* e = part->document->RootElement();
            context_.at(*e);
            if (e->ValueStr() != "object") {
                return failed("<objects> holds only <object> elements");
            }
            std::unique_ptr<HostObject> created = host_.createObject(typeOf(*e));
            auto* object = dynamic_cast<HObject*>(created.get());
            if (object == nullptr) {
                return failed("the host cannot create an object of type " + attribute(*e, "type") +
                              " (is the plug-in started?)");
            }
            if (!nodeAttributes(*e, *object) || !objectAttributes(*e, *object)) {
                return false;
            }
            const auto id = [this, object] { return objectName(*object); };
            HostObject* parent = nullptr;
            if (hasAttribute(*e, "parent")) {
                uint64_t parentUid = 0;
                HostNode* node = parseUid(attribute(*e, "parent"), parentUid)
                                     ? context_.node(parentUid)
                                     : nullptr;
                if (node == object) {
                    return failed(id() + " is its own parent");
                }
                parent = node ? node->toObject() : nullptr;
                if (parent == nullptr) {
                    return failed(id() + ": its parent comes before it in the file");
                }
            }
            HostObject*& pred = parent ? lastChild[parent] : lastTop;
            HostObject* inserted = doc.insertObject(std::move(created), parent, pred);
            if (inserted == nullptr) {
                return failed(id() + " cannot be inserted below its parent");
            }
            pred = inserted;
            if (!nodeData(*e, *object, {"matrix", "tag"}) || !tags(*e, *object)) {
                return false;
            }
            context_.at(*e);
            std::string why;
            if (!checkObjectParameters(*object, why)) {
                return failed(id() + ": " + why);
            }
        }
        context_.setLineBase(0);
        return true;
    }

    bool objectAttributes(const TiXmlElement& e, HObject& object) {
        const auto id = [this, &object] { return objectName(object); };
        HostVisibility v;
        if (hasAttribute(e, "render")) {
            if (!visibilityFromName(attribute(e, "render"), v)) {
                return failed(id() + ": render is on, off or default");
            }
            object.setRenderVisibility(v);
        }
        if (hasAttribute(e, "editor")) {
            if (!visibilityFromName(attribute(e, "editor"), v)) {
                return failed(id() + ": editor is on, off or default");
            }
            object.setEditorVisibility(v);
        }
        if (hasAttribute(e, "enabled")) {
            const std::string enabled = attribute(e, "enabled");
            if (enabled != "true" && enabled != "false") {
                return failed(id() + ": enabled is true or false");
            }
            object.setEnabled(enabled == "true");
        }
        if (hasAttribute(e, "selected")) {
            const std::string selected = attribute(e, "selected");
            if (selected != "true" && selected != "false") {
                return failed(id() + ": selected is true or false");
            }
            object.setSelected(selected == "true");
        }
        if (const TiXmlElement* m = e.FirstChildElement("matrix")) {
            HostMatrix matrix;
            context_.at(*m);
            if (!matrixFromAttributes(*m, matrix)) {
                return failed(id() + ": a matrix has off, v1, v2 and v3 vectors");
            }
            // The element is read again only to name what is not finite.
            std::string why;
            if (!(isFinite(matrix.off) && isFinite(matrix.v1) && isFinite(matrix.v2) &&
                  isFinite(matrix.v3)) &&
                !matrixFinite(*m, why)) {
                return failed(id() + ": " + why);
            }
            object.setLocalMatrix(matrix);
        }
        return true;
    }

    bool tags(const TiXmlElement& e, HObject& object) {
        HostTag* previous = nullptr;
        for (const TiXmlElement* t = e.FirstChildElement("tag"); t;
             t = t->NextSiblingElement("tag")) {
            context_.at(*t);
            std::unique_ptr<HostTag> created = host_.createTag(typeOf(*t));
            auto* tag = dynamic_cast<HTag*>(created.get());
            if (tag == nullptr) {
                return failed("the host cannot create a tag of type " + attribute(*t, "type") +
                              " (is the plug-in started?)");
            }
            if (!nodeAttributes(*t, *tag)) {
                return false;
            }
            previous = object.insertTag(std::move(created), previous);
            if (previous == nullptr) {
                return failed(nodeName(*tag) + " cannot be inserted");
            }
            if (!nodeData(*t, *tag, {})) {
                return false;
            }
        }
        return true;
    }

    HeadlessHost& host_;
    std::string& error_;
    int* line_;
    DocumentLoadContext context_;
    Release release_;
};

} // namespace

// --- DocumentLoadContext.

uint64_t DocumentLoadContext::remap(uint64_t fileUid) const {
    const HostNode* n = node(fileUid);
    return n ? n->uid() : 0;
}

HostNode* DocumentLoadContext::node(uint64_t fileUid) const {
    const auto it = nodes_.find(fileUid);
    return it == nodes_.end() ? nullptr : it->second;
}

bool DocumentLoadContext::runLater(std::string& error) {
    for (auto& [line, step] : later_) {
        line_ = line;
        if (!step(error)) {
            return false;
        }
    }
    return true;
}

void DocumentLoadContext::reserve(std::size_t nodes) {
    nodes_.reserve(nodes);
    remapped_.reserve(nodes);
    reserveNodes(nodes);
}

void DocumentLoadContext::add(uint64_t fileUid, HostNode* node) {
    nodes_[fileUid] = node;
    if (node->uid() != fileUid) {
        renamed_[node] = fileUid;
    }
}

uint64_t DocumentLoadContext::fileUid(const HostNode& node) const {
    if (const auto it = renamed_.find(&node); it != renamed_.end()) {
        return it->second;
    }
    const uint64_t uid = node.uid();
    return this->node(uid) == &node ? uid : 0;
}

void DocumentLoadContext::remapLinks(HostContainer& container) const {
    // The links first, then their new values: setting values while walking them is not safe.
    std::vector<std::pair<int32_t, uint64_t>> links;
    for (const auto& [id, value] : container.values()) {
        if (const HostLink* link = value.get<HostLink>()) {
            links.emplace_back(id, link->node);
        }
    }
    for (const auto& [id, node] : links) {
        container.set(id, HostValue(HostLink{remap(node)}));
    }
}

bool DocumentLoadContext::finish(std::string& error) {
    // Links name the nodes by their IDs in the file until every node exists.
    for (HostNode* node : remapped_) {
        remapLinks(node->data());
    }
    return runLater(error);
}

bool DocumentLoadContext::readNodeWith(const TiXmlElement& e, HostNode& node,
                                       const std::function<void(uint64_t)>& restoreUid,
                                       std::string& error) {
    at(e);
    if (!readNodeAttributes(e, node, restoreUid, *this, error)) {
        return false;
    }
    remapLinksLater(node);
    if (const TiXmlElement* data = e.FirstChildElement("data")) {
        if (data->NextSiblingElement("data") != nullptr) {
            error = "node " + numberText(fileUid(node)) + ": <data> is given twice";
            return false;
        }
        // The node keeps the first values it was made with; the file's values go on top.
        std::string why;
        int line = 0;
        if (!readContainerOnto(*data, node.data(), why, &line)) {
            atLine(line);
            error = "node " + numberText(fileUid(node)) + ": " + why;
            return false;
        }
    }
    return true;
}

// --- Helpers.

const char* valueTypeName(HostValueType type) {
    return valueElement(type);
}

bool valueTypeFromName(const std::string& name, HostValueType& type) {
    return valueType(name, type);
}

void setValueAttributes(TiXmlElement& e, const HostValue& value) {
    switch (value.type()) {
    case HostValueType::None:
        break;
    case HostValueType::Bool:
        e.SetAttribute("value", *value.get<bool>() ? "true" : "false");
        break;
    case HostValueType::Int:
        e.SetAttribute("value", *value.get<int32_t>());
        break;
    case HostValueType::Real:
        e.SetAttribute("value", realText(*value.get<Real>()));
        break;
    case HostValueType::Vector:
        e.SetAttribute("value", vectorText(*value.get<Vector>()));
        break;
    case HostValueType::String:
        setTextAttribute(e, "value", *value.get<std::string>());
        break;
    case HostValueType::Filename:
        setTextAttribute(e, "value", value.get<HostFilename>()->text());
        break;
    case HostValueType::Link:
        e.SetAttribute("uid", numberText(value.get<HostLink>()->node));
        break;
    case HostValueType::Custom:
        e.SetAttribute("type", value.get<HostCustomData>()->type);
        e.SetAttribute("hex", hexText(value.get<HostCustomData>()->data));
        break;
    }
}

bool valueFromAttributes(const TiXmlElement& e, HostValueType type, HostValue& value) {
    const std::string text = attribute(e, "value");
    switch (type) {
    case HostValueType::None:
        value = HostValue();
        return true;
    case HostValueType::Bool:
        if (text != "true" && text != "false") {
            return false;
        }
        value = HostValue(text == "true");
        return true;
    case HostValueType::Int: {
        int32_t i = 0;
        if (!parseNumber(text, i)) {
            return false;
        }
        value = HostValue(i);
        return true;
    }
    case HostValueType::Real: {
        Real r = 0;
        if (!parseReal(text, r)) {
            return false;
        }
        value = HostValue(r);
        return true;
    }
    case HostValueType::Vector: {
        Vector v;
        if (!parseVector(text, v)) {
            return false;
        }
        value = HostValue(v);
        return true;
    }
    case HostValueType::String:
    case HostValueType::Filename: {
        std::string s;
        if (!textAttribute(e, "value", s)) {
            return false;
        }
        value = type == HostValueType::String ? HostValue(s) : HostValue(HostFilename(s));
        return true;
    }
    case HostValueType::Link: {
        // uid 0 is the empty link, which a link to a node the file did not hold became.
        uint64_t uid = 0;
        if (!parseNumber(attribute(e, "uid"), uid)) {
            return false;
        }
        value = HostValue(HostLink{uid});
        return true;
    }
    case HostValueType::Custom: {
        HostCustomData custom;
        std::string bytes;
        if (!parseNumber(attribute(e, "type"), custom.type) ||
            !parseHex(attribute(e, "hex"), bytes)) {
            return false;
        }
        custom.data = bytes;
        value = HostValue(custom);
        return true;
    }
    }
    return false;
}

std::string numberText(uint64_t value) {
    return numberTextOf(value);
}

std::string numberText(double value) {
    return numberTextOf(value);
}

bool parseDouble(const std::string& text, double& value) {
    return parseNumber(text, value);
}

bool parseInt32(const std::string& text, int32_t& value) {
    return parseNumber(text, value);
}

bool isFinite(const Vector& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

bool allFinite(const std::vector<Real>& values) {
    return std::all_of(values.begin(), values.end(), [](Real r) { return std::isfinite(r); });
}

bool timeFits(double seconds, int32_t fps, std::string& why) {
    if (!std::isfinite(seconds)) {
        why = "is not a finite number of seconds";
        return false;
    }
    // The host counts frames in 32 bits.
    if (std::fabs(seconds * double(fps)) > double(std::numeric_limits<int32_t>::max()) - 1) {
        why = "is outside the frames the host counts at " + std::to_string(fps) +
              " frames per second";
        return false;
    }
    return true;
}

std::string realText(Real value) {
    return numberTextOf(value);
}

std::string vectorText(const Vector& value) {
    return realText(value.x) + " " + realText(value.y) + " " + realText(value.z);
}

bool parseReal(const std::string& text, Real& value) {
    return parseNumber(text, value);
}

bool parseVector(const std::string& text, Vector& value) {
    // Three numbers and nothing else, without a list of them: matrices hold four per object.
    Real reals[3] = {0, 0, 0};
    std::size_t count = 0;
    const bool numbers = forEachWord(text, [&](const char* begin, const char* end) {
        return count < 3 && parseNumber(begin, end, reals[count++]);
    });
    if (!numbers || count != 3) {
        return false;
    }
    value = Vector(reals[0], reals[1], reals[2]);
    return true;
}

bool parseReals(const std::string& text, std::vector<Real>& values) {
    values.clear();
    return forEachWord(text, [&](const char* begin, const char* end) {
        Real r = 0;
        if (!parseNumber(begin, end, r)) {
            return false;
        }
        values.push_back(r);
        return true;
    });
}

bool parseInts(const std::string& text, std::vector<int64_t>& values) {
    values.clear();
    return forEachWord(text, [&](const char* begin, const char* end) {
        int64_t i = 0;
        if (!parseNumber(begin, end, i)) {
            return false;
        }
        values.push_back(i);
        return true;
    });
}

bool parseUid(const std::string& text, uint64_t& uid) {
    return parseNumber(text, uid) && uid != 0;
}

void setTextAttribute(TiXmlElement& element, const char* name, const std::string& text) {
    if (text.find('\0') == std::string::npos) {
        element.SetAttribute(name, text);
    } else {
        element.SetAttribute(std::string(name) + "-hex", hexText(text));
    }
}

bool textAttribute(const TiXmlElement& element, const char* name, std::string& text) {
    if (const char* plain = element.Attribute(name)) {
        text = plain;
        return true;
    }
    const char* hex = element.Attribute((std::string(name) + "-hex").c_str());
    return hex != nullptr && parseHex(hex, text);
}

void writeContainer(const HostContainer& container, TiXmlElement& element) {
    for (const auto& [id, value] : container.values()) {
        writeValue(id, value, element);
    }
}

bool readContainer(const TiXmlElement& element, HostContainer& container, std::string& error,
                   int* line) {
    HostContainer read;
    if (!readContainerOnto(element, read, error, line)) {
        return false;
    }
    container = read;
    return true;
}

bool readContainerOnto(const TiXmlElement& element, HostContainer& container, std::string& error,
                       int* line) {
    std::set<int32_t> given;
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (line != nullptr) {
            *line = e->Row();
        }
        HostValueType type;
        int32_t id = 0;
        if (!valueType(e->ValueStr(), type)) {
            error = "unknown value element <" + e->ValueStr() + ">";
            return false;
        }
        if (!parseNumber(attribute(*e, "id"), id)) {
            error = "a <" + e->ValueStr() + "> without a numeric id";
            return false;
        }
        if (!given.insert(id).second) {
            error = "the parameter " + std::to_string(id) + " is given twice";
            return false;
        }
        HostValue value;
        if (!valueFromAttributes(*e, type, value)) {
            error = "parameter " + std::to_string(id) + " does not hold a " + e->ValueStr();
            return false;
        }
        if (!valueFinite(value)) {
            error = "parameter " + std::to_string(id) + " holds " + attribute(*e, "value") +
                    ", which is not a finite number";
            return false;
        }
        container.set(id, value);
    }
    return true;
}

TiXmlElement* writeNode(const char* name, HostNode& node) {
    auto* e = new TiXmlElement(name);
    e->SetAttribute("type", node.type());
    e->SetAttribute("uid", numberText(node.uid()));
    setTextAttribute(*e, "name", node.name());
    if (const uint32_t bits = hostNodeBits(node); bits != 0) {
        e->SetAttribute("bits", numberTextOf(bits));
    }
    if (!node.data().empty()) {
        auto* data = new TiXmlElement("data");
        writeContainer(node.data(), *data);
        e->LinkEndChild(data);
    }
    return e;
}

void setMatrixAttributes(TiXmlElement& element, const HostMatrix& m) {
    element.SetAttribute("off", vectorText(m.off));
    element.SetAttribute("v1", vectorText(m.v1));
    element.SetAttribute("v2", vectorText(m.v2));
    element.SetAttribute("v3", vectorText(m.v3));
}

bool matrixFromAttributes(const TiXmlElement& element, HostMatrix& m) {
    return parseVector(attribute(element, "off"), m.off) &&
           parseVector(attribute(element, "v1"), m.v1) &&
           parseVector(attribute(element, "v2"), m.v2) &&
           parseVector(attribute(element, "v3"), m.v3);
}

std::string saveDocumentFile(HDocument& doc) {
    TiXmlDocument xml;
    auto* root = new TiXmlElement(kRoot);
    root->SetAttribute("version", kDocumentFileVersion);
    setTextAttribute(*root, "name", doc.name());
    root->SetAttribute("fps", doc.fps());
    const HostTime time = doc.time();
    const int32_t frame = time.frame(doc.fps());
    if (HostTime::fromFrame(frame, doc.fps()) == time) {
        root->SetAttribute("frame", frame);
    } else {
        root->SetAttribute("time", numberText(time.seconds));
    }
    xml.LinkEndChild(root);
    auto* materials = new TiXmlElement("materials");
    for (HostMaterial* m = doc.firstMaterial(); m != nullptr; m = m->next()) {
        auto* material = static_cast<HMaterial*>(m);
        TiXmlElement* e = nodeElement("material", *material);
        if (material->selected()) {
            e->SetAttribute("selected", "true");
        }
        saveNodeData(*material, *e);
        materials->LinkEndChild(e);
    }
    root->LinkEndChild(materials);
    auto* objects = new TiXmlElement("objects");
    forEachObject(doc.firstObject(),
                  [&](HostObject* o) { saveObject(*static_cast<HObject*>(o), *objects); });
    root->LinkEndChild(objects);
    for (const DocumentSection& section : documentSections()) {
        if (section.applies(doc)) {
            auto* e = new TiXmlElement(section.element);
            section.save(doc, *e);
            root->LinkEndChild(e);
        }
    }
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    xml.Accept(&printer);
    return printer.Str();
}

std::unique_ptr<HDocument>
loadDocumentFileReleasing(HeadlessHost& host, std::string_view text,
                          const std::function<void(std::size_t, std::size_t)>& release) {
    std::string unused;
    Loader ahead(host, unused, nullptr, release);
    return ahead.loadAhead(text);
}

std::unique_ptr<HDocument> loadDocumentFile(HeadlessHost& host, std::string_view text,
                                            std::string& error, int* line) {
    if (line != nullptr) {
        *line = 0;
    }
    {
        // Refusals are left to load(), which names the first fault as it always has.
        std::string unused;
        Loader ahead(host, unused, nullptr);
        if (std::unique_ptr<HDocument> doc = ahead.loadAhead(text)) {
            return doc;
        }
    }
    Loader loader(host, error, line);
    return loader.load(text);
}

} // namespace headless
