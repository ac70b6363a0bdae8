// Small model files the import tests write themselves: glTF with its buffer inline, OBJ with a
// material library, Collada with instanced nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace import_test {

// Base64 of `bytes`, for a glTF buffer given as a data URI.
std::string base64(const std::string& bytes);

// The bytes of floats and 16-bit indices, little-endian as glTF stores them.
std::string floatBytes(const std::vector<float>& values);
std::string indexBytes(const std::vector<uint16_t>& values);

// A glTF 2 file with one mesh of `positions` (x, y, z each) and triangle `indices`, placed by
// `nodes` (the JSON text of the node list), with `extra` JSON members appended to the top
// object (cameras, extensions). The buffer is inline unless `bufferUri` names a file.
std::string gltf(const std::vector<float>& positions, const std::vector<uint16_t>& indices,
                 const std::string& nodes, const std::string& extra = std::string(),
                 const std::string& bufferUri = std::string());

} // namespace import_test
