/*
 * Renders a Scene by path tracing and tone-maps the averaged radiance to 8-bit sRGB. Prepared
 * builds an Embree scene with one triangle geometry per model that has triangles and one geometry
 * holding every sphere. Each geometry's ID equals its index in `surfaces`, whose tables give each
 * primitive's material, emission scale and light profile. Prepared also builds a cumulative table
 * of emitters weighted by luminance times area, and the sun's values. Tracer follows one path per
 * call and adds sampled emitter and sun light at diffuse surfaces. render runs passes of growing
 * size over rows shared by threads, seeding Random per pixel and sample so the image does not
 * depend on the thread count, then averages and calls toneMap.
 */
#include "renderer/render.h"

#include "renderer/ies.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

namespace zr {

namespace {

// --- random numbers -------------------------------------------------------------------------

std::uint64_t mix(std::uint64_t x) {
    // Each xor-shift and each multiplication by an odd constant can be undone, so distinct inputs
    // map to distinct outputs while neighbouring inputs spread over all 64 bits.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// PCG32, seeded per pixel and sample so that the result does not depend on the thread.
class Random {
public:
    // The increment is forced odd, as the generator's step requires. One call to next() moves the
    // state on from the freshly mixed seed. The same seed, pixel and sample always give the same
    // sequence.
    Random(std::uint32_t seed, std::uint64_t pixel, std::uint64_t sample) {
        state_ = mix(mix(seed + 0x9e3779b97f4a7c15ULL) ^ mix(pixel * 0x100000001b3ULL + sample));
        inc_ = (mix(pixel ^ (sample << 32)) << 1) | 1;
        next();
    }
    // The state advances by a multiply and add, and the output permutes the old state by an
    // xor-shift and a rotation by its top 5 bits; (-rot) & 31 keeps the left shift within 0..31
    // when rot is 0.
    std::uint32_t next() {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        const std::uint32_t xorshifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
        const std::uint32_t rot = std::uint32_t(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
    }
    // The top 24 bits are scaled by 2^-24, so the result lies in [0, 1) and never reaches 1.
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }

private:
    std::uint64_t state_;
    std::uint64_t inc_;
};

// Returns a direction in a local frame with z up, with density cos(theta)/pi; u1 = 0.25 gives
// radius 0.5 and z about 0.866.
Vec3 cosineHemisphere(float u1, float u2) {
    const float r = std::sqrt(u1);
    const float phi = 2 * kPi * u2;
    return {r * std::cos(phi), r * std::sin(phi), std::sqrt(std::fmax(0.0f, 1 - u1))};
}

// `n` must be unit length for this to be a mirror reflection.
Vec3 reflect(Vec3 d, Vec3 n) {
    return d - n * (2 * dot(d, n));
}

// Unpolarised reflectance, 1 at total internal reflection. Head-on from air into glass (cosI 1,
// eta 1/1.5): rs = -0.2 and rp = 0.2, so 0.04.
float fresnelDielectric(float cosI, float eta) {
    // eta = n_incident / n_transmitted
    const float sin2T = eta * eta * std::fmax(0.0f, 1 - cosI * cosI);
    if (sin2T >= 1) {
        return 1;
    }
    const float cosT = std::sqrt(1 - sin2T);
    const float rs = (eta * cosI - cosT) / (eta * cosI + cosT);
    const float rp = (cosI - eta * cosT) / (cosI + eta * cosT);
    return 0.5f * (rs * rs + rp * rp);
}

// A direction around `axis` from a Phong lobe of `exponent`.
Vec3 phongLobe(Vec3 axis, float exponent, float u1, float u2) {
    // cos(theta) = u1^(1/(exponent+1)) gives density proportional to cos^exponent around the axis;
    // exponent 1 gives cos(theta) = sqrt(u1).
    const float cosT = std::pow(u1, 1.0f / (exponent + 1));
    const float sinT = std::sqrt(std::fmax(0.0f, 1 - cosT * cosT));
    const float phi = 2 * kPi * u2;
    return Frame(axis).toWorld({sinT * std::cos(phi), sinT * std::sin(phi), cosT});
}

// --- the prepared scene -----------------------------------------------------------------------

struct Emitter {
    // (geometry, primitive) match the Embree IDs of the emitting primitive.
    unsigned geometry = 0;
    unsigned primitive = 0;
    bool sphere = false;
    Vec3 p0, p1, p2; // triangle corners, or centre and (radius, 0, 0) for a sphere
    Vec3 normal;     // unit geometric normal of a triangle
    float area = 0;
    Vec3 radiance;
    const IesProfile* profile = nullptr;
};

// Every vector except positions and normals is indexed by primitive ID; uvs hold six floats per
// triangle in corner order.
struct Surface {
    // Per triangle of the geometry: material and emission.
    std::vector<int> material;
    std::vector<float> emissionScale;
    std::vector<const IesProfile*> profile;
    std::vector<Vec3> positions; // world
    std::vector<Vec3> normals;   // world, per vertex; empty when the mesh is not smoothed
    std::vector<float> uvs;      // per corner: u v
    std::vector<unsigned> indices;
    bool spheres = false;
    std::vector<const Sphere*> sphereOf;
};

// Owns the Embree device and scene and releases them in the destructor; copying is deleted because
// two copies would release them twice. `scene` must outlive it, as spheres are referenced through
// pointers into scene.spheres.
class Prepared {
public:
    explicit Prepared(const Scene& scene);
    ~Prepared() {
        if (rtcScene_ != nullptr) {
            rtcReleaseScene(rtcScene_);
        }
        if (device_ != nullptr) {
            rtcReleaseDevice(device_);
        }
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    const Scene& scene;
    RTCScene rtcScene_ = nullptr;
    std::vector<Surface> surfaces;
    std::vector<Emitter> emitters;
    // Running sums of luminance(radiance) * area, one per emitter; emitterTotal is the last sum,
    // or 0 when there are no emitters.
    std::vector<float> emitterCdf;
    float emitterTotal = 0;
    Vec3 sunDir;
    Vec3 sunIrradiance;
    float skyScale = 1;

    Vec3 environment(Vec3 dir, bool includeSun) const;

private:
    void addModel(const Model& model);
    void addSpheres();
    RTCDevice device_ = nullptr;
};

Vec3 textureLookup(const Texture& t, float u, float v) {
    if (!t.image || t.image->width == 0) {
        return Vec3(0.5f);
    }
    const Image& im = *t.image;
    u = u - std::floor(u);
    v = v - std::floor(v);
    const float fx = u * float(im.width) - 0.5f;
    const float fy = (1 - v) * float(im.height) - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    auto at = [&](int x, int y) {
        x = ((x % im.width) + im.width) % im.width;
        y = ((y % im.height) + im.height) % im.height;
        return im.at(x, y);
    };
    const Vec3 c = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                   (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
    auto map = [&](float x) {
        const float e = std::pow(std::fmax(x, 0.0f), t.exponent);
        return t.a * e * e + t.b * e + t.c;
    };
    return {map(c.x), map(c.y), map(c.z)};
}

// Texture parameters need a valid index into the material's textures; a bad index or any other
// kind gives `fallback`.
Vec3 evalParam(const Material& m, const Param& p, float u, float v, Vec3 fallback) {
    switch (p.kind) {
    case Param::Constant:
        return p.value;
    case Param::Texture:
        if (p.texture >= 0 && p.texture < int(m.textures.size())) {
            return textureLookup(m.textures[std::size_t(p.texture)], u, v);
        }
        return fallback;
    default:
        return fallback;
    }
}

// Integral of profile(gamma) * |cos gamma| over the sphere, for flux normalisation.
float profileWeight(const IesProfile* profile) {
    if (profile == nullptr) {
        return 2 * kPi;
    }
    double sum = 0;
    const int nt = 180, np = 72;
    for (int i = 0; i < nt; ++i) {
        const double theta = (i + 0.5) * kPi / nt;
        for (int j = 0; j < np; ++j) {
            const double phi = (j + 0.5) * 360.0 / np;
            sum += profile->relative(float(theta * 180 / kPi), float(phi)) *
                   std::fabs(std::cos(theta)) * std::sin(theta) * (kPi / nt) * (2 * kPi / np);
        }
    }
    return float(sum);
}

Prepared::Prepared(const Scene& s) : scene(s) {
    device_ = rtcNewDevice(nullptr);
    if (device_ == nullptr) {
        throw std::runtime_error("cannot start the ray tracing device");
    }
    rtcScene_ = rtcNewScene(device_);
    // Embree's robust mode favours hit accuracy over speed.
    rtcSetSceneFlags(rtcScene_, RTC_SCENE_FLAG_ROBUST);
    // Geometry IDs are assigned in order, so models with triangles come first and the spheres
    // last.
    for (const Model& model : scene.models) {
        addModel(model);
    }
    addSpheres();
    // Queries require the scene to be committed after every geometry has been attached.
    rtcCommitScene(rtcScene_);

    float total = 0;
    for (const Emitter& e : emitters) {
        total += luminance(e.radiance) * e.area;
        emitterCdf.push_back(total);
    }
    emitterTotal = total;

    const Environment& env = scene.environment;
    // Sun values are set only for a sun-and-sky environment with a nonzero direction; otherwise
    // sunIrradiance stays zero and directDiffuse skips the sun.
    if (env.kind == Environment::SunSky && length(env.sunDir) > 0) {
        sunDir = normalize(env.sunDir);
        const float elevation = std::fmax(0.0f, sunDir.z);
        // Air mass and turbidity redden and dim the sun towards the horizon.
        const float airMass =
            1.0f / (elevation + 0.15f * std::pow(elevation * 57.3f + 3.885f, -1.253f));
        // Turbidity 2 gives a factor of 1.0. The blue term is the largest, so long paths near the
        // horizon leave the sun redder as well as dimmer.
        const Vec3 extinction = Vec3(0.10f, 0.17f, 0.32f) * (0.5f + 0.25f * env.turbidity);
        // Outside the atmosphere the mass is 0, so every channel keeps the full 100.
        const float mass = env.extraAtmospheric ? 0.0f : airMass;
        sunIrradiance = Vec3(std::exp(-extinction.x * mass), std::exp(-extinction.y * mass),
                             std::exp(-extinction.z * mass)) *
                        100.0f;
        // A sun at or below the horizon gives no direct light.
        if (sunDir.z <= 0) {
            sunIrradiance = Vec3();
        }
    }
}

// Vertices are scaled, turned by the row-major 3x3 matrix, then moved by model.pos.
void Prepared::addModel(const Model& model) {
    const MeshDef& mesh = scene.meshes.at(model.mesh);
    const ZarvexMesh& d = mesh.data;
    // A model without triangles adds no geometry and no surface, which keeps IDs equal to indices
    // into `surfaces`.
    if (d.triangles.empty()) {
        return;
    }
    Surface surface;
    const float* m = model.matrix;
    const float k = model.scale;
    auto toWorld = [&](const ZarvexVec3& v) {
        const Vec3 p(v.x * k, v.y * k, v.z * k);
        return Vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
                    m[6] * p.x + m[7] * p.y + m[8] * p.z) +
               model.pos;
    };
    // Normals transform with the inverse transpose (the cofactor matrix, up to scale).
    const float c[9] = {
        m[4] * m[8] - m[5] * m[7], m[5] * m[6] - m[3] * m[8], m[3] * m[7] - m[4] * m[6],
        m[2] * m[7] - m[1] * m[8], m[0] * m[8] - m[2] * m[6], m[1] * m[6] - m[0] * m[7],
        m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5], m[0] * m[4] - m[1] * m[3]};
    for (const ZarvexVec3& v : d.verts) {
        surface.positions.push_back(toWorld(v));
    }
    // Smooth normals are used only when the mesh asks for smoothing and has one normal per vertex;
    // otherwise `normals` stays empty and the Tracer shades with the geometric normal.
    if (mesh.smoothing && d.normals.size() == d.verts.size()) {
        for (const ZarvexVec3& n : d.normals) {
            surface.normals.push_back(normalize(Vec3(c[0] * n.x + c[1] * n.y + c[2] * n.z,
                                                     c[3] * n.x + c[4] * n.y + c[5] * n.z,
                                                     c[6] * n.x + c[7] * n.y + c[8] * n.z)));
        }
    }
    // The index this surface will take in `surfaces`, used as its Embree ID too.
    const unsigned geometryId = unsigned(surfaces.size());
    // Emission scale per used material: the emitting area of that material in this model.
    std::vector<float> area(d.used_materials.size(), 0);
    // Total area per used-material slot, which the photometric scales below divide by.
    for (const ZarvexTriangle& t : d.triangles) {
        const Vec3 a = surface.positions[t.vertex_indices[0]];
        const Vec3 b = surface.positions[t.vertex_indices[1]];
        const Vec3 e = surface.positions[t.vertex_indices[2]];
        area[t.tri_mat_index] += 0.5f * length(cross(b - a, e - a));
    }
    std::vector<float> scale(d.used_materials.size(), 1);
    std::vector<const IesProfile*> profiles(d.used_materials.size(), nullptr);
    for (std::size_t i = 0; i < d.used_materials.size(); ++i) {
        const std::string& name = d.used_materials[i];
        // If several entries name the same material, the last one with a profile wins.
        for (const IesRef& ref : model.iesProfiles) {
            if (ref.material == name && ref.profile) {
                profiles[i] = ref.profile.get();
            }
        }
        const Material& mat = scene.materials[std::size_t(model.materialOf[i])];
        const float y = luminance(mat.emission);
        for (const EmissionScale& es : model.emissionScales) {
            // Only materials with positive luminance and positive area are scaled; if several
            // scales match, the last one sets scale[i].
            if (es.material != name || !(y > 0) || !(area[i] > 0)) {
                continue;
            }
            // Target luminance in cd/m2; the renderer's radiance unit is 1000 cd/m2.
            float target = es.value;
            // Flux in lumens over area times the profile's weight gives cd/m2: 1000 lm over 0.5 m2
            // without a profile is 1000 / (0.5 * 2 pi), about 318. Intensity divides by area,
            // emittance divides by pi, and any other measure is taken as luminance directly.
            if (es.measure == "luminous_flux") {
                target = es.value / (area[i] * profileWeight(profiles[i]));
            } else if (es.measure == "luminous_intensity") {
                target = es.value / area[i];
            } else if (es.measure == "luminous_emittance") {
                target = es.value / kPi;
            }
            // Converts to the renderer's unit and divides by the material's own luminance: target
            // 318 with luminance 1 gives scale 0.318.
            scale[i] = target / 1000.0f / y;
        }
    }
    // uv_pairs hold num_uv_mappings entries per uv index, and only the first mapping is read;
    // corners without uv data get (0, 0).
    const std::size_t uvSets = std::max<std::size_t>(1, d.num_uv_mappings);
    for (std::size_t ti = 0; ti < d.triangles.size(); ++ti) {
        const ZarvexTriangle& t = d.triangles[ti];
        for (int j = 0; j < 3; ++j) {
            surface.indices.push_back(t.vertex_indices[j]);
            const std::size_t uvIndex = std::size_t(t.uv_indices[j]) * uvSets;
            if (d.num_uv_mappings > 0 && uvIndex < d.uv_pairs.size()) {
                surface.uvs.push_back(d.uv_pairs[uvIndex].u);
                surface.uvs.push_back(d.uv_pairs[uvIndex].v);
            } else {
                surface.uvs.push_back(0);
                surface.uvs.push_back(0);
            }
        }
        const int materialIndex = model.materialOf[t.tri_mat_index];
        surface.material.push_back(materialIndex);
        surface.emissionScale.push_back(scale[t.tri_mat_index]);
        surface.profile.push_back(profiles[t.tri_mat_index]);
        const Material& mat = scene.materials[std::size_t(materialIndex)];
        // Only triangles of emitting materials with a positive scale become emitters, and
        // zero-area ones are dropped at the area check below.
        if (mat.emits && maxComponent(mat.emission) > 0 && scale[t.tri_mat_index] > 0) {
            Emitter e;
            e.geometry = geometryId;
            e.primitive = unsigned(ti);
            e.p0 = surface.positions[t.vertex_indices[0]];
            e.p1 = surface.positions[t.vertex_indices[1]];
            e.p2 = surface.positions[t.vertex_indices[2]];
            const Vec3 n = cross(e.p1 - e.p0, e.p2 - e.p0);
            e.area = 0.5f * length(n);
            e.normal = normalize(n);
            e.radiance = mat.emission * scale[t.tri_mat_index];
            e.profile = profiles[t.tri_mat_index];
            if (e.area > 0) {
                emitters.push_back(e);
            }
        }
    }
    RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree owns this buffer; it is filled with the same world positions that the Tracer later
    // uses for normals.
    auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                           RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                           surface.positions.size()));
    for (std::size_t i = 0; i < surface.positions.size(); ++i) {
        vb[3 * i] = surface.positions[i].x;
        vb[3 * i + 1] = surface.positions[i].y;
        vb[3 * i + 2] = surface.positions[i].z;
    }
    auto* ib = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                3 * sizeof(unsigned), d.triangles.size()));
    // Three indices per triangle, in the order of surface.indices, so an Embree primitive ID
    // matches the triangle index used by the tables.
    std::copy(surface.indices.begin(), surface.indices.end(), ib);
    rtcCommitGeometry(geometry);
    rtcAttachGeometryByID(rtcScene_, geometry, geometryId);
    // The scene keeps its own reference, so this handle can be released once attached.
    rtcReleaseGeometry(geometry);
    surfaces.push_back(std::move(surface));
}

