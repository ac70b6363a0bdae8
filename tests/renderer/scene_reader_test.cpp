#include "renderer/scene_reader.h"

#include "tests/renderer/renderer_fixture.h"

#include <gtest/gtest.h>

using renderer_testing::SceneFolder;

namespace {

// Puts each error on its own line so a failed assertion prints them all.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) {
        all += l + "\n";
    }
    return all;
}

// One broken fragment and the start of its error text; '@' in the message stands for the folder
// path, which the test puts in before comparing.
struct Broken {
    const char* fragment;
    const char* message; // what the error on line 6 says, after "FILE:6: "
};

// One broken reference or value per fragment, each on line 6 of the scene.
const Broken kBroken[] = {
    {"<foo/>", "unknown element 'foo' in 'scene'"},
    {"<sphere><center>0 0 x</center><radius>1</radius><material_name>Red</material_name>"
     "</sphere>",
     "'0 0 x' is not a list of 3 numbers (in 'center')"},
    {"<sphere><center>0 0 0</center><radius>big</radius><material_name>Red</material_name>"
     "</sphere>",
     "'big' is not a number (in 'radius')"},
    {"<sphere><center>0 0 0</center><radius>1,5</radius><material_name>Red</material_name>"
     "</sphere>",
     "'1,5' is not a number (in 'radius')"},
    {"<sphere><center>0 0 0</center><center>0 0 0</center><radius>1</radius>"
     "<material_name>Red</material_name></sphere>",
     "element 'center' appears twice in 'sphere'"},
    {"<sphere><center>0 0 0</center><material_name>Red</material_name></sphere>",
     "'sphere' lacks its 'radius' element"},
    {"<sphere><center>0 0 0</center><radius>1</radius><material_name>Blue</material_name>"
     "</sphere>",
     "sphere names material 'Blue', which no material, alias or include before it defines"},
    {"<mesh><name>m</name><external><path>nothere.zvmesh</path></external></mesh>",
     "mesh file '@/nothere.zvmesh' does not exist"},
    {"<mesh><name>m</name><external><path>garbage.zvmesh</path></external></mesh>",
     "mesh file '@/garbage.zvmesh' does not read: Invalid magic number."},
    {"<mesh><name>m</name><external><path>lying.zvmesh</path></external></mesh>",
     "mesh file '@/lying.zvmesh' does not read: Error while reading from '@/lying.zvmesh'."},
    {"<mesh><name>m</name><external><path>nan.zvmesh</path></external></mesh>",
     "mesh file '@/nan.zvmesh' holds a position, normal or uv that is not a finite number"},
    {"<mesh><name>m</name><external><path>index.zvmesh</path></external></mesh>",
     "mesh file '@/index.zvmesh' has a triangle whose vertex, uv or material index is out of "
     "range"},
    {"<mesh><name>m</name><normal_smoothing>yes</normal_smoothing><external><path>box.zvmesh"
     "</path></external></mesh>",
     "'yes' is not true or false (in 'normal_smoothing')"},
    {"<model><mesh_name>nomesh</mesh_name></model>", "model names the unknown mesh 'nomesh'"},
    {"<mesh><name>g</name><external><path>green.zvmesh</path></external></mesh><model>"
     "<mesh_name>g</mesh_name></model>",
     "mesh 'g' of this model names material 'Green', which no material, alias or include "
     "before it defines"},
    {"<model><mesh_name>box</mesh_name><emission_scale><material_name>Red</material_name>"
     "<measure>lumens</measure><value>1</value></emission_scale></model>",
     "measure 'lumens' is not one of luminous_flux, luminous_intensity, luminance and "
     "luminous_emittance"},
    {"<model><mesh_name>box</mesh_name><ies_profile><material_name>Red</material_name>"
     "<path>none.ies</path></ies_profile></model>",
     "light profile '@/none.ies' does not exist"},
    {"<model><mesh_name>box</mesh_name><ies_profile><material_name>Red</material_name>"
     "<path>bad.ies</path></ies_profile></model>",
     "light profile '@/bad.ies' does not load: the number of vertical angles is not a number"},
    {"<material><name>T</name><diffuse><texture><path>tex\\none.png</path></texture></diffuse>"
     "</material>",
     "texture '@/tex/none.png' does not exist"},
    {"<material><name>T</name><diffuse><texture><path>bad.png</path></texture></diffuse>"
     "</material>",
     "texture '@/bad.png' does not load: cannot read image '@/bad.png'"},
    {"<material><name>T</name><diffuse><albedo><texture><texture_index>2</texture_index>"
     "</texture></albedo></diffuse></material>",
     "material 'T' refers to texture index 2 but defines 0 textures"},
    {"<material><name>T</name><specular><internal_medium_name>Nope</internal_medium_name>"
     "</specular></material>",
     "medium 'Nope' is not defined by any medium before it"},
    {"<material><name>T</name></material>", "material 'T' has no material type"},
    {"<material><name>T</name><blend><a_name>Red</a_name><b_name>Nope</b_name></blend>"
     "</material>",
     "blend names material 'Nope', which no material, alias or include before it defines"},
    {"<include><pathname>broken.zvm</pathname></include>",
     "include '@/broken.zvm' does not parse: "},
    {"<include><pathname>none.zvm</pathname></include>", "include '@/none.zvm' does not exist"},
    {"<include><pathname>Q:\\x.zvm</pathname></include>", "include 'Q:\\x.zvm' does not exist"},
    {"<alias_material><current_name>Nope</current_name><new_name>previewMat</new_name>"
     "</alias_material>",
     "alias names material 'Nope', which no material, alias or include before it defines"},
    {"<background><spectrum><uniform><value>1</value></uniform><rgb><rgb>1 1 1</rgb>"
     "<gamma>1</gamma></rgb></spectrum></background>",
     "'spectrum' must hold exactly one spectrum"},
    {"<tonemapping><reinhard><burn>ten</burn></reinhard></tonemapping>",
     "'ten' is not a number (in 'burn')"},
};

