// Makes the meshes of the material preview scene (preview/preview.zvs) at build time:
// preview_sphere.zvmesh (the sample sphere, material "previewMat"), preview_floor.zvmesh and
// preview_light.zvmesh (the floor and the area light, materials defined in the scene).
//
//   make_preview_meshes DIRECTORY
//
// Scene axes and units: Z up, metres. Faces wind counter-clockwise seen from their front.
#include "meshfile/zarvex_mesh.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

ZarvexMesh emptyMesh(const std::string& material) {
    ZarvexMesh mesh;
    mesh.num_uv_mappings = 1;
    mesh.used_materials = {material};
    mesh.uv_set_names = {{"default", 0}};
    return mesh;
}

void addTriangle(ZarvexMesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
    mesh.triangles.push_back({{a, b, c}, {a, b, c}, 0});
}

// A UV sphere of `radius` around (0, 0, radius): `rings` bands from pole to pole, `segments`
// around; smooth normals, u around and v from pole to pole.
ZarvexMesh sphere(float radius, int rings, int segments) {
    ZarvexMesh mesh = emptyMesh("previewMat");
    for (int r = 0; r <= rings; ++r) {
        const double theta = kPi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const double phi = 2 * kPi * s / segments;
            const ZarvexVec3 n{float(std::sin(theta) * std::cos(phi)),
                               float(std::sin(theta) * std::sin(phi)), float(std::cos(theta))};
            mesh.verts.push_back({n.x * radius, n.y * radius, n.z * radius + radius});
            mesh.normals.push_back(n);
            mesh.uv_pairs.push_back({float(s) / segments, float(r) / rings});
        }
    }
    const auto at = [segments](int r, int s) { return uint32_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Seen from outside, going round with growing phi is counter-clockwise about +Z.
            if (r != 0) {
                addTriangle(mesh, at(r, s), at(r + 1, s), at(r, s + 1));
            }
            if (r != rings - 1) {
                addTriangle(mesh, at(r, s + 1), at(r + 1, s), at(r + 1, s + 1));
            }
        }
    }
    return mesh;
}

// A square of side `size` centred at (cx, cy, z), facing up (+Z) or down.
ZarvexMesh square(const std::string& material, float size, float cx, float cy, float z, bool up) {
    ZarvexMesh mesh = emptyMesh(material);
    const float h = size / 2;
    const ZarvexVec3 normal{0, 0, up ? 1.0f : -1.0f};
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (const auto& c : corners) {
        mesh.verts.push_back({cx + c[0], cy + c[1], z});
        mesh.normals.push_back(normal);
        mesh.uv_pairs.push_back({(c[0] + h) / size, (c[1] + h) / size});
    }
    if (up) {
        addTriangle(mesh, 0, 1, 2);
        addTriangle(mesh, 0, 2, 3);
    } else {
        addTriangle(mesh, 0, 2, 1);
        addTriangle(mesh, 0, 3, 2);
    }
    return mesh;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_preview_meshes DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        writeMeshFile(dir + "/preview_sphere.zvmesh", sphere(0.5f, 48, 96));
        writeMeshFile(dir + "/preview_floor.zvmesh", square("previewFloor", 20.0f, 0, 0, 0, true));
        writeMeshFile(dir + "/preview_light.zvmesh",
                      square("previewLight", 1.5f, -1.5f, -1.5f, 3.0f, false));
    } catch (const ZarvexMeshExcep& e) {
        std::fprintf(stderr, "make_preview_meshes: %s\n", e.what());
        return 1;
    }
    return 0;
}
