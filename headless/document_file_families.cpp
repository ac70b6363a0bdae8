// The node families and document sections of the document file: data beyond a node's container
// and the document's own attributes. To add a family, append an entry to the list: the child
// element's name, which nodes carry it, how it is written and how it is read back (links
// between nodes are remapped through the load context, in a `later` step when they may point
// at nodes the file holds further on). docs/headless-host.md lists the elements.
#include "headless/document.h"
#include "headless/document_file.h"
#include "headless/host.h"
#include "plugin/host/host_ids.h"

#include <cmath>
#include <limits>

namespace headless {

namespace {

// Returns null when the node is not an HObject. Each family's `applies` and `load` check for that
// null; `save` dereferences the result directly.
HObject* asObject(HostNode& node) {
    return dynamic_cast<HObject*>(&node);
}

// Returns null when the node is not an HTag. The UVW and selection families go further and require
// the tag to expose their own data.
HTag* asTag(HostNode& node) {
    return dynamic_cast<HTag*>(&node);
}

// GetText is null for an element with no text, such as an empty list. That case is parsed as the
// empty string instead.
const char* textOf(const TiXmlElement& e) {
    return e.GetText() ? e.GetText() : "";
}

// The element's `count` attribute; false when it is missing or no number of at least 0.
bool countOf(const TiXmlElement& e, std::size_t& count) {
    // Parsing into 32 bits keeps a count below 2^31. A missing attribute is parsed as the empty
    // text. For example, count="3" gives 3, while count="-1" and count="x" both return false.
    int32_t n = 0;
    if (!parseInt32(e.Attribute("count") ? e.Attribute("count") : "", n) || n < 0) {
        return false;
    }
    count = std::size_t(n);
    return true;
}

// --- points and polygons of an object, in object coordinates.

NodeFamily pointsFamily() {
    // Writes the points as one text of blank-separated coordinates, with the point count as an
    // attribute. For example, two points become count="2" and six numbers.
    NodeFamily f;
    f.element = "points";
    f.applies = [](HostNode& node) {
        HObject* o = asObject(node);
        return o != nullptr && !o->points().empty();
    };
    f.save = [](HostNode& node, TiXmlElement& e) {
        const std::vector<Vector>& points = asObject(node)->points();
        std::string text;
        for (const Vector& p : points) {
            text += (text.empty() ? "" : " ") + vectorText(p);
        }
        e.SetAttribute("count", int(points.size()));
        e.LinkEndChild(new TiXmlText(text));
    };
    // The checks run in order: the text must split into triples, every number must be finite, and
    // the count must match. The object's points are replaced only after all three pass.
    f.load = [](HostNode& node, const TiXmlElement& e, DocumentLoadContext&, std::string& error) {
        HObject* o = asObject(node);
        std::vector<Real> reals;
        if (o == nullptr || !parseReals(e.GetText() ? e.GetText() : "", reals) ||
            reals.size() % 3 != 0) {
            error = "points are three numbers each";
            return false;
        }
        if (!allFinite(reals)) {
            error = "points are finite numbers";
            return false;
        }
        // For example, seven numbers fail the triple check above, while count="3" with six numbers
        // fails here.
        int32_t count = 0;
        if (!parseInt32(e.Attribute("count") ? e.Attribute("count") : "", count) ||
            std::size_t(count) * 3 != reals.size()) {
            error = "the count does not match the points";
            return false;
        }
        std::vector<Vector> points;
        points.reserve(reals.size() / 3);
        for (std::size_t i = 0; i < reals.size(); i += 3) {
            points.emplace_back(reals[i], reals[i + 1], reals[i + 2]);
        }
        o->setPoints(std::move(points));
        return true;
    };
    return f;
}

// Polygons are stored as four point indices each (a, b, c, d), with the polygon count as an
// attribute.
NodeFamily polygonsFamily() {
    NodeFamily f;
    f.element = "polygons";
    f.applies = [](HostNode& node) {
        HObject* o = asObject(node);
        return o != nullptr && !o->polygons().empty();
    };
    f.save = [](HostNode& node, TiXmlElement& e) {
        const std::vector<HostPolygon>& polygons = asObject(node)->polygons();
        std::string text;
        for (const HostPolygon& p : polygons) {
            text += (text.empty() ? "" : " ") + std::to_string(p.a) + " " + std::to_string(p.b) +
                    " " + std::to_string(p.c) + " " + std::to_string(p.d);
        }
        e.SetAttribute("count", int(polygons.size()));
        e.LinkEndChild(new TiXmlText(text));
    };
    // The shape and the count are checked at once. Whether the indices fit the points is deferred,
    // because the <points> element may follow this one.
    f.load = [](HostNode& node, const TiXmlElement& e, DocumentLoadContext& context,
                std::string& error) {
        HObject* o = asObject(node);
        std::vector<int64_t> ints;
        if (o == nullptr || !parseInts(e.GetText() ? e.GetText() : "", ints) ||
            ints.size() % 4 != 0) {
            error = "polygons are four point indices each";
            return false;
        }
        int32_t count = 0;
        if (!parseInt32(e.Attribute("count") ? e.Attribute("count") : "", count) ||
            std::size_t(count) * 4 != ints.size()) {
            error = "the count does not match the polygons";
            return false;
        }
        std::vector<HostPolygon> polygons;
        polygons.reserve(ints.size() / 4);
        for (std::size_t i = 0; i < ints.size(); i += 4) {
            polygons.push_back({int32_t(ints[i]), int32_t(ints[i + 1]), int32_t(ints[i + 2]),
                                int32_t(ints[i + 3])});
        }
        // Checked once the points are read too, whatever their order in the file: an index
        // outside the points would make every reader of the mesh read outside it.
        context.later([o, ints, uid = context.fileUid(*o)](std::string& why) {
            // The object's point count is read when the step runs, so after every element has been
            // loaded. For example, with 4 points, index 4 is refused and 0 to 3 are accepted.
            const int64_t points = int64_t(o->points().size());
            for (int64_t index : ints) {
                if (index < 0 || index >= points) {
                    why = "object " + numberText(uid) + ": the polygon index " +
                          std::to_string(index) + " is outside its " + std::to_string(points) +
                          " points";
                    return false;
                }
            }
            return true;
        });
        // The polygons are set before the deferred check runs. A failing step makes the whole load
        // fail, so the object is never kept with indices outside its points.
        o->setPolygons(std::move(polygons));
        return true;
    };
    return f;
}

// --- an object's display colour.

NodeFamily displayFamily() {
    NodeFamily f;
    f.element = "display";
    // Nothing is written for a colour equal to a default HostDisplayColour. A loaded object then
    // keeps the colour its new node started with.
    f.applies = [](HostNode& node) {
        HObject* o = asObject(node);
        return o != nullptr && !(o->displayColour() == HostDisplayColour());
    };
    f.save = [](HostNode& node, TiXmlElement& e) {
        const HostDisplayColour colour = asObject(node)->displayColour();
        e.SetAttribute("mode", colour.mode);
        e.SetAttribute("colour", vectorText(colour.colour));
        e.SetAttribute("see-through", colour.seeThrough ? "true" : "false");
    };
    // All three attributes are required. `see-through` must be exactly "true" or "false"; a
    // missing attribute reads as "" and is refused.
    f.load = [](HostNode& node, const TiXmlElement& e, DocumentLoadContext&, std::string& error) {
        HObject* o = asObject(node);
        HostDisplayColour colour;
        const std::string seeThrough = e.Attribute("see-through") ? e.Attribute("see-through") : "";
        if (o == nullptr ||
            !parseInt32(e.Attribute("mode") ? e.Attribute("mode") : "", colour.mode) ||
            !parseVector(e.Attribute("colour") ? e.Attribute("colour") : "", colour.colour) ||
            (seeThrough != "true" && seeThrough != "false")) {
            error = "a display colour has a mode, a colour and see-through true or false";
            return false;
        }
        colour.seeThrough = seeThrough == "true";
        o->setDisplayColour(colour);
        return true;
    };
    return f;
}

// --- the coordinates of a UVW tag: four corners of three numbers per polygon.

NodeFamily uvwFamily() {
    // Each polygon has four corners of three numbers, which makes twelve reals per entry.
    NodeFamily f;
    f.element = "uvw";
    // A tag counts only if it exposes UVW data and that data is not empty.
    f.applies = [](HostNode& node) {
        HTag* t = asTag(node);
        return t != nullptr && t->uvwData() != nullptr && !t->uvwData()->empty();
    };
    f.save = [](HostNode& node, TiXmlElement& e) {
        const std::vector<HostUvw>& uvw = *asTag(node)->uvwData();
        std::string text;
        for (const HostUvw& p : uvw) {
            for (const Vector* corner : {&p.a, &p.b, &p.c, &p.d}) {
                text += (text.empty() ? "" : " ") + vectorText(*corner);
            }
        }
        e.SetAttribute("count", int(uvw.size()));
        e.LinkEndChild(new TiXmlText(text));
    };
    // The count comes first and the numbers must be exactly twelve per polygon. For example,
    // count="2" needs 24 numbers. Their finiteness is checked before the tag's coordinates are
    // touched.
    f.load = [](HostNode& node, const TiXmlElement& e, DocumentLoadContext&, std::string& error) {
        HTag* t = asTag(node);
        std::vector<HostUvw>* uvw = t ? t->uvwData() : nullptr;
        std::vector<Real> reals;
        std::size_t count = 0;
        if (uvw == nullptr) {
            error = "only UVW tags hold coordinates";
            return false;
        }
        if (!parseReals(textOf(e), reals) || !countOf(e, count) || count * 12 != reals.size()) {
            error = "a count of polygons and twelve numbers for each";
            return false;
        }
        if (!allFinite(reals)) {
            error = "coordinates are finite numbers";
            return false;
        }
        // The existing coordinates are dropped first, so the file's list replaces the ones the new
        // tag started with instead of adding to them.
        uvw->clear();
        uvw->reserve(count);
        for (std::size_t i = 0; i < reals.size(); i += 12) {
            const Real* r = &reals[i];
            uvw->push_back(
                {{r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]}, {r[9], r[10], r[11]}});
        }
        return true;
    };
    return f;
}

// --- the polygons a polygon selection tag selects, ascending.

NodeFamily selectionFamily() {
    NodeFamily f;
    f.element = "selection";
    f.applies = [](HostNode& node) {
        HTag* t = asTag(node);
        return t != nullptr && t->polygonSelection() != nullptr && !t->polygonSelection()->empty();
    };
    // The indices are written in the order `indices()` yields them, with the selection's own count
    // as the attribute.
    f.save = [](HostNode& node, TiXmlElement& e) {
        const HostPolygonSelection& selection = *asTag(node)->polygonSelection();
        std::string text;
        for (int32_t index : selection.indices()) {
            text += (text.empty() ? "" : " ") + std::to_string(index);
        }
        e.SetAttribute("count", selection.count());
        e.LinkEndChild(new TiXmlText(text));
    };
    f.load = [](HostNode& node, const TiXmlElement& e, DocumentLoadContext&, std::string& error) {
        HTag* t = asTag(node);
        HostPolygonSelection* selection = t ? t->polygonSelection() : nullptr;
        std::vector<int64_t> indices;
        std::size_t count = 0;
        if (selection == nullptr) {
            error = "only polygon selection tags select polygons";
            return false;
        }
        // The count must equal the number of indices in the text, duplicates included.
        if (!parseInts(textOf(e), indices) || !countOf(e, count) || count != indices.size()) {
            error = "a count of polygon indices and the indices";
            return false;
        }
        // The selection is emptied before the indices are added, so a refusal part-way leaves only
        // the indices that came before the refused one.
        selection->clear();
        // A polygon object's selection holds only polygons it has.
        const HostObject* object = t->object();
        // A tag on anything other than a polygon object gets a limit of 2^31. Only the 32-bit
        // range check then applies. For example, an object with 6 polygons refuses index 6 here.
        const int64_t polygons =
            object != nullptr && object->type() == HostType::kPolygonObject
                ? int64_t(static_cast<const HObject*>(object)->polygons().size())
                : int64_t(std::numeric_limits<int32_t>::max()) + 1;
        for (int64_t index : indices) {
            // Checking this first keeps the int32_t cast below from wrapping large or negative
            // values.
            if (index < 0 || index > std::numeric_limits<int32_t>::max()) {
                error = "the polygon index " + std::to_string(index) + " is no polygon";
                return false;
            }
            if (index >= polygons) {
                error = "the polygon index " + std::to_string(index) + " is outside the object's " +
                        std::to_string(polygons) + " polygons";
                return false;
            }
            selection->select(int32_t(index));
        }
        return true;
    };
    return f;
}

// --- shaders, of a material or of the document: <shader> node elements in the order they were
// inserted.

void saveShaders(const std::vector<std::unique_ptr<HShader>>& shaders, TiXmlElement& e) {
    // Each shader is written as a full node element, in the order the vector holds them.
    for (const auto& shader : shaders) {
        e.LinkEndChild(writeNode("shader", *shader));
    }
}

// Creates every shader of the element and hands it to `insert`.
bool loadShaders(const TiXmlElement& e, DocumentLoadContext& context,
                 const std::function<bool(std::unique_ptr<HostShader>)>& insert,
                 std::string& error) {
    // Every child must be a <shader> with a numeric type. Any other element stops the load.
    for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) {
        int32_t type = 0;
        if (c->ValueStr() != "shader" ||
            !parseInt32(c->Attribute("type") ? c->Attribute("type") : "", type)) {
            error = "a <shaders> holds <shader> elements with a type";
            return false;
        }
        // The shader is created through the host, so it starts with the first values of its kind.
        // The file's values are then set on top.
        std::unique_ptr<HostShader> created = context.host().createShader(type);
        // A shader of another class is refused as well as a missing one: readNode and the insert
        // both need an HShader.
        auto* shader = dynamic_cast<HShader*>(created.get());
        if (shader == nullptr) {
            error = "the host cannot create a shader of type " + std::to_string(type) +
                    " (is the plug-in started?)";
            return false;
        }
        // readNode restores the file ID, name, bits and <data>. Links inside the data are remapped
        // later.
        if (!context.readNode(*c, *shader, error)) {
            return false;
        }
        // Ownership moves into `insert`. If the owner refuses the shader, the load fails and the
        // shader is named by the ID it now has.
        if (!insert(std::move(created))) {
            error = "shader " + numberText(shader->uid()) + " cannot be inserted";
            return false;
        }
    }
    return true;
}

