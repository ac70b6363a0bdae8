// Document files of the headless host: an XML format of its own (docs/headless-host.md,
// "Document files") that holds every node of a document with its type, unique ID, name, bits and
// every parameter by its numeric ID, the object tree with matrices, visibility, selection, display
// colours, points and polygons, the tags with their UVW coordinates and polygon selections, the
// materials with their shaders, the document's shaders, its render data with the render effects,
// its settings, the view's cameras, the animation tracks and the document's time and frame rate.
// Caches and undo steps are not stored: evaluation rebuilds the caches. Loading, saving and
// loading again loses nothing.
//
// Node data beyond the container slots in by family: a NodeFamily writes and reads one child
// element of the node elements it applies to, a DocumentSection one child element of the
// document (headless/document_file_families.cpp lists them).
#pragma once

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

#include "plugin/host/container.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class HostNode;

namespace headless {

class HDocument;
class HeadlessHost;

// The version the writer writes; the reader refuses others.
constexpr int kDocumentFileVersion = 1;

// What a loader of family data needs besides its element.
class DocumentLoadContext {
public:
    explicit DocumentLoadContext(HeadlessHost& host) : host_(host) {}
    // The host that creates the nodes the file holds.
    HeadlessHost& host() const { return host_; }
    // The unique ID the node that had `fileUid` in the file has now (IDs taken by live nodes are
    // replaced on loading), or 0 for an ID the file does not hold.
    uint64_t remap(uint64_t fileUid) const;
    // The node that had `fileUid` in the file, or null.
    HostNode* node(uint64_t fileUid) const;
    // Runs `step` once every node of the file exists, in the order the steps were added.
    // A step that fails names the line that was being read when it was added.
    void later(std::function<bool(std::string& error)> step) {
        later_.push_back({line_, std::move(step)});
    }

    // Reads what every node element has into `node`, a node the family created (a shader, a
    // render effect): its file ID (kept unless a live node holds it), `name`, `bits` and <data>,
    // whose links are remapped once every node exists. The element's other children are the
    // caller's. False with a reason.
    template <class Node>
    bool readNode(const TiXmlElement& element, Node& node, std::string& error) {
        return readNodeWith(
            element, node, [&node](uint64_t uid) { node.restoreUid(uid); }, error);
    }

    // The ID `node` had in the file (0 for a node the file does not hold): messages name nodes
    // as the file does.
    uint64_t fileUid(const HostNode& node) const;
    // Notes the element being read, so that a refusal names its line.
    void at(const TiXmlNode& element) { line_ = element.Row() + lineBase_; }
    void atLine(int line) { line_ = line + lineBase_; }
    // Used by the loader: the line before the first of the part of the text being read, whose
    // elements count their rows from 1.
    void setLineBase(int base) { lineBase_ = base; }
    int line() const { return line_; }

    // Used by the loader.
    void add(uint64_t fileUid, HostNode* node);
    bool knows(uint64_t fileUid) const { return nodes_.count(fileUid) != 0; }
    // Room for about `nodes` nodes.
    void reserve(std::size_t nodes);
    // Remaps the links of `node`'s container once every node exists.
    void remapLinksLater(HostNode& node) { remapped_.push_back(&node); }
    void remapLinks(HostContainer& container) const;
    bool runLater(std::string& error);
    bool finish(std::string& error);

private:
    bool readNodeWith(const TiXmlElement& element, HostNode& node,
                      const std::function<void(uint64_t)>& restoreUid, std::string& error);

