// Bringing the materials of one material file into a host document: for every material element
// a material helper (in the "Imported Materials" group), a standard host material and a texture
// tag that puts the material on the helper. The helper's parameters receive the renderer-side
// description; image textures and shader code go into the host material's channels, where the
// host shows them. What a helper cannot hold becomes a warning.
#pragma once

#include "material/zarvex_material.h"
#include "plugin/host/filename.h"

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

#include <set>
#include <string>
#include <vector>

class HostContainer;
class HostDocument;
class HostMaterial;
class HostObject;

// --- Host-free parts ----------------------------------------------------------------------

// A colour brought into 0..1 for a colour field, with the factor that scales it back.
struct NormalisedColour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double factor = 1;
};

// Unchanged with factor 1 when no component exceeds 1; otherwise every component divided by the
// largest one m (red on ties with green or blue, then green), which becomes exactly 1, and
// factor m. Does not throw.
NormalisedColour normaliseColour(double red, double green, double blue);

// The three numbers of an rgb text: before the first blank, between the first and the second,
// and from the second to the next blank or the end, each through the host's text-to-real
// conversion (so a missing or malformed piece is 0). Does not throw.
Zarvex::Vec3 rgbText(const std::string& text);

// True when a texture path written in a material file names its file fully: a drive letter, a
// colon and a backslash ("C:\tex.png"). "C:/tex.png" is relative.
bool isAbsoluteTexturePath(const std::string& path);

// A relative texture path joined with the folder of the material file (Windows path text,
// without or with a final backslash). Forward slashes become backslashes; every "..\" of the
// path (occurrences anywhere, counted without overlap) climbs one folder, and the path is taken
// from just after the last of them. Climbing stops at the folder's drive ("C:"): a path that
// climbs further lands there. Does not throw except std::bad_alloc.
std::string resolveTexturePath(const std::string& directory, const std::string& relative);

// --- The import ---------------------------------------------------------------------------

class ZvmMaterialImporter {
public:
    // Imports into `doc`; relative texture paths resolve against the folder of `materialFile`.
    ZvmMaterialImporter(HostDocument& doc, HostFilename materialFile);

    // Finds the object "Imported Materials" (or makes a material group of that name at the top
    // of the tree when there is none, or the one found is no material group), starts an empty
    // imported list and imports every `material` child of `scenedata` in document order. A
    // material element whose kind does not read shows the reader's message in a message dialog
    // and keeps a helper with its kind only; the other materials still come in. Throws only
    // std::bad_alloc; what was imported before stays.
    void importScenedata(const TiXmlElement& scenedata);

    // One material element: helper, host material and tag made and named; a null material
    // removed again; a material whose name was imported before in this run removed again (the
    // first of a name wins); otherwise the kind element read and converted. Needs the group
    // (importScenedata).
    void importMaterialElement(const TiXmlElement& material, const TiXmlElement& scenedata);

    // Unsupported features met, in order; each reads PREFIX"NAME" not supported.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Host materials whose conversion finished, in that order.
    const std::vector<HostMaterial*>& imported() const { return imported_; }
    HostObject* group() const { return group_; }

private:
    struct Target {
        HostContainer& helper;
        HostMaterial& material;
        const Zarvex::ZarvexMaterial& model;
    };

    HostMaterial* importedNamed(const std::string& name) const;
    void warn(const char* prefix, const HostMaterial& material);
    // Sets the helper's type for `kind`, then, with a model, transfers its fields.
    void convert(const std::string& kind, const Zarvex::ZarvexMaterial* model,
                 HostContainer& helper, HostMaterial& material, const TiXmlElement& scenedata);

    // Parameter rules.
    void albedo(const Target& t, const Reference<Zarvex::ZarvexWavelengthDependentParam>& p);
    void emission(const Target& t, const Reference<Zarvex::ZarvexWavelengthDependentParam>& p);
    void baseEmission(const Target& t, const Reference<Zarvex::ZarvexWavelengthDependentParam>& p);
    void bump(const Target& t, const Reference<Zarvex::ZarvexDisplacementParam>& p);
    void displacement(const Target& t, const Reference<Zarvex::ZarvexDisplacementParam>& p);
    void blendAmount(const Target& t, const Reference<Zarvex::ZarvexDisplacementParam>& p);
    void exponent(const Target& t, const Reference<Zarvex::ZarvexWavelengthIndependentParam>& p);
    void sigma(const Target& t, const Reference<Zarvex::ZarvexWavelengthIndependentParam>& p);
    // bump, displacement, layer, base emission and emission: the tail every kind but blend has.
    template <class M> void surfaceTail(const Target& t, const M& model);

    // The texture at `index` of the model into a channel, its coefficients into the helper.
    struct TextureSlot {
        int32_t channel;
        int32_t a, b, c, exponent;
    };
    void placeTexture(const Target& t, int32_t index, const TextureSlot& slot);
    void placeShader(const Target& t, int32_t channel, const std::string& code);
    // A parameter given by a texture or a shader goes into the slot's channel; returns false
    // when it is given otherwise (a constant), which each rule handles its own way.
    template <class TextureParam, class ShaderParam, class Param>
    bool placeMap(const Target& t, const Reference<Param>& p, const TextureSlot& slot);

    void importMedium(HostContainer& helper, const TiXmlElement& scenedata,
                      const std::string& mediumName);
    void blendPartners(HostContainer& helper, const HostMaterial& material,
                       const Zarvex::ZarvexBlendMaterial& blend, const TiXmlElement& scenedata);

    HostDocument& doc_;
    HostFilename file_;
    HostObject* group_ = nullptr;
    std::vector<HostMaterial*> imported_;
    std::vector<std::string> warnings_;
    // Material elements whose import has begun and not ended: a blend partner among them is a
    // cycle, not imported again.
    std::set<const TiXmlElement*> inProgress_;
};
