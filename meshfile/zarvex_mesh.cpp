/*
 * Writes and reads the binary mesh file. One encoder template emits the fields in file order to
 * one of three sinks: a file, a single string, or a list of pieces that point into the mesh's own
 * lists. Each public entry point runs checkMesh, either before encoding or after decoding. The
 * reader keeps a count of the file's bytes not yet consumed and checks every count and string
 * length against it before allocating. When kFileLayoutInMemory holds, the packed lists are copied
 * as raw memory; otherwise each value goes through little-endian 32-bit words.
 */
#include "meshfile/zarvex_mesh.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace {

constexpr std::uint32_t kMagic = 5456751; // the bytes "oCS\0" read as a little-endian integer
constexpr std::uint32_t kFormatVersion = 1;
// One MiB, handed to each file stream through pubsetbuf so that many small 4-byte writes and reads
// reach the disk in large blocks.
constexpr std::size_t kStreamBufferSize = 1 << 20;

// The packed arrays are copied to and from the file as they lie in memory when the host's
// layout matches the file's; otherwise every value is converted one at a time.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndianHost = true;
#else
constexpr bool kLittleEndianHost = false;
#endif
// Every condition must hold for a raw memory copy to produce exactly the file's bytes. On a
// big-endian host, for instance, this is false and each float and index is written and read one at
// a time.
constexpr bool kFileLayoutInMemory = kLittleEndianHost && std::numeric_limits<float>::is_iec559 &&
                                     sizeof(float) == 4 && sizeof(ZarvexVec3) == 12 &&
                                     sizeof(ZarvexUVPair) == 8 && sizeof(ZarvexTriangle) == 28 &&
                                     std::is_trivially_copyable<ZarvexVec3>::value &&
                                     std::is_trivially_copyable<ZarvexUVPair>::value &&
                                     std::is_trivially_copyable<ZarvexTriangle>::value;

// Bytes one element of each list takes in the file, at least.
constexpr std::uint64_t kStringEntryMinBytes = 4;
// An empty name gives the smallest UV set entry: its 4-byte length plus its 4-byte index.
constexpr std::uint64_t kUVSetEntryMinBytes = 8;
constexpr std::uint64_t kVec3Bytes = 12;
constexpr std::uint64_t kUVPairBytes = 8;
constexpr std::uint64_t kTriangleBytes = 28;

// A num_uv_mappings of 0 skips the modulo, which avoids a division by zero. For example, with 2
// mappings, 6 pairs pass and 5 pairs throw. Normals may be absent, but if present they must match
// the vertices one to one.
void checkMesh(const ZarvexMesh& mesh) {
    if (mesh.num_uv_mappings != 0 && mesh.uv_pairs.size() % mesh.num_uv_mappings != 0) {
        throw ZarvexMeshExcep("Mesh uv_pairs.size() must be a multiple of mesh.num_uv_mappings");
    }
    if (!mesh.normals.empty() && mesh.normals.size() != mesh.verts.size()) {
        throw ZarvexMeshExcep("Must be zero normals, or normals.size() must equal verts.size()");
    }
}

// The memcpy copies the float's bits into an integer without breaking aliasing rules, so writeU32
// can emit them in little-endian order.
std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Bytes the file of `mesh` takes (strings counted at their stored length).
std::size_t encodedSize(const ZarvexMesh& mesh) {
    std::size_t size = 9 * 4; // magic, version, num_uv_mappings and six counts
    // Names are counted at the capped length, so an overlong name does not inflate the reserve;
    // the encoder throws for it later anyway. For example, materials "a", "bb", "ccc" add 3·4 + 6
    // = 18 bytes.
    for (const std::string& name : mesh.used_materials) {
        size += 4 + std::min<std::size_t>(name.size(), kMaxMeshStringLength);
    }
    for (const auto& entry : mesh.uv_set_names) {
        size += 8 + std::min<std::size_t>(entry.first.size(), kMaxMeshStringLength);
    }
    return size + (mesh.verts.size() + mesh.normals.size()) * kVec3Bytes +
           mesh.uv_pairs.size() * kUVPairBytes + mesh.triangles.size() * kTriangleBytes;
}

