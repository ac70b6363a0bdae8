/*
 * Keeps a render material's settings in a host node, builds the node's description from them, and
 * mirrors some of them onto a linked host material. init writes every default group once.
 * getDescription loads the description, sets what is shown for the type, emission and medium
 * settings, writes each texture channel's status text, rebuilds the include list for the include
 * type, and copies the colour to the host material when sync is on. message first renames the node
 * after its linked material, then handles the export and preview buttons and the preview image
 * request. The member unpackedArchive_ carries the last archive tried between description builds.
 */
#include "objects/material_helper.h"

#include "commands/pack_script.h"
#include "commands/preview_dialog.h"
#include "objects/material_helper_file.h"
#include "objects/material_helper_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/bitmap.h"
#include "plugin/host/description.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/node.h"
#include "plugin/plugin_ids.h"
#include "plugin/plugin_state.h"
#include "scene/channel_choice.h"
#include "util/xml_parse.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Starts the helper as a diffuse surface in mid grey (0.8) with host-colour sync on. The nk file
// only shows once "use nk data" is on, and then only for Phong.
void writeSurfaceDefaults(HostContainer& d) {
    d.setInt(MATHELPER_TYPE, MATHELPER_TYPE_DIFFUSE);
    d.setBool(MATHELPER_SYNC_HOST_COLOUR, true);
    d.setVector(MATHELPER_COLOUR, Vector(0.8f, 0.8f, 0.8f));
    d.setReal(MATHELPER_COLOUR_GAMMA, 2.2f);
    d.setBool(MATHELPER_RANDOM_TRIANGLE_COLOURS, false);
    d.setReal(MATHELPER_SIGMA, 0.2f);
    d.setReal(MATHELPER_IOR, 1.0f);
    d.setReal(MATHELPER_EXPONENT, 1000.0f);
    d.setBool(MATHELPER_USE_NK_DATA, false);
    d.setString(MATHELPER_NK_FILE, "Cr.nk");
    d.setBool(MATHELPER_TRANSPARENT, true);
    d.setReal(MATHELPER_BLEND_AMOUNT, 0.5f);
    d.setBool(MATHELPER_STEP_BLEND, false);
}

// The medium starts basic with subsurface scattering off. The scattering colour of 0,0,0 and the
// Henyey-Greenstein g of 0.9 only matter once the settings that show them are switched on.
void writeMediumDefaults(HostContainer& d) {
    d.setInt(MATHELPER_MEDIUM_TYPE, MATHELPER_MEDIUM_BASIC);
    d.setInt(MATHELPER_PRECEDENCE, 10);
    d.setReal(MATHELPER_MEDIUM_IOR, 1.0f);
    d.setReal(MATHELPER_CAUCHY_B_COEFF, 0.0f);
    d.setReal(MATHELPER_MELANIN_FRACTION, 0.25f);
    d.setReal(MATHELPER_MELANIN_TYPE_BLEND, 0.5f);
    d.setReal(MATHELPER_HEMOGLOBIN_FRACTION, 0.01f);
    // A white absorption colour lets all light through.
    d.setInt(MATHELPER_ABSORPTION_TYPE, MATHELPER_ABSORPTION_RGB);
    d.setReal(MATHELPER_ABSORPTION_TEMPERATURE, 6500.0f);
    d.setReal(MATHELPER_ABSORPTION_GAIN, 1.0f);
    d.setReal(MATHELPER_ABSORPTION_VALUE, 1.0f);
    d.setVector(MATHELPER_ABSORPTION_COLOUR, Vector(1, 1, 1));
    d.setReal(MATHELPER_ABSORPTION_GAMMA, 1.0f);
    d.setReal(MATHELPER_ABSORPTION_SCALE, 1.0f);
    d.setBool(MATHELPER_SUBSURFACE_SCATTERING, false);
    d.setInt(MATHELPER_SCATTERING_TYPE, MATHELPER_SCATTERING_RGB);
    d.setReal(MATHELPER_SCATTERING_TEMPERATURE, 6500.0f);
    d.setReal(MATHELPER_SCATTERING_GAIN, 1.0f);
    d.setReal(MATHELPER_SCATTERING_VALUE, 1.0f);
    d.setVector(MATHELPER_SCATTERING_COLOUR, Vector(0, 0, 0));
    d.setReal(MATHELPER_SCATTERING_GAMMA, 1.0f);
    d.setReal(MATHELPER_SCATTERING_SCALE, 1.0f);
    d.setInt(MATHELPER_PHASE_FUNCTION, MATHELPER_PHASE_UNIFORM);
    d.setInt(MATHELPER_G_TYPE, MATHELPER_G_UNIFORM);
    d.setReal(MATHELPER_G_VALUE, 0.9f);
    d.setReal(MATHELPER_G_RED, 0.9f);
    d.setReal(MATHELPER_G_GREEN, 0.9f);
    d.setReal(MATHELPER_G_BLUE, 0.9f);
    d.setReal(MATHELPER_G_GAMMA, 1.0f);
}

