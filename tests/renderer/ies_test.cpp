/*
 * Tests parseIes, which turns light profile text into a zr::IesProfile or throws
 * std::runtime_error with a message saying what is wrong. relative(vertical, horizontal) gives the
 * intensity in a direction as a fraction, 1 at full intensity.
 */
#include "renderer/ies.h"

#include "tests/renderer/renderer_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(LightProfile, InterpolatesBetweenAnglesAndIsDarkPastTheLast) {
    const zr::IesProfile p = zr::parseIes(renderer_testing::kLampIes);
    EXPECT_FLOAT_EQ(p.relative(0, 0), 1.0f);
    // 15 degrees lies halfway between the listed angles 10 and 20, where the candela values fall
    // from 1000 to 0, so interpolation gives 0.5; the horizontal angle 123 does not change that.
    EXPECT_FLOAT_EQ(p.relative(15, 123), 0.5f);
    EXPECT_FLOAT_EQ(p.relative(45, 0), 0.0f);
    EXPECT_FLOAT_EQ(p.relative(120, 0), 0.0f);
}

TEST(LightProfile, BrokenProfilesSayWhatIsWrong) {
    const std::string good = renderer_testing::kLampIes;
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"no tilt here", "no TILT line"},
        {"TILT=lamp.tilt\n1 2 3", "TILT=lamp.tilt is not supported (only NONE and INCLUDE)"},
        {"TILT=NONE\n1 1000 1 4 1 1 2 0 0 0\n1 1 100\n0 20 10 90\n0\n1 1 1 1\n",
         "the vertical angles are not ascending"},
        {"TILT=NONE\n1 1000 1 1000 1000 1 2 0 0 0\n", "more than 100000 candela values"},
        {good.substr(0, good.size() - 4), "the file ends before a candela value"},
    };
    // A case that parses without throwing is a failure; otherwise the whole message must match.
    // The last case cuts the final characters of the good profile, so its last candela value is
    // missing.
    for (const auto& c : cases) {
        try {
            zr::parseIes(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
