// Materials and shaders.
#pragma once

#include "plugin/host/filename.h"
#include "plugin/host/node.h"
#include "plugin/host/types.h"

#include <memory>

class HostBitmap;
class HostShader;

// Parameters of the standard material (type 5703). Their values are the host's.
namespace HostMaterialParam {
// The colour channel's colour (vector) and brightness (real, 1.0 is full).
constexpr int32_t kColour = 2100;
constexpr int32_t kBrightness = 2101;
// Refraction through the transparency channel (bool) and its index of refraction (real).
constexpr int32_t kRefraction = 1003;
constexpr int32_t kRefractionIndex = 1005;
// The transparency channel's blur (real).
constexpr int32_t kTransparencyBlur = 1120;
// The reflection channel's strength and blur (reals, 1.0 is full strength).
constexpr int32_t kReflectionStrength = 2501;
constexpr int32_t kReflectionBlur = 1130;
// The specular channel's highlight width and height (reals).
constexpr int32_t kSpecularWidth = 1016;
constexpr int32_t kSpecularHeight = 1017;
// The bump channel's strength (real, 1.0 is full strength).
constexpr int32_t kBumpStrength = 1009;
// The shader links of the channels, one parameter each (links that accept only shaders).
constexpr int32_t kFirstShaderLink = 8000;
constexpr int32_t kLastShaderLink = 8009;

// The parameter that links the shader of a channel (numbered as in HostMaterial), or 0 for a
// channel without a shader link (fog, specular, glow). The links do not follow the channel
// numbers: diffusion's link comes second, right after colour's.
constexpr int32_t shaderLinkOfChannel(int32_t channel) {
    switch (channel) {
    case 0:
        return 8000;
    case 12:
        return 8001;
    case 1:
        return 8002;
    case 2:
        return 8003;
    case 3:
        return 8004;
    case 4:
        return 8005;
    case 6:
        return 8006;
    case 7:
        return 8007;
    case 9:
        return 8008;
    case 11:
        return 8009;
    default:
        return 0;
    }
}
} // namespace HostMaterialParam

class HostMaterial : public HostNode {
public:
    HostMaterial* toMaterial() override { return this; }
    virtual HostMaterial* next() const = 0;
    virtual HostMaterial* prev() const = 0;
    // Removes the material from its document; the caller owns it then.
    virtual std::unique_ptr<HostMaterial> remove() = 0;

    // --- Channels and shaders (used by the scene writers and the material helper).
    // Channels are numbered by the host (0 colour, 1 luminance, 2 transparency, 3 reflection,
    // 4 environment, 5 fog, 6 bump, 7 alpha, 8 specular, 9 specular colour, 10 glow,
    // 11 displacement, 12 diffusion). A channel the material does not have reads as switched off.
    virtual bool channelEnabled(int32_t channel) const = 0;
    // False when the material has no such channel.
    virtual bool setChannelEnabled(int32_t channel, bool on) = 0;
    // Makes `shader` a shader of this material; the material owns it then and the shader can be
    // linked from the material's channels. Null when it cannot be inserted.
    virtual HostShader* insertShader(std::unique_ptr<HostShader> shader) = 0;
    // The image the host shows for the material in its material list, owned by the material; a
    // plug-in may draw into it (HostBitmap::scaleInto). Null when the material has none.
    virtual HostBitmap* previewBitmap() = 0;
    // Sets the image file of a channel as the host does when a user loads an image into it: a
    // new bitmap shader (5833) of this material reading `file`, linked from the channel's
    // shader link. The channel's switch is left as it is. False for a channel without a shader
    // link.
    virtual bool setChannelTexture(int32_t channel, const HostFilename& file) = 0;
};

// Channel numbers of the standard material (HostMaterial::channelEnabled).
namespace HostChannel {
constexpr int32_t kColour = 0;
constexpr int32_t kLuminance = 1;
constexpr int32_t kTransparency = 2;
constexpr int32_t kReflection = 3;
constexpr int32_t kSpecular = 8;
} // namespace HostChannel

class HostShader : public HostNode {
public:
    HostShader* toShader() override { return this; }
};
