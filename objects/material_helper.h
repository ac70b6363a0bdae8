// The material helper: the renderer's definition of one host material. It links the host
// material and holds the renderer material type with all its settings in its container. It keeps
// its name equal to its host material's, shapes its attribute layout to the chosen type, reports
// which host channels carry usable textures, lists the materials of an included material file,
// and mirrors its main colour into the host material.
#pragma once

#include "plugin/host/filename.h"
#include "plugin/host/plugin_data.h"

#include <memory>

class HostMaterial;

class MyMaterialHelper : public ObjectData {
public:
    static std::unique_ptr<NodeData> alloc() { return std::make_unique<MyMaterialHelper>(); }

    // Writes the initial values: a diffuse material of 0.8 grey without emission, and the
    // channel choices and texture mappings of every property.
    bool init(HostNode* node) override;
    // Every message first renames the helper to its host material's name. Always true.
    bool message(HostNode* node, int32_t type, void* data) override;
    // Loads the helper's layout and shows what belongs to its choices; also writes the channel
    // status texts, rebuilds the include list and mirrors the colour into the host material.
    // False when the layout resource or the rebuilt include list cannot be loaded.
    bool getDescription(HostNode* node, HostDescription& description, uint32_t& flags) override;
    // The preview image's bitmap button is answered here; everything else is the host's.
    bool getParameter(HostNode* node, int32_t id, HostValue& value, uint32_t& flags) override;
    bool setParameter(HostNode* node, int32_t id, const HostValue& value, uint32_t& flags) override;

private:
    // The included archive that was last unpacked (or tried), so that a layout built again does
    // not unpack it again; not stored with the document.
    HostFilename unpackedArchive_;
};

// The host material `helper` defines, resolved in the host's active document, or null.
HostMaterial* helperMaterial(const HostNode* helper);