// Where the encoder's bytes go: a file, through a large stream buffer.
class FileSink {
public:
    // The buffer is given to the stream before open. buffer_ is declared before out_, so the
    // stream is destroyed first and never outlives its buffer.
    explicit FileSink(const std::string& path) : path_(path), buffer_(new char[kStreamBufferSize]) {
        out_.rdbuf()->pubsetbuf(buffer_.get(), kStreamBufferSize);
        // trunc empties an existing file; an existing file is overwritten only from this point,
        // after the mesh check.
        out_.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
        if (!out_.is_open()) {
            throw ZarvexMeshExcep("Failed to open file '" + path + "' for writing.");
        }
    }

    void write(const char* bytes, std::size_t count) {
        out_.write(bytes, static_cast<std::streamsize>(count));
    }
    // For a file, large blocks go through the same buffered write; only PieceSink treats them
    // differently.
    void writeLarge(const char* bytes, std::size_t count) { write(bytes, count); }

    // Flushes and closes; a failure anywhere on the way, also in buffered data that only
    // reaches the disk now, is reported.
    void finish() {
        out_.flush();
        if (!out_) {
            throw ZarvexMeshExcep("Error while writing to '" + path_ + "'.");
        }
        out_.close();
        if (!out_) {
            throw ZarvexMeshExcep("Error while writing to '" + path_ + "'.");
        }
    }

private:
    // This is a reference to the constructor's argument, which must outlive the sink; in
    // writeMeshFile, the path parameter does.
    const std::string& path_;
    std::unique_ptr<char[]> buffer_;
    std::ofstream out_;
};

// Where the encoder's bytes go: a string in memory.
class StringSink {
public:
    explicit StringSink(std::string& bytes) : bytes_(bytes) {}
    void write(const char* bytes, std::size_t count) { bytes_.append(bytes, count); }
    void writeLarge(const char* bytes, std::size_t count) { write(bytes, count); }
    void finish() {}

private:
    std::string& bytes_;
};

