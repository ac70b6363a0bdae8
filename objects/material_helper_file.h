// Material files: one material helper's renderer material written as a material file (.zvm), for
// material archives and the material preview.
#pragma once

#include "plugin/host/filename.h"

class HostDocument;
class HostObject;

// Writes the material of `helper` (a material helper of `doc`) into the material file
// target's directory + "\" + target's name without suffix + ".zvm". The file holds header
// comments and one "scenedata" element: first the "nullMat" null material, then what the
// helper's material needs before it (the two materials of a blend, a medium), then the helper's
// own material, or for an include its include element (and, with `preview`, an alias_material
// from its name to "previewMat"). With `preview` the helper's own material is named "previewMat".
// Every material helper of `doc` is collected first, so that a blend finds its parts. A helper
// without a host material writes only the null material.
//
// The file is replaced in one step (written beside it, then renamed): an interrupted write leaves
// the previous file. Returns false when `doc` or `helper` is null or the file could not be written
// (a console line then says why); true otherwise. Needs the host; never throws.
bool writeMaterialFile(HostDocument* doc, HostObject* helper, const HostFilename& target,
                       bool preview);
