/*
 * Checks the drive-letter table both ways: toNative turns Windows paths into native ones,
 * toWindows picks the deepest mapped drive for a native path, and describe gives the whole table
 * as one text.
 */
#include "headless/drive_map.h"

#include <gtest/gtest.h>

namespace {

TEST(DriveMap, MapsDrivesTheWayWineDoes) {
    headless::DriveMap drives;
    // Letters are taken in either case, and a trailing slash of the folder is dropped, as the c
    // and D cases below show.
    drives.mapDrive('c', "/tmp/cdrive/");
    drives.mapDrive('D', "/srv/d");
    struct Case {
        const char* windows;
        const char* native;
    };
    const Case cases[] = {
        {"Z:\\tmp\\a.zvs", "/tmp/a.zvs"},
        {"z:/tmp/a.zvs", "/tmp/a.zvs"},
        {"Z:\\", "/"},
        {"C:\\scenes\\room.zvs", "/tmp/cdrive/scenes/room.zvs"},
        {"c:\\", "/tmp/cdrive"},
        {"D:\\out\\x", "/srv/d/out/x"},
        {"Q:\\nowhere", ""},
        {"relative\\part", "relative/part"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drives.toNative(c.windows), c.native) << c.windows;
    }
}

TEST(DriveMap, ShowsNativePathsOnTheDeepestMappedDrive) {
    headless::DriveMap drives;
    drives.mapDrive('C', "/tmp/cdrive");
    drives.mapDrive('E', "/tmp/cdrive/nested");
    // Z maps to / without a mapDrive call, so paths outside C and E fall to it.
    EXPECT_EQ(drives.toWindows("/etc/hosts"), "Z:\\etc\\hosts");
    EXPECT_EQ(drives.toWindows("/tmp/cdrive/a/b.zvs"), "C:\\a\\b.zvs");
    EXPECT_EQ(drives.toWindows("/tmp/cdrive/nested/x"), "E:\\x");
    // The folder must match whole path components: /tmp/cdrivex shares a prefix with /tmp/cdrive
    // but stays on Z.
    EXPECT_EQ(drives.toWindows("/tmp/cdrivex/y"), "Z:\\tmp\\cdrivex\\y");
    EXPECT_EQ(drives.toWindows("/tmp/cdrive/dir/"), "C:\\dir");
    EXPECT_EQ(drives.toWindows("/tmp/cdrive"), "C:\\");
    drives.unmapDrive('z');
    EXPECT_EQ(drives.toWindows("/etc/hosts"), "");
}

} // namespace

namespace {

TEST(DriveMap, DescribesItsMappingsForTheProgramsItStarts) {
    headless::DriveMap drives;
    drives.mapDrive('d', "/srv/d/");
    drives.mapDrive('C', "/tmp/cdrive");
    // Letters come out upper case and in order, with Z included.
    EXPECT_EQ(drives.describe(), "C=/tmp/cdrive;D=/srv/d;Z=/");
}

} // namespace
