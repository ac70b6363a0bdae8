// Small scenes on disk for the stand-in renderer's tests: a folder with a mesh file, a texture,
// light profiles and material files, and a scene text put together from fragments.
#pragma once

#include "meshfile/zarvex_mesh.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace renderer_testing {

// A valid light profile: full intensity at 0 degrees, none from 90 degrees.
extern const char* const kLampIes;

// A quad of two triangles from (x0, y0) to (x1, y1) at height z, facing +z, all with material
// `material`, with UVs.
ZarvexMesh quad(float x0, float y0, float x1, float y1, float z, const std::string& material);
// A closed box from `lo` to `hi`.
ZarvexMesh box(ZarvexVec3 lo, ZarvexVec3 hi, const std::string& material);

// A scene folder holding: box.zvmesh (one quad of material "Red"), green.zvmesh (material
// "Green"), tex/a.png, bad.png, lamp.ies, bad.ies, inc.zvm (material "Gold"), broken.zvm,
// garbage.zvmesh and lying.zvmesh.
class SceneFolder {
public:
    SceneFolder();
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& relative) const { return dir_.file(relative); }

    // Writes scene.zvs: line 1 "<scene>", line 2 settings of `width` x `height`, line 3 the
    // camera, line 4 the material "Red", line 5 the mesh "box", line 6 `fragment`, line 7
    // "</scene>". Returns its path.
    std::string writeScene(const std::string& fragment, int width = 8, int height = 6);

private:
    testing_support::TempDir dir_;
};

} // namespace renderer_testing