// Emission starts off with measure "none", so getDescription hides both the emission scale group
// and the scale value.
void writeEmissionDefaults(HostContainer& d) {
    d.setBool(MATHELPER_EMISSION, false);
    d.setInt(MATHELPER_EMISSION_LAYER, 0);
    d.setInt(MATHELPER_EMISSION_TYPE, MATHELPER_EMISSION_RGB);
    d.setVector(MATHELPER_EMISSION_COLOUR, Vector(1, 1, 1));
    d.setReal(MATHELPER_EMISSION_GAMMA, 1.0f);
    d.setReal(MATHELPER_EMISSION_SCALE, 1.0f);
    d.setReal(MATHELPER_EMISSION_VALUE, 1.0f);
    d.setReal(MATHELPER_EMISSION_TEMPERATURE, 6500.0f);
    d.setReal(MATHELPER_EMISSION_GAIN, 1.0f);
    d.setInt(MATHELPER_EMISSION_SCALE_MEASURE, MATHELPER_MEASURE_NONE);
    d.setReal(MATHELPER_EMISSION_SCALE_VALUE, 100.0f);
    d.setBool(MATHELPER_USE_IES, false);
}

// One row of default values for a texture channel. choiceValue, exponentValue and bValue are
// values. The other members are the parameter IDs those values, and the fixed 0 for a and c, are
// written to.
struct ChannelDefaults {
    int32_t choice, choiceValue;
    int32_t exponent, a, b, c;
    float exponentValue, bValue;
};

// Every property starts on the host channel that usually carries it; a and c start at 0.
constexpr ChannelDefaults kChannels[] = {
    {MATHELPER_ALBEDO_CHANNEL, MATHELPER_CHANNEL_0, MATHELPER_ALBEDO_TEX_EXPONENT,
     MATHELPER_ALBEDO_TEX_A, MATHELPER_ALBEDO_TEX_B, MATHELPER_ALBEDO_TEX_C, 2.2f, 1.0f},
    {MATHELPER_BLEND_CHANNEL, MATHELPER_CHANNEL_7, MATHELPER_BLEND_TEX_EXPONENT,
     MATHELPER_BLEND_TEX_A, MATHELPER_BLEND_TEX_B, MATHELPER_BLEND_TEX_C, 1.0f, 1.0f},
    {MATHELPER_EXPONENT_CHANNEL, MATHELPER_CHANNEL_9, MATHELPER_EXPONENT_TEX_EXPONENT,
     MATHELPER_EXPONENT_TEX_A, MATHELPER_EXPONENT_TEX_B, MATHELPER_EXPONENT_TEX_C, 1.0f, 10000.0f},
    {MATHELPER_BUMP_CHANNEL, MATHELPER_CHANNEL_6, MATHELPER_BUMP_TEX_EXPONENT, MATHELPER_BUMP_TEX_A,
     MATHELPER_BUMP_TEX_B, MATHELPER_BUMP_TEX_C, 1.0f, 0.001f},
    {MATHELPER_DISPLACEMENT_CHANNEL, MATHELPER_CHANNEL_11, MATHELPER_DISPLACEMENT_TEX_EXPONENT,
     MATHELPER_DISPLACEMENT_TEX_A, MATHELPER_DISPLACEMENT_TEX_B, MATHELPER_DISPLACEMENT_TEX_C, 1.0f,
     0.001f},
    {MATHELPER_EMISSION_CHANNEL, MATHELPER_CHANNEL_1, MATHELPER_EMISSION_TEX_EXPONENT,
     MATHELPER_EMISSION_TEX_A, MATHELPER_EMISSION_TEX_B, MATHELPER_EMISSION_TEX_C, 1.0f, 1000.0f},
};

// Writes five parameters for each row. For the exponent row: choice channel 9, exponent 1.0, a 0,
// b 10000, c 0. The extra channel has no texture parameters, so only its choice is set, after the
// loop.
void writeChannelDefaults(HostContainer& d) {
    for (const ChannelDefaults& c : kChannels) {
        d.setInt(c.choice, c.choiceValue);
        d.setReal(c.exponent, c.exponentValue);
        d.setReal(c.a, 0.0f);
        d.setReal(c.b, c.bValue);
        d.setReal(c.c, 0.0f);
    }
    d.setInt(MATHELPER_EXTRA_CHANNEL, MATHELPER_CHANNEL_12);
}

} // namespace

// Writes all four default groups into the node's container and always reports success.
bool MyMaterialHelper::init(HostNode* node) {
    HostContainer& data = node->data();
    writeSurfaceDefaults(data);
    writeMediumDefaults(data);
    writeEmissionDefaults(data);
    writeChannelDefaults(data);
    return true;
}

// --- The helper at work: name, layout, channel status, include list, colour.

