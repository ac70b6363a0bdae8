/*
 * Tests the mesh file reader and writer against a temporary folder. It checks the exact byte
 * layouts of small meshes, round trips, in-memory encodings that must match the written file, and
 * the error message for each refused mesh or damaged file. The fixture makes a fresh folder per
 * test in SetUp and hands out file paths through path() so TearDown can delete them. It wraps each
 * read or write so that a thrown ZarvexMeshExcep becomes its message string. Several tests build
 * files byte by byte with appendU32, and two use the allocation hooks from largest_allocation.h to
 * bound or fail large allocations during a read.
 */
#include "largest_allocation.h"
#include "meshfile/zarvex_mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

class MeshFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and
        // the filled-in name is what dir_ keeps.
        std::string pattern = ::testing::TempDir() + "tolvane-meshfile-XXXXXX";
        // An ASSERT in SetUp ends the test before its body runs when no folder can be made.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Only paths handed out by path() are removed; a path that was asked for but never written
        // just makes remove fail quietly.
        for (const std::string& file : created_) {
            std::remove(file.c_str());
        }
        // rmdir only succeeds on an empty folder, so anything made there without path() leaves the
        // folder in place.
        rmdir(dir_.c_str());
    }

    std::string path(const std::string& name) {
        // The full path is recorded before it is returned; asking for the same name twice records
        // it twice, and the second remove simply fails.
        created_.push_back(dir_ + "/" + name);
        return created_.back();
    }

    static Bytes readBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened yields an empty vector.
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void writeBytes(const std::string& file, const Bytes& bytes) {
        // Truncating on open means a shorter rewrite of the same path, as the truncation and
        // lying-count loops do, leaves no tail of the previous contents.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // The message readMeshFile or writeMeshFile throws, or "" when it does not throw.
    static std::string readError(const std::string& file, ZarvexMesh& mesh) {
        // Only ZarvexMeshExcep is caught; any other exception escapes and fails the test.
        try {
            readMeshFile(file, mesh);
        } catch (const ZarvexMeshExcep& e) {
            return e.what();
        }
        return "";
    }
    // Reads into a throwaway mesh for tests that only care about the message.
    static std::string readError(const std::string& file) {
        ZarvexMesh mesh;
        return readError(file, mesh);
    }
    static std::string writeError(const std::string& file, const ZarvexMesh& mesh) {
        try {
            writeMeshFile(file, mesh);
        } catch (const ZarvexMeshExcep& e) {
            return e.what();
        }
        return "";
    }

    std::string dir_;
    std::vector<std::string> created_;
};

// The smallest mesh used here, with one UV mapping named "default" at index 0 and every list
// empty; it encodes to 51 bytes.
ZarvexMesh emptyExportMesh() {
    ZarvexMesh mesh;
    mesh.num_uv_mappings = 1;
    mesh.uv_set_names = {{"default", 0}};
    return mesh;
}

// Two materials, normals, two UV sets per corner and two triangles.
ZarvexMesh fullMesh() {
    ZarvexMesh mesh;
    mesh.num_uv_mappings = 2;
    // The third name is empty, so a zero-length string is stored, and the second triangle's
    // material index 2 points at it.
    mesh.used_materials = {"defaultMat", "Chrome", ""};
    mesh.uv_set_names = {{"default", 0}, {"detail", 1}};
    // 1e30f and the non-integral values require floats to be stored without rounding.
    mesh.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.5f, -2.25f, 1e30f}};
    mesh.normals = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0.8f, 0}, {-0.0f, 1, 0}};
    mesh.uv_pairs = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.25f}};
    mesh.triangles = {{{0, 1, 2}, {0, 1, 2}, 0}, {{1, 3, 2}, {3, 2, 1}, 2}};
    return mesh;
}

