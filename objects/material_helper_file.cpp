/*
 * Writes one material helper's renderer material as a .zvm file by reusing the scene exporter's
 * materials pass. writeMaterialFile rejects null pointers and hands over to a local exporter
 * subclass. That subclass builds the XML tree in sceneDocument_, walks the document to collect
 * material records, writes the helper's record, turns the tree into text, clears it and replaces
 * the target file in one step.
 */
#include "objects/material_helper_file.h"

#include "export/exporter.h"
#include "objects/material_helper_ids.h"
#include "plugin/file_write.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/host/material.h"
#include "plugin/host/object.h"

namespace {

// The exporter's materials pass and material writers, aimed at a material file.
class MaterialFileWriter : public ZarvexSceneExporter {
public:
    bool write(HostDocument* doc, HostObject* helper, const HostFilename& target, bool preview) {
        const HostFilename directory = target.directory();
        const std::string fileName = target.fileStem() + ".zvm";
        configureExport(doc, directory + fileName, false, false, false);
        resetExportState();
        host().console("* Exporting ZVM...");
        writeHeaderComments(sceneDocument_);
        sceneRoot_ = new TiXmlElement("scenedata");
        sceneDocument_.LinkEndChild(sceneRoot_);
        TiXmlElement* nullMaterial = addElement("material", sceneRoot_);
        addStringElement("name", "nullMat", nullMaterial);
        addElement("null_material", nullMaterial);
        host().statusText("Export Materials");

        pass_ = ExportPass::Materials;
        objectIndex_ = 0;
        // The walk collects every material helper's record first, so the lookup below, and a
        // blend's parts, can find theirs.
        walkFrom(doc, nullptr, HostMatrix(), false, true);
        HostNode* linked = helper->data().getLink(MATHELPER_MATERIAL, doc);
        // Without a linked material the lookup gets null, no record is found, and the file holds
        // only the null material.
        if (MaterialHelperRecord* record =
                findMaterialRecord(linked != nullptr ? linked->toMaterial() : nullptr)) {
            writeMaterial(*record, preview);
        }

        TiXmlPrinter printer;
        sceneDocument_.Accept(&printer);
        // The printer already holds the text, so the tree is cleared and sceneRoot_ reset before
        // the file is written.
        sceneDocument_.Clear();
        sceneRoot_ = nullptr;
        const HostFilename file = directory + fileName;
        std::string error;
        if (!replaceFile(file, printer.Str(), &error)) {
            host().console("Could not write the material file " + file.text() +
                           (error.empty() ? std::string() : " (" + error + ")"));
            return false;
        }
        return true;
    }
};

} // namespace

bool writeMaterialFile(HostDocument* doc, HostObject* helper, const HostFilename& target,
                       bool preview) {
    if (doc == nullptr || helper == nullptr) {
        return false;
    }
    MaterialFileWriter writer;
    return writer.write(doc, helper, target, preview);
}