// Every sphere goes into one point-sphere geometry (centre and radius as four floats) whose ID
// follows the models. Spheres get emission scale 1, no profile, and a whole-surface emitter when
// their material emits.
void Prepared::addSpheres() {
    if (scene.spheres.empty()) {
        return;
    }
    Surface surface;
    surface.spheres = true;
    const unsigned geometryId = unsigned(surfaces.size());
    RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_SPHERE_POINT);
    auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                           RTC_FORMAT_FLOAT4, 4 * sizeof(float),
                                                           scene.spheres.size()));
    for (std::size_t i = 0; i < scene.spheres.size(); ++i) {
        const Sphere& s = scene.spheres[i];
        vb[4 * i] = s.center.x;
        vb[4 * i + 1] = s.center.y;
        vb[4 * i + 2] = s.center.z;
        vb[4 * i + 3] = s.radius;
        surface.sphereOf.push_back(&s);
        surface.material.push_back(s.materialIndex);
        surface.emissionScale.push_back(1);
        surface.profile.push_back(nullptr);
        const Material& mat = scene.materials[std::size_t(s.materialIndex)];
        if (mat.emits && maxComponent(mat.emission) > 0) {
            Emitter e;
            e.geometry = geometryId;
            e.primitive = unsigned(i);
            e.sphere = true;
            e.p0 = s.center;
            e.p1 = Vec3(s.radius, 0, 0);
            // Full surface area, so a sphere's share of the emitter table grows with radius
            // squared.
            e.area = 4 * kPi * s.radius * s.radius;
            e.radiance = mat.emission;
            emitters.push_back(e);
        }
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometryByID(rtcScene_, geometry, geometryId);
    rtcReleaseGeometry(geometry);
    surfaces.push_back(std::move(surface));
}