NodeFamily materialShadersFamily() {
    NodeFamily f;
    f.element = "shaders";
    // Only materials that own at least one shader write a <shaders> element.
    f.applies = [](HostNode& node) {
        auto* m = dynamic_cast<HMaterial*>(&node);
        return m != nullptr && !m->shaders().empty();
    };
    f.save = [](HostNode& node, TiXmlElement& e) {
        saveShaders(dynamic_cast<HMaterial&>(node).shaders(), e);
    };
    f.load = [](HostNode& node, const TiXmlElement& e, DocumentLoadContext& context,
                std::string& error) {
        // A <shaders> element under any node that is not a material is refused.
        auto* m = dynamic_cast<HMaterial*>(&node);
        if (m == nullptr) {
            error = "only materials own shaders";
            return false;
        }
        // The material appends each shader in file order. A null from insertShader counts as a
        // refusal.
        return loadShaders(
            e, context,
            [m](std::unique_ptr<HostShader> s) { return m->insertShader(std::move(s)) != nullptr; },
            error);
    };
    return f;
}

// This shares the element name "shaders" with the material family. That causes no clash: this one
// is a child of the document element, the other a child of a material's node element.
DocumentSection documentShadersSection() {
    DocumentSection s;
    s.element = "shaders";
    // A document with no shaders writes no <shaders> element.
    s.applies = [](HDocument& doc) { return !doc.shaders().empty(); };
    s.save = [](HDocument& doc, TiXmlElement& e) { saveShaders(doc.shaders(), e); };
    s.load = [](HDocument& doc, const TiXmlElement& e, DocumentLoadContext& context,
                std::string& error) {
        return loadShaders(
            e, context,
            [&doc](std::unique_ptr<HostShader> sh) {
                return doc.insertShader(std::move(sh)) != nullptr;
            },
            error);
    };
    return s;
}

