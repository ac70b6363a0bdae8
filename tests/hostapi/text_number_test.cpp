/*
 * Tests text and number conversion. textToReal accepts any complete number within float range and
 * otherwise gives 0. textToInt also needs a whole number within int32. realToText writes the
 * shortest text that reads back to the same float.
 */
#include "plugin/host/text_number.h"

#include <gtest/gtest.h>

namespace {

TEST(TextNumber, TextToNumbersTakesWholeNumbersOnly) {
    struct Case {
        const char* text;
        Real real;
        int32_t integer;
    };
    for (const Case& c :
         {Case{"1.5", 1.5f, 0}, Case{" 20 ", 20, 20}, Case{"-3", -3, -3}, Case{"+4", 4, 4},
          Case{"2e3", 2000, 0}, Case{"", 0, 0}, Case{"abc", 0, 0}, Case{"1.5x", 0, 0},
          Case{"1e39", 0, 0}, Case{"nan", 0, 0}, Case{"2147483648", 2147483648.0f, 0},
          Case{"-2147483648", -2147483648.0f, INT32_MIN}}) {
        EXPECT_EQ(textToReal(c.text), c.real) << c.text;
        EXPECT_EQ(textToInt(c.text), c.integer) << c.text;
    }
}

TEST(TextNumber, RealToTextIsShortestAndReadsBack) {
    EXPECT_EQ(realToText(400), "400");
    EXPECT_EQ(realToText(0.25f), "0.25");
    EXPECT_EQ(realToText(-7.5f), "-7.5");
    EXPECT_EQ(realToText(0), "0");
    for (Real v : {0.1f, 1e-7f, 123456.789f, 3.4e38f}) {
        EXPECT_EQ(textToReal(realToText(v)), v) << realToText(v);
    }
}

} // namespace