// includeSun matters only for sun and sky: it is false after a diffuse bounce, whose direct sun
// light directDiffuse has already added.
Vec3 Prepared::environment(Vec3 dir, bool includeSun) const {
    const Environment& env = scene.environment;
    switch (env.kind) {
    case Environment::Uniform:
        return env.background;
    case Environment::BackgroundMaterial: {
        if (env.backgroundMaterial < 0) {
            return Vec3();
        }
        const Material& m = scene.materials[std::size_t(env.backgroundMaterial)];
        Vec3 e = m.emission;
        if (m.emissionMap.kind == Param::Texture) {
            // Latitude-longitude mapping: direction (1, 0, 0) gives u = v = 0.5, and straight up
            // (z = 1) gives v = 1.
            const float u = 0.5f + std::atan2(dir.y, dir.x) / (2 * kPi);
            const float v = 0.5f + std::asin(std::clamp(dir.z, -1.0f, 1.0f)) / kPi;
            e = e * evalParam(m, m.emissionMap, u, v, Vec3(1));
        }
        const float y = luminance(m.emission);
        // Every listed scale multiplies in, so two scales compound.
        for (const EmissionScale& s : env.backgroundScales) {
            if (y > 0) {
                const float target = s.measure == "luminous_emittance" ? s.value / kPi : s.value;
                e = e * (target / 1000.0f / y);
            }
        }
        return e;
    }
    case Environment::SunSky: {
        const float t = env.turbidity;
        // Turbidity 2 makes the ground 1.3 times the grey colour.
        if (dir.z < 0) {
            // The ground below the horizon: a dim, neutral grey.
            return Vec3(0.35f, 0.33f, 0.30f) * (1.2f + 0.05f * t);
        }
        const float cosSun = length(sunDir) > 0 ? dot(dir, sunDir) : -1.0f;
        // Weight 0 at the zenith rising to 1 at the horizon; dir.z = 0.5 gives 0.125.
        const float horizon = std::pow(1.0f - dir.z, 3.0f);
        const Vec3 zenith = Vec3(0.25f, 0.45f, 1.0f) * (2.0f + 0.1f * t);
        const Vec3 haze = Vec3(0.85f, 0.9f, 1.0f) * (2.5f + 0.25f * t);
        Vec3 sky = zenith * (1 - horizon) + haze * horizon;
        if (sunDir.z > 0) {
            // Glow is 1 towards the sun and exp(-8), about 0.0003, at 90 degrees from it.
            const float glow = std::exp((cosSun - 1.0f) * 8.0f);
            sky += Vec3(1.0f, 0.85f, 0.6f) * (glow * (1.0f + 0.3f * t));
        }
        // The disc covers a solid angle of 2 pi * 2e-5, about 1.26e-4 sr; dividing by it makes the
        // disc's radiance integrate back to sunIrradiance.
        if (includeSun && cosSun > 0.99998f && sunDir.z > 0) {
            // The sun's disc (about half a degree wide) carries the sun's irradiance.
            sky += sunIrradiance / (2 * kPi * (1 - 0.99998f));
        }
        return sky;
    }
    default:
        return Vec3();
    }
}

