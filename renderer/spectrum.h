// Spectra to linear RGB (sRGB primaries). Spectra are reduced through the CIE 1931 observer and
// balanced so that a flat spectrum of value v gives (v, v, v).
#pragma once

#include "renderer/vecmath.h"

#include <vector>

namespace zr {

// Linear RGB of a spectrum sampled at `count` wavelengths evenly from `start` to `end` nm.
// Precondition: count >= 1; start <= end.
Vec3 tabulatedToRgb(const std::vector<float>& values, float start, float end);

// A blackbody of `kelvin` with luminance `gain` (its chromaticity at unit luminance, times gain).
Vec3 blackbodyToRgb(float kelvin, float gain);

// `base` everywhere, `peak` from `from` to `to` nm.
Vec3 peakToRgb(float from, float to, float base, float peak);

} // namespace zr