// --- the render data: its own node element (image size and the host's render parameters) with
// its render effects in order, each with its type, bits (4: switched off) and parameters. A
// document without render data says so, so that loading does not give it the new one's.

DocumentSection renderDataSection() {
    DocumentSection s;
    s.element = "render-data";
    // The section is always written. A document without render data then records that, and loading
    // does not leave it with the render data a new document starts with.
    s.applies = [](HDocument&) { return true; };
    s.save = [](HDocument& doc, TiXmlElement& e) {
        HRenderData* renderData = doc.renderData();
        if (renderData == nullptr) {
            e.SetAttribute("none", "true");
            return;
        }
        // writeNode builds a separate node element whose attributes and children are copied onto
        // `e`. The unique_ptr then frees that temporary element.
        std::unique_ptr<TiXmlElement> node(writeNode("render-data", *renderData));
        for (const TiXmlAttribute* a = node->FirstAttribute(); a; a = a->Next()) {
            e.SetAttribute(a->Name(), a->Value());
        }
        for (const TiXmlElement* c = node->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // InsertEndChild copies the child, because the original still belongs to the temporary
            // node element.
            e.InsertEndChild(*c);
        }
        for (const auto& effect : renderData->effects()) {
            e.LinkEndChild(writeNode("effect", *effect));
        }
    };
    s.load = [](HDocument& doc, const TiXmlElement& e, DocumentLoadContext& context,
                std::string& error) {
        // "none" must be exactly "true" and the element must have no children. Any other value, or
        // effects beside it, is refused.
        if (e.Attribute("none") != nullptr) {
            if (std::string(e.Attribute("none")) != "true" || e.FirstChildElement() != nullptr) {
                error = "none is true and leaves the document without render data";
                return false;
            }
            doc.setRenderData(nullptr);
            return true;
        }
        int32_t type = 0;
        // A missing or unparsable type is refused the same way as a wrong one.
        if (!parseInt32(e.Attribute("type") ? e.Attribute("type") : "", type) ||
            type != HostType::kRenderData) {
            error = "the render data is of type " + std::to_string(HostType::kRenderData);
            return false;
        }
        // An existing render data object, such as the one a new document has, is reused. Only a
        // document without one gets a fresh object.
        if (doc.renderData() == nullptr) {
            doc.setRenderData(std::make_unique<HRenderData>());
        }
        HRenderData& renderData = *doc.renderData();
        // This reads the file ID, name, bits and <data> of the render data itself. The loop below
        // therefore skips <data>.
        if (!context.readNode(e, renderData, error)) {
            return false;
        }
        // Holds the effect inserted last. Each new effect is handed to insertVideoPost together
        // with it, and the returned pointer becomes the next `previous`.
        HostVideoPost* previous = nullptr;
        for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (c->ValueStr() == "data") {
                continue;
            }
            int32_t effectType = 0;
            if (c->ValueStr() != "effect" ||
                !parseInt32(c->Attribute("type") ? c->Attribute("type") : "", effectType)) {
                error = "the render data holds <data> and <effect> elements with a type";
                return false;
            }
            // Each effect is created through the host by type, so plug-in effects get their
            // instances before the file's values are read onto them.
            std::unique_ptr<HostVideoPost> created = context.host().createVideoPost(effectType);
            auto* effect = dynamic_cast<HVideoPost*>(created.get());
            if (effect == nullptr) {
                error = "the host cannot create a render effect of type " +
                        std::to_string(effectType) + " (is the plug-in started?)";
                return false;
            }
            if (!context.readNode(*c, *effect, error)) {
                return false;
            }
            previous = renderData.insertVideoPost(std::move(created), previous);
        }
        return true;
    };
    return s;
}

