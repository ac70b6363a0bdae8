/*
 * Turns standard host materials into material helpers. execute() picks the materials (the
 * selection or all of them), finds or makes the group, and calls convert() for each one from last
 * to first. convert() makes the helper and its texture tag, links the tag to the material, and has
 * deriveHelperSettings() map the host channels onto helper parameters. deriveHelperSettings()
 * reads only the material's container and writes only the helper's.
 */
#include "commands/convert_materials.h"

#include "objects/material_helper_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/object.h"
#include "plugin/host/tag.h"
#include "plugin/plugin_ids.h"

#include <vector>

namespace {

constexpr const char* kGroupName = "Materials";
constexpr const char* kQuestion = "Convert only selected materials?";

// Host material channels the conversion looks at.
constexpr int32_t kTransparencyChannel = 2;
constexpr int32_t kReflectionChannel = 3;
constexpr int32_t kBumpChannel = 6;
constexpr int32_t kSpecularChannel = 8;

// The exponent a blur amount stands for: no blur is 5025, each hundredth of blur 50 less.
Real exponentOfBlur(Real blur) {
    // Example: blur 0.3 gives 5025 - 0.3 * 100 * 50 = 3525, and blur 1 gives 25.
    return Real(5025.0 - double(blur) * 100.0 * 50.0);
}

constexpr Real kSharpExponent = 100000.0f;
constexpr Real kAbsorptionScale = 10.0f;
// Specular height 1.42 stands for an index of refraction of 2.
constexpr double kOneOver142 = 0.007042253521126761;

// Every exponent the conversion sets goes into both of these parameters.
void setExponent(HostContainer& helper, Real exponent) {
    helper.setReal(MATHELPER_EXPONENT, exponent);
    helper.setReal(MATHELPER_EXPONENT_TEX_B, exponent);
}

std::vector<HostMaterial*> allMaterials(const HostDocument& doc) {
    std::vector<HostMaterial*> all;
    for (HostMaterial* m = doc.firstMaterial(); m != nullptr; m = m->next()) {
        all.push_back(m);
    }
    return all;
}

HostObject* findOrMakeGroup(HostDocument& doc) {
    // If an object of that name is found but is not a material group, it is left alone and a new
    // group is made at the top of the tree.
    HostObject* found = doc.searchObject(kGroupName);
    if (found != nullptr && found->type() == PluginId::kMaterialGroup) {
        return found;
    }
    std::unique_ptr<HostObject> group = host().createObject(PluginId::kMaterialGroup);
    // Null when the host cannot make the group; execute() then converts nothing.
    if (!group) {
        return nullptr;
    }
    group->setName(kGroupName);
    return doc.insertObject(std::move(group), nullptr, nullptr);
}

void convert(HostDocument& doc, HostObject& group, HostMaterial& material) {
    std::unique_ptr<HostObject> created = host().createObject(PluginId::kMaterialHelper);
    std::unique_ptr<HostTag> tag = host().createTag(HostType::kTextureTag);
    // Both nodes are made before anything is inserted, so a failure leaves the document untouched
    // and the unique_ptrs free what was made.
    if (!created || !tag || tag->toTextureTag() == nullptr) {
        return;
    }
    created->setName(material.name());
    HostObject* helper = doc.insertObject(std::move(created), &group, nullptr);
    // The tag has not been moved yet, so its unique_ptr frees it, and the material is left without
    // a helper.
    if (helper == nullptr) {
        return;
    }
    HostTag* attached = helper->insertTag(std::move(tag), nullptr);
    // If the host does not attach the tag, the helper is left without one, but the settings are
    // still derived.
    if (attached != nullptr && attached->toTextureTag() != nullptr) {
        attached->toTextureTag()->setMaterial(&material);
    }
    // The settings are derived on a copy and assigned back in one step.
    HostContainer settings = helper->data();
    deriveHelperSettings(material, settings);
    helper->data() = settings;
}

} // namespace

