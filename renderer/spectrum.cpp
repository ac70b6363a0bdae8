/*
 * Turns spectra into balanced linear sRGB. Each public function builds its spectrum as a lambda,
 * and integrate sums that lambda against the fitted colour matching functions. balanced then
 * converts the XYZ sum to RGB and divides it by the RGB of a flat spectrum. Every step is linear,
 * so a flat spectrum of any value v comes out as (v, v, v), and the missing wavelength-step factor
 * cancels.
 */
#include "renderer/spectrum.h"

#include <cmath>

namespace zr {

namespace {

// Multi-lobe Gaussian fit of the CIE 1931 colour matching functions (Wyman, Sloan, Shirley).
float g(float x, float mu, float s1, float s2) {
    // Left of the centre the lobe uses width s1 and right of it s2, so each lobe can be lopsided.
    const float t = (x - mu) / (x < mu ? s1 : s2);
    return std::exp(-0.5f * t * t);
}
Vec3 cmf(float nm) {
    const float x = 1.056f * g(nm, 599.8f, 37.9f, 31.0f) + 0.362f * g(nm, 442.0f, 16.0f, 26.7f) -
                    0.065f * g(nm, 501.1f, 20.4f, 26.2f);
    const float y = 0.821f * g(nm, 568.8f, 46.9f, 40.5f) + 0.286f * g(nm, 530.9f, 16.3f, 31.1f);
    const float z = 1.217f * g(nm, 437.0f, 11.8f, 36.0f) + 0.681f * g(nm, 459.0f, 26.0f, 13.8f);
    return {x, y, z};
}
Vec3 xyzToRgb(Vec3 c) {
    return {3.2406f * c.x - 1.5372f * c.y - 0.4986f * c.z,
            -0.9689f * c.x + 1.8758f * c.y + 0.0415f * c.z,
            0.0557f * c.x - 0.2040f * c.y + 1.0570f * c.z};
}

constexpr float kLow = 380, kHigh = 780, kStep = 2;

template <class F> Vec3 integrate(F spectrum) {
    Vec3 sum;
    // Adding 2 is exact in float, so the loop visits 201 wavelengths, 380, 382, ..., 780, with
    // both ends included.
    for (float nm = kLow; nm <= kHigh; nm += kStep) {
        sum += cmf(nm) * spectrum(nm);
    }
    return sum;
}

// RGB of a flat spectrum of value 1 before balancing, used to balance every result.
Vec3 flatRgb() {
    // Computed on the first call; every later call reuses it.
    static const Vec3 flat = xyzToRgb(integrate([](float) { return 1.0f; }));
    return flat;
}

Vec3 balanced(Vec3 xyz) {
    const Vec3 f = flatRgb();
    const Vec3 rgb = xyzToRgb(xyz);
    return {rgb.x / f.x, rgb.y / f.y, rgb.z / f.z};
}

} // namespace

Vec3 tabulatedToRgb(const std::vector<float>& values, float start, float end) {
    if (values.empty()) {
        return Vec3();
    }
    const std::size_t n = values.size();
    return balanced(integrate([&](float nm) {
        // With a single sample or a degenerate range, values[0] is used as a box over [start,
        // max(end, start)], with zero outside it.
        if (n == 1 || end <= start) {
            return nm >= start && nm <= std::fmax(end, start) ? values[0] : 0.0f;
        }
        // t maps start to 0 and end to n - 1. For values {0, 1} from 400 to 500 nm, 450 nm gives t
        // = 0.5 and a value of 0.5. At exactly t = n - 1 the last value is used alone.
        const float t = (nm - start) / (end - start) * float(n - 1);
        if (t < 0 || t > float(n - 1)) {
            return 0.0f;
        }
        const std::size_t i = std::size_t(t);
        const float f = t - float(i);
        return i + 1 < n ? values[i] * (1 - f) + values[i + 1] * f : values[i];
    }));
}

Vec3 blackbodyToRgb(float kelvin, float gain) {
    // The negated test also sends a NaN temperature to black.
    if (!(kelvin > 0)) {
        return Vec3();
    }
    const double h = 6.62607015e-34, c = 2.99792458e8, k = 1.380649e-23;
    const Vec3 rgb = balanced(integrate([&](float nm) {
        const double l = nm * 1e-9;
        // The constant factor cancels in the division by luminance below.
        return float(1e-13 / (std::pow(l, 5) * (std::exp(h * c / (l * double(kelvin) * k)) - 1)));
    }));
    const float y = luminance(rgb);
    return y > 0 ? rgb * (gain / y) : Vec3();
}

Vec3 peakToRgb(float from, float to, float base, float peak) {
    return balanced(integrate([&](float nm) { return nm >= from && nm <= to ? peak : base; }));
}

} // namespace zr