// --- the document's settings container.

DocumentSection settingsSection() {
    DocumentSection s;
    s.element = "settings";
    s.applies = [](HDocument& doc) { return !doc.settings().empty(); };
    s.save = [](HDocument& doc, TiXmlElement& e) { writeContainer(doc.settings(), e); };
    s.load = [](HDocument& doc, const TiXmlElement& e, DocumentLoadContext& context,
                std::string& error) {
        // The settings are read into a fresh container and assigned only on success, so a refused
        // file leaves the document's settings untouched.
        HostContainer settings;
        int line = 0;
        if (!readContainer(e, settings, error, &line)) {
            // readContainer reports the line of the refused value, and that line is passed to the
            // context.
            context.atLine(line);
            return false;
        }
        doc.settings() = settings;
        // The settings' links still hold file IDs. They are remapped once every node exists. The
        // step holds `doc` and `context` by reference.
        context.later([&doc, &context](std::string&) {
            context.remapLinks(doc.settings());
            return true;
        });
        return true;
    };
    return s;
}

// --- the view: the object it looks through, and its own camera's place and parameters.

bool editorCameraMoved(HDocument& doc) {
    // The editor camera counts as moved once its local matrix differs from a default HostMatrix or
    // its container holds any value.
    const HostObject* camera = doc.view().editorCamera();
    return camera->localMatrix() != HostMatrix() || !camera->data().empty();
}

