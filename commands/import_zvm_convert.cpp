/*
 * Turns the material elements of a renderer material file into host nodes. importScenedata() finds
 * or makes the group and walks the material elements. For each one, importMaterialElement() makes
 * a helper, a standard material and a texture tag, picks the kind element, reads it into a model,
 * and has convert() map the model's parameters onto helper settings and material channels. The
 * rule methods fall back to warn() where a form has no host counterpart. Blend partners are
 * imported on demand by blendPartners(); imported_ prevents a second copy of a name, and
 * inProgress_ catches cycles.
 */
#include "commands/import_zvm_convert.h"

#include "material/zarvex_material_reader.h"
#include "objects/material_helper_ids.h"
#include "objects/zsl_shader_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/object.h"
#include "plugin/host/tag.h"
#include "plugin/host/text_number.h"
#include "plugin/plugin_ids.h"

#include <algorithm>

using namespace Zarvex;

namespace {

// Looked up by name. If an object of that name is not a material group, a new group is made.
constexpr const char* kGroupName = "Imported Materials";

// Kind elements in the order they are looked for.
const char* const kKinds[] = {
    "specular", "glossy_transparent", "diffuse", "diffuse_transmitter", "oren_nayar",
    "phong",    "null_material",      "blend"};

// Host material channels that receive textures and shaders.
constexpr int32_t kColourChannel = 0;
constexpr int32_t kLuminanceChannel = 1;
constexpr int32_t kBumpChannel = 6;
constexpr int32_t kAlphaChannel = 7;
constexpr int32_t kSpecularColourChannel = 9;
constexpr int32_t kDisplacementChannel = 11;

// Null for a missing element, and also, as TinyXML's GetText does, when the element's first child
// is not text.
const char* elementText(const TiXmlElement* e) {
    return e != nullptr ? e->GetText() : nullptr;
}

// The first text node of the child `name` of `parent`, when there is one.
bool childText(const TiXmlElement& parent, const char* name, std::string& text) {
    const char* t = elementText(parent.FirstChildElement(name));
    if (t == nullptr) {
        return false;
    }
    text = t;
    return true;
}

// The text of a material element's name, or empty when it has none.
std::string materialName(const TiXmlElement& material) {
    // Empty both for a missing name and for an empty one. blendPartners checks elementText first
    // to tell these cases apart.
    std::string name;
    childText(material, "name", name);
    return name;
}

// Every kind not listed maps to the blend type. Since null_material is discarded before
// conversion, only "blend" reaches this fallback.
int32_t helperType(const std::string& kind) {
    if (kind == "specular") {
        return MATHELPER_TYPE_SPECULAR;
    }
    if (kind == "glossy_transparent") {
        return MATHELPER_TYPE_GLOSSY_TRANSPARENT;
    }
    if (kind == "diffuse") {
        return MATHELPER_TYPE_DIFFUSE;
    }
    if (kind == "diffuse_transmitter") {
        return MATHELPER_TYPE_DIFFUSE_TRANSMITTER;
    }
    if (kind == "oren_nayar") {
        return MATHELPER_TYPE_OREN_NAYAR;
    }
    if (kind == "phong") {
        return MATHELPER_TYPE_PHONG;
    }
    return MATHELPER_TYPE_BLEND;
}

// Falls through to the blend reader, as helperType does. The readers may throw the parse exception
// that importMaterialElement catches.
Reference<ZarvexMaterial> readKind(const std::string& kind, const TiXmlElement& e) {
    if (kind == "specular") {
        return readSpecular(e);
    }
    if (kind == "glossy_transparent") {
        return readGlossyTransparent(e);
    }
    if (kind == "diffuse") {
        return readDiffuse(e);
    }
    if (kind == "diffuse_transmitter") {
        return readDiffuseTransmitter(e);
    }
    if (kind == "oren_nayar") {
        return readOrenNayar(e);
    }
    if (kind == "phong") {
        return readPhong(e);
    }
    return readBlend(e);
}

Vector vectorOf(double x, double y, double z) {
    return Vector(Real(x), Real(y), Real(z));
}

// The helper names an n,k data file of the renderer's "nkdata" folder, which the scene writer
// puts in front of the name; a reference that names the folder already loses it here, so that
// a material file written by the helper reads back to the same reference.
std::string nkFileName(const std::string& reference) {
    // Example: "nkdata/gold.nk" gives "gold.nk", while "gold.nk" and "data/nkdata/gold.nk" stay as
    // they are. The match is case-sensitive and uses '/' only.
    const std::string folder = "nkdata/";
    return reference.compare(0, folder.size(), folder) == 0 ? reference.substr(folder.size())
                                                            : reference;
}

// How many "..\" a path holds, counted left to right without overlap, and where the rest of the
// path begins after the last of them.
std::size_t countClimbs(const std::string& path, std::size_t& restStart) {
    // Example: "..\..\tex\a.png" counts 2, and restStart is 6, where "tex" begins. A path without
    // "..\" counts 0 and keeps restStart at 0.
    std::size_t count = 0;
    restStart = 0;
    for (std::size_t at = path.find("..\\"); at != std::string::npos;
         at = path.find("..\\", at + 3)) {
        ++count;
        restStart = at + 3;
    }
    return count;
}

} // namespace