// A new folder per case keeps each fragment from seeing another case's files or scene text.
TEST(SceneReader, EachBrokenFragmentIsOneErrorWithItsFileAndLine) {
    for (const Broken& c : kBroken) {
        SCOPED_TRACE(c.fragment);
        SceneFolder folder;
        const std::string path = folder.writeScene(c.fragment);
        zr::Scene scene;
        zr::Diagnostics d;
        zr::ReadOptions options;
        EXPECT_FALSE(zr::readScene(path, options, scene, d));
        std::string expected = c.message;
        // Each '@' is replaced by the folder path, and the next search starts where that
        // replacement began.
        for (std::size_t at = expected.find('@'); at != std::string::npos;
             at = expected.find('@', at)) {
            expected.replace(at, 1, folder.path());
        }
        // Exactly one error per fragment, so one bad reference must not bring further errors with
        // it.
        ASSERT_EQ(d.errors.size(), 1u) << joined(d.errors);
        // rfind at position 0 is a starts-with test, so text may follow the message, as in the
        // include case whose expected text ends in 'does not parse: '.
        EXPECT_EQ(d.errors[0].rfind(path + ":6: " + expected, 0), 0u) << d.errors[0];
    }
}

// One scene using each kind of reference: an include defining Gold, an alias naming it previewMat,
// a texture given with a backslash path and read at 2 x 2, and a light profile on the model's Red
// material.
TEST(SceneReader, AValidSceneReadsWithIncludesAliasesProfilesAndTextures) {
    SceneFolder folder;
    const std::string path = folder.writeScene(
        "<include><pathname>inc.zvm</pathname></include>"
        "<alias_material><current_name>Gold</current_name><new_name>previewMat</new_name>"
        "</alias_material>"
        "<material><name>T</name><diffuse><texture><path>tex\\a.png</path><exponent>2.2"
        "</exponent></texture><albedo><texture><texture_index>0</texture_index></texture>"
        "</albedo></diffuse></material>"
        "<model><mesh_name>box</mesh_name><ies_profile><material_name>Red</material_name>"
        "<path>lamp.ies</path></ies_profile></model>"
        "<sphere><center>0 0 0</center><radius>1</radius><material_name>previewMat"
        "</material_name></sphere>");
    zr::Scene scene;
    zr::Diagnostics d;
    ASSERT_TRUE(zr::readScene(path, zr::ReadOptions(), scene, d)) << joined(d.errors);
    ASSERT_EQ(scene.spheres.size(), 1u);
    // The sphere names previewMat, yet its material index leads to the entry named Gold, the name
    // the alias points at.
    EXPECT_EQ(scene.materials[std::size_t(scene.spheres[0].materialIndex)].name, "Gold");
    ASSERT_EQ(scene.models.size(), 1u);
    ASSERT_EQ(scene.models[0].iesProfiles.size(), 1u);
    EXPECT_NE(scene.models[0].iesProfiles[0].profile, nullptr);
    const zr::Material* t = scene.material("T");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->textures.size(), 1u);
    ASSERT_NE(t->textures[0].image, nullptr);
    EXPECT_EQ(t->textures[0].image->width, 2);
}

// Without a drive map the C: texture cannot be found; the Z: mesh path, followed by this folder's
// absolute path, brings no error even then, as only one error comes back.
TEST(SceneReader, WindowsPathsResolveThroughTheDriveMap) {
    SceneFolder folder;
    const std::string path = folder.writeScene(
        "<material><name>T</name><diffuse><texture><path>C:\\tex\\a.png</path></texture>"
        "</diffuse></material>"
        "<mesh><name>z</name><external><path>Z:" +
        folder.file("box.zvmesh") + "</path></external></mesh>");
    zr::ReadOptions options;
    zr::Scene scene;
    zr::Diagnostics d;
    EXPECT_FALSE(zr::readScene(path, options, scene, d));
    ASSERT_EQ(d.errors.size(), 1u) << joined(d.errors);
    EXPECT_NE(d.errors[0].find("texture 'C:\\tex\\a.png' does not exist"), std::string::npos);
    // Maps C: to the folder, so C:\tex\a.png becomes tex/a.png inside it.
    options.drives.parse("C=" + folder.path());
    // Fresh diagnostics, so the second read's errors are judged alone.
    d = zr::Diagnostics();
    EXPECT_TRUE(zr::readScene(path, options, scene, d)) << joined(d.errors);
    EXPECT_EQ(scene.meshes.count("z"), 1u);
}

