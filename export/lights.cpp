// Light emitters. The renderer knows no lamps: a point light becomes a small emitting sphere, spot
// and area lights an emitting plane, each with its "defaultLight" material. Light tags and
// material helpers add emission scales and light profiles to the models.
#include "export/exporter.h"

#include "objects/light_tag_ids.h"
#include "objects/material_helper_ids.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/object.h"
#include "plugin/host/tag.h"
#include "plugin/plugin_ids.h"
#include "plugin/plugin_state.h"
#include "scene/relative_path.h"

#include <cctype>
#include <memory>

namespace {

// The written radius of a point light's sphere and the edge of a spot light's plane, in scene
// units; an area light's plane is 100 host units wide.
constexpr float kPointLightRadius = 0.01f;
constexpr float kSpotLightSize = 0.001f;
constexpr float kAreaLightSize = 100.0f;
constexpr int32_t kSpotLightMode = 1;
constexpr int32_t kAreaLightMode = 2;

const char* const kLightMaterial = "defaultLight";

// The measure's name for a light tag's LIGHTTAG_MEASURE; empty for a value outside the table.
const char* lightTagMeasureText(int32_t measure) {
    switch (measure) {
    case LIGHTTAG_MEASURE_LUMINOUS_FLUX:
        return "luminous_flux";
    case LIGHTTAG_MEASURE_LUMINOUS_INTENSITY:
        return "luminous_intensity";
    case LIGHTTAG_MEASURE_LUMINANCE:
        return "luminance";
    case LIGHTTAG_MEASURE_LUMINOUS_EMITTANCE:
        return "luminous_emittance";
    default:
        return "";
    }
}

// A path that does not depend on a current folder: a drive ("C:...") or a network share.
bool isAbsolute(const std::string& text) {
    return (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
            text[1] == ':') ||
           (text.size() >= 2 && (text[0] == '\\' || text[0] == '/') &&
            (text[1] == '\\' || text[1] == '/'));
}

// A size in scene units as host units for the temporary primitives; a scene scale of 0 (which
// writes every length as 0) leaves the size as it is.
float hostUnits(float sceneUnits, float sceneScale) {
    return sceneScale != 0.0f ? sceneUnits / sceneScale : sceneUnits;
}

} // namespace

HostFilename ZarvexSceneExporter::defaultIesProfile() {
    return presetsDirectory() + "default.ies";
}

void ZarvexSceneExporter::exportLight(HostObject* light, const HostMatrix& global, int32_t index) {
    if (light == nullptr) {
        return;
    }
    switch (light->data().getInt(HostLightParam::kType, HostLightType::kPoint)) {
    case HostLightType::kPoint:
        exportPointLight(light, global);
        break;
    case HostLightType::kSpot:
        exportSpotLight(light, global, index);
        break;
    case HostLightType::kArea:
        exportAreaLight(light, global, index);
        break;
    default:
        break;
    }
}

void ZarvexSceneExporter::exportPointLight(HostObject* light, const HostMatrix& global) {
    const std::unique_ptr<HostObject> sphere = host().createObject(HostType::kSphere);
    if (!sphere) {
        return;
    }
    // The sphere's comment names the light it stands for.
    sphere->setName(light->name());
    sphere->data().setReal(SphereParam::kRadius, hostUnits(kPointLightRadius, sceneScale_));
    writeLightMaterial(light);
    writeSphereElement(sphere.get(), global, true);
}

void ZarvexSceneExporter::exportSpotLight(HostObject* light, const HostMatrix& global,
                                          int32_t index) {
    exportPlaneLight(light, global, index, hostUnits(kSpotLightSize, sceneScale_), kSpotLightMode);
}

void ZarvexSceneExporter::exportAreaLight(HostObject* light, const HostMatrix& global,
                                          int32_t index) {
    exportPlaneLight(light, global, index, kAreaLightSize, kAreaLightMode);
}