namespace {

// What an unset preview file reads as.
const char* const kNoPreviewPath = "NOPATH";
// Status text written to every channel when the helper has no linked material.
const char* const kNoMaterialApplied = "no material applied";
// The single include-list choice, value 0, when the include file yields no material names.
const char* const kNoMaterialsFound = "No materials found";
// The first value of the include list; each listed material takes the next.
constexpr int32_t kFirstIncludedMaterial = 70000;

// Sets the visibility of each listed ID. Passing shown = false hides them instead.
void show(HostDescription& d, std::initializer_list<int32_t> ids, bool shown = true) {
    for (const int32_t id : ids) {
        d.setHidden(id, !shown);
    }
}

void hide(HostDescription& d, std::initializer_list<int32_t> ids) {
    show(d, ids, false);
}

// One row of the type table: the groups it shows and hides.
struct TypeLayout {
    // The type value this row is matched against.
    int32_t type;
    // IDs unhidden for this type.
    std::initializer_list<int32_t> shown;
    // IDs hidden for this type, applied after the shown ones.
    std::initializer_list<int32_t> hidden;
};

// Applies the row whose type matches the stored type. A type with no row leaves every entry as
// loaded. The albedo group is in neither list of the Phong row, so for Phong it is decided only by
// the nk check below.
void applyTypeLayout(HostDescription& d, const HostContainer& data) {
    static const TypeLayout kLayouts[] = {
        {MATHELPER_TYPE_DIFFUSE,
         {MATHELPER_ALBEDO_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS},
         {MATHELPER_OREN_NAYAR_GROUP, MATHELPER_EXPONENT_GROUP, MATHELPER_PHONG_GROUP,
          MATHELPER_SPECULAR_GROUP, MATHELPER_BLEND_AMOUNT_GROUP, MATHELPER_BLEND_GROUP,
          MATHELPER_INCLUDE_GROUP, MATHELPER_MEDIUM_GROUP}},
        {MATHELPER_TYPE_OREN_NAYAR,
         {MATHELPER_ALBEDO_GROUP, MATHELPER_OREN_NAYAR_GROUP},
         {MATHELPER_EXPONENT_GROUP, MATHELPER_PHONG_GROUP, MATHELPER_SPECULAR_GROUP,
          MATHELPER_BLEND_AMOUNT_GROUP, MATHELPER_BLEND_GROUP, MATHELPER_INCLUDE_GROUP,
          MATHELPER_MEDIUM_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS}},
        {MATHELPER_TYPE_PHONG,
         {MATHELPER_EXPONENT_GROUP, MATHELPER_PHONG_GROUP},
         {MATHELPER_OREN_NAYAR_GROUP, MATHELPER_SPECULAR_GROUP, MATHELPER_BLEND_AMOUNT_GROUP,
          MATHELPER_BLEND_GROUP, MATHELPER_INCLUDE_GROUP, MATHELPER_MEDIUM_GROUP,
          MATHELPER_RANDOM_TRIANGLE_COLOURS}},
        {MATHELPER_TYPE_SPECULAR,
         {MATHELPER_SPECULAR_GROUP, MATHELPER_MEDIUM_GROUP},
         {MATHELPER_ALBEDO_GROUP, MATHELPER_OREN_NAYAR_GROUP, MATHELPER_EXPONENT_GROUP,
          MATHELPER_PHONG_GROUP, MATHELPER_BLEND_AMOUNT_GROUP, MATHELPER_BLEND_GROUP,
          MATHELPER_INCLUDE_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS}},
        {MATHELPER_TYPE_GLOSSY_TRANSPARENT,
         {MATHELPER_EXPONENT_GROUP, MATHELPER_MEDIUM_GROUP},
         {MATHELPER_ALBEDO_GROUP, MATHELPER_OREN_NAYAR_GROUP, MATHELPER_PHONG_GROUP,
          MATHELPER_SPECULAR_GROUP, MATHELPER_BLEND_AMOUNT_GROUP, MATHELPER_BLEND_GROUP,
          MATHELPER_INCLUDE_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS}},
        {MATHELPER_TYPE_DIFFUSE_TRANSMITTER,
         {MATHELPER_ALBEDO_GROUP},
         {MATHELPER_OREN_NAYAR_GROUP, MATHELPER_EXPONENT_GROUP, MATHELPER_PHONG_GROUP,
          MATHELPER_SPECULAR_GROUP, MATHELPER_BLEND_AMOUNT_GROUP, MATHELPER_BLEND_GROUP,
          MATHELPER_INCLUDE_GROUP, MATHELPER_MEDIUM_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS}},
        {MATHELPER_TYPE_BLEND,
         {MATHELPER_BLEND_AMOUNT_GROUP, MATHELPER_BLEND_GROUP},
         {MATHELPER_ALBEDO_GROUP, MATHELPER_OREN_NAYAR_GROUP, MATHELPER_EXPONENT_GROUP,
          MATHELPER_PHONG_GROUP, MATHELPER_SPECULAR_GROUP, MATHELPER_INCLUDE_GROUP,
          MATHELPER_MEDIUM_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS}},
        {MATHELPER_TYPE_INCLUDE,
         {MATHELPER_INCLUDE_GROUP},
         {MATHELPER_ALBEDO_GROUP, MATHELPER_OREN_NAYAR_GROUP, MATHELPER_EXPONENT_GROUP,
          MATHELPER_PHONG_GROUP, MATHELPER_SPECULAR_GROUP, MATHELPER_BLEND_AMOUNT_GROUP,
          MATHELPER_BLEND_GROUP, MATHELPER_MEDIUM_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS}},
    };
    const int32_t type = data.getInt(MATHELPER_TYPE);
    for (const TypeLayout& layout : kLayouts) {
        if (layout.type == type) {
            for (const int32_t id : layout.shown) {
                d.setHidden(id, false);
            }
            for (const int32_t id : layout.hidden) {
                d.setHidden(id, true);
            }
        }
    }
    // Phong with nk data on hides the albedo group, IOR and "use specular reflectivity" and shows
    // the nk file. With nk data off it is the other way round.
    if (type == MATHELPER_TYPE_PHONG) {
        const bool nk = data.getBool(MATHELPER_USE_NK_DATA);
        show(d, {MATHELPER_ALBEDO_GROUP, MATHELPER_IOR, MATHELPER_USE_SPECULAR_REFLECTIVITY}, !nk);
        show(d, {MATHELPER_NK_FILE}, nk);
    }
}

// Shows the one group of `groups` whose value in `values` is `value`, hides the others; a value
// that is not listed leaves them all as they are.
template <std::size_t N>
void showOneOf(HostDescription& d, int32_t value, const int32_t (&values)[N],
               const int32_t (&groups)[N]) {
    // A first pass confirms the value is listed before any visibility changes. Without it, an
    // unknown value would hide every group.
    bool known = false;
    for (std::size_t i = 0; i < N; ++i) {
        known = known || values[i] == value;
    }
    if (!known) {
        return;
    }
    // Example: with value equal to values[2], groups[2] is shown and the other N-1 groups are
    // hidden.
    for (std::size_t i = 0; i < N; ++i) {
        d.setHidden(groups[i], values[i] != value);
    }
}

// Blend and include types get no emission, texture or channel-status groups.
bool isBlendOrInclude(int32_t type) {
    return type == MATHELPER_TYPE_BLEND || type == MATHELPER_TYPE_INCLUDE;
}

// For blend and include, only the emission group is touched. Otherwise the spectrum group follows
// the emission switch. The per-spectrum groups are set only while emitting and keep their loaded
// state otherwise.
void applyEmissionLayout(HostDescription& d, const HostContainer& data) {
    if (isBlendOrInclude(data.getInt(MATHELPER_TYPE))) {
        hide(d, {MATHELPER_EMISSION_GROUP});
        return;
    }
    show(d, {MATHELPER_EMISSION_GROUP});
    const bool emits = data.getBool(MATHELPER_EMISSION);
    show(d, {MATHELPER_EMISSION_SPECTRUM_GROUP}, emits);
    if (emits) {
        showOneOf(d, data.getInt(MATHELPER_EMISSION_TYPE),
                  {MATHELPER_EMISSION_RGB, MATHELPER_EMISSION_UNIFORM, MATHELPER_EMISSION_BLACKBODY,
                   MATHELPER_EMISSION_TABULATED, MATHELPER_EMISSION_PEAK},
                  {MATHELPER_EMISSION_RGB_GROUP, MATHELPER_EMISSION_UNIFORM_GROUP,
                   MATHELPER_EMISSION_BLACKBODY_GROUP, MATHELPER_EMISSION_TABULATED_GROUP,
                   MATHELPER_EMISSION_PEAK_GROUP});
    }
}

// Runs for every type. For types whose layout row hides the medium group, these settings are
// applied under a hidden parent.
void applyMediumLayout(HostDescription& d, const HostContainer& data) {
    showOneOf(d, data.getInt(MATHELPER_ABSORPTION_TYPE),
              {MATHELPER_ABSORPTION_PEAK, MATHELPER_ABSORPTION_RGB, MATHELPER_ABSORPTION_BLACKBODY,
               MATHELPER_ABSORPTION_UNIFORM, MATHELPER_ABSORPTION_TABULATED},
              {MATHELPER_ABSORPTION_PEAK_GROUP, MATHELPER_ABSORPTION_RGB_GROUP,
               MATHELPER_ABSORPTION_BLACKBODY_GROUP, MATHELPER_ABSORPTION_UNIFORM_GROUP,
               MATHELPER_ABSORPTION_TABULATED_GROUP});
    showOneOf(d, data.getInt(MATHELPER_SCATTERING_TYPE),
              {MATHELPER_SCATTERING_PEAK, MATHELPER_SCATTERING_RGB, MATHELPER_SCATTERING_BLACKBODY,
               MATHELPER_SCATTERING_UNIFORM, MATHELPER_SCATTERING_TABULATED},
              {MATHELPER_SCATTERING_PEAK_GROUP, MATHELPER_SCATTERING_RGB_GROUP,
               MATHELPER_SCATTERING_BLACKBODY_GROUP, MATHELPER_SCATTERING_UNIFORM_GROUP,
               MATHELPER_SCATTERING_TABULATED_GROUP});
    const int32_t phase = data.getInt(MATHELPER_PHASE_FUNCTION);
    // Henyey-Greenstein shows its group, then either the single g value or the RGB g group by g
    // type. Any other g type leaves both as loaded.
    if (phase == MATHELPER_PHASE_HENYEY_GREENSTEIN) {
        show(d, {MATHELPER_HENYEY_GREENSTEIN_GROUP});
        const int32_t g = data.getInt(MATHELPER_G_TYPE);
        if (g == MATHELPER_G_UNIFORM || g == MATHELPER_G_RGB) {
            show(d, {MATHELPER_G_VALUE}, g == MATHELPER_G_UNIFORM);
            show(d, {MATHELPER_G_RGB_GROUP}, g == MATHELPER_G_RGB);
        }
    } else if (phase == MATHELPER_PHASE_UNIFORM) {
        hide(d, {MATHELPER_HENYEY_GREENSTEIN_GROUP});
    }
    showOneOf(d, data.getInt(MATHELPER_MEDIUM_TYPE),
              {MATHELPER_MEDIUM_BASIC, MATHELPER_MEDIUM_DERMIS, MATHELPER_MEDIUM_EPIDERMIS},
              {MATHELPER_MEDIUM_BASIC_GROUP, MATHELPER_MEDIUM_DERMIS_GROUP,
               MATHELPER_MEDIUM_EPIDERMIS_GROUP});
    show(d, {MATHELPER_SUBSURFACE_GROUP}, data.getBool(MATHELPER_SUBSURFACE_SCATTERING));
}

// One texture channel of the helper: its choice, its status text and its settings group (0 for
// none).
struct ChannelStatusRow {
    // Parameter IDs of the channel choice, of the status string written into the container, and of
    // the texture settings group.
    int32_t choice, status, group;
};

constexpr ChannelStatusRow kStatusRows[] = {
    {MATHELPER_ALBEDO_CHANNEL, MATHELPER_ALBEDO_STATUS, MATHELPER_ALBEDO_TEXTURE_GROUP},
    {MATHELPER_BLEND_CHANNEL, MATHELPER_BLEND_STATUS, MATHELPER_BLEND_TEXTURE_GROUP},
    {MATHELPER_EXTRA_CHANNEL, MATHELPER_EXTRA_STATUS, 0},
    {MATHELPER_EXPONENT_CHANNEL, MATHELPER_EXPONENT_STATUS, MATHELPER_EXPONENT_TEXTURE_GROUP},
    {MATHELPER_BUMP_CHANNEL, MATHELPER_BUMP_STATUS, MATHELPER_BUMP_TEXTURE_GROUP},
    {MATHELPER_DISPLACEMENT_CHANNEL, MATHELPER_DISPLACEMENT_STATUS,
     MATHELPER_DISPLACEMENT_TEXTURE_GROUP},
    {MATHELPER_EMISSION_CHANNEL, MATHELPER_EMISSION_STATUS, MATHELPER_EMISSION_TEXTURE_GROUP},
};

// Status strings are stored in the node's container, not the description, so they persist as
// parameters. Without a material, every row gets the "no material applied" text and its group's
// visibility is left untouched.
void writeChannelStatus(HostDescription& d, HostContainer& data, HostMaterial* material) {
    for (const ChannelStatusRow& row : kStatusRows) {
        if (material == nullptr) {
            data.setString(row.status, kNoMaterialApplied);
            continue;
        }
        // Maps the stored choice to a host channel and the material parameter that links that
        // channel's shader. The link is resolved in the active document.
        const HostChannelChoice choice = channelForChoice(data.getInt(row.choice));
        HostNode* linked = material->data().getLink(choice.shaderLink, host().activeDocument());
        const HostShader* shader = linked != nullptr ? linked->toShader() : nullptr;
        std::string status = "none";
        bool texture = false;
        // Only a bitmap shader counts as a texture and shows the channel's group. A bitmap shader
        // on a disabled channel reads "Texture - disabled", and its group stays shown. With no
        // linked shader the status is "none" and the group is hidden.
        if (shader != nullptr) {
            if (shader->type() == HostType::kBitmapShader) {
                status = "Texture";
                texture = true;
            } else if (shader->type() == PluginId::kZslShader) {
                status = "ZSL Shader";
            } else {
                status = "Unsupported";
            }
            if (!material->channelEnabled(choice.channel)) {
                status += " - disabled";
            }
        }
        // Rows with group 0, such as the extra channel, only get a status text.
        if (row.group != 0) {
            d.setHidden(row.group, !texture);
        }
        data.setString(row.status, status);
    }
}

// The names of the materials a material file holds, in document order; empty when the file does
// not load or holds none.
std::vector<std::string> includedMaterialNames(const HostFilename& file) {
    std::vector<std::string> names;
    std::string text;
    TiXmlDocument doc;
    // An empty name, a failed read and a failed XML parse all give an empty list.
    if (file.empty() || !host().readFile(file, text) || !parseXmlDocument(text, doc)) {
        return names;
    }
    const TiXmlElement* root = doc.FirstChildElement("scenedata");
    if (root == nullptr) {
        return names;
    }
    // Only "material" children of the "scenedata" root are read.
    for (const TiXmlElement* m = root->FirstChildElement("material"); m != nullptr;
         m = m->NextSiblingElement("material")) {
        // A material without a "name" element is skipped. One whose name has no text contributes
        // an empty string, keeping its position in the list.
        if (const TiXmlElement* name = m->FirstChildElement("name")) {
            names.push_back(name->GetText() != nullptr ? name->GetText() : "");
        }
    }
    return names;
}

// Fills the include-material choice list from the include file and keeps the stored choice within
// it. Returns the result of setting the choices, so a failure there fails getDescription.
bool rebuildIncludeList(HostDescription& d, HostContainer& data, HostMaterial* material,
                        HostFilename& unpackedArchive) {
    const std::string label = d.label(MATHELPER_INCLUDE_MATERIAL);
    int32_t value = data.getInt(MATHELPER_INCLUDE_MATERIAL);
    const HostFilename file = data.getFilename(MATHELPER_INCLUDE_FILE);
    // An archive is unpacked once; the helper refers to the unpacked file from then on. One
    // that failed to unpack is not tried again at every layout build.
    if (file.checkSuffix("pzvm") && file != unpackedArchive) {
        // Recorded before unpacking, so a failed unpack is not retried while the include file
        // stays the same.
        unpackedArchive = file;
        const HostFilename materials = presetsDirectory() + "materials";
        // Each unpack gets its own folder under the materials folder, named from the host timer in
        // milliseconds.
        const HostFilename target = materials + std::to_string(host().timerMs());
        // The packer writes into the folder; it is made here when missing.
        host().createDirectory(materials);
        host().createDirectory(target);
        const HostFilename unpacked = unpackMaterialArchive(file, target);
        // On failure the include file stays the archive, and names are then read from the archive
        // path itself.
        if (!unpacked.empty()) {
            data.setFilename(MATHELPER_INCLUDE_FILE, unpacked);
        }
    }
    const std::vector<std::string> names =
        includedMaterialNames(data.getFilename(MATHELPER_INCLUDE_FILE));
    std::vector<HostDescriptionChoice> choices;
    if (names.empty()) {
        choices.push_back({0, kNoMaterialsFound});
        // Stored as 0 so that it matches the single "No materials found" choice.
        value = 0;
    } else {
        // Choices run from 70000 up. Example: with 3 names, valid values are 70000 to 70002, and a
        // stored 70005, or a stored 0 from an earlier empty list, is reset to 70000.
        const int32_t last = kFirstIncludedMaterial + int32_t(names.size()) - 1;
        if (value < kFirstIncludedMaterial || value > last) {
            value = kFirstIncludedMaterial;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            choices.push_back({kFirstIncludedMaterial + int32_t(i), names[i]});
        }
        // The scene refers to the included material by the host material's name.
        const std::string& chosen = names[std::size_t(value - kFirstIncludedMaterial)];
        if (material != nullptr && material->name() != chosen) {
            material->setName(chosen);
        }
    }
    // Written back so the container holds the clamped value that the choice list shows.
    data.setInt(MATHELPER_INCLUDE_MATERIAL, value);
    return d.setChoices(MATHELPER_INCLUDE_MATERIAL, label, choices);
}

// Copies the helper's look onto the host material by type, always with brightness 1. Include and
// unknown types only get the update message and refresh. Runs on every description build while
// sync is on.
void mirrorColour(const HostContainer& data, HostMaterial& material) {
    HostContainer& m = material.data();
    const int32_t type = data.getInt(MATHELPER_TYPE);
    const auto colour = [&](const Vector& c) {
        m.setVector(HostMaterialParam::kColour, c);
        m.setReal(HostMaterialParam::kBrightness, 1.0f);
    };
    switch (type) {
    case MATHELPER_TYPE_DIFFUSE:
    case MATHELPER_TYPE_OREN_NAYAR:
    case MATHELPER_TYPE_DIFFUSE_TRANSMITTER:
        colour(data.getVector(MATHELPER_COLOUR));
        material.setChannelEnabled(HostChannel::kTransparency, false);
        m.setBool(HostMaterialParam::kRefraction, false);
        material.setChannelEnabled(HostChannel::kSpecular, false);
        break;
    case MATHELPER_TYPE_PHONG:
        colour(data.getVector(MATHELPER_COLOUR));
        material.setChannelEnabled(HostChannel::kTransparency, false);
        material.setChannelEnabled(HostChannel::kSpecular, true);
        m.setBool(HostMaterialParam::kRefraction, false);
        break;
    case MATHELPER_TYPE_SPECULAR:
        // A specular material shows its absorption colour, not the surface colour.
        colour(data.getVector(MATHELPER_ABSORPTION_COLOUR));
        if (data.getBool(MATHELPER_TRANSPARENT)) {
            material.setChannelEnabled(HostChannel::kTransparency, true);
            material.setChannelEnabled(HostChannel::kReflection, false);
            m.setReal(HostMaterialParam::kRefractionIndex, data.getReal(MATHELPER_MEDIUM_IOR));
            m.setBool(HostMaterialParam::kRefraction, true);
        } else {
            material.setChannelEnabled(HostChannel::kTransparency, false);
            material.setChannelEnabled(HostChannel::kReflection, true);
            // Example: a medium IOR of 1.5 gives a reflection strength of 2 * 1.5 / 100 = 0.03.
            m.setReal(HostMaterialParam::kReflectionStrength,
                      2.0f * data.getReal(MATHELPER_MEDIUM_IOR) / 100.0f);
        }
        material.setChannelEnabled(HostChannel::kSpecular, true);
        break;
    case MATHELPER_TYPE_GLOSSY_TRANSPARENT:
        colour(Vector(1, 1, 1));
        material.setChannelEnabled(HostChannel::kTransparency, true);
        m.setReal(HostMaterialParam::kRefractionIndex, data.getReal(MATHELPER_MEDIUM_IOR));
        m.setBool(HostMaterialParam::kRefraction, true);
        material.setChannelEnabled(HostChannel::kSpecular, true);
        break;
    case MATHELPER_TYPE_BLEND:
        colour(Vector(1, 1, 1));
        material.setChannelEnabled(HostChannel::kTransparency, false);
        m.setBool(HostMaterialParam::kRefraction, false);
        material.setChannelEnabled(HostChannel::kSpecular, false);
        break;
    default:
        break;
    }
    // Tells the material its data changed, then asks the host to refresh so the change appears.
    material.message(HostMessage::kUpdate);
    host().refresh(HostRefresh::Event);
}

} // namespace