// --- Host-free parts ----------------------------------------------------------------------

NormalisedColour normaliseColour(double red, double green, double blue) {
    // A colour with every component at most 1 comes back unchanged, with factor 1.
    if (red <= 1 && green <= 1 && blue <= 1) {
        return {red, green, blue, 1};
    }
    // Here m is the largest component and is above 1, so the division is defined; ties pick red,
    // then green. Example: (4, 2, 1) gives (1, 0.5, 0.25) with factor 4.
    const double m = (red >= green && red >= blue) ? red : (green >= blue ? green : blue);
    return {red / m, green / m, blue / m, m};
}

Vec3 rgbText(const std::string& text) {
    // Splits at the first three spaces. Text after a third space is ignored, and a missing
    // component gets an empty piece. Example: "1 2" gives the pieces "1", " 2" and ""; each later
    // piece starts at its separating space.
    const std::size_t first = text.find(' ');
    const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    const std::size_t third = second == std::string::npos ? second : text.find(' ', second + 1);
    auto piece = [&text](std::size_t from, std::size_t to) {
        if (from == std::string::npos || from >= text.size()) {
            return std::string();
        }
        return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    };
    Vec3 v;
    v.x = textToReal(piece(0, first));
    v.y = textToReal(piece(first, second));
    v.z = textToReal(piece(second, third));
    return v;
}