// Where the encoder's bytes go: small parts into one string, the packed lists left where they
// lie, as pieces in file order.
class PieceSink {
public:
    // A piece is either a span of small_, stored as an offset, or a pointer straight into one of
    // the mesh's packed lists.
    struct Piece {
        // Null: the piece is `size` bytes of the small parts from `offset`.
        const char* external = nullptr;
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    explicit PieceSink(std::string& small) : small_(small) {}
    void write(const char* bytes, std::size_t count) {
        // A new small piece starts only at the beginning or after an external piece, so
        // consecutive small writes merge. For example, magic, version, num_uv_mappings, the string
        // lists and the vertex count form one piece. The offset stays valid even if small_
        // reallocates.
        if (pieces_.empty() || pieces_.back().external != nullptr) {
            pieces_.push_back({nullptr, small_.size(), 0});
        }
        small_.append(bytes, count);
        pieces_.back().size += count;
    }
    void writeLarge(const char* bytes, std::size_t count) {
        // Empty lists add no piece, which keeps every piece non-empty.
        if (count > 0) {
            pieces_.push_back({bytes, 0, count});
        }
    }
    void finish() {}
    const std::vector<Piece>& pieces() const { return pieces_; }

private:
    std::string& small_;
    std::vector<Piece> pieces_;
};

// Works with any sink that offers write, writeLarge and finish. The encoder itself holds no state
// beyond the sink.
template <class Sink> class MeshEncoder {
public:
    explicit MeshEncoder(Sink& out) : out_(out) {}

    // The least significant byte goes first, whatever the host's order: 0x01020304 is written as
    // 04 03 02 01.
    void writeU32(std::uint32_t value) {
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        out_.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }

    // A count above 2^32 − 1 throws before anything of that list is written, although earlier
    // fields are already in the sink.
    void writeCount(std::size_t count) {
        if (count > std::numeric_limits<std::uint32_t>::max()) {
            throw ZarvexMeshExcep("Vector too long.");
        }
        writeU32(static_cast<std::uint32_t>(count));
    }

    void writeString(const std::string& text) {
        if (text.size() > kMaxMeshStringLength) {
            throw ZarvexMeshExcep("String too long.");
        }
        writeU32(static_cast<std::uint32_t>(text.size()));
        out_.write(text.data(), text.size());
    }

    void writeStrings(const std::vector<std::string>& strings) {
        writeCount(strings.size());
        for (const std::string& text : strings) {
            writeString(text);
        }
    }

    void writeUVSetNames(const std::vector<std::pair<std::string, std::uint32_t>>& names) {
        writeCount(names.size());
        for (const auto& entry : names) {
            writeString(entry.first);
            writeU32(entry.second);
        }
    }

    // The count always precedes the data, and in the file each vector takes 12 bytes on both
    // paths.
    void writeVec3s(const std::vector<ZarvexVec3>& list) {
        writeCount(list.size());
        if (kFileLayoutInMemory) {
            writePacked(list);
            return;
        }
        for (const ZarvexVec3& v : list) {
            writeU32(floatBits(v.x));
            writeU32(floatBits(v.y));
            writeU32(floatBits(v.z));
        }
    }

    void writeUVPairs(const std::vector<ZarvexUVPair>& list) {
        writeCount(list.size());
        if (kFileLayoutInMemory) {
            writePacked(list);
            return;
        }
        for (const ZarvexUVPair& uv : list) {
            writeU32(floatBits(uv.u));
            writeU32(floatBits(uv.v));
        }
    }

    void writeTriangles(const std::vector<ZarvexTriangle>& list) {
        writeCount(list.size());
        if (kFileLayoutInMemory) {
            writePacked(list);
            return;
        }
        for (const ZarvexTriangle& t : list) {
            for (std::uint32_t index : t.vertex_indices) {
                writeU32(index);
            }
            for (std::uint32_t index : t.uv_indices) {
                writeU32(index);
            }
            writeU32(t.tri_mat_index);
        }
    }

    // The field order must match readMeshContents exactly. finish comes last, so FileSink can
    // report errors from the final flush and close.
    void encode(const ZarvexMesh& mesh) {
        writeU32(kMagic);
        writeU32(kFormatVersion);
        writeU32(mesh.num_uv_mappings);
        writeStrings(mesh.used_materials);
        writeUVSetNames(mesh.uv_set_names);
        writeVec3s(mesh.verts);
        writeVec3s(mesh.normals);
        writeUVPairs(mesh.uv_pairs);
        writeTriangles(mesh.triangles);
        out_.finish();
    }

private:
    // writeLarge lets PieceSink reference these bytes in place instead of copying them.
    template <typename T> void writePacked(const std::vector<T>& list) {
        out_.writeLarge(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(T));
    }

    Sink& out_;
};

// Consumes the file front to back; remaining_ holds the bytes not yet read, and every read is
// checked against it.
class MeshFileReader {
public:
    explicit MeshFileReader(const std::string& path)
        : path_(path), buffer_(new char[kStreamBufferSize]) {
        in_.rdbuf()->pubsetbuf(buffer_.get(), kStreamBufferSize);
        // A stream opens a folder here (not on Windows) and fails only when it reads.
        std::error_code ec;
        // If the directory test fails with an error, it returns false and the open is still
        // attempted, so the open decides.
        if (!std::filesystem::is_directory(path, ec)) {
            in_.open(path, std::ios::binary | std::ios::in);
        }
        if (!in_.is_open()) {
            throw ZarvexMeshExcep("Failed to open file '" + path + "' for reading.");
        }
        // The file size comes from seeking to the end and back; a failure in either seek or a
        // negative position throws.
        in_.seekg(0, std::ios::end);
        const std::streamoff size = in_.tellg();
        in_.seekg(0, std::ios::beg);
        if (!in_ || size < 0) {
            failRead();
        }
        remaining_ = static_cast<std::uint64_t>(size);
    }

