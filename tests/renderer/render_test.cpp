// Facts about light that a wrong renderer gets wrong, on tiny scenes without an environment.
#include "renderer/render.h"
#include "renderer/scene_reader.h"

#include "tests/renderer/renderer_fixture.h"

#include <gtest/gtest.h>

using renderer_testing::SceneFolder;

namespace {

// Every scene here is 32 x 32 pixels; with kTopCamera's view of about 4 units across, one pixel
// covers about 0.125 units of floor, and the centre pixel is (16, 16).
constexpr int kSize = 32;

// Albedo 0 makes the light reflect nothing, so all it adds to the image is its own emission of 5.
const char* const kWhiteLight =
    "<material><name>Light</name><diffuse><albedo><constant><uniform><value>0</value>"
    "</uniform></constant></albedo><base_emission><constant><uniform><value>5</value></uniform>"
    "</constant></base_emission></diffuse></material>\n";
const char* const kGrey =
    "<material><name>Grey</name><diffuse><albedo><constant><uniform><value>0.8</value>"
    "</uniform></constant></albedo></diffuse></material>\n";

// A scene of kSize x kSize pixels seen by `camera` with the elements `body`.
std::string sceneText(const std::string& camera, const std::string& body) {
    return "<scene>\n<renderer_settings><width>" + std::to_string(kSize) + "</width><height>" +
           std::to_string(kSize) + "</height></renderer_settings>\n" + camera + "\n" + body +
           "</scene>\n";
}

// Looking straight down on the plane z = 0 from 4 units above; x grows to the right of the
// image, y to its top. The image spans about 2 units each way.
const char* const kTopCamera =
    "<camera><pos>0 0 4</pos><up>0 1 0</up><forwards>0 0 -1</forwards>"
    "<sensor_width>0.036</sensor_width><lens_sensor_dist>0.036</lens_sensor_dist></camera>";

// Uses floor.zvmesh, which the fixture's constructor writes as a grey quad from -3 to 3 on z = 0,
// wider than the view so it fills the image.
const std::string kFloor =
    std::string(kGrey) +
    "<mesh><name>floor</name><external><path>floor.zvmesh</path></external></mesh>\n"
    "<model><mesh_name>floor</mesh_name></model>\n";

// Each call overwrites fact.zvs, reads it with default options and renders it; a read error fails
// the test through EXPECT_TRUE, printing the first error, yet the render still runs.
zr::RenderResult renderText(SceneFolder& folder, const std::string& text, int samples = 16,
                            int threads = 2, std::uint32_t seed = 7) {
    const std::string path = folder.file("fact.zvs");
    testing_support::writeFile(path, text);
    zr::Scene scene;
    zr::Diagnostics d;
    EXPECT_TRUE(zr::readScene(path, zr::ReadOptions(), scene, d))
        << (d.errors.empty() ? "" : d.errors[0]);
    zr::RenderOptions options;
    options.samplesPerPixel = samples;
    options.threads = threads;
    options.seed = seed;
    return zr::render(scene, options);
}

// Mean luminance of the pixels from (x0, y0) up to (x1, y1), exclusive.
float mean(const zr::RenderResult& r, int x0, int y0, int x1, int y1) {
    float sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Pixels are row-major with r.width per row and row 0 at the top, so mean(r, 0, 0, 16,
            // 32) averages the 512 pixels of the left half.
            sum += zr::luminance(r.radiance[std::size_t(y) * r.width + x]);
        }
    }
    return sum / float((x1 - x0) * (y1 - y0));
}

class RenderFacts : public ::testing::Test {
protected:
    RenderFacts() {
        writeMeshFile(folder.file("floor.zvmesh"), renderer_testing::quad(-3, -3, 3, 3, 0, "Grey"));
    }
    SceneFolder folder;
};

// The camera sits at y = -5 looking along +y with z up, so the sphere at x = -0.8, reaching from
// -1.2 to -0.4, is seen left of centre. Nothing else emits, so the right half must be exactly 0.
TEST_F(RenderFacts, ASphereLeftOfTheAxisLandsInTheLeftHalf) {
    const zr::RenderResult r = renderText(
        folder, sceneText("<camera><pos>0 -5 0</pos><up>0 0 1</up><forwards>0 1 0</forwards>"
                          "</camera>",
                          std::string(kWhiteLight) +
                              "<sphere><center>-0.8 0 0.3</center><radius>0.4</radius>"
                              "<material_name>Light</material_name></sphere>\n"));
    const float left = mean(r, 0, 0, kSize / 2, kSize);
    const float right = mean(r, kSize / 2, 0, kSize, kSize);
    EXPECT_GT(left, 0.1f);
    EXPECT_EQ(right, 0.0f);
    // Above the axis too: the upper half holds more of it than the lower.
    EXPECT_GT(mean(r, 0, 0, kSize, kSize / 2), mean(r, 0, kSize / 2, kSize, kSize));
}

