/*
 * Loads the shader's own layout resource and gives the host's render calls empty bodies, with an
 * output that is white for every u and v.
 */
#include "objects/zsl_shader.h"

#include "plugin/host/description.h"
#include "plugin/plugin_ids.h"

bool ZSLData::getDescription(HostNode*, HostDescription& description, uint32_t& flags) {
    if (!description.load(PluginId::kZslShader)) {
        return false;
    }
    // Set only after a successful load; on failure the flags are left as given.
    flags |= kDescriptionLoaded;
    return true;
}

int32_t ZSLData::initRender(HostShader*) {
    return 0;
}

int32_t ZSLData::renderInfo(HostShader*) {
    return 0;
}

void ZSLData::freeRender(HostShader*) {}

Vector ZSLData::output(HostShader*, Real, Real) {
    return Vector(1.0f, 1.0f, 1.0f);
}
