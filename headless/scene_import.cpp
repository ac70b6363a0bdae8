// Scene import through Assimp. The file's node tree becomes the document's object tree: nulls,
// polygon objects (or instances of an earlier object with the same meshes), cameras and lights,
// each with its local matrix in the host's axes and units; materials become standard materials
// with bitmap shaders, assigned by texture tags.
#include "headless/scene_import.h"

#include "headless/host.h"
#include "headless/plugin_nodes.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/render_data.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace headless {

namespace {

// The host's infinite (directional) light type; the host's own value.
constexpr int32_t kInfiniteLight = 3;
// Film width of imported cameras, millimetres; the focal length follows from the field of view.
constexpr double kFilmWidth = 36.0;
// Host channels the import fills (numbered as in HostMaterial).
constexpr int32_t kColourChannel = 0;
// Each is passed as is to setChannelEnabled and setChannelTexture, so each must match the host's
// numbering of material channels.
constexpr int32_t kLuminanceChannel = 1;
constexpr int32_t kTransparencyChannel = 2;
constexpr int32_t kReflectionChannel = 3;
constexpr int32_t kBumpChannel = 6;
constexpr int32_t kAlphaChannel = 7;
constexpr int32_t kSpecularChannel = 8;

using Clock = std::chrono::steady_clock;

// Wall time since `start` in seconds, on the steady clock, which a change of the system clock does
// not move.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127, as in UTF-8
// extensions.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "12,345,678".
std::string grouped(int64_t n) {
    // Groups the digits of the magnitude in threes from the right: for -1234 digits is "1234", a
    // comma goes before index 1 because 4 - 1 is a multiple of 3, and the result is "-1,234".
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

// Two decimals and a unit: 1.234 gives "1.23 s"; snprintf cuts the text short rather than writing
// past the buffer.
std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// Only exactly 1 takes the singular: 0 gives "0 textures" and 1234 gives "1,234 objects".
std::string plural(int64_t n, const std::string& one, const std::string& many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

// A 3x3 matrix of doubles, rows first.
struct Mat3 {
    // Defaults to the identity, so a Mat3 declared without values changes nothing; setUpAxes and
    // matrix start from that.
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Row-by-column product: (a * b) applied to a vector is a applied to b's result, so a * b
    // means b first, then a.
    Mat3 operator*(const Mat3& o) const {
        Mat3 r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
            }
        }
        return r;
    }
    Mat3 transposed() const {
        Mat3 r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r.m[i][j] = m[j][i];
            }
        }
        return r;
    }
    // Cofactor expansion along the first row; a negative sign means the matrix changes handedness,
    // which setUpAxes and absorbRootMatrix test.
    double determinant() const {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

struct Vec3d {
    double x = 0, y = 0, z = 0;
};

// Matrix times a column vector, the convention all the importer's transforms follow.
Vec3d apply(const Mat3& a, double x, double y, double z) {
    return {a.m[0][0] * x + a.m[0][1] * y + a.m[0][2] * z,
            a.m[1][0] * x + a.m[1][1] * y + a.m[1][2] * z,
            a.m[2][0] * x + a.m[2][1] * y + a.m[2][2] * z};
}

Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3d sub(const Vec3d& a, const Vec3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double length(const Vec3d& a) {
    return std::sqrt(dot(a, a));
}

// A zero vector stays zero instead of being divided by zero; frame tests for that zero length.
Vec3d normalised(const Vec3d& a) {
    const double l = length(a);
    return l > 0 ? Vec3d{a.x / l, a.y / l, a.z / l} : Vec3d{0, 0, 0};
}

Vector toVector(const Vec3d& v) {
    return Vector(Real(v.x), Real(v.y), Real(v.z));
}

bool finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Checks all 16 floats, which aiMatrix4x4 stores row after row starting at a1.
bool finite(const aiMatrix4x4& m) {
    const float* f = &m.a1;
    return std::all_of(f, f + 16, [](float x) { return std::isfinite(x); });
}

// Reports Assimp's reading progress on the host's console once the import has taken longer than
// a second: at most one line a second.
class ConsoleProgress final : public Assimp::ProgressHandler {
public:
    ConsoleProgress(HeadlessHost& host, std::string what, Clock::time_point start)
        : host_(host), what_(std::move(what)), start_(start) {}
    // Assimp calls this while reading; returning true lets reading go on.
    bool Update(float percentage) override {
        report(percentage);
        return true;
    }

    // Nothing in the first second, then at most one line a second. The fraction is clamped to 1
    // and rounded, so 0.456 prints "46%"; a negative value leaves the percentage out.
    void report(float percentage) {
        const double elapsed = secondsSince(start_);
        if (elapsed < 1.0 || elapsed - lastReport_ < 1.0) {
            return;
        }
        lastReport_ = elapsed;
        std::string line = what_;
        if (percentage >= 0) {
            line += ": " + std::to_string(int(std::lround(std::min(percentage, 1.0f) * 100))) + "%";
        }
        host_.console(line + " (" + seconds(elapsed) + ")");
    }

private:
    HeadlessHost& host_;
    std::string what_;
    Clock::time_point start_;
    // Seconds since start at the last line; starting at 0 together with the one-second gap puts
    // the first line at one second at the earliest.
    double lastReport_ = 0;
};

// Points welded by position and normal: corners that share both are one point of the host's
// object, so that its Phong tag smooths across them; corners whose normals differ (a hard edge
// in the file) stay apart. An open-addressing table of point indices.
class PointWelder {
public:
    // Appends new points straight into the caller's vector, so normals_ stays parallel to it only
    // while nothing else appends to that vector.
    PointWelder(std::vector<Vector>& points) : points_(points) {}

    // Linear probing in a power-of-two table kept at most half full: the first call grows the
    // empty table to 64 slots, which hold 32 points, and the call that would add the 33rd grows it
    // to 128. Points match by exact float equality of position and normal.
    int32_t add(const Vector& p, const Vector& n) {
        if ((points_.size() + 1) * 2 > table_.size()) {
            grow();
        }
        // The mask stands for a modulo because the table size is a power of two.
        std::size_t slot = hash(p, n) & (table_.size() - 1);
        while (table_[slot] >= 0) {
            const int32_t i = table_[slot];
            if (points_[std::size_t(i)] == p && normals_[std::size_t(i)] == n) {
                return i;
            }
            slot = (slot + 1) & (table_.size() - 1);
        }
        const auto index = int32_t(points_.size());
        points_.push_back(p);
        normals_.push_back(n);
        table_[slot] = index;
        return index;
    }

private:
    // Adding 0.0f turns -0.0 into +0.0, so values that compare equal also hash equal; the bits of
    // each of the six floats are then mixed into the 64-bit state in turn.
    static std::size_t hash(const Vector& p, const Vector& n) {
        const float f[6] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f, n.x + 0.0f, n.y + 0.0f, n.z + 0.0f};
        uint64_t h = 1469598103934665603ull;
        for (float x : f) {
            uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
            h ^= h >> 29;
        }
        return std::size_t(h);
    }
    // Slots depend on the table size, so every stored point is placed again; the size starts at 64
    // and doubles until (points + 1) × 2 fits.
    void grow() {
        std::size_t size = std::max<std::size_t>(64, table_.size() * 2);
        while (size < (points_.size() + 1) * 2) {
            size *= 2;
        }
        table_.assign(size, -1);
        for (std::size_t i = 0; i < points_.size(); ++i) {
            std::size_t slot = hash(points_[i], normals_[i]) & (size - 1);
            while (table_[slot] >= 0) {
                slot = (slot + 1) & (size - 1);
            }
            table_[slot] = int32_t(i);
        }
    }

    std::vector<Vector>& points_;
    std::vector<Vector> normals_;
    std::vector<int32_t> table_;
};

// Splits a polygon of more than four corners (indices into `points`) into triangles by ear
// clipping in the plane of the polygon, so that concave polygons split right. Corners in order;
// the triangles keep their orientation. A polygon that does not clip (self-intersecting) falls
// back to a fan.
std::vector<std::array<int32_t, 3>> splitPolygon(const std::vector<int32_t>& corners,
                                                 const std::vector<Vector>& points) {
    const std::size_t n = corners.size();
    // The polygon's normal (Newell), and two axes of its plane.
    Vec3d normal;
    // Newell's sum gives a normal that follows the corners' winding and holds for concave
    // polygons, where the cross product at a single corner can point the wrong way.
    for (std::size_t i = 0; i < n; ++i) {
        const Vector& a = points[std::size_t(corners[i])];
        const Vector& b = points[std::size_t(corners[(i + 1) % n])];
        normal.x += double(a.y - b.y) * double(a.z + b.z);
        normal.y += double(a.z - b.z) * double(a.x + b.x);
        normal.z += double(a.x - b.x) * double(a.y + b.y);
    }
    normal = normalised(normal);
    // The helper axis is chosen far from the normal, so for a unit normal the cross product below
    // has a usable length.
    const Vec3d helper = std::fabs(normal.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
    const Vec3d u = normalised(cross(helper, normal));
    const Vec3d v = cross(normal, u);
    // 2D coordinates in the (u, v) plane; since u × v is the normal, a corner that turns with the
    // polygon's winding has a positive area2.
    std::vector<double> px(n), py(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector& p = points[std::size_t(corners[i])];
        const Vec3d d{p.x, p.y, p.z};
        px[i] = dot(d, u);
        py[i] = dot(d, v);
    }
    const auto area2 = [&](std::size_t a, std::size_t b, std::size_t c) {
        return (px[b] - px[a]) * (py[c] - py[a]) - (px[c] - px[a]) * (py[b] - py[a]);
    };
    std::vector<std::size_t> left(n);
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = i;
    }
    std::vector<std::array<int32_t, 3>> triangles;
    std::size_t guard = 0;
    // Each pass clips one ear and removes one corner; the guard of n × n passes and the break
    // after a pass that clips nothing end the loop. A pentagon takes two clips, then the last
    // three corners make the third triangle.
    while (left.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        for (std::size_t k = 0; k < left.size(); ++k) {
            const std::size_t a = left[(k + left.size() - 1) % left.size()];
            const std::size_t b = left[k];
            const std::size_t c = left[(k + 1) % left.size()];
            if (area2(a, b, c) <= 0) {
                continue; // reflex or flat corner
            }
            bool inside = false;
            for (std::size_t other : left) {
                if (other == a || other == b || other == c) {
                    continue;
                }
                // An ear must hold no other remaining corner, counting corners on its edges (>=
                // 0), so a corner touching the triangle also blocks the clip.
                if (area2(a, b, other) >= 0 && area2(b, c, other) >= 0 && area2(c, a, other) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) {
                continue;
            }
            triangles.push_back({corners[a], corners[b], corners[c]});
            // Erasing b keeps the remaining corners in order, so later triangles keep the winding
            // too.
            left.erase(left.begin() + std::ptrdiff_t(k));
            clipped = true;
            break;
        }
        if (!clipped) {
            break;
        }
    }
    if (left.size() > 3) {
        // No ear found: a fan over what is left.
        for (std::size_t k = 1; k + 1 < left.size(); ++k) {
            // A fan from the first remaining corner, giving left.size() - 2 triangles.
            triangles.push_back({corners[left[0]], corners[left[k]], corners[left[k + 1]]});
        }
    } else if (left.size() == 3) {
        triangles.push_back({corners[left[0]], corners[left[1]], corners[left[2]]});
    }
    return triangles;
}

// What was dropped from one object's meshes.
struct DropCounts {
    // Faces whose corners collapse to fewer than three distinct points, and pieces without area.
    int64_t degenerate = 0;
    // Faces with a corner whose position is NaN or infinite.
    int64_t notFinite = 0;
    // Faces naming a vertex past the mesh's vertex count.
    int64_t outOfRange = 0;
    // Faces with fewer than three indices.
    int64_t pointsAndLines = 0;
    // Meshes that added no polygon.
    int emptyMeshes = 0;
    // Mesh indices past the scene's meshes, freed meshes, and meshes without vertices.
    int missingMeshes = 0;
};

class SceneImporter {
public:
    SceneImporter(HeadlessHost& host, const std::string& path, const SceneImportOptions& options)
        : host_(host), path_(path), options_(options) {}

    // The order of steps matters: setUpAxes runs before any point is converted, materials before
    // nodes because assignMaterials reads materials_, countMeshUses before importNodes because it
    // fills meshUses_, cameras_, lights_ and totalWork_, and lightWithoutLights after the nodes
    // because it reads the light count. Failures before the read return only an error, without a
    // document.
    SceneImportResult run() {
        SceneImportResult result;
        const Clock::time_point start = Clock::now();
        const std::string shown = fs::path(path_).filename().string();
        host_.console("Importing " + path_);
        std::error_code ec;
        // With an error code these checks do not throw and report false on error, so a path that
        // cannot be checked goes on to ReadFile.
        if (fs::is_directory(path_, ec)) {
            result.error = "cannot import " + path_ + ": it is a directory";
            return result;
        }
        if (!fs::exists(path_, ec)) {
            result.error = "cannot import " + path_ + ": no such file";
            return result;
        }
        Assimp::Importer importer;
        // One node per object: the file's pivots are folded into the node's matrix.
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        // Collada nodes by their names, as the tools that wrote them show them.
        importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
        // The importer owns its progress handler and deletes it.
        auto* progress = new ConsoleProgress(host_, "Reading " + shown, start);
        importer.SetProgressHandler(progress);
        // Flags 0 ask for no post-processing, so faces arrive as the file has them, n-gons, points
        // and lines included, and fillGeometry splits and filters them itself.
        if (importer.ReadFile(path_, 0) == nullptr) {
            const char* reason = importer.GetErrorString();
            result.error = "cannot import " + path_ + ": " +
                           (reason != nullptr && *reason != 0 ? reason : "Assimp read nothing");
            return result;
        }
        // The scene is taken over from the importer, so it lives on after the importer is
        // destroyed at the end of run, and releaseMeshes may delete its meshes.
        scene_.reset(importer.GetOrphanedScene());
        stats_.readSeconds = secondsSince(start);
        const Clock::time_point built = Clock::now();
        // Made before importNodes, because worked calls progress_; it shares start, so its lines
        // show the time since reading began.
        progress_ = std::make_unique<ConsoleProgress>(host_, "Building the document", start);
        // Relative texture paths are resolved against this folder; when absolute fails, the error
        // code is set and the path comes back empty.
        folder_ = fs::absolute(fs::path(path_), ec).lexically_normal().parent_path();
        doc_ = std::make_unique<HDocument>();
        doc_->setName(fs::path(path_).stem().string());
        setUpAxes();
        if ((scene_->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
            warn("the file holds no complete scene (Assimp marks it incomplete): only what it "
                 "holds was imported");
        }
        addRenderSettings();
        importMaterials();
        countMeshUses();
        importNodes();
        lightWithoutLights();
        if (stats_.polygonObjects == 0 && stats_.instances == 0) {
            warn("the file holds no polygons the host can show");
        }
        stats_.buildSeconds = secondsSince(built);
        // Null entries in materials_ stand for materials that were skipped, so only created
        // materials count.
        stats_.materials = int(std::count_if(materials_.begin(), materials_.end(),
                                             [](HostMaterial* m) { return m != nullptr; }));
        stats_.textures = int(textureFiles_.size());
        host_.console("Imported " + shown + ": " + plural(stats_.objects, "object", "objects") +
                      ", " + plural(stats_.triangles, "triangle", "triangles") + ", " +
                      plural(stats_.materials, "material", "materials") + ", " +
                      plural(stats_.textures, "texture", "textures") + ", " +
                      plural(stats_.cameras, "camera", "cameras") + ", " +
                      plural(stats_.lights, "light", "lights") + " in " +
                      seconds(stats_.readSeconds + stats_.buildSeconds) + " (reading " +
                      seconds(stats_.readSeconds) + ", building the document " +
                      seconds(stats_.buildSeconds) + ")");
        // Warnings come out in the order they were first raised, each with its count or its names.
        for (const auto& [text, count] : warningOrder_) {
            (void)count;
            result.warnings.push_back(warningText(text));
        }
        if (!result.warnings.empty()) {
            host_.console("Import warnings:");
            for (const std::string& w : result.warnings) {
                host_.console("  " + w);
            }
        }
        result.document = std::move(doc_);
        result.stats = stats_;
        return result;
    }

private:
    // --- Warnings: each text once, with how often it came up, or with the names of what it
    // concerns (the first few of them).
    struct Warning {
        // How often warn was called with this text.
        int count = 0;
        std::vector<std::string> names;
        // Names listed already, so a name given twice to warnFor is listed once, while names keeps
        // the order they first came in.
        std::set<std::string> known;
    };
    // Counts each call; a new text also gets its place in warningOrder_, since warnings_ is sorted
    // by text.
    void warn(const std::string& text) {
        auto [it, added] = warnings_.emplace(text, Warning());
        ++it->second.count;
        if (added) {
            warningOrder_.push_back({text, 0});
        }
    }
    // The count still grows with each call, but once a name is recorded warningText shows names
    // instead of the count.
    void warnFor(const std::string& text, const std::string& name) {
        warn(text);
        Warning& w = warnings_.at(text);
        if (w.known.insert(name).second) {
            w.names.push_back(name);
        }
    }
    // Without names: "text" or "text (3 times)". With names: the first five after a colon, and for
    // seven names " and 2 more".
    std::string warningText(const std::string& text) const {
        const Warning& w = warnings_.at(text);
        if (w.names.empty()) {
            return w.count > 1 ? text + " (" + std::to_string(w.count) + " times)" : text;
        }
        constexpr std::size_t kShown = 5;
        std::string line = text + ": ";
        for (std::size_t i = 0; i < w.names.size() && i < kShown; ++i) {
            line += (i == 0 ? "" : ", ") + w.names[i];
        }
        if (w.names.size() > kShown) {
            line += " and " + std::to_string(w.names.size() - kShown) + " more";
        }
        return line;
    }

    // --- Axes and units. The file's axes as Assimp gives them (right-handed, Y up, after the
    // FBX axis settings below) become the host's (left-handed, Y up) by mirroring z; lengths are
    // scaled to centimetres.
    void setUpAxes() {
        Mat3 toYUp;          // the file's axes to right-handed Y up
        double unit = 100.0; // centimetres per file unit: metres unless the file says otherwise
        const aiMetadata* meta = scene_->mMetaData;
        if (meta != nullptr) {
            int32_t up = 1, upSign = 1, front = 2, frontSign = 1, coord = 0, coordSign = 1;
            // The mapping is used only when all six keys read, each axis lies in 0..2 and the
            // three axes differ; otherwise toYUp stays the identity.
            const bool axes =
                meta->Get("UpAxis", up) && meta->Get("UpAxisSign", upSign) &&
                meta->Get("FrontAxis", front) && meta->Get("FrontAxisSign", frontSign) &&
                meta->Get("CoordAxis", coord) && meta->Get("CoordAxisSign", coordSign);
            if (axes && up >= 0 && up < 3 && front >= 0 && front < 3 && coord >= 0 && coord < 3 &&
                up != front && up != coord && front != coord) {
                Mat3 c;
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        c.m[i][j] = 0;
                    }
                }
                // Row i holds a single ±1 at the file axis that becomes axis i: up = 2 with upSign
                // 1 sets row 1 to (0, 0, 1), so the file's z becomes y.
                c.m[0][coord] = coordSign < 0 ? -1 : 1;
                c.m[1][up] = upSign < 0 ? -1 : 1;
                c.m[2][front] = frontSign < 0 ? -1 : 1;
                toYUp = c;
            }
            double factor = 0;
            float factorF = 0;
            // The factor may be stored as a double or as a float, and Get succeeds only for the
            // stored type, so both are tried; zero, negative and non-finite values keep the
            // default.
            if (meta->Get("UnitScaleFactor", factor) && std::isfinite(factor) && factor > 0) {
                unit = factor;
            } else if (meta->Get("UnitScaleFactor", factorF) && std::isfinite(factorF) &&
                       factorF > 0) {
                unit = factorF;
            }
        }
        // A positive finite option wins over the file: 1 makes one file unit one centimetre.
        if (options_.unitScale > 0 && std::isfinite(options_.unitScale)) {
            unit = options_.unitScale;
        }
        Mat3 mirror;
        mirror.m[2][2] = -1;
        // The mirror applies after the file's mapping: with an identity mapping the file's (1, 2,
        // 3) becomes (1, 2, -3) before scaling.
        axes_ = mirror * toYUp;
        unit_ = unit;
        // A change of handedness turns polygons inside out unless their corners turn too.
        reverseCorners_ = axes_.determinant() < 0;
        // glTF: Assimp also reports a node's translation as the position of the camera it
        // holds; the node's matrix already places the camera.
        const aiString* format = nullptr;
        aiString formatText;
        if (meta != nullptr && meta->Get("SourceAsset_Format", formatText)) {
            format = &formatText;
        }
        // Any format text that contains "glTF" counts; gltf_ also changes the root check in
        // importNodes and the field of view in cameraObject.
        gltf_ = format != nullptr && std::string(format->C_Str()).find("glTF") != std::string::npos;
        cameraPositionIsNodes_ = gltf_;
    }

    // A point of the file in host coordinates.
    Vector point(const aiVector3D& p) const {
        // Axes first, then the unit: with an identity mapping and 100 cm per unit, (1, 2, 3)
        // becomes (100, 200, -300).
        const Vec3d v = apply(axes_, p.x, p.y, p.z);
        return Vector(Real(v.x * unit_), Real(v.y * unit_), Real(v.z * unit_));
    }
    // Turned with the axes but neither scaled nor normalised, since callers read only the
    // direction.
    Vec3d direction(const aiVector3D& d) const { return apply(axes_, d.x, d.y, d.z); }

    // A node's local matrix in host axes and units: the axes' change on both sides.
    HostMatrix matrix(const aiMatrix4x4& t) const {
        Mat3 linear;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // aiMatrix4x4 is indexed [row][column]; its upper 3x3 holds turn and scale, its
                // fourth column the translation.
                linear.m[i][j] = t[unsigned(i)][unsigned(j)];
            }
        }
        // axes_ is orthogonal: its inverse is its transpose.
        const Mat3 h = axes_ * linear * axes_.transposed();
        HostMatrix m;
        // The translation is a point, so it takes the unit scale; the linear part does not, since
        // a uniform scale on both sides cancels out.
        m.off = point(aiVector3D(t.a4, t.b4, t.c4));
        // v1, v2 and v3 take h's columns, the images of the x, y and z axes under a matrix that
        // acts on column vectors.
        m.v1 = Vector(Real(h.m[0][0]), Real(h.m[1][0]), Real(h.m[2][0]));
        m.v2 = Vector(Real(h.m[0][1]), Real(h.m[1][1]), Real(h.m[2][1]));
        m.v3 = Vector(Real(h.m[0][2]), Real(h.m[1][2]), Real(h.m[2][2]));
        return m;
    }

    // A frame looking along `forward` with `up` up, at `position` (host axes): the host's
    // cameras look and its lights shine along their z axis, with y up.
    static HostMatrix frame(Vec3d forward, Vec3d up, const Vector& position) {
        // A zero forward, such as an unset look-at, becomes +z.
        forward = normalised(forward);
        if (length(forward) == 0) {
            forward = {0, 0, 1};
        }
        // Removes from up its part along forward; when nothing is left (up parallel to forward)
        // another up that is not nearly parallel is chosen and treated the same way.
        up = sub(up, Vec3d{forward.x * dot(up, forward), forward.y * dot(up, forward),
                           forward.z * dot(up, forward)});
        if (length(up) < 1e-6) {
            up = std::fabs(forward.y) < 0.9 ? Vec3d{0, 1, 0} : Vec3d{0, 0, 1};
            up = sub(up, Vec3d{forward.x * dot(up, forward), forward.y * dot(up, forward),
                               forward.z * dot(up, forward)});
        }
        up = normalised(up);
        // Left-handed: x = y × z.
        const Vec3d right = cross(up, forward);
        HostMatrix m;
        m.off = position;
        m.v1 = toVector(right);
        m.v2 = toVector(up);
        m.v3 = toVector(forward);
        return m;
    }

    // The renderer's settings in the render data, as a user adds them before exporting; not
    // there when the plug-in is not started.
    void addRenderSettings() {
        std::unique_ptr<HostVideoPost> settings =
            host_.createVideoPost(PluginNode::kRenderSettings);
        // A null pred inserts it first; without the plug-in or without render data renderSettings_
        // stays null and lightWithoutLights does nothing.
        if (settings && doc_->renderData() != nullptr) {
            renderSettings_ = doc_->renderData()->insertVideoPost(std::move(settings), nullptr);
        }
    }

    // A file without lights is lit by the renderer's sun and sky, so that its picture shows it.
    void lightWithoutLights() {
        if (stats_.lights == 0 && renderSettings_ != nullptr) {
            renderSettings_->data().setInt(RenderSettingsParam::kEnvironment,
                                           RenderSettingsParam::kSunAndSky);
        }
    }

    // --- Objects.
    HostObject* addObject(std::unique_ptr<HostObject> object, HostObject* parent) {
        // lastChild_ keeps each parent's last inserted child, with key nullptr for top-level
        // objects, so each new object goes after its earlier siblings and the document keeps the
        // file's order; the reference updates the map in place.
        HostObject*& last = lastChild_[parent];
        HostObject* inserted = doc_->insertObject(std::move(object), parent, last);
        if (inserted != nullptr) {
            last = inserted;
            // Only inserted objects count, and a refused insert leaves the last sibling unchanged.
            ++stats_.objects;
        }
        return inserted;
    }

    HostTag* addTag(HostObject* object, int32_t type, const std::string& name = std::string()) {
        std::unique_ptr<HostTag> tag = host_.createTag(type);
        if (!tag) {
            return nullptr;
        }
        tag->setName(name);
        HostTag* pred = nullptr;
        // Walks to the last tag, so tags appear in the order they are added: Phong, UVW sets, then
        // selections and texture tags.
        for (HostTag* t = object->firstTag(); t != nullptr; t = t->next()) {
            pred = t;
        }
        return object->insertTag(std::move(tag), pred);
    }

    // --- Materials.
    void importMaterials() {
        std::set<unsigned> usedMaterials;
        // Material indices any mesh names; a material no mesh uses gets no host material.
        for (unsigned i = 0; i < scene_->mNumMeshes; ++i) {
            if (scene_->mMeshes[i] != nullptr) {
                usedMaterials.insert(scene_->mMeshes[i]->mMaterialIndex);
            }
        }
        HostMaterial* pred = nullptr;
        for (unsigned i = 0; i < scene_->mNumMaterials; ++i) {
            const aiMaterial* source = scene_->mMaterials[i];
            if (source == nullptr) {
                // materials_ holds one entry per file material, null when skipped, so a mesh's
                // mMaterialIndex indexes it directly.
                materials_.push_back(nullptr);
                continue;
            }
            aiString name;
            std::string text;
            if (source->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) {
                text = name.C_Str();
            }
            // Only the materials the meshes use, and not the default material Assimp gives
            // meshes of formats that have none.
            if (usedMaterials.count(i) == 0 || text == AI_DEFAULT_MATERIAL_NAME) {
                materials_.push_back(nullptr);
                continue;
            }
            std::unique_ptr<HostMaterial> created =
                host_.createMaterial(HostType::kStandardMaterial);
            if (!created) {
                materials_.push_back(nullptr);
                continue;
            }
            // An unnamed material at index 2 becomes "Material 3".
            created->setName(text.empty() ? "Material " + std::to_string(i + 1) : text);
            // Inserting after the previous material keeps the file's order.
            HostMaterial* material = doc_->insertMaterial(std::move(created), pred);
            pred = material;
            materials_.push_back(material);
            if (material != nullptr) {
                fillMaterial(*material, *source);
            }
        }
    }

    // False when the key is missing or r, g or b is NaN or infinite; alpha is not checked.
    static bool colour(const aiMaterial& m, const char* key, unsigned type, unsigned index,
                       aiColor4D& out) {
        return m.Get(key, type, index, out) == AI_SUCCESS && std::isfinite(out.r) &&
               std::isfinite(out.g) && std::isfinite(out.b);
    }
    static bool real(const aiMaterial& m, const char* key, unsigned type, unsigned index,
                     float& out) {
        return m.Get(key, type, index, out) == AI_SUCCESS && std::isfinite(out);
    }

    void fillMaterial(HostMaterial& material, const aiMaterial& m) {
        HostContainer& d = material.data();
        const std::string name = material.name();
        // Colour and brightness: the base colour, or the diffuse colour; brightness carries what
        // goes beyond 1.
        aiColor4D c(0.8f, 0.8f, 0.8f, 1.0f);
        if (!colour(m, AI_MATKEY_BASE_COLOR, c)) {
            colour(m, AI_MATKEY_COLOR_DIFFUSE, c);
        }
        // Colour (2, 1, 0.5) becomes colour (1, 0.5, 0.25) with brightness 2; a peak of at most 1
        // keeps brightness 1 and the colour as read, with negative parts raised to 0.
        const float peak = std::max({c.r, c.g, c.b});
        const float brightness = peak > 1.0f ? peak : 1.0f;
        d.setVector(HostMaterialParam::kColour,
                    Vector(std::max(0.0f, c.r / brightness), std::max(0.0f, c.g / brightness),
                           std::max(0.0f, c.b / brightness)));
        d.setReal(HostMaterialParam::kBrightness, brightness);

        // Transparency: an opacity below one (glTF only when its alpha mode blends), or
        // transmission.
        float opacity = 1.0f;
        aiString alphaMode;
        // A glTF material in OPAQUE alpha mode ignores its opacity; files without this key always
        // have it read.
        const bool opaqueMode = m.Get("$mat.gltf.alphaMode", 0, 0, alphaMode) == AI_SUCCESS &&
                                std::string(alphaMode.C_Str()) == "OPAQUE";
        if (!opaqueMode) {
            real(m, AI_MATKEY_OPACITY, opacity);
        }
        float transmission = 0;
        real(m, AI_MATKEY_TRANSMISSION_FACTOR, transmission);
        // The thresholds keep values within a thousandth of full opacity or of no transmission
        // from switching the channel on.
        if (opacity < 0.999f || transmission > 0.001f) {
            material.setChannelEnabled(kTransparencyChannel, true);
            float ior = 0;
            // Only an index of at least 1 is written; otherwise the host's default stays.
            if (real(m, AI_MATKEY_REFRACTI, ior) && ior >= 1.0f) {
                d.setReal(HostMaterialParam::kRefractionIndex, ior);
            }
            float roughness = 0;
            if (transmission > 0.001f && real(m, AI_MATKEY_ROUGHNESS_FACTOR, roughness) &&
                roughness > 0) {
                d.setReal(HostMaterialParam::kTransparencyBlur, std::min(roughness, 1.0f));
            }
            // Opacity near 0 needs no warning; only values between the thresholds lose their
            // amount.
            if (opacity > 0.001f && opacity < 0.999f) {
                warnFor("partial opacity is kept as the transparency channel switched on, "
                        "without its amount, in the materials",
                        name);
            }
        }

        // Reflection: metalness, or the file's reflectivity.
        float metallic = 0;
        float reflectivity = 0;
        // Metalness wins when above 0.001, and reflectivity is read only otherwise; each is
        // clamped to at most 1.
        if (real(m, AI_MATKEY_METALLIC_FACTOR, metallic) && metallic > 0.001f) {
            material.setChannelEnabled(kReflectionChannel, true);
            d.setReal(HostMaterialParam::kReflectionStrength, std::min(metallic, 1.0f));
            float roughness = 0;
            if (real(m, AI_MATKEY_ROUGHNESS_FACTOR, roughness) && roughness > 0) {
                d.setReal(HostMaterialParam::kReflectionBlur, std::min(roughness, 1.0f));
            }
        } else if (real(m, AI_MATKEY_REFLECTIVITY, reflectivity) && reflectivity > 0.001f) {
            material.setChannelEnabled(kReflectionChannel, true);
            d.setReal(HostMaterialParam::kReflectionStrength, std::min(reflectivity, 1.0f));
        }

        // Specular highlights only where the file has them: a specular colour and a shininess
        // exponent. The width is chosen so that the exponent the host derives from it is the
        // file's: exponent = (width × 100)² / 40.
        aiColor4D specular(0, 0, 0, 1);
        float shininess = 0;
        const bool hasSpecular = colour(m, AI_MATKEY_COLOR_SPECULAR, specular) &&
                                 std::max({specular.r, specular.g, specular.b}) > 0.001f &&
                                 real(m, AI_MATKEY_SHININESS, shininess) && shininess > 0;
        // Set in both cases, so a material without specular data gets the channel switched off
        // rather than left at the host's default.
        material.setChannelEnabled(kSpecularChannel, hasSpecular);
        if (hasSpecular) {
            // The inverse of the host's formula: shininess 250 gives sqrt(10000) / 100 = 1.0, and
            // (1.0 × 100)² / 40 = 250. The clamp keeps the exponent between 0.025 and 25000.
            const double width = std::sqrt(double(shininess) * 40.0) / 100.0;
            d.setReal(HostMaterialParam::kSpecularWidth, Real(std::clamp(width, 0.01, 10.0)));
            float strength = 1.0f;
            real(m, AI_MATKEY_SHININESS_STRENGTH, strength);
            // The strongest specular component times the file's strength, 1 when the file has
            // none, clamped to 0..1.
            const float height = std::max({specular.r, specular.g, specular.b}) * strength;
            d.setReal(HostMaterialParam::kSpecularHeight, std::clamp(height, 0.0f, 1.0f));
        }

        aiColor4D emissive(0, 0, 0, 1);
        // Used only for the warning below: emission is kept only through a texture.
        const bool emits = colour(m, AI_MATKEY_COLOR_EMISSIVE, emissive) &&
                           std::max({emissive.r, emissive.g, emissive.b}) > 0.001f;

        // Textures into their channels.
        const auto texture = [&](aiTextureType type, int32_t channel) {
            // Only the first texture of a type is read; the result says whether the channel got
            // its texture.
            if (m.GetTextureCount(type) == 0) {
                return false;
            }
            aiString file;
            unsigned uvSet = 0;
            if (m.GetTexture(type, 0, &file, nullptr, &uvSet) != AI_SUCCESS) {
                return false;
            }
            HostFilename resolved;
            // False for an empty name and for an embedded image that cannot be written, which
            // leaves the channel as it was.
            if (!textureFile(file.C_Str(), name, resolved)) {
                return false;
            }
            if (uvSet != 0) {
                warnFor("textures that read another UV set than the first, which the host's "
                        "texture tags read, in the materials",
                        name);
            }
            aiUVTransform transform;
            if (m.Get(AI_MATKEY_UVTRANSFORM(type, 0), transform) == AI_SUCCESS &&
                (transform.mTranslation.x != 0 || transform.mTranslation.y != 0 ||
                 transform.mScaling.x != 1 || transform.mScaling.y != 1 ||
                 transform.mRotation != 0)) {
                warnFor("texture offsets, scales and turns are not kept, in the materials", name);
            }
            material.setChannelEnabled(channel, true);
            return material.setChannelTexture(channel, resolved);
        };
        // Base colour before diffuse and normal maps before height maps; opacity and emission
        // follow, then warnings for types without a channel.
        if (!texture(aiTextureType_BASE_COLOR, kColourChannel)) {
            texture(aiTextureType_DIFFUSE, kColourChannel);
        }
        bool bump = texture(aiTextureType_NORMALS, kBumpChannel);
        if (!bump) {
            bump = texture(aiTextureType_HEIGHT, kBumpChannel);
        }
        float bumpScale = 0;
        // The strength is written only when a bump texture was set and the file gives a positive
        // scale.
        if (bump && real(m, AI_MATKEY_BUMPSCALING, bumpScale) && bumpScale > 0) {
            d.setReal(HostMaterialParam::kBumpStrength, bumpScale);
        }
        texture(aiTextureType_OPACITY, kAlphaChannel);
        const bool emissionTexture = texture(aiTextureType_EMISSIVE, kLuminanceChannel);
        if (emits && !emissionTexture) {
            warnFor("emission colours without a texture are not kept, in the materials", name);
        }
        for (const auto& [type, what] :
             std::initializer_list<std::pair<aiTextureType, const char*>>{
                 {aiTextureType_METALNESS, "metalness"},
                 {aiTextureType_DIFFUSE_ROUGHNESS, "roughness"},
                 {aiTextureType_UNKNOWN, "metallic-roughness"},
                 {aiTextureType_AMBIENT_OCCLUSION, "ambient occlusion"},
                 {aiTextureType_LIGHTMAP, "light map"},
                 {aiTextureType_SPECULAR, "specular"},
                 {aiTextureType_SHININESS, "shininess"},
                 {aiTextureType_REFLECTION, "reflection"},
                 {aiTextureType_AMBIENT, "ambient"},
                 {aiTextureType_DISPLACEMENT, "displacement"}}) {
            if (m.GetTextureCount(type) > 0) {
                warnFor(std::string(what) + " textures are not kept (the standard material has "
                                            "no channel the export reads them from), in the "
                                            "materials",
                        name);
            }
        }
    }

    // The host's file name of a texture the file names: resolved against the file's folder;
    // a file that does not exist is kept by its path and listed. False for a texture held
    // inside the model file, which the bitmap shader cannot read.
    bool textureFile(const std::string& named, const std::string& material,
                     HostFilename& resolved) {
        if (named.empty()) {
            return false;
        }
        // A name starting with '*' is Assimp's reference to an embedded texture by its index;
        // other names can also match an embedded image.
        if (named[0] == '*' || scene_->GetEmbeddedTexture(named.c_str()) != nullptr) {
            return embeddedTexture(named, material, resolved);
        }
        std::string text = named;
        std::replace(text.begin(), text.end(), '\\', '/');
        // A drive-letter path such as "C:/maps/wood.png", tested after backslashes became slashes.
        const bool windowsAbsolute = text.size() > 2 && text[1] == ':' && text[2] == '/';
        fs::path candidate;
        std::error_code ec;
        if (windowsAbsolute) {
            // Made on another machine: look beside the file for it by its name.
            candidate = folder_ / fs::path(text.substr(3)).filename();
        } else {
            candidate = fs::path(text).is_absolute() ? fs::path(text) : folder_ / text;
        }
        candidate = candidate.lexically_normal();
        const bool found = fs::is_regular_file(candidate, ec);
        if (!found) {
            warn("texture file not found, kept by its path: " +
                 (windowsAbsolute ? named : candidate.string()));
        }
        // A drive-letter path that was not found is kept exactly as the file wrote it; every other
        // path, found or not, goes through the host's drives to its Windows form.
        resolved = (windowsAbsolute && !found)
                       ? HostFilename(named)
                       : HostFilename(host_.drives().toWindows(candidate.string()));
        // A set, so a file several materials use counts once in the stats.
        textureFiles_.insert(resolved.text());
        return true;
    }

    // An image held inside the model file, written as a file into the folder of the options
    // (once for every material that uses it).
    bool embeddedTexture(const std::string& named, const std::string& material,
                         HostFilename& resolved) {
        // The index is the image's place among the scene's textures and keys embeddedFiles_, so an
        // image is written once and later materials reuse the file.
        const auto [texture, index] = scene_->GetEmbeddedTextureAndIndex(named.c_str());
        if (texture == nullptr) {
            warnFor("textures the file names as held inside it are missing, in the materials",
                    material);
            return false;
        }
        const auto known = embeddedFiles_.find(index);
        if (known != embeddedFiles_.end()) {
            resolved = known->second;
            return true;
        }
        if (options_.embeddedTextureFolder.empty()) {
            warnFor("textures held inside the model file are left out (the host's bitmap shader "
                    "reads image files), in the materials",
                    material);
            return false;
        }
        // Compressed images (PNG, JPEG, ...) are written as they are; raw texels would need an
        // image encoder.
        if (texture->mHeight != 0 || texture->pcData == nullptr || texture->mWidth == 0) {
            warnFor("uncompressed textures held inside the model file are left out, in the "
                    "materials",
                    material);
            return false;
        }
        std::string suffix;
        // The format hint's letters and digits, lower-cased, become the extension, such as "png";
        // without any, "img".
        for (char c : std::string(texture->achFormatHint)) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                suffix += char(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        if (suffix.empty()) {
            suffix = "img";
        }
        const fs::path folder = fs::absolute(options_.embeddedTextureFolder).lexically_normal();
        // Named after the model's stem and the index, so image 2 of model.fbx becomes
        // "model-2.png" and images of different models can share the folder.
        const fs::path file =
            folder / (fs::path(path_).stem().string() + "-" + std::to_string(index) + "." + suffix);
        const HostFilename windows(host_.drives().toWindows(file.string()));
        const std::string bytes(reinterpret_cast<const char*>(texture->pcData), texture->mWidth);
        std::error_code ec;
        // With an error code create_directories does not throw, and a folder that already exists
        // is no error.
        fs::create_directories(folder, ec);
        if (ec || !host_.writeFile(windows, bytes)) {
            warn("a texture held inside the model file could not be written to " + file.string() +
                 ": " + (ec ? ec.message() : host_.fileError()));
            return false;
        }
        // Only written files are remembered, so after a failed write the next material using the
        // image tries again.
        embeddedFiles_.emplace(index, windows);
        textureFiles_.insert(windows.text());
        resolved = windows;
        return true;
    }

    // --- Nodes.
    void countMeshUses() {
        meshUses_.assign(scene_->mNumMeshes, 0);
        // An explicit stack instead of recursion, so a deep node tree does not deepen the call
        // stack.
        std::vector<const aiNode*> stack{scene_->mRootNode};
        while (!stack.empty()) {
            const aiNode* node = stack.back();
            stack.pop_back();
            if (node == nullptr) {
                continue;
            }
            // One unit per node, matching worked(1) in importNodes; each mesh adds its faces once,
            // matching worked(1) per face in fillGeometry.
            ++totalWork_;
            for (unsigned i = 0; i < node->mNumMeshes; ++i) {
                const unsigned index = node->mMeshes[i];
                if (index < scene_->mNumMeshes) {
                    // Faces count once: later uses of a mesh are mostly instances.
                    if (++meshUses_[index] == 1 && scene_->mMeshes[index] != nullptr) {
                        totalWork_ += scene_->mMeshes[index]->mNumFaces;
                    }
                }
            }
            for (unsigned i = 0; i < node->mNumChildren; ++i) {
                stack.push_back(node->mChildren[i]);
            }
        }
        for (unsigned i = 0; i < scene_->mNumCameras; ++i) {
            if (scene_->mCameras[i] != nullptr) {
                // Cameras and lights are matched to nodes by name; emplace keeps the first index
                // when two share a name.
                cameras_.emplace(scene_->mCameras[i]->mName.C_Str(), i);
            }
        }
        for (unsigned i = 0; i < scene_->mNumLights; ++i) {
            if (scene_->mLights[i] != nullptr) {
                lights_.emplace(scene_->mLights[i]->mName.C_Str(), i);
            }
        }
    }

    struct Pending {
        const aiNode* node;
        HostObject* parent;
        // The matrix of a left-out root node, folded into its children's.
        aiMatrix4x4 before;
    };

    void importNodes() {
        const aiNode* root = scene_->mRootNode;
        if (root == nullptr) {
            return;
        }
        std::vector<Pending> stack;
        // The root node that Assimp makes to gather the file's nodes (every format's but glTF's,
        // whose single top node is the file's own, unless Assimp names it "ROOT") holds nothing
        // of its own: its children become the document's top objects. A turn and a uniform
        // scale in it (Collada's up axis and unit) go into the conversion of axes and units, so
        // that the objects keep plain matrices.
        const bool plainRoot = root->mNumMeshes == 0 && !cameras_.count(root->mName.C_Str()) &&
                               !lights_.count(root->mName.C_Str()) && root->mNumChildren > 0 &&
                               (!gltf_ || std::string(root->mName.C_Str()) == "ROOT");
        if (plainRoot) {
            aiMatrix4x4 before = root->mTransformation;
            // When the root's matrix is absorbed, children start from the identity; otherwise each
            // child has the root's matrix folded into its own.
            if (absorbRootMatrix(before)) {
                before = aiMatrix4x4();
            }
            // Pushed last to first, so the stack pops the children in file order, which addObject
            // turns into document order.
            for (unsigned i = root->mNumChildren; i-- > 0;) {
                stack.push_back({root->mChildren[i], nullptr, before});
            }
        } else {
            stack.push_back({root, nullptr, aiMatrix4x4()});
        }
        std::set<const aiNode*> seen;
        while (!stack.empty()) {
            const Pending item = stack.back();
            stack.pop_back();
            // seen imports each node once, even when the tree reaches it twice.
            if (item.node == nullptr || !seen.insert(item.node).second) {
                continue;
            }
            HostObject* object = importNode(*item.node, item.parent, item.before);
            worked(1);
            // A node that made no object drops its children too, since they would have no object
            // to go under.
            if (object == nullptr) {
                continue;
            }
            for (unsigned i = item.node->mNumChildren; i-- > 0;) {
                stack.push_back({item.node->mChildren[i], object, aiMatrix4x4()});
            }
        }
        // The first camera imported becomes the scene camera; without one, the editor camera is
        // aimed at the model.
        if (firstCamera_ != nullptr) {
            doc_->view().setSceneCamera(firstCamera_);
        } else {
            frameAll();
        }
    }

    // Without a camera in the file the view's own camera frames every polygon object, looking
    // ahead (along +z) and a little down, as the host shows a model it opens.
    void frameAll() {
        // The bounds start inverted, so the first point sets both; without points low.x stays
        // above high.x and the test below returns early.
        Vec3d low{HUGE_VAL, HUGE_VAL, HUGE_VAL};
        Vec3d high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        forEachObject(doc_->firstObject(), [&](HostObject* o) {
            HostPolygonObject* mesh = o->toPolygonObject();
            if (mesh == nullptr || mesh->points().empty()) {
                return;
            }
            const HostMatrix global = o->globalMatrix();
            for (const Vector& p : mesh->points()) {
                const Vector g = global.transformPoint(p);
                low = {std::min(low.x, double(g.x)), std::min(low.y, double(g.y)),
                       std::min(low.z, double(g.z))};
                high = {std::max(high.x, double(g.x)), std::max(high.y, double(g.y)),
                        std::max(high.z, double(g.z))};
            }
        });
        HostObject* camera = doc_->view().editorCamera();
        if (camera == nullptr || !(low.x <= high.x)) {
            return;
        }
        const Vec3d centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
        // Half the box's diagonal, the radius of a sphere around it; at least 1e-3, so a single
        // point still gives a distance.
        const double radius = std::max(length(sub(high, centre)), 1e-3);
        const double focal = double(camera->data().getReal(HostCameraParam::kFocalLength, 36));
        const double film = double(camera->data().getReal(HostCameraParam::kFilmWidth, 36));
        // The narrower (vertical) half angle of a 4:3 picture.
        const double halfAngle = std::atan(film * 0.75 / 2.0 / std::max(focal, 1e-3));
        // With the default 36 mm lens on 36 mm film, halfAngle is atan(0.375), about 0.359 rad, so
        // the camera stands about 2.99 radii from the centre, 5 % margin included, and the sphere
        // fits the picture's height.
        const double distance = radius / std::sin(halfAngle) * 1.05;
        const Vec3d forward = normalised(Vec3d{0, -0.3, 1});
        const Vector position =
            toVector(Vec3d{centre.x - forward.x * distance, centre.y - forward.y * distance,
                           centre.z - forward.z * distance});
        camera->setLocalMatrix(frame(forward, Vec3d{0, 1, 0}, position));
    }

    // Counts work done (a node, or a face of a mesh) towards the progress shown.
    void worked(std::size_t amount) {
        const std::size_t before = doneWork_;
        doneWork_ += amount;
        // Reports only when the count crosses a multiple of 16384, as from 16383 to 16384, so
        // per-face calls stay cheap; report still writes at most one line a second.
        if ((before >> 14) != (doneWork_ >> 14)) {
            progress_->report(
                float(double(doneWork_) / double(std::max<std::size_t>(1, totalWork_))));
        }
    }

    // Takes a root matrix without translation that turns and scales evenly into the axes and
    // the unit; false (nothing changed) for any other matrix.
    bool absorbRootMatrix(const aiMatrix4x4& t) {
        // Only a matrix without translation and with a bottom row of 0 0 0 1 qualifies.
        if (!finite(t) || t.a4 != 0 || t.b4 != 0 || t.c4 != 0 || t.d1 != 0 || t.d2 != 0 ||
            t.d3 != 0 || t.d4 != 1) {
            return false;
        }
        Mat3 linear;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                linear.m[i][j] = t[unsigned(i)][unsigned(j)];
            }
        }
        // The uniform scale is the cube root of |det|: a turn scaled by 0.01 has det ±1e-6 and
        // scale 0.01.
        const double scale = std::cbrt(std::fabs(linear.determinant()));
        if (!(scale > 1e-12)) {
            return false;
        }
        // LᵀL equals scale² times the identity when L is a turn or a mirror times a uniform scale;
        // the tolerance is relative to scale².
        const Mat3 gram = linear.transposed() * linear;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const double expected = i == j ? scale * scale : 0.0;
                if (std::fabs(gram.m[i][j] - expected) > 1e-5 * scale * scale) {
                    return false;
                }
            }
        }
        Mat3 turn;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                turn.m[i][j] = linear.m[i][j] / scale;
            }
        }
        // The turn acts on file coordinates before the existing mapping, and the scale joins the
        // unit; handedness is tested again because the turn may mirror.
        axes_ = axes_ * turn;
        unit_ *= scale;
        reverseCorners_ = axes_.determinant() < 0;
        return true;
    }

    std::string objectName(const aiNode& node) const {
        std::string name = node.mName.C_Str();
        return name.empty() ? "Object" : name;
    }

    HostObject* importNode(const aiNode& node, HostObject* parent, const aiMatrix4x4& before) {
        // The root's matrix, when folded, applies as a parent's would, outside the node's own.
        aiMatrix4x4 local = before * node.mTransformation;
        const std::string name = objectName(node);
        if (!finite(local)) {
            warnFor("matrices with NaN or infinite values were replaced by the identity, in the "
                    "objects",
                    name);
            local = aiMatrix4x4();
        }
        const HostMatrix m = matrix(local);
        const auto camera = cameras_.find(node.mName.C_Str());
        const auto light = lights_.find(node.mName.C_Str());
        HostObject* object = nullptr;
        // Meshes come first; a node without meshes that names both a camera and a light becomes
        // the camera only, and one that fails to be created returns null.
        if (node.mNumMeshes > 0) {
            object = meshObject(node, name, parent, m);
        } else if (camera != cameras_.end()) {
            return cameraObject(*scene_->mCameras[camera->second], name, parent, m);
        } else if (light != lights_.end()) {
            return lightObject(*scene_->mLights[light->second], name, parent, m);
        }
        // Also catches a mesh node whose polygon object or instance could not be created.
        if (object == nullptr) {
            object = nullObject(name, parent, m);
        }
        if (object == nullptr) {
            return nullptr;
        }
        // A node with meshes that is also a camera or a light holds it as a child.
        if (node.mNumMeshes > 0 && camera != cameras_.end()) {
            cameraObject(*scene_->mCameras[camera->second], name, object, HostMatrix());
        }
        if (node.mNumMeshes > 0 && light != lights_.end()) {
            lightObject(*scene_->mLights[light->second], name, object, HostMatrix());
        }
        return object;
    }

    HostObject* nullObject(const std::string& name, HostObject* parent, const HostMatrix& m) {
        std::unique_ptr<HostObject> created = host_.createObject(HostType::kNull);
        if (!created) {
            return nullptr;
        }
        created->setName(name);
        created->setLocalMatrix(m);
        return addObject(std::move(created), parent);
    }

    HostObject* cameraObject(const aiCamera& camera, const std::string& name, HostObject* parent,
                             const HostMatrix& node) {
        std::unique_ptr<HostObject> created = host_.createObject(HostType::kCamera);
        if (!created) {
            return nullptr;
        }
        created->setName(name);
        // For glTF the node's matrix already places the camera, so only look-at and up go into the
        // frame; other formats add the camera's own position.
        const Vector position = cameraPositionIsNodes_ ? Vector(0, 0, 0) : point(camera.mPosition);
        // node * frame: the camera's own frame sits inside the node's matrix.
        created->setLocalMatrix(node *
                                frame(direction(camera.mLookAt), direction(camera.mUp), position));
        HostContainer& d = created->data();
        d.setReal(HostCameraParam::kFilmWidth, Real(kFilmWidth));
        // Orthographic cameras keep the host's default focal length.
        if (camera.mOrthographicWidth > 0) {
            warnFor("orthographic cameras are imported as perspective cameras", name);
        } else if (std::isfinite(camera.mHorizontalFOV) && camera.mHorizontalFOV > 1e-4f &&
                   camera.mHorizontalFOV < 3.14f) {
            // Assimp's readers give the whole horizontal angle; its glTF reader gives the
            // vertical angle times the aspect ratio, from which the horizontal angle follows.
            double halfTan = std::tan(double(camera.mHorizontalFOV) / 2.0);
            // A vertical 60° with aspect 1.5 arrives as 90°; 1.5 × tan(30°), about 0.866, is the
            // horizontal half tangent, not tan(45°) = 1.
            if (gltf_ && camera.mAspect > 0.01f && std::isfinite(camera.mAspect)) {
                const double aspect = camera.mAspect;
                halfTan = aspect * std::tan(double(camera.mHorizontalFOV) / aspect / 2.0);
            }
            // focal = (film / 2) / tan(half angle): a 90° horizontal view gives 18 mm on 36 mm
            // film, the glTF case above about 20.8 mm.
            d.setReal(HostCameraParam::kFocalLength, Real(kFilmWidth / 2.0 / halfTan));
        }
        HostObject* inserted = addObject(std::move(created), parent);
        if (inserted != nullptr) {
            ++stats_.cameras;
            if (firstCamera_ == nullptr) {
                // The first camera is the one the view looks through; the picture takes its
                // aspect ratio.
                firstCamera_ = inserted;
                if (std::isfinite(camera.mAspect) && camera.mAspect > 0.01f &&
                    doc_->renderData() != nullptr) {
                    HostContainer& r = doc_->renderData()->data();
                    // Keeps the picture's width, 800 when unset, and derives the height: aspect
                    // 1.7778 gives 450.
                    const int32_t width = r.getInt(HostRenderParam::kWidth, 800);
                    r.setInt(HostRenderParam::kHeight,
                             std::max(1, int32_t(std::lround(width / camera.mAspect))));
                }
            }
        }
        return inserted;
    }

    HostObject* lightObject(const aiLight& light, const std::string& name, HostObject* parent,
                            const HostMatrix& node) {
        int32_t type = HostLightType::kPoint;
        // Point, spot, directional and area lights become host lights, with a warning for what
        // spot and area lights lose; other types become nulls.
        switch (light.mType) {
        case aiLightSource_POINT:
            type = HostLightType::kPoint;
            break;
        case aiLightSource_SPOT:
            type = HostLightType::kSpot;
            warnFor("spot lights keep their direction, not their cone angles", name);
            break;
        case aiLightSource_DIRECTIONAL:
            type = kInfiniteLight;
            break;
        case aiLightSource_AREA:
            type = HostLightType::kArea;
            warnFor("area lights keep their place and direction, not their size", name);
            break;
        default:
            warnFor("ambient and undefined lights have no host light: imported as nulls", name);
            return nullObject(name, parent, node);
        }
        std::unique_ptr<HostObject> created = host_.createObject(HostType::kLight);
        if (!created) {
            return nullptr;
        }
        created->setName(name);
        // The frame comes from the light's own position and direction, placed by the node's
        // matrix.
        created->setLocalMatrix(node * frame(direction(light.mDirection), direction(light.mUp),
                                             point(light.mPosition)));
        const aiColor3D& c = light.mColorDiffuse;
        // A sum that is not finite means a component is not; then, or when no component is
        // positive, the light is white with brightness 0.
        const float peak = std::isfinite(c.r + c.g + c.b) ? std::max({c.r, c.g, c.b, 0.0f}) : 0.0f;
        HostContainer& d = created->data();
        d.setInt(HostLightParam::kType, type);
        // Diffuse (2, 4, 0) becomes colour (0.5, 1, 0) with brightness 4, so colour times
        // brightness gives the file's value back.
        d.setVector(HostLightParam::kColour,
                    peak > 0 ? Vector(std::max(0.0f, c.r / peak), std::max(0.0f, c.g / peak),
                                      std::max(0.0f, c.b / peak))
                             : Vector(1, 1, 1));
        d.setReal(HostLightParam::kBrightness, peak);
        HostObject* inserted = addObject(std::move(created), parent);
        if (inserted != nullptr) {
            ++stats_.lights;
        }
        return inserted;
    }

    // The polygon object of a node's meshes, or an instance of the object that holds the same
    // meshes already.
    HostObject* meshObject(const aiNode& node, const std::string& name, HostObject* parent,
                           const HostMatrix& m) {
        // The node's mesh indices in order form the key: a later node with exactly the same list
        // becomes an instance.
        std::vector<unsigned> meshes(node.mMeshes, node.mMeshes + node.mNumMeshes);
        const auto earlier = firstUse_.find(meshes);
        if (earlier != firstUse_.end()) {
            if (HostObject* instance = instanceObject(earlier->second, name, parent, m)) {
                // An instance reads no mesh data, so its uses are given up at once and the meshes
                // can be freed when no other node needs them.
                releaseMeshes(meshes);
                return instance;
            }
        }
        std::unique_ptr<HostObject> created = host_.createObject(HostType::kPolygonObject);
        if (!created) {
            return nullptr;
        }
        created->setName(name);
        created->setLocalMatrix(m);
        // When nothing of the meshes is left the node becomes a null, so that its children keep
        // their place; the warnings say what was dropped.
        const bool filled = fillGeometry(*created, meshes);
        // Released only after fillGeometry has read the meshes, since releasing can delete them.
        releaseMeshes(meshes);
        if (!filled) {
            // The empty polygon object is discarded; the null keeps the node's name and matrix.
            return nullObject(name, parent, m);
        }
        HostObject* object = addObject(std::move(created), parent);
        // Only an object without children of its own can be instanced: an instance places the
        // linked object's whole hierarchy.
        if (object != nullptr && node.mNumChildren == 0) {
            firstUse_.emplace(meshes, object);
        }
        return object;
    }

    HostObject* instanceObject(HostObject* original, const std::string& name, HostObject* parent,
                               const HostMatrix& m) {
        std::unique_ptr<HostObject> created = host_.createObject(PluginNode::kInstance);
        if (!created) {
            return nullptr; // the plug-in is not started: the meshes are copied instead
        }
        created->setName(name);
        created->setLocalMatrix(m);
        // The link points the instance at the first object made from these meshes.
        created->data().setLink(PluginNode::kInstanceLink, original);
        HostObject* inserted = addObject(std::move(created), parent);
        if (inserted != nullptr) {
            ++stats_.instances;
        }
        return inserted;
    }

    // Frees the meshes no node is going to read again, so that a big file does not stay in
    // memory beside the document it made.
    void releaseMeshes(const std::vector<unsigned>& meshes) {
        for (unsigned index : meshes) {
            // A mesh is deleted when its last use is given up; the null pointer left in the scene
            // counts as a missing mesh if anything reads it later.
            if (index < meshUses_.size() && meshUses_[index] > 0 && --meshUses_[index] == 0) {
                delete scene_->mMeshes[index];
                scene_->mMeshes[index] = nullptr;
            }
        }
    }

    bool fillGeometry(HostObject& object, const std::vector<unsigned>& meshes) {
        HostPolygonObject* target = object.toPolygonObject();
        if (target == nullptr) {
            return false;
        }
        std::vector<Vector> points;
        std::vector<HostPolygon> polygons;
        // Per polygon: its material (index into the file's materials).
        std::vector<unsigned> polygonMaterial;
        // UV sets, each with one HostUvw per polygon.
        std::vector<std::vector<HostUvw>> uvSets;
        // points grows only through the welder, which keeps its normals parallel to it.
        PointWelder welder(points);
        DropCounts dropped;
        bool smooth = false;
        bool anyNormals = false;
        const std::string name = object.name();

        for (unsigned index : meshes) {
            const aiMesh* mesh = index < scene_->mNumMeshes ? scene_->mMeshes[index] : nullptr;
            if (mesh == nullptr || mesh->mVertices == nullptr) {
                ++dropped.missingMeshes;
                continue;
            }
            const std::size_t before = polygons.size();
            anyNormals = anyNormals || mesh->mNormals != nullptr;
            // The mesh's vertices as host points: -1 not yet made, -2 not finite.
            std::vector<int32_t> remap(mesh->mNumVertices, -1);
            // Each vertex is converted and welded at most once per mesh; vertices of different
            // meshes at one place with one normal weld into a single host point.
            const auto pointOf = [&](unsigned v) {
                int32_t& p = remap[v];
                if (p == -1) {
                    const aiVector3D& at = mesh->mVertices[v];
                    Vector normal(0, 0, 0);
                    if (mesh->mNormals != nullptr && finite(mesh->mNormals[v])) {
                        const Vec3d n = normalised(direction(mesh->mNormals[v]));
                        normal = toVector(n);
                    }
                    // Without normals each corner has a zero normal, so corners weld by position
                    // alone.
                    p = finite(at) ? welder.add(point(at), normal) : -2;
                }
                return p;
            };
            // The mesh's UV sets, in order.
            std::vector<unsigned> meshUvSets;
            for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k) {
                if (mesh->mTextureCoords[k] != nullptr) {
                    meshUvSets.push_back(k);
                }
            }
            // A new UV set starts with one default entry for each polygon made so far, so every
            // set holds one entry per polygon.
            while (uvSets.size() < meshUvSets.size()) {
                uvSets.emplace_back(polygons.size());
            }
            std::vector<int32_t> corners;
            std::vector<unsigned> vertices;
            std::vector<std::array<std::size_t, 4>> pieces;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                worked(1);
                const aiFace& face = mesh->mFaces[f];
                // Points and lines, with fewer than three indices, cannot be polygons.
                if (face.mNumIndices < 3 || face.mIndices == nullptr) {
                    ++dropped.pointsAndLines;
                    continue;
                }
                corners.clear();
                vertices.clear();
                bool bad = false;
                bool notFinite = false;
                // Corners compare by welded position, so two vertices at one place with different
                // normals still count as a repeat.
                for (unsigned k = 0; k < face.mNumIndices; ++k) {
                    const unsigned v = face.mIndices[k];
                    if (v >= mesh->mNumVertices) {
                        bad = true;
                        break;
                    }
                    const int32_t p = pointOf(v);
                    if (p == -2) {
                        notFinite = true;
                        break;
                    }
                    // A corner repeating the one before it adds nothing.
                    if (!corners.empty() &&
                        points[std::size_t(corners.back())] == points[std::size_t(p)]) {
                        continue;
                    }
                    corners.push_back(p);
                    vertices.push_back(v);
                }
                if (bad) {
                    ++dropped.outOfRange;
                    continue;
                }
                if (notFinite) {
                    ++dropped.notFinite;
                    continue;
                }
                // Also drops closing corners that repeat the first, as in a ring that ends where
                // it began.
                while (corners.size() > 1 &&
                       points[std::size_t(corners.back())] == points[std::size_t(corners[0])]) {
                    corners.pop_back();
                    vertices.pop_back();
                }
                // The triangles (or the quadrangle) of the face, as corner positions.
                pieces.clear();
                if (corners.size() < 3) {
                    ++dropped.degenerate;
                    continue;
                }
                // Triangles and convex quadrangles stay whole; a triangle piece repeats its last
                // corner, the form in which a triangle stores c again in d.
                if (corners.size() == 3 || (corners.size() == 4 && convexQuad(corners, points))) {
                    pieces.push_back({0, 1, 2, corners.size() == 4 ? 3u : 2u});
                } else {
                    // N-gons, and quadrangles that are concave (no diagonal splits them right
                    // both ways), become triangles.
                    std::vector<int32_t> order(corners.size());
                    for (std::size_t k = 0; k < order.size(); ++k) {
                        order[k] = int32_t(k);
                    }
                    // Ear clipping on the corner positions.
                    std::vector<Vector> at(corners.size());
                    for (std::size_t k = 0; k < at.size(); ++k) {
                        at[k] = points[std::size_t(corners[k])];
                    }
                    // splitPolygon gets positions 0..n-1 here, so its triangles come back as
                    // positions in corners, not as point indices.
                    for (const auto& t : splitPolygon(order, at)) {
                        pieces.push_back({std::size_t(t[0]), std::size_t(t[1]), std::size_t(t[2]),
                                          std::size_t(t[2])});
                    }
                }
                for (const auto& piece : pieces) {
                    const Vec3d a = toD(points[std::size_t(corners[piece[0]])]);
                    const Vec3d b = toD(points[std::size_t(corners[piece[1]])]);
                    const Vec3d c = toD(points[std::size_t(corners[piece[2]])]);
                    const Vec3d dd = toD(points[std::size_t(corners[piece[3]])]);
                    // Degenerate: no area (the cross product of the diagonals, as the host
                    // takes a polygon's normal).
                    const Vec3d normal = cross(sub(c, a), sub(dd, b));
                    const Vec3d normal2 = cross(sub(b, a), sub(c, a));
                    // Both tests scale with the piece's size squared, so small and large models
                    // drop the same shapes; a piece is dropped only when the diagonal and the edge
                    // cross products both vanish.
                    const double scale =
                        std::max({length(sub(b, a)), length(sub(c, a)), length(sub(dd, a)), 1e-30});
                    if (length(normal2) <= 1e-12 * scale * scale &&
                        length(normal) <= 1e-12 * scale * scale) {
                        ++dropped.degenerate;
                        continue;
                    }
                    // Once a corner normal leaves the face's normal by more than about 2.6° (|cos|
                    // below 0.999), the object counts as smooth and the test is skipped from then
                    // on.
                    if (!smooth && mesh->mNormals != nullptr) {
                        const Vec3d facing = normalised(length(normal) > 0 ? normal : normal2);
                        for (std::size_t k : piece) {
                            const Vec3d n = normalised(direction(mesh->mNormals[vertices[k]]));
                            // Normals of the file in the file's winding face the other way
                            // after the mirror: compare without regard to the side.
                            if (std::fabs(dot(n, facing)) < 0.999) {
                                smooth = true;
                                break;
                            }
                        }
                    }
                    HostPolygon polygon;
                    std::array<std::size_t, 4> order = piece;
                    // Reversing keeps the first corner and turns the rest around: (a, b, c, c)
                    // becomes (a, c, b, b) and (a, b, c, d) becomes (a, d, c, b); UVs follow the
                    // same order and stay with their corners.
                    if (reverseCorners_) {
                        order =
                            piece[2] == piece[3]
                                ? std::array<std::size_t, 4>{piece[0], piece[2], piece[1], piece[1]}
                                : std::array<std::size_t, 4>{piece[0], piece[3], piece[2],
                                                             piece[1]};
                    }
                    polygon.a = corners[order[0]];
                    polygon.b = corners[order[1]];
                    polygon.c = corners[order[2]];
                    polygon.d = corners[order[3]];
                    polygons.push_back(polygon);
                    polygonMaterial.push_back(mesh->mMaterialIndex);
                    // A quadrangle counts as two triangles.
                    stats_.triangles += polygon.c == polygon.d ? 1 : 2;
                    for (std::size_t s = 0; s < uvSets.size(); ++s) {
                        HostUvw uvw;
                        if (s < meshUvSets.size()) {
                            const aiVector3D* uv = mesh->mTextureCoords[meshUvSets[s]];
                            Vector* slots[4] = {&uvw.a, &uvw.b, &uvw.c, &uvw.d};
                            for (int k = 0; k < 4; ++k) {
                                // A uv of (0.25, 0.8) becomes (0.25, 0.2); a non-finite coordinate
                                // gives a default vector, and meshes with fewer UV sets leave
                                // default entries.
                                const aiVector3D& t = uv[vertices[order[std::size_t(k)]]];
                                // The host's v runs down the image, Assimp's up.
                                *slots[k] = finite(t) ? Vector(t.x, 1.0f - t.y, 0) : Vector();
                            }
                        }
                        uvSets[s].push_back(uvw);
                    }
                }
            }
            // A mesh counts as empty when all its faces were dropped.
            if (polygons.size() == before) {
                ++dropped.emptyMeshes;
            }
        }
        stats_.polygons += int64_t(polygons.size());
        reportDrops(name, dropped);
        // Without any polygon nothing is set on the object, and meshObject makes a null instead.
        if (polygons.empty()) {
            return false;
        }
        ++stats_.polygonObjects;
        target->setPoints(std::move(points));
        target->setPolygons(std::move(polygons));
        // Tags: Phong (when the file's normals are smooth anywhere), UVW sets, then selections
        // and texture tags.
        if (anyNormals && smooth) {
            addTag(&object, HostType::kPhongTag);
        }
        for (std::size_t s = 0; s < uvSets.size(); ++s) {
            // The first set stays unnamed; later ones are named "UV set 2", "UV set 3" and so on.
            HostTag* uvw = addTag(&object, HostType::kUvwTag,
                                  s == 0 ? std::string() : "UV set " + std::to_string(s + 1));
            if (uvw != nullptr && uvw->uvwData() != nullptr) {
                *uvw->uvwData() = std::move(uvSets[s]);
            }
        }
        if (uvSets.size() > 1) {
            warn("objects with more than one UV set: the export reads the first UVW tag");
        }
        assignMaterials(object, polygonMaterial);
        return true;
    }

    static Vec3d toD(const Vector& v) { return {v.x, v.y, v.z}; }

    // Whether a quadrangle turns the same way at each corner, seen along its normal.
    static bool convexQuad(const std::vector<int32_t>& corners, const std::vector<Vector>& points) {
        Vec3d p[4];
        for (std::size_t k = 0; k < 4; ++k) {
            p[k] = toD(points[std::size_t(corners[k])]);
        }
        // The normal comes from the diagonals, as the host takes it; each corner's turn must point
        // its way, and a flat or backward turn (dot product at most 0), as in a dart with one
        // corner pushed in, rejects the quadrangle.
        const Vec3d normal = cross(sub(p[2], p[0]), sub(p[3], p[1]));
        for (std::size_t k = 0; k < 4; ++k) {
            const Vec3d turn =
                cross(sub(p[(k + 1) % 4], p[k]), sub(p[(k + 2) % 4], p[(k + 1) % 4]));
            if (dot(turn, normal) <= 0) {
                return false;
            }
        }
        return true;
    }

    void reportDrops(const std::string& name, const DropCounts& d) {
        std::vector<std::string> parts;
        if (d.degenerate > 0) {
            parts.push_back(plural(d.degenerate, "degenerate polygon", "degenerate polygons"));
        }
        if (d.notFinite > 0) {
            parts.push_back(plural(d.notFinite, "polygon", "polygons") +
                            " with NaN or infinite coordinates");
        }
        if (d.outOfRange > 0) {
            parts.push_back(plural(d.outOfRange, "polygon", "polygons") +
                            " with indices out of range");
        }
        if (d.pointsAndLines > 0) {
            parts.push_back(plural(d.pointsAndLines, "point or line", "points and lines"));
        }
        if (d.emptyMeshes > 0) {
            parts.push_back(plural(d.emptyMeshes, "empty mesh", "empty meshes"));
        }
        if (d.missingMeshes > 0) {
            parts.push_back(plural(d.missingMeshes, "missing mesh", "missing meshes"));
        }
        if (parts.empty()) {
            return;
        }
        std::string text = name + ": dropped ";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Joins as "A", "A and B" or "A, B and C", as in "Wall: dropped 2 degenerate polygons
            // and 1 point or line".
            text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
        }
        warn(text);
    }

    // One texture tag per material the object uses; with more than one, each restricted to a
    // polygon selection of that material's polygons, named after the material.
    void assignMaterials(HostObject& object, const std::vector<unsigned>& polygonMaterial) {
        std::vector<unsigned> used;
        std::map<unsigned, std::vector<int32_t>> polygonsOf;
        // used lists materials in the order their first polygon appears; polygonsOf gathers each
        // one's polygons.
        for (std::size_t p = 0; p < polygonMaterial.size(); ++p) {
            const unsigned m = polygonMaterial[p];
            auto& list = polygonsOf[m];
            if (list.empty()) {
                used.push_back(m);
            }
            list.push_back(int32_t(p));
        }
        std::set<std::string> names;
        for (unsigned m : used) {
            HostMaterial* material = m < materials_.size() ? materials_[m] : nullptr;
            // Polygons of a skipped material get no texture tag.
            if (material == nullptr) {
                continue;
            }
            std::string restriction;
            // A single material covers the whole object, so it needs no selection.
            if (used.size() > 1) {
                restriction = material->name();
                // Two materials named Wood give selections "Wood" and "Wood.2", and each texture
                // tag's restriction names its own selection.
                for (int n = 2; !names.insert(restriction).second; ++n) {
                    restriction = material->name() + "." + std::to_string(n);
                }
                HostTag* selection = addTag(&object, HostType::kPolygonSelectionTag, restriction);
                if (selection == nullptr || selection->polygonSelection() == nullptr) {
                    continue;
                }
                for (int32_t p : polygonsOf[m]) {
                    selection->polygonSelection()->select(p);
                }
            }
            HostTag* tag = addTag(&object, HostType::kTextureTag);
            if (tag == nullptr || tag->toTextureTag() == nullptr) {
                continue;
            }
            tag->toTextureTag()->setMaterial(material);
            tag->data().setInt(TextureTagParam::kProjection, TextureProjection::kUvw);
            if (!restriction.empty()) {
                tag->data().setString(TextureTagParam::kRestriction, restriction);
            }
        }
    }

    HeadlessHost& host_;
    std::string path_;
    SceneImportOptions options_;
    std::unique_ptr<aiScene> scene_;
    std::unique_ptr<HDocument> doc_;
    std::unique_ptr<ConsoleProgress> progress_;
    fs::path folder_;
    Mat3 axes_;
    double unit_ = 100.0;
    // setUpAxes and absorbRootMatrix set it from the sign of axes_'s determinant.
    bool reverseCorners_ = true;
    bool cameraPositionIsNodes_ = false;
    // Read by Assimp's glTF reader.
    bool gltf_ = false;
    SceneImportStats stats_;
    std::vector<HostMaterial*> materials_;
    std::set<std::string> textureFiles_;
    // Images held inside the file, by their index, as written.
    std::map<int, HostFilename> embeddedFiles_;
    // Per mesh, node uses not yet given up; reaching zero frees the mesh.
    std::vector<unsigned> meshUses_;
    // Nodes and faces to turn into objects, and how many are done.
    std::size_t totalWork_ = 0;
    std::size_t doneWork_ = 0;
    std::map<std::string, unsigned> cameras_;
    std::map<std::string, unsigned> lights_;
    // Mesh index lists of childless polygon objects, which later nodes with the same list
    // instance.
    std::map<std::vector<unsigned>, HostObject*> firstUse_;
    // The key nullptr holds the last top-level object.
    std::unordered_map<HostObject*, HostObject*> lastChild_;
    HostObject* firstCamera_ = nullptr;
    HostVideoPost* renderSettings_ = nullptr;
    std::map<std::string, Warning> warnings_;
    std::vector<std::pair<std::string, int>> warningOrder_;
};

} // namespace

bool isSceneFile(const std::string& path) {
    const std::string suffix = lower(fs::path(path).extension().string());
    // Paths without an extension and ".tvd" files are turned away before Assimp is asked;
    // lower-casing lets ".FBX" match.
    if (suffix.empty() || suffix == ".tvd") {
        return false;
    }
    Assimp::Importer importer;
    return importer.IsExtensionSupported(suffix);
}

SceneImportResult importScene(HeadlessHost& host, const std::string& nativePath,
                              const SceneImportOptions& options) {
    // Anything thrown while importing becomes an error result without a document, instead of
    // leaving the function.
    try {
        SceneImporter importer(host, nativePath, options);
        return importer.run();
    } catch (const std::exception& e) {
        SceneImportResult failed;
        failed.error = "cannot import " + nativePath + ": " + e.what();
        return failed;
    } catch (...) {
        SceneImportResult failed;
        failed.error = "cannot import " + nativePath + ": the reader failed";
        return failed;
    }
}

} // namespace headless
