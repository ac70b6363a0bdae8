// The light tag: emission spectrum, emission scale and light profile of a host light, and the
// preview of the light profile.
#pragma once

#include "plugin/host/plugin_data.h"

#include <memory>

class MyLightTag : public TagData {
public:
    static std::unique_ptr<NodeData> alloc() { return std::make_unique<MyLightTag>(); }
    // The initial values of every parameter but the groups, the profile file, the preview button
    // and image and the image's path.
    bool init(HostNode* node) override;
    // Message 18 for the preview button renders the profile's preview (false only when the
    // renderer cannot be located); message 27 for the preview image hands over the rendered
    // image when it exists. Other messages: true.
    bool message(HostNode* node, int32_t type, void* data) override;
    // The tag's description with the entries its settings do not use hidden: the spectrum groups
    // but the chosen one, the profile file without "use light profile", the measure and its value
    // without "emission scale", and always the preview image's path.
    bool getDescription(HostNode* node, HostDescription& description, uint32_t& flags) override;
    // The preview image (a bitmap button) is answered by the tag: an empty bitmap-button value
    // is read, and nothing is stored.
    bool getParameter(HostNode* node, int32_t id, HostValue& value, uint32_t& flags) override;
    bool setParameter(HostNode* node, int32_t id, const HostValue& value, uint32_t& flags) override;
    // Nothing to do per frame: 0.
    int32_t execute(HostTag* tag, HostDocument* doc, HostObject* op) override;
};