// Floats are compared with ==, so every value must come back bit for bit, except that -0.0f and
// 0.0f compare equal and their sign goes unchecked.
void expectSameMesh(const ZarvexMesh& a, const ZarvexMesh& b) {
    EXPECT_EQ(a.num_uv_mappings, b.num_uv_mappings);
    EXPECT_EQ(a.used_materials, b.used_materials);
    EXPECT_EQ(a.uv_set_names, b.uv_set_names);
    // A size mismatch makes ASSERT_EQ return from this helper, so the lists after it are not
    // compared.
    ASSERT_EQ(a.verts.size(), b.verts.size());
    for (std::size_t i = 0; i < a.verts.size(); ++i) {
        EXPECT_EQ(a.verts[i].x, b.verts[i].x);
        EXPECT_EQ(a.verts[i].y, b.verts[i].y);
        EXPECT_EQ(a.verts[i].z, b.verts[i].z);
    }
    ASSERT_EQ(a.normals.size(), b.normals.size());
    for (std::size_t i = 0; i < a.normals.size(); ++i) {
        EXPECT_EQ(a.normals[i].x, b.normals[i].x);
        EXPECT_EQ(a.normals[i].y, b.normals[i].y);
        EXPECT_EQ(a.normals[i].z, b.normals[i].z);
    }
    ASSERT_EQ(a.uv_pairs.size(), b.uv_pairs.size());
    for (std::size_t i = 0; i < a.uv_pairs.size(); ++i) {
        EXPECT_EQ(a.uv_pairs[i].u, b.uv_pairs[i].u);
        EXPECT_EQ(a.uv_pairs[i].v, b.uv_pairs[i].v);
    }
    ASSERT_EQ(a.triangles.size(), b.triangles.size());
    for (std::size_t i = 0; i < a.triangles.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a.triangles[i].vertex_indices[k], b.triangles[i].vertex_indices[k]);
            EXPECT_EQ(a.triangles[i].uv_indices[k], b.triangles[i].uv_indices[k]);
        }
        EXPECT_EQ(a.triangles[i].tri_mat_index, b.triangles[i].tri_mat_index);
    }
}

// Least significant byte first: for example, 1025 becomes 01 04 00 00.
void appendU32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

TEST_F(MeshFileTest, EmptyExportMeshIsFiftyOneBytes) {
    const std::string file = path("empty.zvmesh");
    writeMeshFile(file, emptyExportMesh());
    // Four header words (16 bytes), the uv_set_names count (4), then its one entry as length 7,
    // seven characters and a 4-byte index 0 (15), then the four empty counts (16): 16 + 4 + 15 +
    // 16 = 51.
    const Bytes expected = {
        0x6F, 0x43, 0x53, 0x00, // magic
        1,    0,    0,    0,    // version
        1,    0,    0,    0,    // num_uv_mappings
        0,    0,    0,    0,    // used_materials
        1,    0,    0,    0,    // uv_set_names
        7,    0,    0,    0,    'd', 'e', 'f', 'a', 'u', 'l', 't', 0, 0, 0, 0, 0, 0, 0, 0, // verts
        0,    0,    0,    0, // normals
        0,    0,    0,    0, // uv_pairs
        0,    0,    0,    0, // triangles
    };
    EXPECT_EQ(readBytes(file), expected);
    ZarvexMesh back;
    readMeshFile(file, back);
    expectSameMesh(back, emptyExportMesh());
}