// Null when the helper is null, when it has no material link in the active document, or when the
// linked node does not convert to a material.
HostMaterial* helperMaterial(const HostNode* helper) {
    if (helper == nullptr) {
        return nullptr;
    }
    HostNode* linked = helper->data().getLink(MATHELPER_MATERIAL, host().activeDocument());
    return linked != nullptr ? linked->toMaterial() : nullptr;
}

namespace {

// Button 1083: the helper's material as a packed archive where the user chooses. False only when
// the user cancels the file prompt.
bool exportArchive(HostNode* node) {
    // The archive gets the pzvm suffix. The material file written first goes into the presets
    // materials folder, under the archive's file name with the zvm suffix. Each failure after the
    // prompt shows a dialog and still returns true.
    HostFilename archive;
    if (!host().fileSelect(HostFileSelect::Save, std::string(), archive)) {
        host().messageDialog("ZVM Export canceled by user.");
        return false;
    }
    archive.setSuffix("pzvm");
    const HostFilename folder = presetsDirectory() + "materials";
    HostFilename materialFile = folder + archive.file();
    materialFile.setSuffix("zvm");
    host().console(archive.text());
    host().console(materialFile.text());
    // The materials folder is made when missing; export stops only if that also fails.
    if (!host().fileExists(folder, true) && !host().createDirectory(folder)) {
        host().messageDialog("ZVM Export failed: the folder " + folder.text() +
                             " could not be made.");
        return true;
    }
    if (!host().fileExists(archive.directory(), true)) {
        host().messageDialog("ZVM Export failed: the folder " + archive.directory().text() +
                             " does not exist.");
        return true;
    }
    // The material file must be written before it can be packed into the archive.
    if (!writeMaterialFile(host().activeDocument(), node->toObject(), materialFile, false)) {
        host().messageDialog("ZVM Export failed: the material file " + materialFile.text() +
                             " could not be written.");
        return true;
    }
    packMaterialFile(materialFile, archive);
    return true;
}

// Button 1085: a new image path (the previous image removed) and the preview dialog.
void openPreview(HostNode* node) {
    // An unset path reads as the no-preview marker, which is not empty, so it still gets a fresh
    // image path. Only a stored empty path skips this and opens the dialog with an empty image
    // path.
    HostContainer& data = node->data();
    const HostFilename previous =
        data.getFilename(MATHELPER_PREVIEW_FILE, HostFilename(kNoPreviewPath));
    HostFilename image;
    if (!previous.empty()) {
        const HostFilename preview = pluginDirectory() + "preview";
        const HostFilename renders = preview + "renders";
        if (!host().fileExists(renders, true)) {
            host().createDirectory(preview);
            host().createDirectory(renders);
        }
        // A new name every time, so that an image the renderer has not replaced yet is never
        // shown as the new one.
        for (;;) {
            const std::string first = std::to_string(host().timerMs());
            // The name is the timer in milliseconds, read twice and joined, plus ".png".
            image = renders + (first + std::to_string(host().timerMs()) + ".png");
            if (!host().fileExists(image)) {
                break;
            }
            // The timer moves on before the next name is tried.
            host().sleepMs(1);
        }
        data.setFilename(MATHELPER_PREVIEW_FILE, image);
        // Only the helper's own last image goes, never a file elsewhere.
        if (previous.directory() == renders && previous.checkSuffix("png")) {
            host().removeFile(previous);
        }
    }
    // The dialog gets the helper object and the path the new image is to be written to.
    PreviewDialog dialog;
    dialog.setHelper(node->toObject());
    dialog.setImageFile(image);
    dialog.open();
}

// Message 27 for the preview image: the last preview, also drawn into the host material's own
// preview.
void answerPreviewImage(HostNode* node, HostMaterial& material, HostBitmapButtonImage& request) {
    // The no-preview marker for an unset path is not an existing file, so nothing is answered.
    const HostFilename file =
        node->data().getFilename(MATHELPER_PREVIEW_FILE, HostFilename(kNoPreviewPath));
    if (file.empty() || !host().fileExists(file)) {
        return;
    }
    std::unique_ptr<HostBitmap> image = host().createBitmap();
    if (!image || !image->load(file)) {
        return;
    }
    // The host material's preview, when it has one, gets a copy scaled to 256 before ownership of
    // the loaded bitmap moves to the request.
    if (HostBitmap* preview = material.previewBitmap()) {
        image->scaleInto(*preview, 256, true);
    }
    request.bitmap = std::move(image);
}

} // namespace