DocumentSection viewSection() {
    DocumentSection s;
    s.element = "view";
    // The view is written only if a scene camera is set or the editor camera has changed from its
    // defaults.
    s.applies = [](HDocument& doc) {
        return doc.view().sceneCamera() != nullptr || editorCameraMoved(doc);
    };
    s.save = [](HDocument& doc, TiXmlElement& e) {
        if (HostObject* camera = doc.view().sceneCamera()) {
            // The scene camera is written by its ID. On loading, that ID is looked up among the
            // file's nodes.
            e.SetAttribute("camera", numberText(camera->uid()));
        }
        if (editorCameraMoved(doc)) {
            HostObject* editor = doc.view().editorCamera();
            auto* element = new TiXmlElement("editor-camera");
            auto* matrix = new TiXmlElement("matrix");
            setMatrixAttributes(*matrix, editor->localMatrix());
            element->LinkEndChild(matrix);
            if (!editor->data().empty()) {
                auto* data = new TiXmlElement("data");
                writeContainer(editor->data(), *data);
                element->LinkEndChild(data);
            }
            e.LinkEndChild(element);
        }
    };
    s.load = [](HDocument& doc, const TiXmlElement& e, DocumentLoadContext& context,
                std::string& error) {
        // The camera's ID must name a node of the file that is an object. An unparsable ID gives
        // null and is refused the same way.
        if (e.Attribute("camera") != nullptr) {
            uint64_t uid = 0;
            HostNode* node = parseUid(e.Attribute("camera"), uid) ? context.node(uid) : nullptr;
            if (node == nullptr || node->toObject() == nullptr) {
                error = "the view's camera is no object of the file";
                return false;
            }
            doc.view().setSceneCamera(node->toObject());
        }
        for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) {
            // Any second child makes `c` differ from the first element, so at most one
            // <editor-camera> is accepted.
            if (c->ValueStr() != "editor-camera" || c != e.FirstChildElement()) {
                error = "the view holds one <editor-camera>";
                return false;
            }
            HostObject* editor = doc.view().editorCamera();
            HostMatrix matrix;
            const TiXmlElement* m = c->FirstChildElement("matrix");
            // A <matrix> child is required. matrixFromAttributes fails when any of off, v1, v2 or
            // v3 is missing or not a vector.
            if (m == nullptr || !matrixFromAttributes(*m, matrix)) {
                error = "the editor camera has a matrix with off, v1, v2 and v3 vectors";
                return false;
            }
            if (!isFinite(matrix.off) || !isFinite(matrix.v1) || !isFinite(matrix.v2) ||
                !isFinite(matrix.v3)) {
                error = "the editor camera's matrix holds numbers that are not finite";
                return false;
            }
            editor->setLocalMatrix(matrix);
            // Its first values stay unless the file sets them.
            if (const TiXmlElement* d = c->FirstChildElement("data");
                d != nullptr && !readContainerOnto(*d, editor->data(), error)) {
                return false;
            }
            // The editor camera's links are remapped with the other containers once every node
            // exists.
            context.later([editor, &context](std::string&) {
                context.remapLinks(editor->data());
                return true;
            });
        }
        return true;
    };
    return s;
}