    std::uint32_t readU32() {
        unsigned char bytes[4];
        readBytes(bytes, sizeof bytes);
        return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
               std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    }

    // A stored count, after checking that the rest of the file can hold that many entries of
    // at least `entryBytes` each, so that a lying count never causes a huge allocation.
    std::size_t readCount(std::uint64_t entryBytes) {
        // The count is widened to 64 bits, so multiplying by at most 28 cannot overflow. For
        // example, 1000 triangles need 28000 bytes, and if only 100 remain the read fails before
        // any resize.
        const std::uint64_t count = readU32();
        if (count * entryBytes > remaining_) {
            failRead();
        }
        return static_cast<std::size_t>(count);
    }

    void readString(std::string& text) {
        const std::uint32_t length = readU32();
        if (length > kMaxMeshStringLength) {
            throw ZarvexMeshExcep("String too long.");
        }
        // The length check against the remaining bytes runs before the resize, so a bad length
        // never allocates.
        if (length > remaining_) {
            failRead();
        }
        text.resize(length);
        readBytes(&text[0], length);
    }

    void readStrings(std::vector<std::string>& strings) {
        strings.resize(readCount(kStringEntryMinBytes));
        for (std::string& text : strings) {
            readString(text);
        }
    }

    void readUVSetNames(std::vector<std::pair<std::string, std::uint32_t>>& names) {
        names.resize(readCount(kUVSetEntryMinBytes));
        for (auto& entry : names) {
            readString(entry.first);
            entry.second = readU32();
        }
    }

    void readVec3s(std::vector<ZarvexVec3>& list) {
        // readCount guarantees the resize fits in the remaining file; the packed path then reads
        // straight into the vector's storage.
        list.resize(readCount(kVec3Bytes));
        if (kFileLayoutInMemory) {
            readPacked(list);
            return;
        }
        for (ZarvexVec3& v : list) {
            v.x = floatFromBits(readU32());
            v.y = floatFromBits(readU32());
            v.z = floatFromBits(readU32());
        }
    }

    void readUVPairs(std::vector<ZarvexUVPair>& list) {
        list.resize(readCount(kUVPairBytes));
        if (kFileLayoutInMemory) {
            readPacked(list);
            return;
        }
        for (ZarvexUVPair& uv : list) {
            uv.u = floatFromBits(readU32());
            uv.v = floatFromBits(readU32());
        }
    }

    void readTriangles(std::vector<ZarvexTriangle>& list) {
        list.resize(readCount(kTriangleBytes));
        if (kFileLayoutInMemory) {
            readPacked(list);
            return;
        }
        for (ZarvexTriangle& t : list) {
            for (std::uint32_t& index : t.vertex_indices) {
                index = readU32();
            }
            for (std::uint32_t& index : t.uv_indices) {
                index = readU32();
            }
            t.tri_mat_index = readU32();
        }
    }

private:
    [[noreturn]] void failRead() const {
        throw ZarvexMeshExcep("Error while reading from '" + path_ + "'.");
    }

    // The check before reading means the stream is never asked for bytes past the end. remaining_
    // is lowered only after a successful read.
    void readBytes(void* target, std::uint64_t count) {
        if (count > remaining_) {
            failRead();
        }
        in_.read(static_cast<char*>(target), static_cast<std::streamsize>(count));
        if (!in_) {
            failRead();
        }
        remaining_ -= count;
    }

    template <typename T> void readPacked(std::vector<T>& list) {
        // The product is taken in 64 bits, matching the type that remaining_ is compared in.
        readBytes(list.data(), std::uint64_t{list.size()} * sizeof(T));
    }