// Every message first renames the node after its linked material, so the two names stay equal.
// Only the export button can return false. The preview button and image need a linked material.
bool MyMaterialHelper::message(HostNode* node, int32_t type, void* data) {
    HostMaterial* material = helperMaterial(node);
    if (material != nullptr && material->name() != node->name()) {
        node->setName(material->name());
    }
    // Button commands carry the pressed button's ID in the message data. Null data is ignored.
    if (type == HostMessage::kDescriptionCommand && data != nullptr) {
        const int32_t button = static_cast<const HostDescriptionCommand*>(data)->id;
        if (button == MATHELPER_EXPORT_ZVM) {
            return exportArchive(node);
        }
        if (button == MATHELPER_PREVIEW && material != nullptr) {
            openPreview(node);
        }
    } else if (type == HostMessage::kBitmapButtonImage && data != nullptr) {
        auto* request = static_cast<HostBitmapButtonImage*>(data);
        if (request->id == MATHELPER_PREVIEW_IMAGE && material != nullptr) {
            answerPreviewImage(node, *material, *request);
        }
    }
    return true;
}

// Later steps override earlier ones. The blend/include hide runs after the emission and type
// layouts and so has the final say on those groups. Fails only when the description does not load
// or the include choices cannot be set.
bool MyMaterialHelper::getDescription(HostNode* node, HostDescription& d, uint32_t& flags) {
    if (!d.load(PluginId::kMaterialHelper)) {
        return false;
    }
    HostContainer& data = node->data();
    HostMaterial* material = helperMaterial(node);
    const int32_t type = data.getInt(MATHELPER_TYPE);

    // The scale value is shown only for a measure other than "none". The IES file is shown only
    // with "use IES" on. The preview file path is always hidden.
    show(d, {MATHELPER_EMISSION_SCALE_GROUP}, data.getBool(MATHELPER_EMISSION));
    show(d, {MATHELPER_EMISSION_SCALE_VALUE},
         data.getInt(MATHELPER_EMISSION_SCALE_MEASURE) != MATHELPER_MEASURE_NONE);
    show(d, {MATHELPER_IES_FILE}, data.getBool(MATHELPER_USE_IES));
    hide(d, {MATHELPER_PREVIEW_FILE});
    applyTypeLayout(d, data);
    applyEmissionLayout(d, data);
    applyMediumLayout(d, data);
    writeChannelStatus(d, data, material);
    if (isBlendOrInclude(type)) {
        hide(d,
             {MATHELPER_TEXTURES_GROUP, MATHELPER_CHANNEL_STATUS_GROUP, MATHELPER_EMISSION_GROUP});
    } else {
        show(d, {MATHELPER_TEXTURES_GROUP, MATHELPER_CHANNEL_STATUS_GROUP});
    }
    // The include list is rebuilt only for the include type, and only when the loaded description
    // has the choice entry.
    if (type == MATHELPER_TYPE_INCLUDE && d.hasEntry(MATHELPER_INCLUDE_MATERIAL) &&
        !rebuildIncludeList(d, data, material, unpackedArchive_)) {
        return false;
    }
    // Mirroring happens during the description build, so the host material follows each settings
    // change that rebuilds it.
    if (material != nullptr && data.getBool(MATHELPER_SYNC_HOST_COLOUR)) {
        mirrorColour(data, *material);
    }
    // Tells the host the description was loaded here.
    flags |= kDescriptionLoaded;
    return true;
}

bool MyMaterialHelper::getParameter(HostNode* node, int32_t id, HostValue& value, uint32_t& flags) {
    // Example: a node with uid 42 gets the string "42:" followed by this parameter's ID. Other IDs
    // leave value and flags untouched.
    if (id == MATHELPER_PREVIEW_IMAGE) {
        // The bitmap button's value names the node and the parameter.
        value = HostValue(HostCustomData{HostCustomType::kBitmapButton,
                                         std::to_string(node->uid()) + ":" + std::to_string(id)});
        flags |= kParameterHandled;
    }
    return true;
}

// Marking the preview image as handled means a value set for it is not stored anywhere. Other IDs
// leave flags untouched.
bool MyMaterialHelper::setParameter(HostNode*, int32_t id, const HostValue&, uint32_t& flags) {
    if (id == MATHELPER_PREVIEW_IMAGE) {
        flags |= kParameterHandled;
    }
    return true;
}