// --- animation tracks with their keys.

void saveKey(const AnimationKey& key, int32_t fps, TiXmlElement& track) {
    auto* e = new TiXmlElement("key");
    // A key is written as a frame only if that frame converts back to exactly its time at the
    // document's rate. Any other time is written in seconds. For example, a time exactly on frame
    // 10 at 25 fps goes out as frame="10".
    const int32_t frame = HostTime{key.time}.frame(fps);
    if (HostTime::fromFrame(frame, fps).seconds == key.time) {
        e->SetAttribute("frame", frame);
    } else {
        e->SetAttribute("time", numberText(key.time));
    }
    e->SetAttribute("type", valueTypeName(key.value.type()));
    setValueAttributes(*e, key.value);
    // Linear is the default on loading, so it is not written.
    if (key.interpolation != Interpolation::Linear) {
        e->SetAttribute("interpolation", interpolationName(key.interpolation));
    }
    track.LinkEndChild(e);
}

bool loadKey(const TiXmlElement& e, int32_t fps, const DocumentLoadContext& context,
             AnimationTrack& track, std::string& error) {
    double time = 0;
    int32_t frame = 0;
    // A `time` attribute takes precedence over `frame`. A time must pass timeFits at the
    // document's rate. A frame is converted to seconds at that same rate.
    if (e.Attribute("time") != nullptr) {
        std::string why;
        if (!parseDouble(e.Attribute("time"), time)) {
            error = "a key's time is a number of seconds";
            return false;
        }
        if (!timeFits(time, fps, why)) {
            error = "a key's time " + std::string(e.Attribute("time")) + " " + why;
            return false;
        }
    } else if (e.Attribute("frame") != nullptr && parseInt32(e.Attribute("frame"), frame)) {
        time = HostTime::fromFrame(frame, fps).seconds;
    } else {
        error = "a key has a frame or a time";
        return false;
    }
    HostValueType type;
    HostValue value;
    if (!valueTypeFromName(e.Attribute("type") ? e.Attribute("type") : "", type) ||
        !valueFromAttributes(e, type, value)) {
        error = "a key has a type and a value of that type";
        return false;
    }
    // Only real and vector values are checked for finiteness; other value types pass as read.
    if ((value.get<Real>() != nullptr && !std::isfinite(*value.get<Real>())) ||
        (value.get<Vector>() != nullptr && !isFinite(*value.get<Vector>()))) {
        error = "a key's value " + std::string(e.Attribute("value")) + " is not finite";
        return false;
    }
    // A link in a key is remapped at once. remap gives 0 for an ID the file does not hold.
    if (const HostLink* link = value.get<HostLink>()) {
        value = HostValue(HostLink{context.remap(link->node)});
    }
    Interpolation interpolation = Interpolation::Linear;
    if (e.Attribute("interpolation") != nullptr &&
        !interpolationFromName(e.Attribute("interpolation"), interpolation)) {
        error = "a key's interpolation is linear or step";
        return false;
    }
    // The key is set on the track at its time in seconds, with its interpolation.
    track.setKey(time, value, interpolation);
    return true;
}

