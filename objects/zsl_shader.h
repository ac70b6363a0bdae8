// The shader that carries renderer shader-language code in a host material channel. The host
// cannot run the code: the shader keeps it and up to three texture files for the export, and
// renders plain white in the host.
#pragma once

#include "plugin/host/plugin_data.h"

#include <memory>

class ZSLData : public ShaderData {
public:
    static std::unique_ptr<NodeData> alloc() { return std::make_unique<ZSLData>(); }

    // Loads the shader's own description resource; false when the host has none.
    bool getDescription(HostNode* node, HostDescription& description, uint32_t& flags) override;
    int32_t initRender(HostShader* shader) override;
    int32_t renderInfo(HostShader* shader) override;
    void freeRender(HostShader* shader) override;
    // White, (1, 1, 1), at every point.
    Vector output(HostShader* shader, Real u, Real v) override;
};
