#include "util/fixed_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// What printf writes for the same format, the text writeFixed must match byte for byte.
std::string printfText(float value, int decimals, int width) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, "%0*.*f", width, decimals, double(value));
    return std::string(buffer, std::size_t(n));
}

std::string fixedText(float value, int decimals, int width) {
    char buffer[kFixedTextCapacity];
    return std::string(buffer, writeFixed(buffer, value, decimals, width));
}

float fromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The formats the scene files use ("%08f" for reals, "%.8f" for matrix entries, "%.3f" for
// times) and a few more around them.
struct Format {
    int decimals;
    int width;
};
constexpr Format kFormats[] = {{6, 8}, {8, 0}, {3, 0}, {0, 0}, {9, 16}, {1, 12}};

void expectSameAsPrintf(float value) {
    for (const Format& f : kFormats) {
        ASSERT_EQ(fixedText(value, f.decimals, f.width), printfText(value, f.decimals, f.width))
            << "value bits " << std::hex <<
            [&] {
                uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                return bits;
            }()
            << std::dec << ", %0" << f.width << "." << f.decimals << "f";
    }
}

TEST(FixedText, HardValuesPrintAsPrintfDoes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 12.5f, 100.0f, 1e6f, -1e6f,
        // Denormals and the smallest normals.
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        fromBits(0x007fffff), std::numeric_limits<float>::min(),
        // Huge: every integer digit printed exactly.
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e30f, 16777217.0f,
        // Tiny values that round to zero, with their sign.
        4e-9f, -4e-9f, 1e-7f, -1e-7f, 4.9e-7f, -5e-7f,
        // Exact ties at 6 decimals (odd multiples of 2^-7) and at 8 (of 2^-9), and at 3 and 0.
        1.0f / 128, 3.0f / 128, 5.0f / 128, -7.0f / 128, 1.0f / 512, 3.0f / 512, -5.0f / 512,
        0.0625f, 0.1875f, 0.0005f, 0.0015f, 2.5f, 3.5f, -2.5f, 0.125f, 0.375f,
        // Just below and above ties, and values that carry into a new digit.
        std::nextafter(1.0f / 128, 0.0f), std::nextafter(1.0f / 128, 1.0f), 0.9999999f, 9.9999999f,
        99.9999995f, 999999.5f, -0.99999999f, 0.1f, 0.2f, 0.3f, 1.1f, 3.14159265f, 2.7182818f,
        // Not-a-number and infinities with both signs.
        inf, -inf, nan, -nan, fromBits(0x7fc00001), fromBits(0xffa00000)};
    for (float value : values) {
        expectSameAsPrintf(value);
    }
    EXPECT_EQ(fixedText(-0.0f, 6, 8), "-0.000000");
    EXPECT_EQ(fixedText(inf, 6, 8), "     inf");
    EXPECT_EQ(fixedText(-nan, 6, 8), "    -nan");
    EXPECT_EQ(fixedText(3.0f / 128, 6, 8), "0.023438");
    EXPECT_EQ(fixedText(1.0f / 128, 6, 8), "0.007812");
}

TEST(FixedText, EveryExponentPrintsAsPrintfDoes) {
    // Random bit patterns spread over every exponent, and every 2^-10 step up to 4: ties and
    // carries of every kind.
    std::mt19937 random(17);
    for (int i = 0; i < 200000; ++i) {
        expectSameAsPrintf(fromBits(random()));
    }
    for (int k = -4096; k <= 4096; ++k) {
        expectSameAsPrintf(float(k) / 1024.0f);
    }
}

TEST(FixedText, AppendsToText) {
    std::string text = "x=";
    appendFixed(text, 1.5f, 6, 8);
    EXPECT_EQ(text, "x=1.500000");
}

} // namespace