DocumentSection animationSection() {
    DocumentSection s;
    s.element = "animation";
    // The section is written only if some track's node is still found in the document.
    s.applies = [](HDocument& doc) {
        for (const AnimationTrack& t : doc.animation().tracks()) {
            if (doc.findNode(t.node) != nullptr) {
                return true;
            }
        }
        return false;
    };
    s.save = [](HDocument& doc, TiXmlElement& e) {
        for (const AnimationTrack& t : doc.animation().tracks()) {
            // Tracks of nodes that are gone are not the document's any more.
            if (doc.findNode(t.node) == nullptr) {
                continue;
            }
            auto* track = new TiXmlElement("track");
            // The node is written by its live ID, which is the ID the saved file gives that node.
            track->SetAttribute("node", numberText(t.node));
            track->SetAttribute("target", trackTargetName(t.target));
            if (t.target == TrackTarget::Parameter) {
                track->SetAttribute("parameter", t.parameter);
            }
            for (const AnimationKey& key : t.keys) {
                saveKey(key, doc.fps(), *track);
            }
            e.LinkEndChild(track);
        }
    };
    s.load = [](HDocument& doc, const TiXmlElement& e, DocumentLoadContext& context,
                std::string& error) {
        for (const TiXmlElement* t = e.FirstChildElement(); t; t = t->NextSiblingElement()) {
            // Recording the track's element means a refusal reports its line. Each key below
            // records its own line the same way.
            context.at(*t);
            uint64_t uid = 0;
            TrackTarget target;
            int32_t parameter = 0;
            if (t->ValueStr() != "track" ||
                !parseUid(t->Attribute("node") ? t->Attribute("node") : "", uid) ||
                !trackTargetFromName(t->Attribute("target") ? t->Attribute("target") : "",
                                     target)) {
                error = "a <track> has a node and a target (position, rotation, scale or "
                        "parameter)";
                return false;
            }
            // The node is looked up by its file ID. A track naming a node the file does not hold
            // is refused.
            if (context.node(uid) == nullptr) {
                error = "a track of the node " + numberText(uid) + ", which the file does not hold";
                return false;
            }
            // The parameter attribute is read only for parameter tracks. Other targets keep
            // parameter 0.
            if (target == TrackTarget::Parameter &&
                !parseInt32(t->Attribute("parameter") ? t->Attribute("parameter") : "",
                            parameter)) {
                error = "a parameter track names its parameter";
                return false;
            }
            // The track is fetched by the node's current ID, because that is what the loaded
            // document uses.
            AnimationTrack& track = doc.animation().track(context.remap(uid), target, parameter);
            for (const TiXmlElement* k = t->FirstChildElement(); k; k = k->NextSiblingElement()) {
                context.at(*k);
                // loadKey sets its own reason. A child that is not <key> leaves `error` empty, and
                // that case gets the generic message.
                if (k->ValueStr() != "key" || !loadKey(*k, doc.fps(), context, track, error)) {
                    if (error.empty()) {
                        error = "a <track> holds only <key> elements";
                    }
                    return false;
                }
            }
        }
        return true;
    };
    return s;
}

} // namespace

const std::vector<NodeFamily>& documentNodeFamilies() {
    // The list is built once, on the first call, and shared by every later call. To add a family,
    // add its entry here.
    static const std::vector<NodeFamily> families = {
        pointsFamily(), polygonsFamily(),  displayFamily(),
        uvwFamily(),    selectionFamily(), materialShadersFamily(),
    };
    return families;
}

const std::vector<DocumentSection>& documentSections() {
    // Like the families, the list is built once on the first call. Each entry names a distinct
    // child element of the document element.
    static const std::vector<DocumentSection> sections = {
        viewSection(),       animationSection(),       settingsSection(),
        renderDataSection(), documentShadersSection(),
    };
    return sections;
}

} // namespace headless
