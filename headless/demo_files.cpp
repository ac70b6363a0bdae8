// The files the demo document refers to: small textures drawn here, written as PNG images with
// libpng, and a material file for its include material.
#include "headless/demo.h"

#include "headless/host.h"
#include "plugin/file_write.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace headless {

namespace {

// Side length in pixels of every demo image; all of them are square.
constexpr int kSize = 32;

struct Rgb {
    uint8_t r, g, b;
};

// A kSize x kSize RGB image whose pixels `paint` gives, as PNG file bytes; empty on failure.
std::string pngImage(const std::function<Rgb(int x, int y)>& paint) {
    // Rows run top to bottom with three bytes per pixel, so 32 × 32 × 3 = 3072 bytes.
    std::vector<uint8_t> pixels;
    pixels.reserve(std::size_t(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb c = paint(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        }
    }
    // libpng's simplified API needs a zeroed png_image with its version set before writing.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the needed size. A row stride of 0 lets libpng
    // work it out from the width and the format.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        return {};
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) {
        return {};
    }
    // The second call sets size to the bytes actually written, which may be fewer than it first
    // reported.
    bytes.resize(size);
    return bytes;
}

// Rows of bricks, every other row shifted by half a brick, in mortar lines.
bool isMortar(int x, int y) {
    // Bands are 8 pixels tall, and the last row of each band is mortar. Even bands have joints at
    // x = 15 and 31; odd bands are shifted by 8, which puts their joints at x = 7 and 23.
    const int row = y / 8;
    const int shifted = x + (row % 2) * 8;
    return y % 8 == 7 || shifted % 16 == 15;
}

Rgb brick(int x, int y) {
    if (isMortar(x, y)) {
        return {200, 195, 185};
    }
    // Gives shades from 140 to 169. For x = 3, y = 2: (21 + 26) % 30 = 17, so the shade is 157 and
    // the pixel is (157, 52, 39).
    const uint8_t shade = uint8_t(140 + (x * 7 + y * 13) % 30);
    return {shade, uint8_t(shade / 3), uint8_t(shade / 4)};
}

// Mortar lies deeper than the bricks.
Rgb brickBump(int x, int y) {
    // Grey levels read as heights: mortar at 40 against bricks at 220.
    const uint8_t height = isMortar(x, y) ? 40 : 220;
    return {height, height, height};
}

Rgb marble(int x, int y) {
    // vein lies in -1..1, so its fourth power lies in 0..1 and v in 145..235. Blue is 10 lower,
    // which warms the tint.
    const double vein = std::sin((x + 2.0 * y) * 0.35 + 3.0 * std::sin(y * 0.2));
    const uint8_t v = uint8_t(235 - 90 * vein * vein * vein * vein);
    return {v, v, uint8_t(v > 10 ? v - 10 : 0)};
}

// An open round aperture with three dust specks on it.
Rgb obstacleMap(int x, int y) {
    // The centre 15.5 lies midway across pixels 0..31, which keeps the circle symmetric. (15, 15)
    // is open; corner (0, 0), at 480.5 against 196, is closed.
    const double dx = x - 15.5, dy = y - 15.5;
    const bool open = dx * dx + dy * dy < 14.0 * 14.0;
    const bool speck = (x == 10 && y == 12) || (x == 20 && y == 9) || (x == 17 && y == 22);
    const uint8_t v = open && !speck ? 255 : 0;
    return {v, v, v};
}

constexpr const char* kGoldMaterial =
    "<?xml version=\"1.0\" ?>\n"
    "<scenedata>\n"
    "    <material>\n"
    "        <name>Gold</name>\n"
    "        <phong>\n"
    "            <nk_data>nkdata/Au.nk</nk_data>\n"
    "            <ior>1.000000</ior>\n"
    "            <diffuse_albedo>\n"
    "                <constant>\n"
    "                    <rgb>\n"
    "                        <rgb>1.000000 0.766000 0.336000</rgb>\n"
    "                        <gamma>2.200000</gamma>\n"
    "                    </rgb>\n"
    "                </constant>\n"
    "            </diffuse_albedo>\n"
    "            <exponent>\n"
    "                <constant>2000.000000</constant>\n"
    "            </exponent>\n"
    "        </phong>\n"
    "    </material>\n"
    "</scenedata>\n";

// A narrow spot in LM-63 form: 10 degrees to half intensity, nothing beyond 40 degrees.
constexpr const char* kSpotProfile = "IESNA:LM-63-2002\r\n"
                                     "[TEST] computed distribution\r\n"
                                     "[MANUFAC] Tolvane demo\r\n"
                                     "[LUMINAIRE] Narrow spot, 20 degree beam\r\n"
                                     "TILT=NONE\r\n"
                                     "1 400 1 9 1 1 2 -0.05 -0.05 0\r\n"
                                     "1.0 1.0 35\r\n"
                                     "0 5 10 15 20 25 30 35 40\r\n"
                                     "0\r\n"
                                     "3000 2520 1500 630 190 40 6 1 0\r\n";

} // namespace

// The tex folder is made first because all four images go into it. The first failure stops the
// writing, and files already written stay in place.
bool writeDemoFiles(HeadlessHost& host, const HostFilename& folder, std::string& error) {
    const HostFilename textures = folder + "tex";
    if (!host.createDirectory(textures)) {
        error = "cannot make the folder " + host.nativePath(textures);
        return false;
    }
    // Pairs each file name with its painter; std::function lets pngImage take the plain functions.
    const struct {
        const char* name;
        std::function<Rgb(int, int)> paint;
    } images[] = {
        {DemoFile::kBrick, brick},
        {DemoFile::kBrickBump, brickBump},
        {DemoFile::kMarble, marble},
        {DemoFile::kObstacleMap, obstacleMap},
    };
    for (const auto& image : images) {
        const std::string bytes = pngImage(image.paint);
        const HostFilename file = folder + image.name;
        // An empty result is pngImage's failure signal and is reported before the file is touched.
        if (bytes.empty()) {
            error = "cannot make the picture " + host.nativePath(file);
            return false;
        }
        if (!replaceFile(host, file, bytes)) {
            error = "cannot write " + host.nativePath(file) + ": " + host.fileError();
            return false;
        }
    }
    const HostFilename profiles = folder + "ies";
    const HostFilename spot = folder + DemoFile::kSpotProfile;
    // If the ies folder cannot be made, the profile is not tried, and both failures give the same
    // message.
    if (!host.createDirectory(profiles) || !host.writeFile(spot, kSpotProfile)) {
        error = "cannot write " + host.nativePath(spot);
        return false;
    }
    const HostFilename gold = folder + DemoFile::kGold;
    if (!replaceFile(host, gold, kGoldMaterial)) {
        error = "cannot write " + host.nativePath(gold) + ": " + host.fileError();
        return false;
    }
    return true;
}

} // namespace headless