TEST_F(RenderFacts, ALitPlaneIsBrighterWhereTheLightIsNear) {
    // The light at x = -1.5 sits over columns 3 and 4; the strips centred on columns 11, 18 and 27
    // lie about 0.9, 1.8 and 2.9 units from it, and rows 12 to 19 straddle y = 0.
    const zr::RenderResult r =
        renderText(folder,
                   sceneText(kTopCamera, kFloor + kWhiteLight +
                                             "<sphere><center>-1.5 0 0.4</center><radius>0.1"
                                             "</radius><material_name>Light</material_name>"
                                             "</sphere>\n"),
                   32);
    // Columns right of the light, away from its own disc: brightness falls with distance.
    const float near = mean(r, 10, 12, 13, 20);
    const float middle = mean(r, 17, 12, 20, 20);
    const float far = mean(r, 26, 12, 29, 20);
    EXPECT_GT(near, middle * 1.5f);
    EXPECT_GT(middle, far * 1.5f);
    EXPECT_GT(far, 0.0f);
}

// The block is a 0.3 unit cube centred at (-1, 0, 1), halfway between the light at (-2, 0, 2) and
// the origin, so the line from the light through it meets the floor at (-2, 0, 2) + 2 x (1, 0, -1)
// = (0, 0, 0). Both renders use the same seed and sample count.
TEST_F(RenderFacts, AnOccluderCastsAShadowWhereTheLightCannotSee) {
    writeMeshFile(folder.file("block.zvmesh"),
                  renderer_testing::box({-1.15f, -0.15f, 0.85f}, {-0.85f, 0.15f, 1.15f}, "Grey"));
    const std::string light = std::string(kWhiteLight) +
                              "<sphere><center>-2 0 2</center><radius>0.05</radius>"
                              "<material_name>Light</material_name></sphere>\n";
    const std::string block =
        "<mesh><name>block</name><external><path>block.zvmesh</path></external></mesh>\n"
        "<model><mesh_name>block</mesh_name></model>\n";
    const zr::RenderResult open = renderText(folder, sceneText(kTopCamera, kFloor + light), 32);
    const zr::RenderResult shadowed =
        renderText(folder, sceneText(kTopCamera, kFloor + light + block), 32);
    // The shadow falls around the origin, the middle of the image.
    const float c = kSize / 2;
    // c converts to int at each call, so the square is columns and rows 14 to 17 around the
    // origin.
    EXPECT_LT(mean(shadowed, c - 2, c - 2, c + 2, c + 2),
              0.3f * mean(open, c - 2, c - 2, c + 2, c + 2));
    // Beside the shadow, the floor is lit as before.
    const float besideOpen = mean(open, c - 2, 2, c + 2, 5);
    EXPECT_NEAR(mean(shadowed, c - 2, 2, c + 2, 5), besideOpen, 0.15f * besideOpen);
}

TEST_F(RenderFacts, AnEmitterSeenDirectlyHasItsColour) {
    // A 10 x 10 emitting panel fills the whole view, and with albedo 0 the test expects the
    // radiance at the centre to be the emission itself, given with gamma 1; the 8-bit rgb pixel, 3
    // bytes per pixel, must keep red above green above blue.
    writeMeshFile(folder.file("panel.zvmesh"), renderer_testing::quad(-5, -5, 5, 5, 0, "Warm"));
    const zr::RenderResult r = renderText(
        folder,
        sceneText(kTopCamera,
                  "<material><name>Warm</name><diffuse><albedo><constant><uniform><value>0"
                  "</value></uniform></constant></albedo><base_emission><constant><rgb>"
                  "<rgb>0.9 0.4 0.1</rgb><gamma>1</gamma></rgb></constant></base_emission>"
                  "</diffuse></material>\n"
                  "<mesh><name>panel</name><external><path>panel.zvmesh</path></external>"
                  "</mesh>\n<model><mesh_name>panel</mesh_name></model>\n"),
        2);
    const zr::Vec3 c = r.radiance[std::size_t(kSize / 2) * kSize + kSize / 2];
    EXPECT_NEAR(c.x, 0.9f, 1e-4f);
    EXPECT_NEAR(c.y, 0.4f, 1e-4f);
    EXPECT_NEAR(c.z, 0.1f, 1e-4f);
    const std::uint8_t* p = &r.rgb[3 * (std::size_t(kSize / 2) * kSize + kSize / 2)];
    EXPECT_GT(p[0], p[1]);
    EXPECT_GT(p[1], p[2]);
}