// Only a drive-letter path such as "C:\tex\a.png" counts as absolute; anything else is resolved
// against the material file's folder.
bool isAbsoluteTexturePath(const std::string& path) {
    return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

std::string resolveTexturePath(const std::string& directory, const std::string& relative) {
    std::string path = relative;
    // Slashes become backslashes first, so that "../" climbs are counted too.
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string kept = directory;
    // A trailing backslash is dropped so that each climb removes exactly one folder.
    if (!kept.empty() && kept.back() == '\\') {
        kept.pop_back();
    }
    std::size_t restStart = 0;
    const std::size_t climbs = countClimbs(path, restStart);
    // The drive stays when the path climbs above it.
    const std::string drive = kept.size() >= 2 && kept[1] == ':' ? kept.substr(0, 2) : "";
    // Example: folder "D:\mats\set" with "../tex/a.png" takes one climb, cutting the folder to
    // "D:\mats", and the result is "D:\mats\tex\a.png".
    for (std::size_t i = 0; i < climbs; ++i) {
        const std::size_t cut = kept.rfind('\\');
        kept = cut == std::string::npos ? std::string() : kept.substr(0, cut);
    }
    // Climbing past the drive empties kept, and the drive is put back. So "D:\mats" with
    // "..\..\..\a.png" gives "D:\a.png".
    if (kept.size() < drive.size()) {
        kept = drive;
    }
    return kept + "\\" + path.substr(restStart);
}

// --- The import ---------------------------------------------------------------------------

ZvmMaterialImporter::ZvmMaterialImporter(HostDocument& doc, HostFilename materialFile)
    : doc_(doc), file_(std::move(materialFile)) {}

// A linear search by the name the host material carries now. It serves both the duplicate check
// and blend linking.
HostMaterial* ZvmMaterialImporter::importedNamed(const std::string& name) const {
    for (HostMaterial* m : imported_) {
        if (m->name() == name) {
            return m;
        }
    }
    return nullptr;
}

void ZvmMaterialImporter::warn(const char* prefix, const HostMaterial& material) {
    // Example text: Bump constant in Material "Glass" not supported.
    warnings_.push_back(std::string(prefix) + "\"" + material.name() + "\" not supported.");
}

void ZvmMaterialImporter::importScenedata(const TiXmlElement& scenedata) {
    // The group is looked up afresh on every call.
    group_ = doc_.searchObject(kGroupName);
    if (group_ == nullptr || group_->type() != PluginId::kMaterialGroup) {
        group_ = nullptr;
        if (std::unique_ptr<HostObject> group = host().createObject(PluginId::kMaterialGroup)) {
            group->setName(kGroupName);
            group_ = doc_.insertObject(std::move(group), nullptr, nullptr);
        }
    }
    // imported_ is cleared, so duplicate names are caught only within one scenedata element.
    imported_.clear();
    // Without the group nothing is imported.
    if (group_ == nullptr) {
        host().console("The material import needs the material group, which could not be made.");
        return;
    }
    // Materials are handled in file order, except blend partners, which blendPartners() pulls in
    // earlier.
    for (const TiXmlElement* m = scenedata.FirstChildElement("material"); m != nullptr;
         m = m->NextSiblingElement("material")) {
        importMaterialElement(*m, scenedata);
    }
}

void ZvmMaterialImporter::importMaterialElement(const TiXmlElement& element,
                                                const TiXmlElement& scenedata) {
    // Guards calls made before importScenedata() has found a group.
    if (group_ == nullptr) {
        return;
    }
    std::unique_ptr<HostObject> newHelper = host().createObject(PluginId::kMaterialHelper);
    std::unique_ptr<HostMaterial> newMaterial = host().createMaterial(HostType::kStandardMaterial);
    std::unique_ptr<HostTag> newTag = host().createTag(HostType::kTextureTag);
    // All three nodes are made before anything is inserted; on failure the unique_ptrs free them.
    if (!newHelper || !newMaterial || !newTag || newTag->toTextureTag() == nullptr) {
        host().console("The material import could not make the host's nodes for a material.");
        return;
    }
    // The helper goes into the group with no predecessor, and the material goes into the
    // document's material list.
    HostObject* helper = doc_.insertObject(std::move(newHelper), group_, nullptr);
    HostMaterial* material = doc_.insertMaterial(std::move(newMaterial), nullptr);
    // If only one insertion succeeded, that node is removed again, so no half-made pair remains.
    if (helper == nullptr || material == nullptr) {
        if (helper != nullptr) {
            helper->remove();
        }
        if (material != nullptr) {
            material->remove();
        }
        return;
    }
    // If the host does not attach the tag, the helper is left without one and the import goes on.
    if (HostTag* tag = helper->insertTag(std::move(newTag), nullptr)) {
        tag->toTextureTag()->setMaterial(material);
    }
    helper->data().setLink(MATHELPER_MATERIAL, material);
    // A missing name element, or one without text, leaves the host's default names.
    if (const TiXmlElement* name = element.FirstChildElement("name")) {
        if (const char* text = name->GetText()) {
            material->setName(text);
            helper->setName(text);
        }
    }

    const TiXmlElement* kindElement = nullptr;
    std::string kind;
    // The kinds are tried in kKinds order. An element holding several kind elements is read as the
    // first of them in that order.
    for (const char* k : kKinds) {
        if ((kindElement = element.FirstChildElement(k)) != nullptr) {
            kind = k;
            break;
        }
    }
    // Without a kind element, the helper and material stay in the document, named and linked, but
    // with no type set and not recorded in imported_.
    if (kindElement == nullptr) {
        return;
    }
    auto discard = [&] {
        helper->remove();
        material->remove();
    };
    // A name already imported in this pass is discarded. This is how a blend partner imported
    // early is not made a second time when the loop reaches its own element.
    if (kind == "null_material" || importedNamed(material->name()) != nullptr) {
        discard();
        return;
    }
    // The element stays marked for the whole read and conversion, because convert() may recurse
    // into blend partners, which must see this element as in progress.
    inProgress_.insert(&element);
    Reference<ZarvexMaterial> model;
    try {
        // On a parse exception the message is shown and model stays null. convert() then sets only
        // the type, and the material is still recorded as imported.
        model = readKind(kind, *kindElement);
    } catch (const ZarvexSceneParseUtilsExcep& e) {
        host().messageDialog(e.what());
    }
    convert(kind, model.get(), helper->data(), *material, scenedata);
    inProgress_.erase(&element);
    // Recorded only after conversion, so a blend's partners cannot find it in imported_; the cycle
    // check relies on inProgress_ instead.
    imported_.push_back(material);
}

void ZvmMaterialImporter::convert(const std::string& kind, const ZarvexMaterial* model,
                                  HostContainer& helper, HostMaterial& material,
                                  const TiXmlElement& scenedata) {
    // Set before the null check, so a material whose read failed still gets its kind's type.
    helper.setInt(MATHELPER_TYPE, helperType(kind));
    if (model == nullptr) {
        return;
    }
    const Target t{helper, material, *model};
    // Each case casts the model to the type its kind stands for.
    switch (model->kind()) {
    case MaterialKind::Diffuse: {
        const auto& m = static_cast<const ZarvexDiffuse&>(*model);
        albedo(t, m.albedo);
        surfaceTail(t, m);
        break;
    }
    case MaterialKind::DiffuseTransmitter: {
        const auto& m = static_cast<const ZarvexDiffuseTransmitter&>(*model);
        albedo(t, m.albedo);
        surfaceTail(t, m);
        break;
    }
    case MaterialKind::OrenNayar: {
        const auto& m = static_cast<const ZarvexOrenNayarMaterial&>(*model);
        albedo(t, m.albedo);
        sigma(t, m.sigma);
        surfaceTail(t, m);
        break;
    }
    case MaterialKind::Phong: {
        const auto& m = static_cast<const ZarvexPhongMaterial&>(*model);
        albedo(t, m.diffuse_albedo);
        // The specular reflectivity goes through the same albedo rule after the diffuse albedo,
        // writing to the same colour settings and colour channel.
        if (m.specular_reflectivity) {
            helper.setBool(MATHELPER_USE_SPECULAR_REFLECTIVITY, true);
            albedo(t, m.specular_reflectivity);
        }
        exponent(t, m.exponent);
        // An empty nk reference sets neither the flag nor the file.
        if (!m.nk_data.empty()) {
            helper.setBool(MATHELPER_USE_NK_DATA, true);
            helper.setString(MATHELPER_NK_FILE, nkFileName(m.nk_data));
        }
        // The IOR is written whatever the nk setting.
        helper.setReal(MATHELPER_IOR, Real(m.ior));
        surfaceTail(t, m);
        break;
    }
    case MaterialKind::Specular: {
        const auto& m = static_cast<const ZarvexSpecularMaterial&>(*model);
        helper.setBool(MATHELPER_TRANSPARENT, m.transparent);
        importMedium(helper, scenedata, m.internal_medium_name);
        surfaceTail(t, m);
        break;
    }
    case MaterialKind::GlossyTransparent: {
        const auto& m = static_cast<const ZarvexGlossyTransparent&>(*model);
        exponent(t, m.exponent);
        importMedium(helper, scenedata, m.internal_medium_name);
        surfaceTail(t, m);
        break;
    }
    case MaterialKind::Blend: {
        const auto& m = static_cast<const ZarvexBlendMaterial&>(*model);
        // Partners are linked before the amount is set, and linking them may import whole other
        // materials through importMaterialElement().
        blendPartners(helper, material, m, scenedata);
        blendAmount(t, m.blend);
        break;
    }
    }
}

// The tail shared by every surface kind, applied in this order: bump, displacement, emission
// layer, base emission and emission.
template <class M> void ZvmMaterialImporter::surfaceTail(const Target& t, const M& model) {
    bump(t, model.bump);
    displacement(t, model.displacement);
    t.helper.setInt(MATHELPER_EMISSION_LAYER, model.layer);
    baseEmission(t, model.base_emission);
    emission(t, model.emission);
}

// --- Parameter rules ------------------------------------------------------------------------

void ZvmMaterialImporter::albedo(const Target& t,
                                 const Reference<ZarvexWavelengthDependentParam>& p) {
    if (!p) {
        return;
    }
    // A texture goes into the colour channel, with the texture's a, b, c and exponent in the
    // albedo slots.
    if (const auto* texture = p.as<ZarvexTextureWavelengthDependentParam>()) {
        placeTexture(t, texture->texture_index,
                     {kColourChannel, MATHELPER_ALBEDO_TEX_A, MATHELPER_ALBEDO_TEX_B,
                      MATHELPER_ALBEDO_TEX_C, MATHELPER_ALBEDO_TEX_EXPONENT});
        return;
    }
    if (const auto* shader = p.as<ZarvexShaderWavelengthDependentParam>()) {
        placeShader(t, kColourChannel, shader->shader);
        return;
    }
    // A parameter that is none of the three forms, or a constant without a spectrum, sets nothing.
    const auto* constant = p.as<ZarvexConstantWavelengthDependentParam>();
    const ZarvexSpectrum* spectrum = constant ? constant->spectrum.get() : nullptr;
    if (spectrum == nullptr) {
        return;
    }
    switch (spectrum->kind()) {
    case SpectrumKind::RGB: {
        const auto& rgb = static_cast<const ZarvexRGBSpectrum&>(*spectrum);
        t.helper.setVector(MATHELPER_COLOUR, vectorOf(rgb.red, rgb.green, rgb.blue));
        // RGB values are taken as linear, so the gamma is set to 1.
        t.helper.setReal(MATHELPER_COLOUR_GAMMA, 1.0f);
        break;
    }
    case SpectrumKind::Uniform: {
        const double v = static_cast<const ZarvexUniformSpectrum&>(*spectrum).value;
        t.helper.setVector(MATHELPER_COLOUR, vectorOf(v, v, v));
        // The value is linear like the rgb components: the helper's own gamma would darken it.
        t.helper.setReal(MATHELPER_COLOUR_GAMMA, 1.0f);
        break;
    }
    case SpectrumKind::BlackBody:
        warn("Albedo blackbody spectrum in Material ", t.material);
        break;
    case SpectrumKind::RegularTabulated:
        warn("Albedo tabulated spectrum in Material ", t.material);
        break;
    case SpectrumKind::Peak:
        warn("Albedo peak spectrum in Material ", t.material);
        break;
    }
}

void ZvmMaterialImporter::emission(const Target& t,
                                   const Reference<ZarvexWavelengthDependentParam>& p) {
    // Only textures and shaders reach the host here; every constant spectrum gives a warning.
    // Constant spectra are mapped only for the base emission.
    if (!p) {
        return;
    }
    if (const auto* texture = p.as<ZarvexTextureWavelengthDependentParam>()) {
        placeTexture(t, texture->texture_index,
                     {kLuminanceChannel, MATHELPER_EMISSION_TEX_A, MATHELPER_EMISSION_TEX_B,
                      MATHELPER_EMISSION_TEX_C, MATHELPER_EMISSION_TEX_EXPONENT});
        return;
    }
    if (const auto* shader = p.as<ZarvexShaderWavelengthDependentParam>()) {
        placeShader(t, kLuminanceChannel, shader->shader);
        return;
    }
    const auto* constant = p.as<ZarvexConstantWavelengthDependentParam>();
    const ZarvexSpectrum* spectrum = constant ? constant->spectrum.get() : nullptr;
    if (spectrum == nullptr) {
        return;
    }
    switch (spectrum->kind()) {
    case SpectrumKind::RGB:
        warn("Emission RGB spectrum in Material ", t.material);
        break;
    case SpectrumKind::BlackBody:
        warn("Emission blackbody spectrum in Material ", t.material);
        break;
    case SpectrumKind::Uniform:
        warn("Emission uniform spectrum in Material ", t.material);
        break;
    case SpectrumKind::RegularTabulated:
        warn("Emission tabulated spectrum in Material ", t.material);
        break;
    case SpectrumKind::Peak:
        warn("Emission peak spectrum in Material ", t.material);
        break;
    }
}

void ZvmMaterialImporter::baseEmission(const Target& t,
                                       const Reference<ZarvexWavelengthDependentParam>& p) {
    // Only a constant spectrum is mapped. Textures and shaders of the base emission set nothing
    // and give no warning.
    const auto* constant = p ? p.as<ZarvexConstantWavelengthDependentParam>() : nullptr;
    const ZarvexSpectrum* spectrum = constant ? constant->spectrum.get() : nullptr;
    if (spectrum == nullptr) {
        return;
    }
    HostContainer& h = t.helper;
    // The emission flag is switched on for every spectrum kind, the unsupported peak included.
    h.setBool(MATHELPER_EMISSION, true);
    int32_t type = MATHELPER_EMISSION_RGB;
    switch (spectrum->kind()) {
    case SpectrumKind::RGB: {
        const auto& rgb = static_cast<const ZarvexRGBSpectrum&>(*spectrum);
        // Example: (4, 2, 1) is stored as colour (1, 0.5, 0.25) with scale 4. A colour within 0..1
        // keeps scale 1.
        const NormalisedColour c = normaliseColour(rgb.red, rgb.green, rgb.blue);
        h.setVector(MATHELPER_EMISSION_COLOUR, vectorOf(c.red, c.green, c.blue));
        h.setReal(MATHELPER_EMISSION_SCALE, Real(c.factor));
        h.setReal(MATHELPER_EMISSION_GAMMA, 1.0f);
        type = MATHELPER_EMISSION_RGB;
        break;
    }
    case SpectrumKind::Uniform:
        h.setReal(MATHELPER_EMISSION_VALUE,
                  Real(static_cast<const ZarvexUniformSpectrum&>(*spectrum).value));
        type = MATHELPER_EMISSION_UNIFORM;
        break;
    case SpectrumKind::BlackBody: {
        const auto& bb = static_cast<const ZarvexBlackBodySpectrum&>(*spectrum);
        h.setReal(MATHELPER_EMISSION_GAIN, Real(bb.gain));
        h.setReal(MATHELPER_EMISSION_TEMPERATURE, Real(bb.temperature));
        type = MATHELPER_EMISSION_BLACKBODY;
        break;
    }
    case SpectrumKind::RegularTabulated: {
        const auto& tab = static_cast<const ZarvexRegularSpectrum&>(*spectrum);
        h.setString(MATHELPER_EMISSION_START, realToText(Real(tab.start_wavelength)));
        h.setString(MATHELPER_EMISSION_END, realToText(Real(tab.end_wavelength)));
        // The count is copied from the model, not taken from the number of values written.
        h.setInt(MATHELPER_EMISSION_COUNT, tab.num_values);
        std::string values;
        for (double v : tab.values) {
            // Each value is followed by one space, the last one too.
            values += realToText(Real(v)) + " ";
        }
        h.setString(MATHELPER_EMISSION_VALUES, values);
        type = MATHELPER_EMISSION_TABULATED;
        break;
    }
    case SpectrumKind::Peak:
        warn("Base emission peak spectrum in Material ", t.material);
        // The type still becomes peak, although no peak values are set.
        type = MATHELPER_EMISSION_PEAK;
        break;
    }
    h.setInt(MATHELPER_EMISSION_TYPE, type);
}

template <class TextureParam, class ShaderParam, class Param>
bool ZvmMaterialImporter::placeMap(const Target& t, const Reference<Param>& p,
                                   const TextureSlot& slot) {
    // The template keyword is needed because as<> is called on a dependent type. Returns true when
    // a texture or shader was placed; false leaves the constant form to the caller.
    if (const auto* texture = p.template as<TextureParam>()) {
        placeTexture(t, texture->texture_index, slot);
        return true;
    }
    if (const auto* shader = p.template as<ShaderParam>()) {
        placeShader(t, slot.channel, shader->shader);
        return true;
    }
    return false;
}

void ZvmMaterialImporter::bump(const Target& t, const Reference<ZarvexDisplacementParam>& p) {
    if (p && !placeMap<ZarvexTextureDisplacementParam, ZarvexShaderDisplacementParam>(
                 t, p,
                 {kBumpChannel, MATHELPER_BUMP_TEX_A, MATHELPER_BUMP_TEX_B, MATHELPER_BUMP_TEX_C,
                  MATHELPER_BUMP_TEX_EXPONENT})) {
        // A constant bump, or a form that is none of the three, only produces a warning.
        warn("Bump constant in Material ", t.material);
    }
}

void ZvmMaterialImporter::displacement(const Target& t,
                                       const Reference<ZarvexDisplacementParam>& p) {
    if (p && !placeMap<ZarvexTextureDisplacementParam, ZarvexShaderDisplacementParam>(
                 t, p,
                 {kDisplacementChannel, MATHELPER_DISPLACEMENT_TEX_A, MATHELPER_DISPLACEMENT_TEX_B,
                  MATHELPER_DISPLACEMENT_TEX_C, MATHELPER_DISPLACEMENT_TEX_EXPONENT})) {
        warn("Displacement constant in Material ", t.material);
    }
}

void ZvmMaterialImporter::blendAmount(const Target& t,
                                      const Reference<ZarvexDisplacementParam>& p) {
    // A texture or shader goes into the alpha channel; only a constant sets the blend amount.
    if (!p || placeMap<ZarvexTextureDisplacementParam, ZarvexShaderDisplacementParam>(
                  t, p,
                  {kAlphaChannel, MATHELPER_BLEND_TEX_A, MATHELPER_BLEND_TEX_B,
                   MATHELPER_BLEND_TEX_C, MATHELPER_BLEND_TEX_EXPONENT})) {
        return;
    }
    if (const auto* constant = p.as<ZarvexConstantDisplacementParam>()) {
        t.helper.setReal(MATHELPER_BLEND_AMOUNT, Real(constant->value));
    }
}

void ZvmMaterialImporter::exponent(const Target& t,
                                   const Reference<ZarvexWavelengthIndependentParam>& p) {
    // A texture or shader of the exponent goes into the specular colour channel, with the exponent
    // slots.
    if (!p ||
        placeMap<ZarvexTextureWavelengthIndependentParam, ZarvexShaderWavelengthIndependentParam>(
            t, p,
            {kSpecularColourChannel, MATHELPER_EXPONENT_TEX_A, MATHELPER_EXPONENT_TEX_B,
             MATHELPER_EXPONENT_TEX_C, MATHELPER_EXPONENT_TEX_EXPONENT})) {
        return;
    }
    if (const auto* constant = p.as<ZarvexConstantWavelengthIndependentParam>()) {
        t.helper.setReal(MATHELPER_EXPONENT, Real(constant->value));
    }
}

void ZvmMaterialImporter::sigma(const Target& t,
                                const Reference<ZarvexWavelengthIndependentParam>& p) {
    if (!p) {
        return;
    }
    // Only a constant sigma is mapped; texture and shader forms produce warnings.
    if (p.as<ZarvexTextureWavelengthIndependentParam>() != nullptr) {
        warn("Sigma texture in Material ", t.material);
    } else if (p.as<ZarvexShaderWavelengthIndependentParam>() != nullptr) {
        warn("Sigma shader in Material ", t.material);
    } else if (const auto* constant = p.as<ZarvexConstantWavelengthIndependentParam>()) {
        t.helper.setReal(MATHELPER_SIGMA, Real(constant->value));
    }
}

// --- Channels ---------------------------------------------------------------------------------

void ZvmMaterialImporter::placeTexture(const Target& t, int32_t index, const TextureSlot& slot) {
    // An index outside the model's texture list sets nothing, not even the slot values.
    if (index < 0 || std::size_t(index) >= t.model.textures.size()) {
        return;
    }
    const ZarvexTexture& texture = t.model.textures[std::size_t(index)];
    const bool absolute = isAbsoluteTexturePath(texture.path);
    // Relative paths are taken from the folder of the material file given to the constructor.
    const std::string path =
        absolute ? texture.path : resolveTexturePath(file_.directory().text(), texture.path);
    // The channel is enabled and given the file only when the host finds it; otherwise only
    // console lines are written.
    if (host().fileExists(HostFilename(path))) {
        host().console("Loaded texture: " + path);
        t.material.setChannelEnabled(slot.channel, true);
        t.material.setChannelTexture(slot.channel, HostFilename(path));
    } else {
        host().console("Failed to load texture from: " + path);
        std::size_t restStart = 0;
        // The path is normalised as in resolveTexturePath(), so that "../" climbs are counted.
        std::string written = texture.path;
        std::replace(written.begin(), written.end(), '/', '\\');
        // A texture that should sit beside the material file is the file's own affair; one
        // outside its folder was most likely left behind when the file was passed on.
        if (absolute || countClimbs(written, restStart) > 0) {
            warnings_.push_back("Texture \"" + path + "\" of Material \"" + t.material.name() +
                                "\" not found outside the material file's folder.");
        }
    }
    // The texture's a, b, c and exponent are written whether or not the file was found.
    t.helper.setReal(slot.a, Real(texture.a));
    t.helper.setReal(slot.b, Real(texture.b));
    t.helper.setReal(slot.c, Real(texture.c));
    t.helper.setReal(slot.exponent, Real(texture.exponent));
}

void ZvmMaterialImporter::placeShader(const Target& t, int32_t channel, const std::string& code) {
    std::unique_ptr<HostShader> created = host().createShader(PluginId::kZslShader);
    if (!created) {
        host().console("The shader of Material \"" + t.material.name() + "\" could not be made.");
        return;
    }
    // The code is set before insertion, while this method still owns the shader.
    created->data().setString(ZSL_CODE, code);
    // A shader a channel links belongs to the material, as every channel shader does.
    HostShader* shader = t.material.insertShader(std::move(created));
    // If the material does not take the shader, the channel's link and enabled state are left as
    // they were.
    if (shader == nullptr) {
        return;
    }
    // The link is set before the channel is enabled, so the channel is never switched on without
    // its shader.
    t.material.data().setLink(HostMaterialParam::shaderLinkOfChannel(channel), shader);
    t.material.setChannelEnabled(channel, true);
}

// --- Blend partners -----------------------------------------------------------------------------

void ZvmMaterialImporter::blendPartners(HostContainer& helper, const HostMaterial& material,
                                        const ZarvexBlendMaterial& blend,
                                        const TiXmlElement& scenedata) {
    // Each partner name is paired with the helper parameter that links it.
    const std::pair<const std::string*, int32_t> partners[] = {{&blend.a_name, MATHELPER_BLEND_A},
                                                               {&blend.b_name, MATHELPER_BLEND_B}};
    for (const auto& [wanted, link] : partners) {
        // An empty partner name leaves its link untouched.
        if (wanted->empty()) {
            continue;
        }
        for (const TiXmlElement* m = scenedata.FirstChildElement("material"); m != nullptr;
             m = m->NextSiblingElement("material")) {
            // Elements without name text, with another name, or whose name is already imported are
            // passed over. Once the first matching element is imported, later ones of the same
            // name are skipped as well.
            if (elementText(m->FirstChildElement("name")) == nullptr ||
                materialName(*m) != *wanted || importedNamed(*wanted) != nullptr) {
                continue;
            }
            // Example: blend A names B, and B names A. A is still in progress while B is imported,
            // so B's link to A stays empty with a warning, and A then links B.
            if (inProgress_.count(m) != 0) {
                // The partner is this blend or a blend that waits for it: a cycle.
                warnings_.push_back("Blend partner \"" + *wanted + "\" leads back to Material \"" +
                                    material.name() + "\"; the link is left empty.");
                continue;
            }
            // The recursive import records the partner in imported_ unless it is discarded, as a
            // null material is.
            importMaterialElement(*m, scenedata);
        }
        // Links whatever material of that name this pass has imported, earlier or just now. A name
        // with no matching element leaves the link untouched and gives no warning.
        if (HostMaterial* partner = importedNamed(*wanted)) {
            helper.setLink(link, partner);
        }
    }
}
