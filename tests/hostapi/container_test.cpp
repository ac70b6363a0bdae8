/*
 * Tests HostContainer, a store of typed values keyed by integer ids. A missing id, or a type that
 * does not convert, reads as the default given to the getter. Bool, integer and real convert into
 * one another, with truncation and clamping. Copies are independent and compare by content, and
 * the stored values stay sorted by id as they grow.
 */
#include "plugin/host/container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(HostContainer, MissingParametersReadAsTheirDefault) {
    const HostContainer c;
    EXPECT_TRUE(c.getBool(1, true));
    EXPECT_EQ(c.getInt(1, 7), 7);
    EXPECT_EQ(c.getReal(1, 2.5f), 2.5f);
    EXPECT_EQ(c.getVector(1, Vector(1, 2, 3)), Vector(1, 2, 3));
    EXPECT_EQ(c.getString(1, "x"), "x");
    EXPECT_EQ(c.getFilename(1, HostFilename("a")).text(), "a");
    EXPECT_EQ(c.getLink(1, nullptr), nullptr);
}

TEST(HostContainer, NumbersConvertAmongBoolIntegerAndReal) {
    HostContainer c;
    c.setReal(1, 1.0f);
    c.setInt(2, 0);
    c.setReal(3, -2.75f);
    c.setBool(4, true);
    // 3e10 is beyond the int32 range, so getInt clamps it to INT32_MAX.
    c.setReal(5, 3e10f);
    // A stored NaN reads as integer 0 rather than the default 9. A stored number wins over the
    // default even when it is not a number.
    c.setReal(6, std::numeric_limits<float>::quiet_NaN());
    // A flag written with the real setter still reads as on.
    EXPECT_TRUE(c.getBool(1));
    EXPECT_FALSE(c.getBool(2, true));
    // -2.75 reads as -2, so the conversion truncates toward zero rather than flooring to -3.
    EXPECT_EQ(c.getInt(3), -2);
    EXPECT_EQ(c.getInt(4), 1);
    EXPECT_EQ(c.getReal(4), 1.0f);
    EXPECT_EQ(c.getInt(5), INT32_MAX);
    EXPECT_EQ(c.getInt(6, 9), 0);
}

TEST(HostContainer, OtherTypeMismatchesReadAsTheDefault) {
    HostContainer c;
    c.setString(1, "text");
    c.setVector(2, Vector(1, 2, 3));
    EXPECT_EQ(c.getInt(1, 5), 5);
    EXPECT_EQ(c.getVector(1, Vector(9, 9, 9)), Vector(9, 9, 9));
    EXPECT_EQ(c.getString(2, "d"), "d");
    EXPECT_EQ(c.type(2), HostValueType::Vector);
    EXPECT_EQ(c.type(3), HostValueType::None);
}

TEST(HostContainer, CopiesAreIndependentAndCompareByValue) {
    HostContainer a;
    a.setInt(1, 1);
    HostContainer b = a;
    b.setInt(1, 2);
    EXPECT_EQ(a.getInt(1), 1);
    EXPECT_FALSE(a == b);
    b.setInt(1, 1);
    EXPECT_TRUE(a == b);
}

TEST(HostContainer, TextsFileNamesAndCustomDataCompareAndCopyByContent) {
    HostContainer a;
    a.setString(1, "text");
    a.setFilename(2, HostFilename("C:\\maps\\a.png"));
    a.setCustom(3, HostCustomData{1001053, std::string("\0\1", 2)});
    HostContainer b;
    b.setCustom(3, HostCustomData{1001053, std::string("\0\1", 2)});
    b.setString(1, std::string("te") + "xt");
    b.setFilename(2, HostFilename("C:\\maps\\a.png"));
    EXPECT_TRUE(a == b);
    HostContainer copy = a;
    copy.setString(1, "other");
    copy.setCustom(3, HostCustomData{1001053, "x"});
    EXPECT_EQ(a.getString(1), "text");
    EXPECT_EQ(a.getCustom(3).data, std::string("\0\1", 2));
    EXPECT_FALSE(a == copy);
    // A string and a file name with the same text are unequal, so equality also compares the value
    // types.
    EXPECT_FALSE(HostValue(std::string("a")) == HostValue(HostFilename("a")));
    EXPECT_TRUE(HostValue("a") == HostValue(std::string("a")));
    EXPECT_FALSE(HostValue("a") != HostValue(std::string("a")));
}

TEST(HostContainer, ValuesSetInAnyOrderStayFoundAsTheContainerGrows) {
    // IDs set in a scrambled order across several growths of the container.
    HostContainer c;
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < 40; ++k) {
        // 17 shares no factor with 40, so (k * 17) % 40 visits each of 0 to 39 once. The ids are
        // therefore 40 distinct values from -20 to 97, stepping by 3 in scrambled order; for
        // example k = 1 gives 31.
        ids.push_back((k * 17) % 40 * 3 - 20);
    }
    for (int32_t id : ids) {
        c.setString(id, "v" + std::to_string(id));
        // The ids + 1000 run from 980 to 1097 and never meet the first set, which gives the 80
        // entries checked below.
        c.setInt(id + 1000, id);
    }
    for (int32_t id : ids) {
        EXPECT_EQ(c.getString(id), "v" + std::to_string(id));
        EXPECT_EQ(c.getInt(id + 1000), id);
    }
    ASSERT_EQ(c.values().size(), 80u);
    for (std::size_t i = 1; i < c.values().size(); ++i) {
        // The ids are strictly ascending, so the container holds no duplicate ids.
        EXPECT_LT(c.values()[i - 1].first, c.values()[i].first);
    }
    c.remove(ids[5]);
    EXPECT_FALSE(c.has(ids[5]));
    EXPECT_EQ(c.getString(ids[6]), "v" + std::to_string(ids[6]));
}

} // namespace
