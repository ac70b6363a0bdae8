// The path tracer: Embree for the rays, linear RGB for the light, one image out.
#pragma once

#include "renderer/scene.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr {

struct Progress {
    int samplesDone = 0;
    int samplesTotal = 0;
    double seconds = 0;
    double secondsLeft = 0;
};

struct RenderOptions {
    std::uint32_t seed = 1;
    // Worker threads; 0 for every core.
    int threads = 0;
    // Samples per pixel; at least 1.
    int samplesPerPixel = 16;
    // Stop after the pass that passes this many seconds; <= 0 for no time limit.
    double haltSeconds = -1;
    // Called after every pass, on the calling thread.
    std::function<void(const Progress&)> progress;
};

struct RenderResult {
    int width = 0;
    int height = 0;
    std::vector<Vec3> radiance;    // linear, per pixel, rows from the top
    std::vector<std::uint8_t> rgb; // tone mapped 8-bit, rows from the top
    int samplesPerPixel = 0;
    std::uint64_t rays = 0;
    double seconds = 0;
};

// Renders `scene` (as readScene left it without errors). The image, its radiance and the ray
// count depend only on the scene, the seed and the samples, never on the number of threads.
// Throws std::runtime_error when Embree cannot be set up.
RenderResult render(const Scene& scene, const RenderOptions& options);

// Tone maps radiance into 8-bit sRGB with the scene's tone mapping. Pixels outside the render
// region (when the scene has one) are black.
std::vector<std::uint8_t> toneMap(const Scene& scene, const std::vector<Vec3>& radiance, int width,
                                  int height);

} // namespace zr