// --- one path ---------------------------------------------------------------------------------

struct Hit {
    bool found = false;
    float t = 0;
    unsigned geometry = 0, primitive = 0;
    Vec3 position, geometricNormal, shadingNormal;
    float u = 0, v = 0;
    int material = -1;
    float emissionScale = 1;
    const IesProfile* profile = nullptr;
};

// One per thread: it counts its own rays and initialises its intersect context once.
class Tracer {
public:
    Tracer(const Prepared& p) : p_(p) { rtcInitIntersectContext(&context_); }

    std::uint64_t rays = 0;

    // `tnear` lets a ray leaving a pass-through surface skip that surface; tfar starts unbounded.
    Hit intersect(Vec3 origin, Vec3 dir, float tnear) {
        RTCRayHit rh;
        rh.ray.org_x = origin.x;
        rh.ray.org_y = origin.y;
        rh.ray.org_z = origin.z;
        rh.ray.dir_x = dir.x;
        rh.ray.dir_y = dir.y;
        rh.ray.dir_z = dir.z;
        rh.ray.tnear = tnear;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = 0xffffffffu;
        rh.ray.flags = 0;
        rh.ray.time = 0;
        rh.ray.id = 0;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(p_.rtcScene_, &context_, &rh);
        ++rays;
        Hit h;
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
            return h;
        }
        h.found = true;
        // After rtcIntersect1, tfar holds the distance to the nearest hit.
        h.t = rh.ray.tfar;
        h.geometry = rh.hit.geomID;
        h.primitive = rh.hit.primID;
        h.position = origin + dir * h.t;
        const Surface& s = p_.surfaces[h.geometry];
        h.material = s.material[h.primitive];
        h.emissionScale = s.emissionScale[h.primitive];
        h.profile = s.profile[h.primitive];
        // Sphere normals point from the centre; u and v use the same latitude-longitude mapping as
        // the background.
        if (s.spheres) {
            const Sphere& sp = *s.sphereOf[h.primitive];
            h.geometricNormal = normalize(h.position - sp.center);
            h.shadingNormal = h.geometricNormal;
            const Vec3 d = h.geometricNormal;
            h.u = 0.5f + std::atan2(d.y, d.x) / (2 * kPi);
            h.v = 0.5f + std::asin(std::clamp(d.z, -1.0f, 1.0f)) / kPi;
            return h;
        }
        const unsigned* idx = &s.indices[3 * std::size_t(h.primitive)];
        const Vec3 a = s.positions[idx[0]], b = s.positions[idx[1]], c = s.positions[idx[2]];
        h.geometricNormal = normalize(cross(b - a, c - a));
        // Embree's u and v weight corners 1 and 2; corner 0 takes 1 - u - v.
        const float bu = rh.hit.u, bv = rh.hit.v, bw = 1 - bu - bv;
        if (!s.normals.empty()) {
            h.shadingNormal =
                normalize(s.normals[idx[0]] * bw + s.normals[idx[1]] * bu + s.normals[idx[2]] * bv);
            if (length(h.shadingNormal) == 0) {
                h.shadingNormal = h.geometricNormal;
            }
        } else {
            h.shadingNormal = h.geometricNormal;
        }
        const float* uv = &s.uvs[6 * std::size_t(h.primitive)];
        h.u = uv[0] * bw + uv[2] * bu + uv[4] * bv;
        h.v = uv[1] * bw + uv[3] * bu + uv[5] * bv;
        return h;
    }

    // Embree sets tfar to negative infinity when anything blocks the segment, hence the < 0 test.
    bool occluded(Vec3 origin, Vec3 dir, float tfar) {
        RTCRay ray;
        ray.org_x = origin.x;
        ray.org_y = origin.y;
        ray.org_z = origin.z;
        ray.dir_x = dir.x;
        ray.dir_y = dir.y;
        ray.dir_z = dir.z;
        ray.tnear = 1e-4f;
        ray.tfar = tfar;
        ray.mask = 0xffffffffu;
        ray.flags = 0;
        ray.time = 0;
        ray.id = 0;
        rtcOccluded1(p_.rtcScene_, &context_, &ray);
        ++rays;
        return ray.tfar < 0;
    }

    // Radiance leaving h towards `towards`: the material's emission times the triangle's scale, an
    // optional texture factor, and the profile factor measured from the geometric normal.
    Vec3 emitted(const Hit& h, Vec3 towards) const {
        const Material& m = p_.scene.materials[std::size_t(h.material)];
        if (!m.emits) {
            return Vec3();
        }
        Vec3 e = m.emission * h.emissionScale;
        if (m.emissionMap.kind == Param::Texture) {
            e = e * evalParam(m, m.emissionMap, h.u, h.v, Vec3(1));
        }
        if (h.profile != nullptr) {
            e = e * profileFactor(h.profile, h.geometricNormal, towards);
        }
        return e;
    }

    // gamma is the angle from the normal in degrees (0 when `towards` equals the normal), and phi
    // is the azimuth in the Frame's local x-y plane.
    static float profileFactor(const IesProfile* profile, Vec3 normal, Vec3 towards) {
        const float c = std::clamp(dot(normal, towards), -1.0f, 1.0f);
        const Frame f(normal);
        const Vec3 l = f.toLocal(towards);
        const float gamma = std::acos(c) * 180.0f / kPi;
        const float phi = std::atan2(l.y, l.x) * 180.0f / kPi;
        return profile->relative(gamma, phi);
    }

    // Light from sampled emitters and the sun arriving at `h`, times the diffuse reflectance.
    Vec3 directDiffuse(const Hit& h, Vec3 n, Vec3 albedo, Random& rng) {
        Vec3 sum;
        // Rays start slightly off the surface, on the side the shading normal faces.
        const Vec3 origin =
            h.position + h.geometricNormal * (dot(h.geometricNormal, n) > 0 ? 1e-4f : -1e-4f);
        if (p_.emitterTotal > 0) {
            // upper_bound finds the first sum above pick, and std::min guards against pick
            // rounding up to the total. With sums {2, 5}, a pick of 3 selects emitter 1 with
            // pSelect 3/5.
            const float pick = rng.uniform() * p_.emitterTotal;
            const std::size_t i = std::min<std::size_t>(
                std::size_t(std::upper_bound(p_.emitterCdf.begin(), p_.emitterCdf.end(), pick) -
                            p_.emitterCdf.begin()),
                p_.emitters.size() - 1);
            const Emitter& e = p_.emitters[i];
            const float prev = i == 0 ? 0.0f : p_.emitterCdf[i - 1];
            const float pSelect = (p_.emitterCdf[i] - prev) / p_.emitterTotal;
            Vec3 point, normal;
            if (e.sphere) {
                // A uniform z in [-1, 1] with a uniform angle gives uniform points on the sphere.
                const float z = 1 - 2 * rng.uniform();
                const float r = std::sqrt(std::fmax(0.0f, 1 - z * z));
                const float phi = 2 * kPi * rng.uniform();
                normal = Vec3(r * std::cos(phi), r * std::sin(phi), z);
                point = e.p0 + normal * e.p1.x;
            } else {
                float a = rng.uniform(), b = rng.uniform();
                // Folding the unit square across its diagonal keeps points uniform over the
                // triangle.
                if (a + b > 1) {
                    a = 1 - a;
                    b = 1 - b;
                }
                point = e.p0 + (e.p1 - e.p0) * a + (e.p2 - e.p0) * b;
                normal = e.normal;
            }
            Vec3 toLight = point - origin;
            const float dist2 = dot(toLight, toLight);
            const float dist = std::sqrt(dist2);
            if (dist > 1e-6f) {
                toLight = toLight / dist;
                const float cosSurface = dot(n, toLight);
                const float cosLight = std::fabs(dot(normal, toLight));
                // A point whose normal points along toLight lies on the side facing away from the
                // origin; that sample adds nothing.
                if (e.sphere && dot(normal, toLight) > 0) {
                    // the far side of a sphere light faces away
                } else if (cosSurface > 0 && cosLight > 0 &&
                           !occluded(origin, toLight, dist * 0.999f)) {
                    Vec3 radiance = e.radiance;
                    if (e.profile != nullptr) {
                        radiance = radiance * profileFactor(e.profile, normal, -toLight);
                    }
                    const float pdf = pSelect / e.area * dist2 / cosLight;
                    sum += radiance * (cosSurface / (kPi * pdf));
                }
            }
        }
        if (maxComponent(p_.sunIrradiance) > 0) {
            const float cosSurface = dot(n, p_.sunDir);
            if (cosSurface > 0 && !occluded(origin, p_.sunDir, 1e30f)) {
                // The sun is a single direction, so its contribution is irradiance * cos / pi with
                // no pdf.
                sum += p_.sunIrradiance * (cosSurface / kPi);
            }
        }
        return sum * albedo;
    }

    // Allows up to 12 scattering events and 64 pass-throughs. Emission seen directly counts only
    // after the camera or a specular event; after diffuse events, light is counted through
    // directDiffuse instead, so nothing is added twice.
    Vec3 radiance(Vec3 origin, Vec3 dir, Random& rng) {
        Vec3 result;
        Vec3 throughput(1);
        bool countEmission = true; // after the camera or a specular bounce
        int insideMedium = -1;
        float tnear = 0;
        for (int depth = 0, passes = 0; depth < 12 && passes < 64;) {
            const Hit h = intersect(origin, dir, tnear);
            if (!h.found) {
                result += throughput * p_.environment(dir, countEmission);
                break;
            }
            // Beer-Lambert absorption over the segment travelled inside the current medium.
            if (insideMedium >= 0) {
                const Vec3 a = p_.scene.media[std::size_t(insideMedium)].absorption;
                throughput *=
                    Vec3(std::exp(-a.x * h.t), std::exp(-a.y * h.t), std::exp(-a.z * h.t));
            }
            const Material* m = &p_.scene.materials[std::size_t(h.material)];
            if (countEmission) {
                // Emission comes from the material that was hit, before any blend is resolved.
                result += throughput * emitted(h, -dir);
            }
            // A blend picks one of its parts per sample.
            for (int level = 0; level < 8 && m->kind == Material::Blend; ++level) {
                float amount = evalParam(*m, m->blend, h.u, h.v, Vec3(0.5f)).x;
                if (m->stepBlend) {
                    amount = amount >= 0.5f ? 1.0f : 0.0f;
                }
                const int next = rng.uniform() < amount ? m->blendBIndex : m->blendAIndex;
                if (next < 0) {
                    break;
                }
                m = &p_.scene.materials[std::size_t(next)];
            }
            // Null surfaces are passed through along the same direction and do not count towards
            // depth.
            if (m->kind == Material::Null || m->kind == Material::Blend) {
                origin = h.position;
                tnear = 1e-4f;
                ++passes;
                continue;
            }
            tnear = 0;
            // Normals are flipped to face the side the ray came from; a shading normal that still
            // faces away is replaced by the geometric one.
            const bool front = dot(dir, h.geometricNormal) < 0;
            Vec3 n = h.shadingNormal;
            Vec3 ng = h.geometricNormal;
            if (!front) {
                n = -n;
                ng = -ng;
            }
            if (dot(n, -dir) <= 0) {
                n = ng;
            }
            ++depth;
            // Russian roulette after a few bounces.
            if (depth > 3) {
                const float q = std::fmin(0.95f, maxComponent(throughput));
                if (rng.uniform() >= q) {
                    break;
                }
                throughput = throughput / q;
            }
            // Drawn before the switch, so every material kind uses the same first two numbers.
            const float u1 = rng.uniform(), u2 = rng.uniform();
            switch (m->kind) {
            case Material::Diffuse:
            case Material::OrenNayar:
            case Material::DiffuseTransmitter: {
                const Vec3 albedo = evalParam(*m, m->albedo, h.u, h.v, Vec3(0.8f));
                // Half of the transmitter's samples continue through to the other side, and those
                // add no direct light.
                const bool transmit =
                    m->kind == Material::DiffuseTransmitter && rng.uniform() < 0.5f;
                if (!transmit) {
                    result += throughput * directDiffuse(h, n, albedo, rng);
                }
                const Vec3 side = transmit ? -n : n;
                dir = Frame(side).toWorld(cosineHemisphere(u1, u2));
                // The new origin is nudged along the geometric normal towards the side the new ray
                // leaves by.
                origin = h.position + ng * (transmit ? -1e-4f : 1e-4f);
                throughput *= albedo;
                countEmission = false;
                break;
            }
            case Material::Phong: {
                const Vec3 albedo = evalParam(*m, m->albedo, h.u, h.v, Vec3(0.8f));
                const float exponent =
                    std::fmax(1.0f, evalParam(*m, m->exponent, h.u, h.v, Vec3(100)).x);
                Vec3 specular;
                float pSpecular = 1;
                // Metals always reflect, so pSpecular stays 1 and the diffuse branch is never
                // taken.
                if (m->hasNk) {
                    specular = albedo; // a metal: its colour is its reflection
                } else {
                    const float f =
                        fresnelDielectric(dot(n, -dir), 1.0f / std::fmax(m->ior, 1.01f));
                    specular = evalParam(*m, m->specularReflectivity, h.u, h.v, Vec3(1)) * f;
                    // Keeping the probability within 0.05..0.95 leaves both lobes sampled, and
                    // each branch divides by its own probability.
                    pSpecular = std::clamp(maxComponent(specular), 0.05f, 0.95f);
                }
                if (rng.uniform() < pSpecular) {
                    dir = phongLobe(reflect(dir, n), exponent, u1, u2);
                    // A lobe direction below the geometric surface is mirrored back above it.
                    if (dot(dir, ng) <= 0) {
                        dir = reflect(dir, ng);
                    }
                    throughput *= specular / pSpecular;
                    countEmission = true;
                } else {
                    const Vec3 diffuse = albedo * (1.0f / (1 - pSpecular));
                    result += throughput * directDiffuse(h, n, diffuse, rng);
                    dir = Frame(n).toWorld(cosineHemisphere(u1, u2));
                    throughput *= diffuse;
                    countEmission = false;
                }
                origin = h.position + ng * 1e-4f;
                break;
            }
            case Material::Specular:
            case Material::GlossyTransparent: {
                // The medium's index of refraction, or 1.5 without a medium; eta is 1/ior when
                // entering and ior when leaving.
                const float ior =
                    m->mediumIndex >= 0 ? p_.scene.media[std::size_t(m->mediumIndex)].ior : 1.5f;
                const float eta = front ? 1.0f / ior : ior;
                const float cosI = dot(n, -dir);
                // An opaque Specular always reflects.
                const float f = (m->kind == Material::Specular && !m->transparent)
                                    ? 1.0f
                                    : fresnelDielectric(cosI, eta);
                Vec3 axis;
                bool through = false;
                if (rng.uniform() < f) {
                    axis = reflect(dir, n);
                } else {
                    const float sin2T = eta * eta * std::fmax(0.0f, 1 - cosI * cosI);
                    const float cosT = std::sqrt(std::fmax(0.0f, 1 - sin2T));
                    // Snell's law in vector form. This branch runs only when f < 1, and total
                    // internal reflection gives f = 1, so sin2T < 1 here.
                    axis = normalize(dir * eta + n * (eta * cosI - cosT));
                    through = true;
                }
                if (m->kind == Material::GlossyTransparent) {
                    const float exponent =
                        std::fmax(1.0f, evalParam(*m, m->exponent, h.u, h.v, Vec3(1000)).x);
                    dir = phongLobe(axis, exponent, u1, u2);
                    // If the glossy sample lands on the wrong side of the surface for the chosen
                    // event, the exact axis is used instead.
                    if ((dot(dir, ng) > 0) == through) {
                        dir = axis;
                    }
                } else {
                    dir = axis;
                }
                if (through) {
                    // Entering sets the material's medium and leaving clears it, so only one
                    // medium is tracked at a time.
                    insideMedium = front ? m->mediumIndex : -1;
                    origin = h.position - ng * 1e-4f;
                } else {
                    origin = h.position + ng * 1e-4f;
                }
                countEmission = true;
                break;
            }
            default:
                break;
            }
            if (maxComponent(throughput) <= 0) {
                break;
            }
        }
        return result;
    }

