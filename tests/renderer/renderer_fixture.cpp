/*
 * Builds the inputs the renderer tests read: a short valid light profile, two mesh builders for a
 * quad and a closed box, and SceneFolder, whose constructor fills a temporary folder with good and
 * broken files before writeScene wraps a fragment in a full scene. The builders only fill
 * ZarvexMesh fields; writeMeshFile puts them on disk.
 */
#include "tests/renderer/renderer_fixture.h"

#include "renderer/image_io.h"

#include <filesystem>

namespace renderer_testing {

const char* const kLampIes = "IESNA:LM-63-2002\n"
                             "[TEST] a narrow beam\n"
                             "TILT=NONE\n"
                             "1 1000 1 4 1 1 2 0 0 0\n"
                             "1 1 100\n"
                             "0 10 20 90\n"
                             "0\n"
                             "1000 1000 0 0\n";

ZarvexMesh quad(float x0, float y0, float x1, float y1, float z, const std::string& material) {
    ZarvexMesh m;
    m.num_uv_mappings = 1;
    m.used_materials = {material};
    m.uv_set_names = {{"default", 0}};
    m.verts = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    m.uv_pairs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles fan from vertex 0, as 0-1-2 and 0-2-3, counter-clockwise seen from +z, with
    // uv indices equal to vertex indices and material index 0.
    m.triangles = {{{0, 1, 2}, {0, 1, 2}, 0}, {{0, 2, 3}, {0, 2, 3}, 0}};
    return m;
}

ZarvexMesh box(ZarvexVec3 lo, ZarvexVec3 hi, const std::string& material) {
    ZarvexMesh m;
    m.num_uv_mappings = 1;
    m.used_materials = {material};
    m.uv_set_names = {{"default", 0}};
    m.uv_pairs = {{0, 0}};
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks x, bit 1 y and bit 2 z from hi or lo, so i = 5, binary 101, is (hi.x,
        // lo.y, hi.z).
        m.verts.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    const std::uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // Each face splits into two triangles fanning from its first corner, all using the single
        // uv pair at index 0.
        m.triangles.push_back({{f[0], f[1], f[2]}, {0, 0, 0}, 0});
        m.triangles.push_back({{f[0], f[2], f[3]}, {0, 0, 0}, 0});
    }
    return m;
}

SceneFolder::SceneFolder() {
    writeMeshFile(file("box.zvmesh"), quad(-1, -1, 1, 1, 0, "Red"));
    writeMeshFile(file("green.zvmesh"), quad(-1, -1, 1, 1, 0, "Green"));
    std::filesystem::create_directories(file("tex"));
    // 12 bytes are 2 x 2 pixels of 3 channels, all 200.
    zr::writePngFile(file("tex/a.png"), 2, 2, std::vector<std::uint8_t>(12, 200));
    testing_support::writeFile(file("bad.png"), "\x89PNG\r\n\x1a\n not really");
    testing_support::writeFile(file("lamp.ies"), kLampIes);
    testing_support::writeFile(file("bad.ies"), "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 x\n");
    testing_support::writeFile(file("inc.zvm"),
                               "<scenedata><material><name>Gold</name><phong><ior>1.5</ior>"
                               "</phong></material></scenedata>\n");
    testing_support::writeFile(file("broken.zvm"), "<scenedata>\n<material>\n</scenedata>\n");
    testing_support::writeFile(file("garbage.zvmesh"), "not a mesh file at all");
    // A mesh file whose vertex count claims far more than the file holds.
    std::string lying = testing_support::readFile(file("box.zvmesh"));
    // The offset skips the 7 characters of 'default' and 4 more bytes; the three bytes found there
    // are overwritten.
    const std::size_t at = lying.find(std::string("default")) + 7 + 4;
    lying[at] = '\xff';
    lying[at + 1] = '\xff';
    lying[at + 2] = '\xff';
    testing_support::writeFile(file("lying.zvmesh"), lying);
}

std::string SceneFolder::writeScene(const std::string& fragment, int width, int height) {
    const std::string text =
        "<scene>\n"
        "<renderer_settings><width>" +
        std::to_string(width) + "</width><height>" + std::to_string(height) +
        "</height></renderer_settings>\n"
        "<camera><pos>0 -5 1</pos><up>0 0 1</up><forwards>0 1 0</forwards></camera>\n"
        "<material><name>Red</name><diffuse><albedo><constant><rgb><rgb>1 0 0</rgb>"
        "<gamma>1</gamma></rgb></constant></albedo></diffuse></material>\n"
        "<mesh><name>box</name><external><path>box.zvmesh</path></external></mesh>\n" +
        fragment + "\n</scene>\n";
    const std::string path = file("scene.zvs");
    testing_support::writeFile(path, text);
    return path;
}

} // namespace renderer_testing
