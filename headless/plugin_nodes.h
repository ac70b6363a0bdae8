// The plug-in's node types and the parameters of them that the host's own builders set (the demo
// document, model-file import). They are the plug-in's stored IDs, kept in users' documents, so
// fixed; the host knows the plug-in only through what it registers, so it names them here.
#pragma once

#include <cstdint>

namespace headless {

namespace PluginNode {
constexpr int32_t kLightTag = 1020892;
constexpr int32_t kExitPortalTag = 1021223;
constexpr int32_t kCameraTag = 1022083;
constexpr int32_t kSubdivisionTag = 1022667;
constexpr int32_t kInstance = 1022273;
constexpr int32_t kMaterialGroup = 1023293;
constexpr int32_t kMaterialHelper = 1020893;
constexpr int32_t kRenderSettings = 1020896;
constexpr int32_t kShaderLanguageShader = 1023863;
// The instance's object.
constexpr int32_t kInstanceLink = 10000;
} // namespace PluginNode

namespace RenderSettingsParam {
constexpr int32_t kSunObject = 1301;
constexpr int32_t kNumThreads = 1357;
constexpr int32_t kEnvironment = 1368;
constexpr int32_t kAutoThreads = 1383;
constexpr int32_t kSunAndSky = 1364;
} // namespace RenderSettingsParam

} // namespace headless
