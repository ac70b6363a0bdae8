/*
 * Makes a material helper and a new standard material and links them. Both nodes are created
 * first, then inserted helper first. The helper is taken out again if the material cannot be
 * inserted, so the document never keeps only one of them.
 */
#include "commands/create_material_helper.h"

#include "objects/material_helper_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/object.h"
#include "plugin/plugin_ids.h"

namespace {
// The document setting that marks the document as changed.
constexpr int32_t kDocumentChanged = 1018;
constexpr const char* kMaterialName = "Zarvex material";
} // namespace

bool CreateMatHelper::execute(HostDocument* doc) {
    if (doc == nullptr) {
        doc = host().activeDocument();
    }
    if (doc == nullptr) {
        return true;
    }
    std::unique_ptr<HostObject> helper = host().createObject(PluginId::kMaterialHelper);
    std::unique_ptr<HostMaterial> material = host().createMaterial(HostType::kStandardMaterial);
    if (!helper || !material) {
        return true;
    }
    HostObject* insertedHelper = doc->insertObject(std::move(helper), nullptr, nullptr);
    if (insertedHelper == nullptr) {
        return true;
    }
    HostMaterial* insertedMaterial = doc->insertMaterial(std::move(material), nullptr);
    if (insertedMaterial == nullptr) {
        insertedHelper->remove();
        return true;
    }
    insertedMaterial->setName(kMaterialName);
    insertedHelper->data().setLink(MATHELPER_MATERIAL, insertedMaterial);
    doc->message(HostMessage::kUpdate);
    // The document is marked as changed after the update message, and only when both nodes were
    // inserted.
    doc->settings().setBool(kDocumentChanged, true);
    host().eventAdd();
    return true;
}