void deriveHelperSettings(const HostMaterial& material, HostContainer& helper) {
    const HostContainer& m = material.data();
    // Example: colour (1, 0.5, 0) with brightness 0.8 gives (0.8, 0.4, 0). A missing colour gives
    // black and a missing brightness counts as 1.
    const Vector colour = m.getVector(HostMaterialParam::kColour, Vector(0, 0, 0)) *
                          m.getReal(HostMaterialParam::kBrightness, 1.0f);
    helper.setLink(MATHELPER_MATERIAL, &material);
    // Transparency is checked first. A material with both transparency and reflection therefore
    // becomes a transparent type, and its reflection settings are ignored.
    if (material.channelEnabled(kTransparencyChannel)) {
        const Real blur = m.getReal(HostMaterialParam::kTransparencyBlur);
        // Only a positive blur chooses the glossy type. Zero gives specular with no exponent set.
        if (blur > 0) {
            helper.setInt(MATHELPER_TYPE, MATHELPER_TYPE_GLOSSY_TRANSPARENT);
            setExponent(helper, exponentOfBlur(blur));
        } else {
            helper.setInt(MATHELPER_TYPE, MATHELPER_TYPE_SPECULAR);
        }
        helper.setReal(MATHELPER_MEDIUM_IOR, m.getReal(HostMaterialParam::kRefractionIndex));
        helper.setVector(MATHELPER_ABSORPTION_COLOUR, colour);
        helper.setReal(MATHELPER_ABSORPTION_SCALE, kAbsorptionScale);
    } else if (material.channelEnabled(kReflectionChannel)) {
        helper.setInt(MATHELPER_TYPE, MATHELPER_TYPE_PHONG);
        const Real strength = m.getReal(HostMaterialParam::kReflectionStrength);
        // Example: strength 0.5 gives 0.25 * 10 + 1 = 3.5, and strength 0 gives 1.
        helper.setReal(MATHELPER_IOR, Real(double(strength) * double(strength) * 10.0 + 1.0));
        const Real blur = m.getReal(HostMaterialParam::kReflectionBlur);
        setExponent(helper, blur > 0 ? exponentOfBlur(blur) : kSharpExponent);
        helper.setVector(MATHELPER_COLOUR, colour);
    } else if (material.channelEnabled(kSpecularChannel)) {
        helper.setInt(MATHELPER_TYPE, MATHELPER_TYPE_PHONG);
        const double height = m.getReal(HostMaterialParam::kSpecularHeight);
        // Example: height 1.42 gives 142 * (1/142) + 1 = 2, and height 0 gives 1.
        helper.setReal(MATHELPER_IOR, Real(height * 100.0 * kOneOver142 + 1.0));
        const double width = m.getReal(HostMaterialParam::kSpecularWidth) * 100.0;
        // Example: width 0.2 gives 20 * 20 * 0.025 = 10.
        setExponent(helper, Real(width * width * 0.025));
        helper.setVector(MATHELPER_COLOUR, colour);
    } else {
        helper.setInt(MATHELPER_TYPE, MATHELPER_TYPE_DIFFUSE);
        helper.setVector(MATHELPER_COLOUR, colour);
    }
    if (material.channelEnabled(kBumpChannel)) {
        // Bump is added on top of whichever type was chosen above. Example: strength 1 gives 0.02.
        helper.setReal(MATHELPER_BUMP_TEX_B,
                       Real(double(m.getReal(HostMaterialParam::kBumpStrength)) / 50.0));
    }
    helper.setBool(MATHELPER_SYNC_HOST_COLOUR, false);
}

bool ConvertMats::execute(HostDocument* doc) {
    if (doc == nullptr) {
        doc = host().activeDocument();
    }
    if (doc == nullptr) {
        return true;
    }
    std::vector<HostMaterial*> materials = doc->activeMaterials();
    // With nothing selected no question is asked. Answering no widens the conversion to every
    // material in the document.
    if (materials.empty() || !host().questionDialog(kQuestion)) {
        materials = allMaterials(*doc);
    }
    if (materials.empty()) {
        return true;
    }
    HostObject* group = findOrMakeGroup(*doc);
    if (group == nullptr) {
        return true;
    }
    // Each helper goes first into the group: made from the last material to the first, they
    // end up in the materials' order.
    for (auto it = materials.rbegin(); it != materials.rend(); ++it) {
        // Only standard materials are converted; others are passed over without a message.
        if ((*it)->type() == HostType::kStandardMaterial) {
            convert(*doc, *group, **it);
        }
    }
    // The update message and the event are sent once, after all helpers are made.
    doc->message(HostMessage::kUpdate);
    host().eventAdd();
    return true;
}
