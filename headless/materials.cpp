// Standard materials of the headless host: their initial values, their numbered channels that can
// be switched on and off, and the shaders they own and link from their channels.
//
// A channel's switch is kept in the material's own container (ID kChannelSwitchBase + channel
// number, a bool), so that it is saved and loaded with every other parameter.
#include "headless/bitmap.h"
#include "headless/document.h"
#include "headless/host.h"
#include "headless/nodes.h"
#include "plugin/host/host_ids.h"

#include <algorithm>
#include <cmath>

namespace headless {

namespace {

constexpr int32_t kChannelSwitchBase = 7000;
// Channels 0 (colour) to 12 (diffusion).
constexpr int32_t kChannelCount = 13;
constexpr int32_t kColourChannel = 0;
constexpr int32_t kSpecularChannel = 8;

bool isChannel(int32_t channel) {
    return channel >= 0 && channel < kChannelCount;
}

bool isShaderLink(int32_t id) {
    return id >= HostMaterialParam::kFirstShaderLink && id <= HostMaterialParam::kLastShaderLink;
}

} // namespace

HMaterial::HMaterial(int32_t type) : NodeImpl(type) {
    if (type != HostType::kStandardMaterial) {
        return;
    }
    // A new material shows a light grey colour with a specular highlight, as the host's does.
    data().setVector(HostMaterialParam::kColour, Vector(0.8f, 0.8f, 0.8f));
    data().setReal(HostMaterialParam::kBrightness, 1.0f);
    // Clear glass, a full mirror, a medium highlight and a gentle bump, none of them blurred,
    // for when their channels are switched on.
    data().setReal(HostMaterialParam::kRefractionIndex, 1.0f);
    data().setReal(HostMaterialParam::kTransparencyBlur, 0.0f);
    data().setReal(HostMaterialParam::kReflectionStrength, 1.0f);
    data().setReal(HostMaterialParam::kReflectionBlur, 0.0f);
    data().setReal(HostMaterialParam::kSpecularWidth, 0.5f);
    data().setReal(HostMaterialParam::kSpecularHeight, 0.5f);
    data().setReal(HostMaterialParam::kBumpStrength, 0.2f);
    for (int32_t channel = 0; channel < kChannelCount; ++channel) {
        data().setBool(kChannelSwitchBase + channel,
                       channel == kColourChannel || channel == kSpecularChannel);
    }
    // The preview loads no files.
    auto preview = std::make_unique<HBitmap>([](const HostFilename&) { return std::string(); });
    preview->setImage(kPreviewSize, kPreviewSize,
                      std::vector<uint8_t>(std::size_t(kPreviewSize) * kPreviewSize * 4, 128));
    preview_ = std::move(preview);
}

HMaterial::~HMaterial() {
    releasePlugin();
    shaders_.clear();
}

bool HMaterial::channelEnabled(int32_t channel) const {
    return isChannel(channel) && data().getBool(kChannelSwitchBase + channel, false);
}

bool HMaterial::setChannelEnabled(int32_t channel, bool on) {
    if (!isChannel(channel) || type() != HostType::kStandardMaterial) {
        return false;
    }
    data().setBool(kChannelSwitchBase + channel, on);
    return true;
}

HostShader* HMaterial::insertShader(std::unique_ptr<HostShader> shader) {
    auto* own = dynamic_cast<HShader*>(shader.get());
    if (own == nullptr || own->owner() != nullptr || own->document() != nullptr) {
        return nullptr;
    }
    shader.release();
    own->setOwner(this);
    shaders_.emplace_back(own);
    return own;
}

bool HMaterial::setParameter(int32_t id, const HostValue& value) {
    if (isShaderLink(id)) {
        if (const HostLink* link = value.get<HostLink>(); link != nullptr && link->node != 0) {
            HostNode* node = findRegisteredNode(link->node);
            if (node == nullptr || node->toShader() == nullptr) {
                return false;
            }
        }
    }
    return NodeImpl::setParameter(id, value);
}

Vector HeadlessHost::viewportColour(HostMaterial& material, int32_t channel, Real u, Real v) {
    if (!material.channelEnabled(channel)) {
        return Vector();
    }
    const int32_t link = HostMaterialParam::shaderLinkOfChannel(channel);
    HostNode* linked = link != 0 ? material.data().getLink(link, material.document()) : nullptr;
    HostShader* shader = linked != nullptr ? linked->toShader() : nullptr;
    if (shader != nullptr) {
        if (auto* plugin = dynamic_cast<ShaderData*>(shader->pluginData())) {
            // As the host renders a shader: prepare, sample, clean up.
            if (plugin->initRender(shader) != 0) {
                return Vector();
            }
            const Vector colour = plugin->output(shader, u, v);
            plugin->freeRender(shader);
            return colour;
        }
        if (shader->type() == HostType::kBitmapShader) {
            HBitmap image([this](const HostFilename& f) { return nativePath(f); });
            HostFilename file = shader->data().getFilename(HostShaderParam::kBitmapFile);
            HostFilename found;
            const HostDocument* doc = material.document();
            if (doc != nullptr &&
                searchTexture(doc->path().directory(), file, HostFilename(), found) &&
                !found.empty()) {
                file = found;
            }
            if (!image.load(file) || image.width() == 0 || image.height() == 0) {
                return Vector();
            }
            // Texture coordinates wrap; v runs down the image.
            const auto wrap = [](Real t) { return t - std::floor(t); };
            const int32_t x = std::min(int32_t(wrap(u) * image.width()), image.width() - 1);
            const int32_t y = std::min(int32_t(wrap(v) * image.height()), image.height() - 1);
            const uint8_t* p = &image.rgba()[(std::size_t(y) * image.width() + x) * 4];
            return Vector(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
        }
        return Vector();
    }
    if (channel != kColourChannel) {
        return Vector();
    }
    return material.data().getVector(HostMaterialParam::kColour) *
           material.data().getReal(HostMaterialParam::kBrightness, 1.0f);
}

bool HMaterial::setChannelTexture(int32_t channel, const HostFilename& file) {
    const int32_t link = HostMaterialParam::shaderLinkOfChannel(channel);
    if (!isChannel(channel) || link == 0 || type() != HostType::kStandardMaterial) {
        return false;
    }
    auto bitmap = std::make_unique<HShader>(HostType::kBitmapShader);
    bitmap->data().setFilename(HostShaderParam::kBitmapFile, file);
    HostShader* inserted = insertShader(std::move(bitmap));
    if (inserted == nullptr) {
        return false;
    }
    data().setLink(link, inserted);
    return true;
}

HostShader* HDocument::insertShader(std::unique_ptr<HostShader> shader) {
    auto* own = dynamic_cast<HShader*>(shader.get());
    if (own == nullptr || own->owner() != nullptr || own->document() != nullptr) {
        return nullptr;
    }
    shader.release();
    own->setDocument(this);
    shaders_.emplace_back(own);
    return own;
}

} // namespace headless