TEST_F(MeshFileTest, SingleTriangleLaysOutItsListsInOrder) {
    ZarvexMesh mesh = emptyExportMesh();
    mesh.used_materials = {"defaultMat"};
    mesh.verts = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh.uv_pairs = {{0.5f, 0.25f}};
    mesh.triangles = {{{0, 1, 2}, {0, 0, 0}, 0}};
    const std::string file = path("triangle.zvmesh");
    writeMeshFile(file, mesh);
    const Bytes bytes = readBytes(file);
    // 51 bytes of the empty mesh, plus 14 for the material (length and 10 characters), 36 for
    // three 12-byte vertices, 8 for one UV pair and 28 for one triangle; the first vertex starts
    // at 53, after 12 header bytes, 18 of materials, 19 of UV sets and the 4-byte verts count.
    ASSERT_EQ(bytes.size(), 51u + 14u + 36u + 8u + 28u);
    // used_materials: count 1, length 10, "defaultMat".
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 30),
              (Bytes{1, 0, 0, 0, 10, 0, 0, 0, 'd', 'e', 'f', 'a', 'u', 'l', 't', 'M', 'a', 't'}));
    // The first vertex: 1.0f, 2.0f, 3.0f little-endian.
    EXPECT_EQ(Bytes(bytes.begin() + 53, bytes.begin() + 65),
              (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
    // The triangle is the last 28 bytes: seven integers in field order.
    Bytes triangle;
    // Vertex indices 0, 1 and 2, UV indices 0, 0 and 0, and material index 0, each as a 4-byte
    // word.
    for (std::uint32_t value : {0u, 1u, 2u, 0u, 0u, 0u, 0u}) {
        appendU32(triangle, value);
    }
    EXPECT_EQ(Bytes(bytes.end() - 28, bytes.end()), triangle);
}

TEST_F(MeshFileTest, EncodedBytesAreTheFilesBytes) {
    ZarvexMesh longName = emptyExportMesh();
    // A name of exactly the maximum length is the longest the encoder accepts.
    longName.used_materials = {std::string(kMaxMeshStringLength, 'm')};
    ZarvexMesh noNormals = fullMesh();
    noNormals.normals.clear();
    // Large enough to be written from its lists in place.
    ZarvexMesh large = fullMesh();
    // 4000 triangles of 28 bytes each give 112000 bytes, above the 64 KiB bound checked below.
    large.triangles.resize(4000, large.triangles.front());
    for (const ZarvexMesh& mesh : {emptyExportMesh(), fullMesh(), longName, noNormals, large}) {
        // The same path is reused on each pass; each write truncates it.
        const std::string file = path("encoded.zvmesh");
        writeMeshFile(file, mesh);
        const std::string bytes = encodeMeshFile(mesh);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), readBytes(file));
        // The same bytes as pieces; a large file's lists are read from the mesh it owns.
        const EncodedMeshFile pieces(mesh);
        std::string joined;
        // Every piece must be non-empty, and together, in order, they must equal encodeMeshFile's
        // bytes.
        for (std::string_view piece : pieces.pieces()) {
            EXPECT_FALSE(piece.empty());
            joined.append(piece);
        }
        EXPECT_EQ(joined, bytes);
        EXPECT_EQ(pieces.size(), bytes.size());
        // From 64 KiB up, the last piece must point straight at the triangle array of the mesh the
        // EncodedMeshFile holds, not at a copy; below that, all bytes come as one piece.
        if (bytes.size() >= (std::size_t(64) << 10)) {
            EXPECT_EQ(static_cast<const void*>(pieces.pieces().back().data()),
                      static_cast<const void*>(pieces.mesh().triangles.data()));
        } else {
            EXPECT_EQ(pieces.pieces().size(), 1u);
        }
    }
    // The checks of the writer, with its messages.
    ZarvexMesh tooLong = emptyExportMesh();
    tooLong.used_materials = {std::string(kMaxMeshStringLength + 1, 'm')};
    ZarvexMesh oddNormals = fullMesh();
    oddNormals.normals.pop_back();
    // Both encoders must refuse these meshes with the same messages the writer uses.
    const std::pair<ZarvexMesh, const char*> refused[] = {
        {tooLong, "String too long."},
        {oddNormals, "Must be zero normals, or normals.size() must equal verts.size()"}};
    for (const auto& [mesh, message] : refused) {
        try {
            encodeMeshFile(mesh);
            // Reached only when nothing is thrown; the expected message names the mesh that was
            // wrongly accepted.
            ADD_FAILURE() << message;
        } catch (const ZarvexMeshExcep& e) {
            EXPECT_STREQ(e.what(), message);
        }
        try {
            // The temporary is built and discarded only to see whether its constructor throws.
            EncodedMeshFile{mesh};
            ADD_FAILURE() << message;
        } catch (const ZarvexMeshExcep& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST_F(MeshFileTest, RoundTripsEveryList) {
    const std::string file = path("full.zvmesh");
    writeMeshFile(file, fullMesh());
    // Pre-filled with ten vertices, so the read must replace lists rather than append to them.
    ZarvexMesh back = emptyExportMesh(); // contents to be replaced
    back.verts.resize(10);
    readMeshFile(file, back);
    expectSameMesh(back, fullMesh());
}

TEST_F(MeshFileTest, StringsUpTo1024BytesAreAllowed) {
    ZarvexMesh mesh = emptyExportMesh();
    mesh.used_materials = {std::string(1024, 'm')};
    const std::string file = path("long.zvmesh");
    // 1024 bytes is the longest length accepted; 1025 is refused, for material names and for UV
    // set names alike.
    EXPECT_EQ(writeError(file, mesh), "");
    ZarvexMesh back;
    readMeshFile(file, back);
    EXPECT_EQ(back.used_materials, mesh.used_materials);

    mesh.used_materials = {std::string(1025, 'm')};
    EXPECT_EQ(writeError(path("toolong.zvmesh"), mesh), "String too long.");
    mesh = emptyExportMesh();
    mesh.uv_set_names = {{std::string(1025, 'u'), 0}};
    EXPECT_EQ(writeError(path("toolong2.zvmesh"), mesh), "String too long.");
}

TEST_F(MeshFileTest, WriterChecksTheMeshBeforeOpeningTheFile) {
    ZarvexMesh mesh = emptyExportMesh();
    mesh.num_uv_mappings = 3;
    mesh.uv_pairs = {{0, 0}, {1, 1}};
    const std::string file = path("unwritten.zvmesh");
    EXPECT_EQ(writeError(file, mesh),
              "Mesh uv_pairs.size() must be a multiple of mesh.num_uv_mappings");
    // The refused write must leave no file behind, which shows the check runs before the file is
    // opened.
    EXPECT_FALSE(std::ifstream(file).is_open());

    mesh.num_uv_mappings = 0; // no UV sets: any number of pairs
    // This write succeeds and creates the file at the same path.
    EXPECT_EQ(writeError(file, mesh), "");

    // Two vertices but one normal.
    mesh.verts = {{0, 0, 0}, {1, 1, 1}};
    mesh.normals = {{0, 0, 1}};
    EXPECT_EQ(writeError(file, mesh),
              "Must be zero normals, or normals.size() must equal verts.size()");
}

TEST_F(MeshFileTest, OpenFailuresNameThePath) {
    // The folder named in this path does not exist, so neither open can succeed.
    const std::string missing = dir_ + "/no such dir/mesh.zvmesh";
    EXPECT_EQ(writeError(missing, emptyExportMesh()),
              "Failed to open file '" + missing + "' for writing.");
    EXPECT_EQ(readError(missing), "Failed to open file '" + missing + "' for reading.");
    // A folder is no file, though a stream on this system opens it.
    EXPECT_EQ(readError(dir_), "Failed to open file '" + dir_ + "' for reading.");
    EXPECT_EQ(writeError(dir_, emptyExportMesh()),
              "Failed to open file '" + dir_ + "' for writing.");
}

TEST_F(MeshFileTest, AFailedWriteIsReportedEvenWhenOnlyTheFlushFails) {
    // Every write to this device fails for lack of space, which a buffered stream only learns
    // when it flushes.
    const std::string full = "/dev/full";
    // The test is skipped on systems where the device cannot even be opened.
    if (!std::ifstream(full).is_open()) {
        GTEST_SKIP() << "no " << full;
    }
    EXPECT_EQ(writeError(full, emptyExportMesh()), "Error while writing to '" + full + "'.");
}

TEST_F(MeshFileTest, RejectsAForeignMagicAndVersion) {
    const std::string file = path("foreign.zvmesh");
    writeMeshFile(file, emptyExportMesh());
    Bytes bytes = readBytes(file);

    Bytes magic = bytes;
    // Only the fourth magic byte changes.
    magic[3] = 0x01; // "oCS" followed by 01
    writeBytes(file, magic);
    EXPECT_EQ(readError(file), "Invalid magic number.");

    Bytes version = bytes;
    // The low byte of the version word becomes 2.
    version[4] = 2;
    writeBytes(file, version);
    EXPECT_EQ(readError(file), "Invalid format version.");
}

TEST_F(MeshFileTest, EveryTruncationIsAReadErrorAndLeavesTheMeshAlone) {
    const std::string source = path("source.zvmesh");
    writeMeshFile(source, fullMesh());
    const Bytes bytes = readBytes(source);
    const std::string file = path("truncated.zvmesh");
    // Every proper prefix, from 0 bytes up to one byte short of the whole file.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        writeBytes(file, Bytes(bytes.begin(), bytes.begin() + length));
        // Pre-filled, so any partial update by a failed read shows in the comparison below.
        ZarvexMesh mesh = emptyExportMesh();
        EXPECT_EQ(readError(file, mesh), "Error while reading from '" + file + "'.")
            << "length " << length;
        expectSameMesh(mesh, emptyExportMesh());
    }
}

TEST_F(MeshFileTest, CountsThatLieAreRefusedBeforeAllocating) {
    const std::string source = path("source.zvmesh");
    writeMeshFile(source, fullMesh());
    const Bytes bytes = readBytes(source);
    // Offsets of the six counts in the file of fullMesh().
    const std::size_t materials = 12;
    // Material strings "defaultMat" (10), "Chrome" (6) and "" (0) put the uv_set_names count at 12
    // + 4 + 14 + 10 + 4 = 44.
    const std::size_t uvSets = materials + 4 + (4 + 10) + (4 + 6) + (4 + 0);
    // "default" (7) and "detail" (6), each with a length and a 4-byte index, put the verts count
    // at 44 + 4 + 15 + 14 = 77.
    const std::size_t verts = uvSets + 4 + (4 + 7 + 4) + (4 + 6 + 4);
    // Four 12-byte vertices give 129; four normals then give 181 for the UV pairs, and four 8-byte
    // pairs give 217 for the triangles.
    const std::size_t normals = verts + 4 + 4 * 12;
    const std::size_t uvPairs = normals + 4 + 4 * 12;
    const std::size_t triangles = uvPairs + 4 + 4 * 8;
    // Two 28-byte triangles after the triangles count: 217 + 4 + 56 = 277 bytes in all.
    ASSERT_EQ(triangles + 4 + 2 * 28, bytes.size());
    const std::string file = path("lying.zvmesh");
    for (std::size_t offset : {materials, uvSets, verts, normals, uvPairs, triangles}) {
        // All bits set, 0x10000000 and 100000, each written over one count in turn.
        for (std::uint32_t count : {0xFFFFFFFFu, 0x10000000u, 100000u}) {
            Bytes lying = bytes;
            for (int i = 0; i < 4; ++i) {
                // Overwrites the 4-byte count little-endian, as the writer stores it.
                lying[offset + i] = static_cast<unsigned char>(count >> (8 * i));
            }
            writeBytes(file, lying);
            resetLargestAllocation();
            EXPECT_EQ(readError(file), "Error while reading from '" + file + "'.")
                << "offset " << offset << " count " << count;
            // No single allocation during the failed read may reach 2 << 20 = 2097152 bytes; for
            // example, a triangles count of 100000 at 28 bytes each would already need 2.8 MB.
            EXPECT_LT(largestAllocation(), std::size_t{2 << 20})
                << "offset " << offset << " count " << count;
        }
    }
}

TEST_F(MeshFileTest, RunningOutOfMemoryIsReportedAndLeavesTheMeshAlone) {
    // A list of 200000 vertices that the file really holds, larger than the stream buffer.
    ZarvexMesh big = emptyExportMesh();
    // 200000 vertices of 12 bytes each need 2400000 bytes, more than the 2097152-byte limit set
    // below, so the list cannot be allocated while the limit holds.
    big.verts.resize(200000, ZarvexVec3{1, 2, 3});
    const std::string file = path("big.zvmesh");
    writeMeshFile(file, big);
    ZarvexMesh mesh = emptyExportMesh();
    failAllocationsAbove(std::size_t{2} << 20);
    const std::string message = readError(file, mesh);
    // Called again with 0 right after the read, before any check runs.
    failAllocationsAbove(0);
    EXPECT_EQ(message, "Bad allocation while reading from file.");
    expectSameMesh(mesh, emptyExportMesh());
}

TEST_F(MeshFileTest, StoredStringLengthsAreChecked) {
    Bytes bytes;
    // Four header words in the writer's order: magic, version, num_uv_mappings and a material
    // count of 1.
    appendU32(bytes, 5456751);
    appendU32(bytes, 1);
    appendU32(bytes, 1);
    appendU32(bytes, 1);    // one material
    appendU32(bytes, 1025); // whose name is too long
    // All 1025 characters are present, so only the stored length itself can cause the refusal.
    bytes.resize(bytes.size() + 1025, 'x');
    const std::string file = path("longname.zvmesh");
    writeBytes(file, bytes);
    EXPECT_EQ(readError(file), "String too long.");

    // Keeps the 16 header bytes and drops the long name.
    bytes.resize(16);
    // 1000 is within the length limit, but no characters follow it in the file.
    appendU32(bytes, 1000); // a length the file cannot hold
    writeBytes(file, bytes);
    EXPECT_EQ(readError(file), "Error while reading from '" + file + "'.");
}

TEST_F(MeshFileTest, ReaderAppliesTheWritersMeshChecks) {
    // Builds a file with the given counts: no materials or UV set names, two zeroed vertices (24
    // bytes), zeroed normals and UV pairs, and no triangles.
    const auto fileWith = [&](std::uint32_t uvMappings, std::uint32_t normals,
                              std::uint32_t uvPairs) {
        Bytes bytes;
        appendU32(bytes, 5456751);
        appendU32(bytes, 1);
        appendU32(bytes, uvMappings);
        appendU32(bytes, 0); // used_materials
        appendU32(bytes, 0); // uv_set_names
        appendU32(bytes, 2); // verts
        bytes.resize(bytes.size() + 24);
        appendU32(bytes, normals);
        bytes.resize(bytes.size() + 12 * normals);
        appendU32(bytes, uvPairs);
        bytes.resize(bytes.size() + 8 * uvPairs);
        appendU32(bytes, 0); // triangles
        // Each call writes the same name and records it again for removal.
        const std::string file = path("checked.zvmesh");
        writeBytes(file, bytes);
        return file;
    };
    // Three pairs are not a multiple of two mappings.
    EXPECT_EQ(readError(fileWith(2, 2, 3)),
              "Mesh uv_pairs.size() must be a multiple of mesh.num_uv_mappings");
    // Four pairs are fine, but one normal does not match two vertices.
    EXPECT_EQ(readError(fileWith(2, 1, 4)),
              "Must be zero normals, or normals.size() must equal verts.size()");
    // With no UV mappings any number of pairs passes, and zero normals always pass.
    EXPECT_EQ(readError(fileWith(0, 0, 3)), "");
}

} // namespace
