// The shader-language shader in the host: white wherever it is sampled, and its own layout.
#include "helper_fixture.h"

#include "objects/zsl_shader_ids.h"
#include "plugin/host/material.h"

namespace objecttest {
namespace {

class ZslShaderTest : public HelperTest {};

// Before the shader is added, the viewport shows the material colour. With the shader on channel
// 0, every sample is white, even at u = 7.5, which lies outside 0 to 1. Disabling the channel
// gives black, not the material colour.
TEST_F(ZslShaderTest, ColourChannelWithTheShaderShowsWhite) {
    HostMaterial* material = addMaterial("Code");
    material->data().setVector(HostMaterialParam::kColour, Vector(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(host_.viewportColour(*material, 0, 0.5f, 0.5f), Vector(0.1f, 0.2f, 0.3f));
    addZslShader(material, MATHELPER_CHANNEL_0, "shader black() { return 0; }");
    for (const Real u : {0.0f, 0.25f, 0.99f, 7.5f}) {
        EXPECT_EQ(host_.viewportColour(*material, 0, u, 1.0f - u), Vector(1, 1, 1)) << u;
    }
    material->setChannelEnabled(0, false);
    EXPECT_EQ(host_.viewportColour(*material, 0, 0.5f, 0.5f), Vector(0, 0, 0));
}

TEST_F(ZslShaderTest, LoadsItsOwnLayout) {
    HostMaterial* material = addMaterial("Code");
    // An empty source is enough for the shader to be described and to load its own layout.
    HostShader* shader = addZslShader(material, MATHELPER_CHANNEL_0, "");
    const auto d = describe(*shader);
    ASSERT_NE(d, nullptr);
    for (const int32_t id : {ZSL_CODE, ZSL_TEXTURE_1, ZSL_TEXTURE_2, ZSL_TEXTURE_3}) {
        EXPECT_TRUE(d->isShown(id)) << id;
    }
    EXPECT_TRUE(shader->message(12345));
}

} // namespace
} // namespace objecttest