private:
    const Prepared& p_;
    RTCIntersectContext context_;
};

struct CameraModel {
    Vec3 pos, forwards, right, up;
    float sensorWidth, sensorHeight, lensSensorDist, apertureRadius, focusDistance;
    float shiftUp, shiftRight;
};

// Builds an orthonormal basis from forwards and up. Sensor height follows the image's aspect:
// width 0.036 at 1920 x 1080 gives 0.02025. A focus distance of 0 or less becomes 1e6, and
// autofocus uses the distance of the first hit straight ahead.
CameraModel cameraModel(const Scene& scene, Tracer& tracer, int width, int height) {
    const Camera& c = scene.camera;
    CameraModel m;
    m.pos = c.pos;
    m.forwards = normalize(c.forwards);
    m.right = normalize(cross(m.forwards, c.up));
    m.up = cross(m.right, m.forwards);
    m.sensorWidth = c.sensorWidth;
    m.sensorHeight = c.sensorWidth * float(height) / float(width);
    m.lensSensorDist = c.lensSensorDist;
    m.apertureRadius = c.apertureRadius;
    m.focusDistance = c.focusDistance > 0 ? c.focusDistance : 1e6f;
    m.shiftUp = c.shiftUp;
    m.shiftRight = c.shiftRight;
    if (c.autofocus) {
        const Hit h = tracer.intersect(m.pos, m.forwards, 0);
        if (h.found) {
            m.focusDistance = h.t;
        }
    }
    return m;
}

} // namespace

