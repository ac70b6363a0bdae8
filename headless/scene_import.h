// Scene import: a model file read through Assimp (glTF 2, FBX, OBJ, Collada, PLY, STL, 3DS and
// the other formats it reads) becomes a host document, built node by node as a user builds one
// in the host.
#pragma once

#include "headless/document.h"

#include <memory>
#include <string>
#include <vector>

namespace headless {

class HeadlessHost;

// What an import read, for its summary line.
struct SceneImportStats {
    int objects = 0;
    int polygonObjects = 0;
    int instances = 0;
    // Triangles of the imported geometry, a quadrangle counting as two.
    int64_t triangles = 0;
    int64_t polygons = 0;
    int materials = 0;
    // Distinct texture files the materials name.
    int textures = 0;
    int cameras = 0;
    int lights = 0;
    double readSeconds = 0;
    double buildSeconds = 0;
};

struct SceneImportResult {
    // The new document; null when the file could not be read (`error` says why).
    std::unique_ptr<HDocument> document;
    std::string error;
    // What the host cannot hold or what was dropped, each listed once.
    std::vector<std::string> warnings;
    SceneImportStats stats;
};

struct SceneImportOptions {
    // Host units (centimetres) per unit of the file; 0 takes the file's own unit: FBX files
    // state theirs, glTF and Collada are in metres (Assimp scales Collada to metres), and the
    // formats without a unit are read as metres.
    double unitScale = 0;
    // A folder of this machine for the images held inside the model file (glb files mostly hold
    // theirs): each is written there as a file ("MODEL-N.png" and so on, the folder made when
    // needed), which the bitmap shader names. Empty: such images are left out and listed.
    std::string embeddedTextureFolder;
};

// Whether `path` names a model file for the import rather than a document file: any file whose
// suffix is not ".tvd" (in any letter case) and that Assimp has a reader for.
bool isSceneFile(const std::string& path);

// Reads the model file at `nativePath` and builds a host document from it through `host` (its
// node, tag and material creation; plug-in instances for repeated meshes when the plug-in is
// started). Prints to the host's console what it read (objects, triangles, materials, textures,
// seconds), its progress when it takes longer than a second, and its warnings once, under
// "Import warnings:". Never throws; a file Assimp cannot read gives no document and an error
// naming the file and Assimp's reason.
SceneImportResult importScene(HeadlessHost& host, const std::string& nativePath,
                              const SceneImportOptions& options = SceneImportOptions());

} // namespace headless