void ZarvexSceneExporter::exportPlaneLight(HostObject* light, const HostMatrix& global,
                                           int32_t index, float size, int32_t mode) {
    HostApplication& app = host();
    // Every temporary node is owned here and freed on every way out.
    std::unique_ptr<HostObject> plane = app.createObject(HostType::kPlane);
    const std::unique_ptr<HostDocument> scratch = app.createDocument();
    if (!plane || !scratch) {
        return;
    }
    plane->setName(light->name());
    HostContainer& p = plane->data();
    p.setReal(PlaneParam::kWidth, size);
    p.setReal(PlaneParam::kHeight, size);
    p.setInt(PlaneParam::kWidthSegments, 1);
    p.setInt(PlaneParam::kHeightSegments, 1);
    p.setInt(PlaneParam::kOrientation, PlaneOrientation::kPlusZ);
    HostObject* inserted = scratch->insertObject(std::move(plane), nullptr, nullptr);
    const std::unique_ptr<HostObject> converted =
        inserted != nullptr
            ? app.modelingCommand(HostModeling::kCurrentStateToObject, scratch.get(), inserted)
            : nullptr;
    if (!converted) {
        return;
    }
    writeLightMaterial(light);

    HostFilename meshFile("lights-" + std::to_string(index));
    meshFile.setSuffix("zvmesh");
    if (!writeMeshOnce(scratch.get(), converted.get(), index, meshFile, nullptr)) {
        return;
    }

    if (!writeModelElement(converted.get(), index, meshFile, global, mode, light)) {
        return;
    }
    TiXmlNode* last = sceneRoot_->LastChild("model");
    TiXmlElement* model = last != nullptr ? last->ToElement() : nullptr;
    if (model == nullptr) {
        return;
    }
    HostTag* tag = light->tag(PluginId::kLightTag, 0);
    if (tag != nullptr) {
        writeLightTagEmission(model, tag);
    }
    if (mode == kSpotLightMode && (tag == nullptr || !tag->data().getBool(LIGHTTAG_USE_IES))) {
        const HostFilename profile = defaultIesProfile();
        if (!app.fileExists(profile)) {
            reportMissingProfile(profile, light->name());
        }
        writeIesProfile(model, kLightMaterial, profile.text());
    }
}

void ZarvexSceneExporter::writeLightTagEmission(TiXmlElement* model, HostTag* tag) {
    if (model == nullptr || tag == nullptr) {
        return;
    }
    const HostContainer& t = tag->data();
    if (t.getBool(LIGHTTAG_EMISSION_SCALE)) {
        writeEmissionScale(
            model, kLightMaterial,
            lightTagMeasureText(t.getInt(LIGHTTAG_MEASURE, LIGHTTAG_MEASURE_LUMINANCE)),
            t.getReal(LIGHTTAG_MEASURE_VALUE, 100.0f));
    }
    const HostFilename file = t.getFilename(LIGHTTAG_IES_FILE);
    if (t.getInt(LIGHTTAG_USE_IES) == 1 && !file.empty()) {
        HostObject* light = tag->object();
        writeIesProfile(model, kLightMaterial,
                        lightProfilePath(file, light != nullptr ? light->name() : tag->name()));
    }
}

void ZarvexSceneExporter::writeHelperEmission(TiXmlElement* model, HostObject* object) {
    if (model == nullptr || object == nullptr) {
        return;
    }
    for (const MaterialHelperRecord* record : collectUsedHelpers(object)) {
        const HostContainer& helper = record->helper->data();
        writeHelperEmissionScale(model, helper, record->name);
        const HostFilename file = helper.getFilename(MATHELPER_IES_FILE);
        if (helper.getInt(MATHELPER_USE_IES) == 1 && !file.empty()) {
            writeIesProfile(model, record->name, lightProfilePath(file, object->name()));
        }
    }
}

void ZarvexSceneExporter::writeIesProfile(TiXmlElement* parent, const std::string& materialName,
                                          const std::string& path) {
    TiXmlElement* profile = addElement("ies_profile", parent);
    addStringElement("material_name", materialName, profile);
    addStringElement("path", path, profile);
}

std::string ZarvexSceneExporter::lightProfilePath(const HostFilename& file,
                                                  const std::string& user) {
    // The renderer reads a relative path from the scene's folder.
    const HostFilename onDisk = isAbsolute(file.text()) ? file : sceneDirectory_ + file;
    if (!host().fileExists(onDisk)) {
        reportMissingProfile(onDisk, user);
    }
    return relativePath(sceneDirectory_.text(), file.text()).value_or("");
}

void ZarvexSceneExporter::reportMissingProfile(const HostFilename& file, const std::string& user) {
    if (missingProfiles_.emplace(file.text(), user).second) {
        say("Light profile not found: " + file.text() + " (used by \"" + user + "\")");
    }
}