RenderResult render(const Scene& scene, const RenderOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    const Prepared prepared(scene);
    RenderResult result;
    const int width = scene.settings.width, height = scene.settings.height;
    result.width = width;
    result.height = height;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    std::vector<Vec3> sum(pixels);
    // Rays traced for autofocus are counted in the total as well.
    Tracer focusTracer(prepared);
    const CameraModel cam = cameraModel(scene, focusTracer, width, height);
    int threads = options.threads > 0 ? options.threads
                                      : int(std::max(1u, std::thread::hardware_concurrency()));
    const int total = std::max(1, options.samplesPerPixel);
    std::uint64_t rays = focusTracer.rays;
    int done = 0;
    // Passes of growing size, so that progress shows early and time limits can stop between them.
    int pass = 1;
    while (done < total) {
        const int count = std::min(pass, total - done);
        // Rows are handed out through an atomic counter, so within a pass each pixel of `sum` has
        // one writer and needs no lock.
        std::atomic<int> nextRow{0};
        std::vector<std::uint64_t> threadRays(std::size_t(threads), 0);
        auto work = [&](int index) {
            Tracer tracer(prepared);
            for (int y = nextRow++; y < height; y = nextRow++) {
                for (int x = 0; x < width; ++x) {
                    const std::size_t pixel = std::size_t(y) * std::size_t(width) + std::size_t(x);
                    Vec3 acc;
                    for (int s = done; s < done + count; ++s) {
                        // The sample index runs across passes, so each sample's numbers depend
                        // only on the seed, the pixel and s.
                        Random rng(options.seed, pixel, std::uint64_t(s));
                        const float px = (float(x) + rng.uniform()) / float(width);
                        const float py = (float(y) + rng.uniform()) / float(height);
                        // px = 0 is the left edge and py = 0 the top (positive sy); the shifts
                        // move the sensor window.
                        const float sx = (px - 0.5f) * cam.sensorWidth + cam.shiftRight;
                        const float sy = (0.5f - py) * cam.sensorHeight + cam.shiftUp;
                        Vec3 dir = normalize(cam.forwards * cam.lensSensorDist + cam.right * sx +
                                             cam.up * sy);
                        Vec3 origin = cam.pos;
                        // Thin lens: the ray starts at a random point on the aperture disc and
                        // aims at the point where the pinhole ray meets the focus plane.
                        if (cam.apertureRadius > 0) {
                            const float r = cam.apertureRadius * std::sqrt(rng.uniform());
                            const float phi = 2 * kPi * rng.uniform();
                            const Vec3 focus =
                                cam.pos + dir * (cam.focusDistance / dot(dir, cam.forwards));
                            origin = cam.pos + cam.right * (r * std::cos(phi)) +
                                     cam.up * (r * std::sin(phi));
                            dir = normalize(focus - origin);
                        }
                        Vec3 l = tracer.radiance(origin, dir, rng);
                        // A non-finite sample counts as black but still counts in the divisor.
                        if (!std::isfinite(l.x) || !std::isfinite(l.y) || !std::isfinite(l.z)) {
                            l = Vec3();
                        }
                        acc += l;
                    }
                    sum[pixel] += acc;
                }
            }
            threadRays[std::size_t(index)] = tracer.rays;
        };
        std::vector<std::thread> pool;
        // The calling thread runs work(0) too, so `threads` counts it.
        for (int t = 1; t < threads; ++t) {
            pool.emplace_back(work, t);
        }
        work(0);
        for (std::thread& t : pool) {
            t.join();
        }
        for (std::uint64_t r : threadRays) {
            rays += r;
        }
        done += count;
        pass = std::min(pass * 2, 16);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (options.progress) {
            Progress p;
            p.samplesDone = done;
            p.samplesTotal = total;
            p.seconds = seconds;
            // Time left assumes the remaining samples take as long as the average sample so far.
            p.secondsLeft = seconds / done * (total - done);
            options.progress(p);
        }
        // The time limit is checked only between passes, so the last pass can overrun it.
        if (options.haltSeconds > 0 && seconds >= options.haltSeconds) {
            break;
        }
    }
    result.samplesPerPixel = done;
    result.radiance.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        result.radiance[i] = sum[i] / float(done);
    }
    result.rgb = toneMap(scene, result.radiance, width, height);
    result.rays = rays;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// The log-average luminance is taken over pixels inside the render region only; pixels outside it