    HeadlessHost& host_;
    int line_ = 0;
    int lineBase_ = 0;
    // The maps of a load are dropped at once with their pool: a document of a million nodes
    // would otherwise free two million entries one by one.
    std::pmr::monotonic_buffer_resource pool_;
    std::pmr::unordered_map<uint64_t, HostNode*> nodes_{&pool_};
    // The file IDs of the nodes that could not keep theirs (a live node had it); every other
    // node's file ID is its ID.
    std::pmr::unordered_map<const HostNode*, uint64_t> renamed_{&pool_};
    std::vector<HostNode*> remapped_;
    std::vector<std::pair<int, std::function<bool(std::string&)>>> later_;
};

// Data of some nodes kept in one child element of their node element (<object>, <tag>,
// <material>).
struct NodeFamily {
    // The child element's name; unique among the families.
    const char* element;
    // Whether `node` has data of this family to save.
    std::function<bool(HostNode& node)> applies;
    std::function<void(HostNode& node, TiXmlElement& element)> save;
    // False with a reason when the element does not fit the node.
    std::function<bool(HostNode& node, const TiXmlElement& element, DocumentLoadContext& context,
                       std::string& error)>
        load;
};

// Document-wide data kept in one child element of the document element.
struct DocumentSection {
    const char* element;
    // Whether the document has data of this section to save.
    std::function<bool(HDocument& doc)> applies;
    std::function<void(HDocument& doc, TiXmlElement& element)> save;
    std::function<bool(HDocument& doc, const TiXmlElement& element, DocumentLoadContext& context,
                       std::string& error)>
        load;
};

// The families and sections of this host (headless/document_file_families.cpp).
const std::vector<NodeFamily>& documentNodeFamilies();
const std::vector<DocumentSection>& documentSections();

// The document as file text.
std::string saveDocumentFile(HDocument& doc);
// A new document from file text, its nodes created through `host` so that each starts with the
// first values of a new node of its kind (plug-in nodes get their plug-in instances and their
// initialisation), and the file's parameters are then set on top. Null with a reason when the
// text is not a document file of this version or names a node type the host cannot create.
// A file is refused when it holds what a host document cannot: numbers that are not finite (in
// parameters, matrices, points, coordinates and keys), times and frame rates outside what the host
// counts, primitives' segment counts and radii outside their limits, an object that is its own
// parent, selections of polygons the object does not have. `line`, when given, is set to the line
// of the element that was refused (0 when the text is no XML or the whole file is refused).
// Messages name nodes by the IDs the file gives them.
std::unique_ptr<HDocument> loadDocumentFile(HeadlessHost& host, std::string_view text,
                                            std::string& error, int* line = nullptr);
// Loads as loadDocumentFile does, from a text its caller can read again, letting the caller give
// the text's memory back as the objects are made: `release(begin, end)` is called on the calling
// thread, in order, with ranges of the text that the load never reads again. Null, with nothing
// to say why, when the text is not loaded this way (also when it is refused): the caller then
// reads the text afresh and loads it with loadDocumentFile, which gives the reason and line.
std::unique_ptr<HDocument>
loadDocumentFileReleasing(HeadlessHost& host, std::string_view text,
                          const std::function<void(std::size_t begin, std::size_t end)>& release);

// --- Helpers for families: value texts that read back exactly.
// Reals in the shortest form that reads back as the same float; vectors as three of them.
std::string realText(Real value);
std::string vectorText(const Vector& value);
bool parseReal(const std::string& text, Real& value);
// Whether `seconds` is a time the host can hold at `fps` (finite, its frame within 32 bits);
// false with the reason ("is not a finite number of seconds", ...).
bool timeFits(double seconds, int32_t fps, std::string& why);
// Whether every number is finite.
bool isFinite(const Vector& value);
bool allFinite(const std::vector<Real>& values);
bool parseVector(const std::string& text, Vector& value);
// Blank-separated numbers; false on anything else.
bool parseReals(const std::string& text, std::vector<Real>& values);
bool parseInts(const std::string& text, std::vector<int64_t>& values);
bool parseUid(const std::string& text, uint64_t& uid);
bool parseDouble(const std::string& text, double& value);
bool parseInt32(const std::string& text, int32_t& value);
// Integers and doubles in the shortest form that reads back exactly.
std::string numberText(uint64_t value);
std::string numberText(double value);
// Texts of any bytes: as the attribute `name`, or hex-encoded as `name`-hex when they hold a NUL.
void setTextAttribute(TiXmlElement& element, const char* name, const std::string& text);
bool textAttribute(const TiXmlElement& element, const char* name, std::string& text);
// One value in the attributes of `element`: "value" (texts, numbers, vectors), "uid" (links),
// "type" and "hex" (custom data). The value's type is kept by the caller, by name
// ("none", "bool", "int", "real", "vector", "string", "filename", "link", "custom").
const char* valueTypeName(HostValueType type);
bool valueTypeFromName(const std::string& name, HostValueType& type);
void setValueAttributes(TiXmlElement& element, const HostValue& value);
bool valueFromAttributes(const TiXmlElement& element, HostValueType type, HostValue& value);
// A container as the children of `element`, one element per value; read back with its links
// still in the file's IDs (the loader remaps every container link at the end).
void writeContainer(const HostContainer& container, TiXmlElement& element);
bool readContainer(const TiXmlElement& element, HostContainer& container, std::string& error,
                   int* line = nullptr);
// The values of `element` set on top of what `container` holds (a new node's first values); the
// values it does not name stay. False with a reason, `container` then partly set.
// `line`, when given, is set to the line of the value that was refused.
bool readContainerOnto(const TiXmlElement& element, HostContainer& container, std::string& error,
                       int* line = nullptr);
// A node element named `name` with what every node has: `type`, `uid`, `name`, `bits` (when any
// is set) and <data> (when the container holds anything). Read back with
// DocumentLoadContext::readNode.
TiXmlElement* writeNode(const char* name, HostNode& node);
// A matrix as the attributes `off`, `v1`, `v2` and `v3` of `element`; false when one is missing
// or no vector.
void setMatrixAttributes(TiXmlElement& element, const HostMatrix& matrix);
bool matrixFromAttributes(const TiXmlElement& element, HostMatrix& matrix);

} // namespace headless
