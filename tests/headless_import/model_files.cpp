/*
 * Builds the bytes and JSON text of small glTF 2.0 files for the import tests. gltf packs the
 * 16-bit indices and the float positions into one buffer through indexBytes and floatBytes. The
 * index part is padded to four bytes so that the position view starts aligned. The buffer is
 * either embedded as a base64 data URI or referred to by a given URI. Two buffer views and two
 * accessors describe the indices and the positions, and one mesh with one material draws them.
 */
#include "tests/headless_import/model_files.h"

#include <cstring>

namespace import_test {

// Encodes three bytes at a time into four characters. A tail of one byte gives two characters and
// "==", and a tail of two bytes gives three characters and "=". For example, "M" (0x4D) gives n =
// 0x4D0000 and table indices 19 and 16, so the result is "TQ==".
std::string base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Each char goes through uint8_t first, so bytes above 127 are not sign-extended into the
        // higher bits of n.
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) |
                           (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += table[(n >> 6) & 63];
        out += table[n & 63];
    }
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) {
            n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        }
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string floatBytes(const std::vector<float>& values) {
    std::string out(values.size() * 4, '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

std::string indexBytes(const std::vector<uint16_t>& values) {
    // Three indices take 6 bytes, which the loop below pads to 8.
    std::string out(values.size() * 2, '\0');
    std::memcpy(out.data(), values.data(), out.size());
    // Aligned to four bytes, as the next view must be.
    while (out.size() % 4 != 0) {
        out += '\0';
    }
    return out;
}

std::string gltf(const std::vector<float>& positions, const std::vector<uint16_t>& indices,
                 const std::string& nodes, const std::string& extra, const std::string& bufferUri) {
    const std::string index = indexBytes(indices);
    const std::string position = floatBytes(positions);
    const std::string buffer = index + position;
    // The bounds start at ±1e30 so that the first value on each axis replaces them. With no
    // positions, these extremes are written as they are.
    float low[3] = {1e30f, 1e30f, 1e30f};
    float high[3] = {-1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // positions is a flat list of x, y, z triples, and i % 3 picks the axis.
        low[i % 3] = std::min(low[i % 3], positions[i]);
        high[i % 3] = std::max(high[i % 3], positions[i]);
    }
    const auto vec = [](const float* v) {
        // std::to_string writes six decimals, so 0.5 appears as 0.500000.
        return "[" + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," +
               std::to_string(v[2]) + "]";
    };
    const std::string uri =
        bufferUri.empty() ? "data:application/octet-stream;base64," + base64(buffer) : bufferUri;
    // extra is placed right after the accessors array, so when it is not empty it must begin with
    // a comma. View 0's byteLength is the unpadded index size, while view 1 starts after the
    // padding: 3 indices give a length of 6 and an offset of 8. Component types 5123 and 5126 are
    // glTF's unsigned short and float.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
           R"("nodes":)" +
           nodes +
           R"(,"meshes":[{"name":"Tri","primitives":[{"attributes":{"POSITION":1},"indices":0,)"
           R"("material":0}]}],"materials":[{"name":"Paint","pbrMetallicRoughness":{)"
           R"("baseColorFactor":[0.5,0.25,1,1],"metallicFactor":0}}],)"
           R"("buffers":[{"byteLength":)" +
           std::to_string(buffer.size()) + R"(,"uri":")" + uri +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
           std::to_string(indices.size() * 2) + R"(},{"buffer":0,"byteOffset":)" +
           std::to_string(index.size()) + R"(,"byteLength":)" + std::to_string(position.size()) +
           R"(}],"accessors":[{"bufferView":0,"componentType":5123,"count":)" +
           std::to_string(indices.size()) +
           R"(,"type":"SCALAR"},{"bufferView":1,"componentType":5126,"count":)" +
           std::to_string(positions.size() / 3) + R"(,"type":"VEC3","min":)" + vec(low) +
           R"(,"max":)" + vec(high) + "}]" + extra + "}";
}

} // namespace import_test
