/*
 * Writes the starting parameters of a new camera (lens, film, focus distance and a centred film)
 * or a new light (a white point light of brightness 1) into its container; any other type leaves
 * the container as it was.
 */
#include "headless/object_defaults.h"

#include "plugin/host/host_ids.h"

namespace headless {

void writeCameraAndLightDefaults(int32_t type, HostContainer& data) {
    if (type == HostType::kCamera) {
        // A 36 mm lens on 36 mm film, focused 2000 units ahead, film centred.
        data.setReal(HostCameraParam::kFocalLength, 36.0f);
        data.setReal(HostCameraParam::kFilmWidth, 36.0f);
        data.setReal(HostCameraParam::kFocusDistance, 2000.0f);
        data.setReal(HostCameraParam::kFilmOffsetX, 0.0f);
        data.setReal(HostCameraParam::kFilmOffsetY, 0.0f);
    } else if (type == HostType::kLight) {
        data.setVector(HostLightParam::kColour, Vector(1, 1, 1));
        data.setReal(HostLightParam::kBrightness, 1.0f);
        data.setInt(HostLightParam::kType, HostLightType::kPoint);
    }
}

} // namespace headless
