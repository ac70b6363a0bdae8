// The scene as the stand-in renderer holds it after reading: every colour already in linear RGB,
// every path native, every reference checked.
#pragma once

#include "meshfile/zarvex_mesh.h"
#include "renderer/vecmath.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zr {

// An image in linear RGB, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Vec3> pixels;
    Vec3 at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A texture as a material declares it: the file and the mapping value = a + b * (v ^ exponent)
// + c (the c term is an offset kept apart, as the file states it).
struct Texture {
    std::string path; // native
    float exponent = 1, a = 0, b = 1, c = 0;
    bool spherical = false; // spherical coordinate generation (background)
    std::shared_ptr<const Image> image;
};

// A material property: a constant, a texture of the material, or a shader program (rendered as
// the first texture the program samples, or as its constant when it samples none).
struct Param {
    enum Kind { None, Constant, Texture } kind = None;
    Vec3 value;
    int texture = -1;
};

struct Material {
    enum Kind {
        Diffuse,
        OrenNayar,
        Phong,
        Specular,
        GlossyTransparent,
        DiffuseTransmitter,
        Blend,
        Null
    } kind = Diffuse;
    std::string name;
    std::string file;
    int line = 0;
    std::vector<Texture> textures;
    Param albedo;   // diffuse, oren_nayar, diffuse_transmitter; phong's diffuse_albedo
    Param exponent; // phong, glossy_transparent
    Param bump;
    Param blend; // blend amount
    Param specularReflectivity;
    float sigma = 0;
    float ior = 1.5f;
    bool hasNk = false;
    bool transparent = true;
    std::string medium;
    std::string blendA, blendB;
    int blendAIndex = -1, blendBIndex = -1; // into Scene::materials
    int mediumIndex = -1;                   // into Scene::media
    bool stepBlend = false;
    bool emits = false;
    Vec3 emission; // radiance, before the scales of the models
    Param emissionMap;
    int layer = 0;
};

struct Medium {
    std::string name;
    float ior = 1.5f;
    Vec3 absorption; // per metre
};

struct MeshDef {
    std::string name;
    std::string path;
    bool smoothing = false;
    int line = 0;
    ZarvexMesh data;
};

struct EmissionScale {
    std::string material;
    std::string measure; // luminous_flux, luminous_intensity, luminance, luminous_emittance
    float value = 0;
};

struct IesProfile;
struct IesRef {
    std::string material;
    std::string path;
    std::shared_ptr<const IesProfile> profile;
};

struct Model {
    std::string mesh;
    Vec3 pos;
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // row by row
    float scale = 1;
    std::vector<EmissionScale> emissionScales;
    std::vector<IesRef> iesProfiles;
    // The material of each entry of the mesh's used_materials, resolved where the model stands
    // (a name means the latest material of that name before it).
    std::vector<int> materialOf;
    int line = 0;
};

struct Sphere {
    Vec3 center;
    float radius = 1;
    std::string material;
    int materialIndex = -1;
    int line = 0;
};

struct Camera {
    Vec3 pos{0, -5, 1};
    Vec3 forwards{0, 1, 0};
    Vec3 up{0, 0, 1};
    float sensorWidth = 0.036f;
    float lensSensorDist = 0.036f;
    float apertureRadius = 0;
    float focusDistance = 5;
    bool autofocus = false;
    float aspectRatio = 0; // 0: from the image size
    float shiftUp = 0, shiftRight = 0;
};

struct ToneMapping {
    enum Kind { Linear, Reinhard, CameraResponse } kind = Reinhard;
    float scale = 1;
    float preScale = 3, postScale = 1, burn = 10;
    float filmIso = 200, evAdjust = 0;
    std::string responsePath; // native, empty when absent
};

struct Environment {
    enum Kind { None, Uniform, SunSky, BackgroundMaterial } kind = None;
    Vec3 background; // uniform background radiance
    Vec3 sunDir{0, 0, 1};
    float turbidity = 2;
    bool extraAtmospheric = false;
    int backgroundMaterial = -1; // into Scene::materials
    std::vector<EmissionScale> backgroundScales;
};

struct Settings {
    int width = 0;
    int height = 0;
    double haltSamplesPerPixel = -1;
    double haltTime = -1;
    int superSampleFactor = 1;
    bool renderRegion = false;
    int regionX1 = 0, regionX2 = 0, regionY1 = 0, regionY2 = 0;
};

struct Scene {
    std::string file; // native path of the scene file
    std::string directory;
    Settings settings;
    Camera camera;
    ToneMapping toneMapping;
    Environment environment;
    std::vector<Material> materials;
    std::map<std::string, int> materialIndex; // names and aliases
    std::vector<Medium> media;
    std::map<std::string, MeshDef> meshes;
    std::vector<Model> models;
    std::vector<Sphere> spheres;
    std::vector<std::pair<int, std::string>> layerNames;

    const Material* material(const std::string& name) const {
        auto it = materialIndex.find(name);
        return it == materialIndex.end() ? nullptr : &materials[std::size_t(it->second)];
    }
};

// Limits refused up front, before anything is allocated for them.
constexpr int kMaxImageSide = 16384;
constexpr long long kMaxImagePixels = 64LL * 1024 * 1024;
constexpr double kMaxSamplesPerPixel = 1000000;
constexpr int kMaxSuperSample = 8;

} // namespace zr