// The spot is a 0.04 unit square of the emitting material moved to z = 2; the rotation matrix
// diag(1, -1, -1) turns its +z facing to -z, toward the floor. withProfile puts extra model
// elements where '@' stands, so both renders get the same luminous flux of 1000 and only the
// second adds the narrow profile.
TEST_F(RenderFacts, ASpotWithANarrowProfileLightsASmallDisc) {
    writeMeshFile(folder.file("spot.zvmesh"),
                  renderer_testing::quad(-0.02f, -0.02f, 0.02f, 0.02f, 0, "Light"));
    testing_support::writeFile(folder.file("narrow.ies"), renderer_testing::kLampIes);
    // The spot hangs 2 units above the floor, turned to face down.
    const std::string spot =
        std::string(kWhiteLight) +
        "<mesh><name>spot</name><external><path>spot.zvmesh</path></external></mesh>\n"
        "<model><mesh_name>spot</mesh_name><pos>0 0 2</pos><rotation><matrix>1 0 0 0 -1 0 0 0 -1"
        "</matrix></rotation>@</model>\n";
    auto withProfile = [&](const std::string& profile) {
        std::string s = spot;
        s.replace(s.find('@'), 1, profile);
        return s;
    };
    const std::string scale = "<emission_scale><material_name>Light</material_name><measure>"
                              "luminous_flux</measure><value>1000</value></emission_scale>";
    const zr::RenderResult wide =
        renderText(folder, sceneText(kTopCamera, kFloor + withProfile(scale)), 32);
    const zr::RenderResult narrow = renderText(
        folder,
        sceneText(kTopCamera, kFloor + withProfile(scale + "<ies_profile><material_name>Light"
                                                           "</material_name><path>narrow.ies"
                                                           "</path></ies_profile>")),
        32);
    // Within 11 degrees of straight down (0.4 units, 3 pixels) beside the spot itself ...
    const int c = kSize / 2;
    // Columns 17 and 18 lie about 0.19 to 0.31 units from the spot's column 16; columns 0 to 5 lie
    // about 1.3 to 2 units off, 33 to 45 degrees from straight down at height 2, where the flat
    // floor and the non-reflecting spot cannot light the narrow render at all.
    const float narrowNear = mean(narrow, c + 1, c - 2, c + 3, c + 2);
    const float wideNear = mean(wide, c + 1, c - 2, c + 3, c + 2);
    EXPECT_GT(narrowNear, 0.0f);
    // ... the same flux gathered in the disc lights the floor more than the plain emitter ...
    EXPECT_GT(narrowNear, 5 * wideNear);
    // ... and beyond 20 degrees (0.73 units, about 6 pixels) the floor is dark, where the plain
    // emitter lights it.
    EXPECT_EQ(mean(narrow, 0, c - 2, 6, c + 2), 0.0f);
    EXPECT_GT(mean(wide, 0, c - 2, 6, c + 2), 0.0f);
}

// Rendering must not depend on the thread count: one, two and three threads with seed 42 give the
// same bytes, one and two the same ray count, while seed 43 changes the bytes.
TEST_F(RenderFacts, TheSameSeedGivesTheSameBytesWithOneAndWithTwoThreads) {
    writeMeshFile(folder.file("block.zvmesh"),
                  renderer_testing::box({-1.15f, -0.15f, 0.85f}, {-0.85f, 0.15f, 1.15f}, "Grey"));
    const std::string text = sceneText(
        kTopCamera, kFloor + kWhiteLight +
                        "<sphere><center>-2 0 2</center><radius>0.3</radius><material_name>"
                        "Light</material_name></sphere>\n<mesh><name>block</name><external>"
                        "<path>block.zvmesh</path></external></mesh>\n<model><mesh_name>block"
                        "</mesh_name></model>\n");
    const zr::RenderResult one = renderText(folder, text, 8, 1, 42);
    const zr::RenderResult two = renderText(folder, text, 8, 2, 42);
    const zr::RenderResult three = renderText(folder, text, 8, 3, 42);
    const zr::RenderResult otherSeed = renderText(folder, text, 8, 2, 43);
    EXPECT_EQ(one.rgb, two.rgb);
    EXPECT_EQ(one.rgb, three.rgb);
    EXPECT_EQ(one.rays, two.rays);
    EXPECT_NE(one.rgb, otherSeed.rgb);
}

} // namespace