    const std::string& path_;
    std::unique_ptr<char[]> buffer_;
    std::ifstream in_;
    std::uint64_t remaining_ = 0;
};

// Magic and version are checked before any count is read; the remaining fields follow encode's
// order.
void readMeshContents(MeshFileReader& reader, ZarvexMesh& mesh) {
    if (reader.readU32() != kMagic) {
        throw ZarvexMeshExcep("Invalid magic number.");
    }
    if (reader.readU32() != kFormatVersion) {
        throw ZarvexMeshExcep("Invalid format version.");
    }
    // The value is not validated here; readMeshFile runs checkMesh on the finished mesh.
    mesh.num_uv_mappings = reader.readU32();
    reader.readStrings(mesh.used_materials);
    reader.readUVSetNames(mesh.uv_set_names);
    reader.readVec3s(mesh.verts);
    reader.readVec3s(mesh.normals);
    reader.readUVPairs(mesh.uv_pairs);
    reader.readTriangles(mesh.triangles);
}

} // namespace

void writeMeshFile(const std::string& path, const ZarvexMesh& mesh) {
    // The check runs before FileSink opens, and so before the file is truncated, so a mesh that
    // fails the check leaves an existing file untouched.
    checkMesh(mesh);
    FileSink file(path);
    MeshEncoder<FileSink>(file).encode(mesh);
}

std::string encodeMeshFile(const ZarvexMesh& mesh) {
    checkMesh(mesh);
    std::string bytes;
    // The reserve from encodedSize sizes the string for the whole file up front, so the appends do
    // not reallocate.
    bytes.reserve(encodedSize(mesh));
    StringSink sink(bytes);
    MeshEncoder<StringSink>(sink).encode(mesh);
    return bytes;
}

// The mesh is moved in first, and every check and encode then runs on mesh_, the copy the pieces
// will point into.
EncodedMeshFile::EncodedMeshFile(ZarvexMesh mesh) : mesh_(std::move(mesh)) {
    checkMesh(mesh_);
    // A small file is encoded whole: copying its lists costs less than collecting pieces.
    constexpr std::size_t kWholeBelow = std::size_t(64) << 10;
    const std::size_t size = encodedSize(mesh_);
    // For example, 1000 vertices take about 12000 bytes; with small parts the total stays under
    // 65536, so the file becomes one piece.
    if (!kFileLayoutInMemory || size < kWholeBelow) {
        small_.reserve(size);
        StringSink sink(small_);
        MeshEncoder<StringSink>(sink).encode(mesh_);
        size_ = small_.size();
        // The single piece views small_, which is owned by this object.
        pieces_.emplace_back(small_);
        return;
    }
    // The small parts are about the size of the whole file less its lists: reserved at once,
    // the string never moves while the pieces are collected.
    small_.reserve(size - (mesh_.verts.size() + mesh_.normals.size()) * kVec3Bytes -
                   mesh_.uv_pairs.size() * kUVPairBytes - mesh_.triangles.size() * kTriangleBytes);
    PieceSink sink(small_);
    MeshEncoder<PieceSink>(sink).encode(mesh_);
    for (const PieceSink::Piece& piece : sink.pieces()) {
        // Offsets become pointers only now, after small_ has stopped growing. External pieces
        // point into mesh_'s vectors and are valid while this object lives.
        pieces_.emplace_back(
            piece.external != nullptr ? piece.external : small_.data() + piece.offset, piece.size);
        size_ += piece.size;
    }
}

// The file is decoded into a local mesh; the caller's mesh is replaced only after the read and the
// check both succeed.
void readMeshFile(const std::string& path, ZarvexMesh& mesh) {
    ZarvexMesh read;
    try {
        MeshFileReader reader(path);
        readMeshContents(reader, read);
    } catch (const std::bad_alloc&) {
        throw ZarvexMeshExcep("Bad allocation while reading from file.");
    }
    checkMesh(read);
    mesh = std::move(read);
}