// stay black.
std::vector<std::uint8_t> toneMap(const Scene& scene, const std::vector<Vec3>& radiance, int width,
                                  int height) {
    const Settings& s = scene.settings;
    const ToneMapping& tm = scene.toneMapping;
    auto inside = [&](int x, int y) {
        return !s.renderRegion ||
               (x >= s.regionX1 && x < s.regionX2 && y >= s.regionY1 && y < s.regionY2);
    };
    double logSum = 0;
    std::size_t count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (inside(x, y)) {
                // Adding 1e-4 keeps black pixels from giving log(0).
                logSum += std::log(1e-4 + luminance(radiance[std::size_t(y) * width + x]));
                ++count;
            }
        }
    }
    const float average = count > 0 ? float(std::exp(logSum / double(count))) : 1.0f;
    auto encode = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        // Standard sRGB encoding after clamping to 0..1: 0.5 encodes to about 188.
        v = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
        return std::uint8_t(std::lround(v * 255.0f));
    };
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!inside(x, y)) {
                continue;
            }
            const std::size_t i = std::size_t(y) * width + x;
            Vec3 c = radiance[i];
            switch (tm.kind) {
            case ToneMapping::Linear:
                c = c * tm.scale;
                break;
            case ToneMapping::Reinhard: {
                const float key = 0.18f * tm.preScale / 3.0f;
                const float yIn = luminance(c);
                if (yIn > 0) {
                    const float l = key * yIn / average;
                    const float white = std::fmax(tm.burn, 1e-3f);
                    // Reinhard curve with `burn` as the white point: l = 1 with white 1 gives 1 *
                    // 2 / 2 = 1.
                    const float out = l * (1 + l / (white * white)) / (1 + l);
                    c = c * (out / yIn * tm.postScale);
                }
                break;
            }
            case ToneMapping::CameraResponse: {
                // Exposure rises with film ISO and by 2^evAdjust and falls with the average
                // luminance; the 1 - exp curve then approaches 1 smoothly.
                const float exposure = tm.filmIso / 100.0f * std::pow(2.0f, tm.evAdjust) * 0.5f /
                                       std::fmax(average, 1e-4f) * 0.18f;
                c = Vec3(1 - std::exp(-c.x * exposure), 1 - std::exp(-c.y * exposure),
                         1 - std::exp(-c.z * exposure));
                break;
            }
            }
            rgb[3 * i] = encode(c.x);
            rgb[3 * i + 1] = encode(c.y);
            rgb[3 * i + 2] = encode(c.z);
        }
    }
    return rgb;
}

} // namespace zr
