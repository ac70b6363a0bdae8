// Geometry elements: mesh, model, exit_portal and sphere. Mesh files are named by object index, so
// an instance that meets an object index again points at the mesh file already written.
#include "export/exporter.h"

#include "objects/exit_portal_tag_ids.h"
#include "objects/subdivision_tag_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/polygon_object.h"
#include "plugin/host/tag.h"
#include "plugin/plugin_ids.h"
#include "util/fixed_text.h"
#include "util/xml_comment.h"
#include "util/xml_print.h"

#include <charconv>
#include <string_view>

// Any value whose text comes out as -0.00000000, such as -0.000000004, loses its leading sign;
// every other text is returned exactly as writeFixed wrote it.
std::string matrixEntryText(float value) {
    char buffer[kFixedTextCapacity];
    const char* end = writeFixed(buffer, value, 8, 0);
    // Values that round to zero print without a sign.
    const char* begin =
        std::string_view(buffer, std::size_t(end - buffer)) == "-0.00000000" ? buffer + 1 : buffer;
    return std::string(begin, end);
}

// For baseName_ my.room and index 7 the name is my.room-7.zvmesh; sixteen characters of buffer
// hold any int32_t, since -2147483648 is eleven.
HostFilename ZarvexSceneExporter::meshFileName(int32_t index) const {
    // Appended rather than set as a suffix: in a base name with a dot ("my.room") the text after
    // it would count as a suffix, and every mesh file would get the same name.
    std::string name;
    name.reserve(baseName_.size() + 20);
    name += baseName_;
    name += '-';
    char digits[16];
    // to_chars writes the decimal digits without a terminator, and its ptr marks where the
    // appended text ends.
    name.append(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
    name += ".zvmesh";
    return HostFilename(std::move(name));
}

HostFilename ZarvexSceneExporter::meshFilePath(const HostFilename& meshFile) const {
    return modelsDirectory_ + meshFile;
}

// Indices outside meshWritten_, negative ones included, read as Pending. Because setMeshState
// ignores negative indices, such an object stays Pending and its mesh is exported each time it is
// met.
MeshState ZarvexSceneExporter::meshState(int32_t index) const {
    return index >= 0 && std::size_t(index) < meshWritten_.size() ? meshWritten_[std::size_t(index)]
                                                                  : MeshState::Pending;
}

// Grows the table on demand and fills new slots with Pending: with three entries, index 5 resizes
// it to six and leaves slots 3 and 4 Pending.
void ZarvexSceneExporter::setMeshState(int32_t index, MeshState state) {
    if (index < 0) {
        return;
    }
    if (std::size_t(index) >= meshWritten_.size()) {
        meshWritten_.resize(std::size_t(index) + 1, MeshState::Pending);
    }
    meshWritten_[std::size_t(index)] = state;
}

// The mesh is written or reused first, and an instance element follows only when writeMeshOnce
// succeeds. Objects that are not polygon objects, or that have no polygons, add nothing.
void ZarvexSceneExporter::exportPolygonObject(HostObject* object, const HostMatrix& global,
                                              int32_t index) {
    HostPolygonObject* polygons = object != nullptr ? object->toPolygonObject() : nullptr;
    if (polygons == nullptr || polygons->polygons().empty()) {
        return;
    }
    const HostFilename file = meshFileName(index);
    if (!writeMeshOnce(document_, object, index, file, &materialHelpers_)) {
        return;
    }
    // An enabled portal becomes an exit_portal element; a disabled one adds no instance at all,
    // though its mesh was already written above.
    if (HostTag* portal = object->tag(PluginId::kExitPortalTag, 0)) {
        if (portal->data().getBool(EXITPORTAL_ENABLED, false)) {
            writeExitPortalElement(object, file, index, global);
        }
        return;
    }
    if (object->tag(PluginId::kLightTag, 0) == nullptr) {
        // printing_ streams the model as text; otherwise it joins the built tree in mode 3.
        // Objects with a light tag get no model here.
        if (printing_) {
            printModelElement(object, file, global);
        } else {
            writeModelElement(object, index, file, global, 3, nullptr);
        }
    }
}

// Builds the mesh element under sceneRoot_. Its name is the file part of meshFile, which model
// elements repeat as mesh_name, and its path joins that file part to modelsDirectory_. The
// subdivision children appear only with a subdivision tag, each read with a zero or false default.
TiXmlElement* ZarvexSceneExporter::writeMeshElement(HostObject* object, int32_t,
                                                    const HostFilename& meshFile) {
    TiXmlElement* mesh = addElement("mesh", sceneRoot_);
    addComment(object->name(), mesh);
    addStringElement("name", meshFile.file().text(), mesh);
    addBoolElement("normal_smoothing", object->tag(HostType::kPhongTag, 0) != nullptr, mesh);
    TiXmlElement* external = addElement("external", mesh);
    addStringElement("path", meshFilePath(meshFile.file()).text(), external);
    addBoolElement("merge_vertices_with_same_pos_and_normal", false, mesh);
    if (HostTag* subdivision = object->tag(PluginId::kSubdivisionTag, 0)) {
        const HostContainer& d = subdivision->data();
        addIntElement("max_num_subdivisions", d.getInt(SUBDIV_MAX_SUBDIVISIONS, 0), mesh);
        addFloatElement("subdivide_pixel_threshold", d.getReal(SUBDIV_PIXEL_THRESHOLD, 0), mesh);
        addFloatElement("subdivide_curvature_threshold", d.getReal(SUBDIV_CURVATURE_THRESHOLD, 0),
                        mesh);
        addFloatElement("displacement_error_threshold",
                        d.getReal(SUBDIV_DISPLACEMENT_ERROR_THRESHOLD, 0), mesh);
        addBoolElement("subdivision_smoothing", d.getBool(SUBDIV_SMOOTHING, false), mesh);
        addBoolElement("view_dependent_subdivision", d.getBool(SUBDIV_VIEW_DEPENDENT, false), mesh);
        addBoolElement("wrap_u", d.getBool(SUBDIV_WRAP_U, false), mesh);
        addBoolElement("wrap_v", d.getBool(SUBDIV_WRAP_V, false), mesh);
    }
    return mesh;
}

bool ZarvexSceneExporter::writeMeshOnce(HostDocument* document, HostObject* object, int32_t index,
                                        const HostFilename& meshFile,
                                        const std::vector<MaterialHelperRecord>* helpers) {
    // Pending exports the file, or skips it when noGeometry_ is set while still writing the
    // element, and records Written or Failed. Written only counts a repeat, so instancesExported_
    // leaves out each mesh's first instance. Failed returns false every time.
    switch (meshState(index)) {
    case MeshState::Pending:
        if (!noGeometry_) {
            MeshGatherer gatherer;
            if (exportMesh(gatherer, document, modelsDirectory_, meshFile, object, sceneScale_,
                           helpers) == 0) {
                // Left out, and so are the instances that would point at it.
                setMeshState(index, MeshState::Failed);
                return false;
            }
        }
        if (printing_) {
            printMeshElement(object, meshFile);
        } else {
            writeMeshElement(object, index, meshFile);
        }
        // Recorded after the element, so later instances of this index take the Written branch.
        setMeshState(index, MeshState::Written);
        return true;
    case MeshState::Written:
        ++instancesExported_;
        return true;
    case MeshState::Failed:
        break;
    }
    return false;
}

void ZarvexSceneExporter::printMeshElement(HostObject* object, const HostFilename& meshFile) {
    // Elements already built as a tree are printed first, so the text appended below follows them
    // in document order.
    printFinishedElements();
    if (object->tag(PluginId::kSubdivisionTag, 0) != nullptr) {
        // Rare enough to be built and printed as a tree.
        writeMeshElement(object, 0, meshFile);
        printFinishedElements();
        return;
    }
    // The elements writeMeshElement makes without a subdivision tag, in the bytes they print as.
    std::string& out = printed_;
    // The indentation is that of children of the scene element, matching what printModelElement
    // prints.
    out += "    <mesh>\n        <!--";
    appendXmlCommentText(object->name(), out);
    out += "-->\n        <name>";
    appendXmlText(meshFile.fileText(), out);
    out += "</name>\n        <normal_smoothing>";
    out += object->tag(HostType::kPhongTag, 0) != nullptr ? "true" : "false";
    out += "</normal_smoothing>\n        <external>\n            <path>";
    appendXmlText(meshFilePath(meshFile.file()).text(), out);
    out += "</path>\n        </external>\n        <merge_vertices_with_same_pos_and_normal>false"
           "</merge_vertices_with_same_pos_and_normal>\n    </mesh>\n";
    // Without runFiles_ the text stays in printed_.
    if (runFiles_ != nullptr) {
        flushPrinted(*runFiles_, false);
    }
}

bool ZarvexSceneExporter::writeModelElement(HostObject* object, int32_t,
                                            const HostFilename& meshFile, const HostMatrix& global,
                                            int32_t mode, HostObject* light) {
    // Only mode 3 stands alone; the other modes write nothing unless a light is given.
    if (mode != 3 && light == nullptr) {
        return false;
    }
    TiXmlElement* model = addElement("model", sceneRoot_);
    addComment(object->name(), model);
    addFloatElement("scale", 1.0f, model);
    addStringElement("mesh_name", meshFile.file().text(), model);
    writeTransform(model, global);
    // The light's own emission extras follow the transform in the light writers (modes 1, 2).
    if (mode == 3) {
        writeHelperEmission(model, object);
    }
    return true;
}

void ZarvexSceneExporter::printModelElement(HostObject* object, const HostFilename& meshFile,
                                            const HostMatrix& m) {
    // The same elements as writeModelElement in mode 3, in the same order, printed at the scene
    // element's children's depth without building them: an instanced scene has millions.
    printFinishedElements();
    std::string& out = printed_;
    out += "    <model>\n        <!--";
    appendXmlCommentText(object->name(), out);
    out += "-->\n        <scale>1.000000</scale>\n        <mesh_name>";
    appendXmlText(meshFile.fileText(), out);
    out += "</mesh_name>\n        <pos>";
    // The offset is scaled and printed in the order x, z, y, the same y and z exchange that the
    // rotation entries make.
    const float s = sceneScale_;
    appendFixed(out, m.off.x * s, 6, 8);
    out += ' ';
    appendFixed(out, m.off.z * s, 6, 8);
    out += ' ';
    appendFixed(out, m.off.y * s, 6, 8);
    out += "</pos>\n        <rotation>\n            <matrix>";
    const float entries[9] = {m.v1.x, m.v3.x, m.v2.x, m.v1.z, m.v3.z,
                              m.v2.z, m.v1.y, m.v3.y, m.v2.y};
    for (int i = 0; i < 9; ++i) {
        if (i > 0) {
            out += ' ';
        }
        char buffer[kFixedTextCapacity];
        const char* end = writeFixed(buffer, entries[i], 8, 0);
        // Values that round to zero print without a sign, as matrixEntryText writes them.
        const bool negativeZero =
            std::string_view(buffer, std::size_t(end - buffer)) == "-0.00000000";
        const char* begin = negativeZero ? buffer + 1 : buffer;
        out.append(begin, std::size_t(end - begin));
    }
    out += "</matrix>\n        </rotation>\n";
    // The emission extras of the object's material helpers, built as the writers build them.
    if (!materialHelpers_.empty()) {
        // A temporary model element on the stack collects the emission children, which are printed
        // two levels deep and then discarded with it. With no helpers this step is skipped
        // entirely.
        TiXmlElement extras("model");
        writeHelperEmission(&extras, object);
        for (const TiXmlNode* n = extras.FirstChild(); n != nullptr; n = n->NextSibling()) {
            appendXmlNode(*n, 2, out);
        }
    }
    out += "    </model>\n";
    if (runFiles_ != nullptr) {
        flushPrinted(*runFiles_, false);
    }
}

TiXmlElement* ZarvexSceneExporter::writeExitPortalElement(HostObject* object,
                                                          const HostFilename& meshFile, int32_t,
                                                          const HostMatrix& global) {
    // Carries the same children as a mode 3 model, except for the emission extras.
    TiXmlElement* portal = addElement("exit_portal", sceneRoot_);
    addComment(object->name(), portal);
    addFloatElement("scale", 1.0f, portal);
    addStringElement("mesh_name", meshFile.file().text(), portal);
    writeTransform(portal, global);
    return portal;
}

void ZarvexSceneExporter::writeTransform(TiXmlElement* parent, const HostMatrix& m) {
    const float s = sceneScale_;
    addVectorElement("pos", m.off.x * s, m.off.y * s, m.off.z * s, parent, true);
    // The host's 3 x 3 matrix (axes as columns) with y and z exchanged on both sides, row by row.
    const float entries[9] = {m.v1.x, m.v3.x, m.v2.x, m.v1.z, m.v3.z,
                              m.v2.z, m.v1.y, m.v3.y, m.v2.y};
    // For v1 = (1,0,0), v2 = (0,0,1) and v3 = (0,-1,0) the entries are 1 0 0, 0 0 1 and 0 -1 0.
    // Each is printed through matrixEntryText and joined by single spaces into one matrix text.
    std::string text;
    for (int i = 0; i < 9; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += matrixEntryText(entries[i]);
    }
    TiXmlElement* rotation = addElement("rotation", parent);
    addStringElement("matrix", text, rotation);
}

void ZarvexSceneExporter::writeSphereElement(HostObject* sphere, const HostMatrix& m,
                                             bool isLight) {
    TiXmlElement* element = addElement("sphere", sceneRoot_);
    addComment(sphere->name(), element);
    const float s = sceneScale_;
    addVectorElement("center", m.off.x * s, m.off.y * s, m.off.z * s, element, true);
    // The radius defaults to 1 when the sphere has none stored, and it is scaled like the center.
    addFloatElement("radius", sphere->data().getReal(SphereParam::kRadius, 1.0f) * s, element);
    std::string material = isLight ? "defaultLight" : "defaultMat";
    // Lights always use defaultLight. Other spheres take the name of the helper record for the
    // material of the texture tag that findTextureTag picks. They keep defaultMat when
    // helperForMaterial returns null.
    if (!isLight) {
        HostTextureTag* tag = findTextureTag(collectTextureTags(sphere), nullptr);
        if (const MaterialHelperRecord* record =
                helperForMaterial(tag != nullptr ? tag->material() : nullptr)) {
            material = record->name;
        }
    }
    addStringElement("material_name", material, element);
}