TEST(SceneReader, HugeSizesAndSampleCountsAreRefusedUpFront) {
    SceneFolder folder;
    for (auto [w, h] : {std::pair{100000, 10}, std::pair{16384, 16384}, std::pair{0, 5}}) {
        zr::Scene scene;
        zr::Diagnostics d;
        EXPECT_FALSE(zr::readScene(folder.writeScene("", w, h), zr::ReadOptions(), scene, d));
        ASSERT_EQ(d.errors.size(), 1u) << joined(d.errors);
        EXPECT_NE(d.errors[0].find(":2: image size " + std::to_string(w) + " x " +
                                   std::to_string(h) + " is outside"),
                  std::string::npos)
            << d.errors[0];
    }
    testing_support::writeFile(
        folder.file("spp.zvs"),
        "<scene><renderer_settings><width>8</width><height>8</height>\n"
        "<halt_samples_per_pixel>1e12</halt_samples_per_pixel></renderer_settings>"
        "<camera><pos>0 0 0</pos><up>0 0 1</up><forwards>0 1 0</forwards></camera></scene>");
    zr::Scene scene;
    zr::Diagnostics d;
    EXPECT_FALSE(zr::readScene(folder.file("spp.zvs"), zr::ReadOptions(), scene, d));
    ASSERT_EQ(d.errors.size(), 1u) << joined(d.errors);
    EXPECT_NE(d.errors[0].find(":2: halt_samples_per_pixel 1e12 is above the limit"),
              std::string::npos)
        << d.errors[0];
}

TEST(SceneReader, TruncatedScenesAreParseErrorsWithTheirLine) {
    SceneFolder folder;
    const std::string full = testing_support::readFile(folder.writeScene(
        "<sphere><center>0 0 0</center><radius>1</radius><material_name>Red</material_name>"
        "</sphere>"));
    // The cuts are the empty file, the first 10 characters, half the text, and all but the last 3
    // characters, which leaves the closing tag as '</scen'.
    for (std::size_t cut : {std::size_t(0), std::size_t(10), full.size() / 2, full.size() - 3}) {
        SCOPED_TRACE(cut);
        testing_support::writeFile(folder.file("cut.zvs"), full.substr(0, cut));
        zr::Scene scene;
        zr::Diagnostics d;
        EXPECT_FALSE(zr::readScene(folder.file("cut.zvs"), zr::ReadOptions(), scene, d));
        ASSERT_FALSE(d.errors.empty());
        // Only the first error is checked; it must start with the cut file's path and a colon.
        EXPECT_EQ(d.errors[0].rfind(folder.file("cut.zvs") + ":", 0), 0u) << d.errors[0];
        EXPECT_NE(d.errors[0].find("scene file does not parse"), std::string::npos) << d.errors[0];
    }
}

TEST(SceneReader, IncludesInACircleAreRefused) {
    SceneFolder folder;
    testing_support::writeFile(folder.file("a.zvm"),
                               "<scenedata>\n<include><pathname>b.zvm</pathname></include>"
                               "</scenedata>");
    testing_support::writeFile(folder.file("b.zvm"),
                               "<scenedata>\n<include><pathname>a.zvm</pathname></include>"
                               "</scenedata>");
    zr::Scene scene;
    zr::Diagnostics d;
    EXPECT_FALSE(zr::readScene(folder.writeScene("<include><pathname>a.zvm</pathname></include>"),
                               zr::ReadOptions(), scene, d));
    ASSERT_EQ(d.errors.size(), 1u) << joined(d.errors);
    EXPECT_EQ(d.errors[0],
              folder.file("b.zvm") + ":2: include '" + folder.file("a.zvm") + "' includes itself");
}

// The material preview keeps its render settings in a file of their own that its scene includes.
TEST(SceneReader, AnIncludedFileMayCarryTheRenderSettings) {
    SceneFolder folder;
    testing_support::writeFile(folder.file("settings.zvs"),
                               "<scenedata>\n<renderer_settings><width>16</width><height>12"
                               "</height><halt_samples_per_pixel>3</halt_samples_per_pixel>"
                               "</renderer_settings>\n</scenedata>");
    zr::Scene scene;
    zr::Diagnostics d;
    EXPECT_TRUE(
        zr::readScene(folder.writeScene("<include><pathname>settings.zvs</pathname></include>"),
                      zr::ReadOptions(), scene, d))
        << joined(d.errors);
    EXPECT_EQ(scene.settings.width, 16);
    EXPECT_EQ(scene.settings.height, 12);
    EXPECT_EQ(scene.settings.haltSamplesPerPixel, 3);
}

} // namespace
