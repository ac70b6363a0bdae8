// The strict scene reader: reads a scene file (and the material files it includes, the mesh
// files, textures and light profiles it names) into a Scene, and reports every problem with the
// file and line where it is.
#pragma once

#include "renderer/paths.h"
#include "renderer/scene.h"

#include <string>
#include <vector>

namespace zr {

struct Diagnostics {
    // "FILE:LINE: message", in the order found.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

struct ReadOptions {
    DriveMap drives;
    // The renderer's own directory (native): the camera response function resolves against it.
    std::string rendererDirectory;
};

// Reads the scene file at `path` (native). Returns true when no error was found; `scene` is then
// complete. Problems found: a file that does not parse, an unknown element, an element twice
// where one belongs, a missing required element, a value that is not a number, a boolean, a
// vector or a matrix, a size or sample count beyond the limits of scene.h, a mesh file that is
// missing or does not read, a model naming an unknown mesh, a material name that no material,
// alias or include defines (in spheres, models, mesh files, blends and backgrounds), a medium
// name that no medium defines, a texture or light profile that does not exist or does not load,
// an include that is missing or does not parse, includes nested in a circle. Warnings: things
// the stand-in renderer approximates or leaves out. Does not throw except std::bad_alloc.
bool readScene(const std::string& path, const ReadOptions& options, Scene& scene,
               Diagnostics& diagnostics);

} // namespace zr
