// The demo document, one function per group of nodes. To show more nodes, add a group and call
// it from buildDemoDocument.
#include "headless/demo.h"

#include "headless/document.h"
#include "headless/host.h"
#include "headless/plugin_nodes.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"

#include <cmath>
#include <initializer_list>

namespace headless {

namespace {

namespace HelperParam {
// Parameter ids that addMaterialHelpers writes into the material-helper objects' containers; the
// group below "Values" holds the choices stored into some of those parameters.
constexpr int32_t kMaterial = 1001;
constexpr int32_t kType = 1002;
constexpr int32_t kColour = 1013;
constexpr int32_t kUseNkData = 1018;
constexpr int32_t kBlendA = 1025;
constexpr int32_t kBlendB = 1026;
constexpr int32_t kBlendAmount = 1028;
constexpr int32_t kMediumType = 1032;
constexpr int32_t kAbsorptionColour = 1054;
constexpr int32_t kAbsorptionScale = 1099;
constexpr int32_t kPhaseFunction = 1070;
constexpr int32_t kSubsurfaceScattering = 1078;
constexpr int32_t kGType = 1106;
constexpr int32_t kEmission = 1132;
constexpr int32_t kEmissionLayer = 1134;
constexpr int32_t kEmissionType = 1135;
constexpr int32_t kIncludeFile = 1225;
constexpr int32_t kEmissionScaleMeasure = 1229;
constexpr int32_t kEmissionScaleValue = 1230;
// Values.
constexpr int32_t kDiffuse = 1003;
constexpr int32_t kPhong = 1004;
constexpr int32_t kSpecular = 1005;
constexpr int32_t kGlossyTransparent = 1006;
constexpr int32_t kBlend = 1030;
constexpr int32_t kOrenNayar = 1101;
constexpr int32_t kInclude = 1132;
constexpr int32_t kMediumEpidermis = 1035;
constexpr int32_t kPhaseHenyeyGreenstein = 1072;
constexpr int32_t kGRgb = 1108;
constexpr int32_t kEmissionBlackbody = 1138;
constexpr int32_t kLuminousFlux = 1231;
} // namespace HelperParam

namespace CameraTagParam {
// Parameter ids and choice values that addCamera writes into the camera tag.
constexpr int32_t kFStop = 1927;
constexpr int32_t kF5_6 = 1933;
constexpr int32_t kDiffraction = 1962;
constexpr int32_t kDiffractionAperture = 1983;
constexpr int32_t kObstacleMapEnable = 1979;
constexpr int32_t kObstacleMap = 1980;
constexpr int32_t kRenderRegion = 1988;
constexpr int32_t kRegionX1 = 1989;
constexpr int32_t kRegionX2 = 1990;
constexpr int32_t kRegionY1 = 1991;
constexpr int32_t kRegionY2 = 1992;
} // namespace CameraTagParam

namespace LightTagParam {
// Parameter ids and the measure choice that addLights writes into the light tags.
constexpr int32_t kMeasure = 1300;
constexpr int32_t kMeasureValue = 1301;
constexpr int32_t kLuminousFlux = 1302;
constexpr int32_t kUseIes = 1307;
constexpr int32_t kIesFile = 1308;
constexpr int32_t kEmissionScale = 1312;
} // namespace LightTagParam

namespace ShaderLanguageParam {
// Slots of the shader-language shader: the code text and the texture the program reads as $tex01$.
constexpr int32_t kTexture1 = 1400;
constexpr int32_t kCode = 1405;
} // namespace ShaderLanguageParam

// Host material channels the demo fills.
constexpr int32_t kColourChannel = 0;
constexpr int32_t kBumpChannel = 6;

// Used for both the document rate and the key times, so keys() places its keys at frames 0 and
// kLastFrame at this rate.
constexpr int32_t kFps = 30;
// The animation runs from frame 0 to this frame.
constexpr int32_t kLastFrame = 30;
// A float constant for quarter turns (kPi / 2) in rotations and keys.
constexpr Real kPi = 3.14159265f;

// A marble albedo in the renderer's shader language: the texture in slot 1 ($tex01$), veined.
constexpr const char* kMarbleProgram = "def eval(vec3 pos) vec3 :\n"
                                       "    mul(sample2DTextureVec3($tex01$, getTexCoords(0)),\n"
                                       "        0.8 + 0.2 * sin(dot(pos, vec3(10.0, 4.0, 7.0))))\n";

// Builds the demo document in a fixed order of steps. Later steps use members that earlier ones
// set: the materials for texture tags and helpers, cube_ for the instance, sun_ for the render
// settings and group_ for the helpers. A step that cannot create a node records why through
// failed() and returns false.
class DemoBuilder {
public:
    // error_ refers to the caller's string. An empty folder means demo files are named relative to
    // a folder the demo does not have.
    DemoBuilder(HeadlessHost& host, std::string& error, const HostFilename& folder)
        : host_(host), error_(error), folder_(folder), doc_(std::make_unique<HDocument>()) {}

    // The && chain stops at the first failing step. Its error message is kept, and the partly
    // built document is destroyed when the builder goes out of scope.
    std::unique_ptr<HDocument> build() {
        doc_->setName("Tolvane demo");
        if (!folder_.empty()) {
            // The folder is joined by plain concatenation, so it must end in a separator for the
            // path to land inside it.
            doc_->setPath(folder_ + "demo.tvd");
        }
        doc_->setFps(kFps);
        doc_->setTime(HostTime::fromFrame(0, kFps));
        const bool built = addMaterials() && addShaders() && addFloor() && addProps() &&
                           addPolygonObjects() && addGenerators() && addInstances() &&
                           addHiddenParent() && addLights() && addCamera() && addRenderSettings() &&
                           addMaterialHelpers();
        if (!built) {
            return nullptr;
        }
        // The document is evaluated once, only after every node, tag and key exists.
        doc_->evaluate();
        return std::move(doc_);
    }

private:
    // Returns false so that a step can write "return failed(...)"; each call overwrites any
    // earlier message.
    bool failed(const std::string& what) {
        error_ = "the demo document needs " + what + ", which the host cannot create" +
                 " (is the plug-in started?)";
        return false;
    }

    // A file the demo does not have searched for: its full path in the demo's folder, or the
    // name relative to that folder when the demo has none.
    HostFilename demoFile(const char* relative) const {
        // Uses the same plain concatenation as the document path, so "x.png" with the folder "/d/"
        // becomes "/d/x.png".
        return folder_.empty() ? HostFilename(relative) : folder_ + relative;
    }

    // The new object is appended as the last child of parent, or as the last top-level object, by
    // walking the sibling list to its end. Its local matrix is a default HostMatrix with only the
    // offset set to position.
    HostObject* object(int32_t type, const std::string& name, const Vector& position,
                       HostObject* parent = nullptr) {
        std::unique_ptr<HostObject> created = host_.createObject(type);
        if (!created) {
            failed("an object of type " + std::to_string(type));
            return nullptr;
        }
        created->setName(name);
        HostMatrix m;
        m.off = position;
        created->setLocalMatrix(m);
        HostObject* pred = nullptr;
        for (HostObject* o = parent ? parent->down() : doc_->firstObject(); o; o = o->next()) {
            pred = o;
        }
        return doc_->insertObject(std::move(created), parent, pred);
    }

    HostTag* tag(HostObject* object, int32_t type, const std::string& name = std::string()) {
        // A null object returns null without calling failed(), so the message from the object()
        // call that failed stays.
        if (object == nullptr) {
            return nullptr;
        }
        std::unique_ptr<HostTag> created = host_.createTag(type);
        if (!created) {
            failed("a tag of type " + std::to_string(type));
            return nullptr;
        }
        created->setName(name);
        HostTag* pred = nullptr;
        for (HostTag* t = object->firstTag(); t; t = t->next()) {
            pred = t;
        }
        return object->insertTag(std::move(created), pred);
    }

    HostTag* textureTag(HostObject* object, HostMaterial* material,
                        const std::string& restriction = std::string()) {
        // restriction names a polygon selection tag on the same object, such as "Base"; empty
        // means no restriction is written.
        HostTag* t = tag(object, HostType::kTextureTag);
        if (t != nullptr) {
            t->toTextureTag()->setMaterial(material);
            if (!restriction.empty()) {
                t->data().setString(TextureTagParam::kRestriction, restriction);
            }
        }
        return t;
    }

    // A polygon selection tag named `name` selecting `polygons`.
    HostTag* selection(HostObject* object, const std::string& name,
                       std::initializer_list<int32_t> polygons) {
        // Selects the listed polygon indices; for the pyramid, {4} is its base.
        HostTag* t = tag(object, HostType::kPolygonSelectionTag, name);
        if (t != nullptr) {
            for (int32_t p : polygons) {
                t->polygonSelection()->select(p);
            }
        }
        return t;
    }

    // Brightness is set to 1 alongside the colour, and the material is appended after the
    // document's last material.
    HostMaterial* material(const std::string& name, const Vector& colour) {
        std::unique_ptr<HostMaterial> created = host_.createMaterial(HostType::kStandardMaterial);
        if (!created) {
            failed("a standard material");
            return nullptr;
        }
        created->setName(name);
        created->data().setVector(HostMaterialParam::kColour, colour);
        created->data().setReal(HostMaterialParam::kBrightness, 1.0f);
        HostMaterial* pred = nullptr;
        for (HostMaterial* m = doc_->firstMaterial(); m; m = m->next()) {
            pred = m;
        }
        return doc_->insertMaterial(std::move(created), pred);
    }

    // A shader of `material` linked from `channel`, which is switched on.
    HostShader* channelShader(HostMaterial* material, int32_t channel, int32_t type) {
        // A null result from insertShader counts as the host failing to create the shader.
        HostShader* shader = material->insertShader(host_.createShader(type));
        if (shader == nullptr) {
            failed("a shader of type " + std::to_string(type));
            return nullptr;
        }
        material->setChannelEnabled(channel, true);
        // The channel refers to its shader through a link holding the shader's uid.
        material->setParameter(HostMaterialParam::shaderLinkOfChannel(channel),
                               HostValue(HostLink{shader->uid()}));
        return shader;
    }

    // The track is looked up by node uid, target and parameter; the Position and Rotation targets
    // pass 0 as the parameter.
    void keys(HostNode* node, TrackTarget target, int32_t parameter, const HostValue& first,
              const HostValue& last) {
        AnimationTrack& track = doc_->animation().track(node->uid(), target, parameter);
        track.setKey(HostTime::fromFrame(0, kFps).seconds, first);
        track.setKey(HostTime::fromFrame(kLastFrame, kFps).seconds, last);
    }

    // The host materials, one for each of the renderer's material kinds; the plastic's colour
    // changes over the animation.
    bool addMaterials() {
        // Each material() call can fail on its own, so all results are checked in the loop below
        // before any of them is used.
        plastic_ = material("Red Plastic", Vector(0.8f, 0.1f, 0.1f));
        plaster_ = material("Plaster", Vector(0.85f, 0.83f, 0.78f));
        brick_ = material("Brick", Vector(0.6f, 0.25f, 0.2f));
        chrome_ = material("Chrome", Vector(0.9f, 0.9f, 0.9f));
        glass_ = material("Glass", Vector(1, 1, 1));
        frosted_ = material("Frosted", Vector(0.9f, 0.95f, 1.0f));
        skin_ = material("Skin", Vector(0.9f, 0.7f, 0.6f));
        mix_ = material("Mix", Vector(0.7f, 0.5f, 0.4f));
        neon_ = material("Neon", Vector(1.0f, 0.3f, 0.1f));
        marble_ = material("Marble", Vector(0.9f, 0.9f, 0.88f));
        gold_ = material("Gold", Vector(1.0f, 0.77f, 0.34f));
        for (HostMaterial* m : {plastic_, plaster_, brick_, chrome_, glass_, frosted_, skin_, mix_,
                                neon_, marble_, gold_}) {
            if (m == nullptr) {
                return false;
            }
        }
        // The plastic's colour goes from red (0.8, 0.1, 0.1) at frame 0 to orange (0.9, 0.5, 0.1)
        // at kLastFrame.
        keys(plastic_, TrackTarget::Parameter, HostMaterialParam::kColour,
             HostValue(Vector(0.8f, 0.1f, 0.1f)), HostValue(Vector(0.9f, 0.5f, 0.1f)));
        return true;
    }

    // Brick's colour and bump come from bitmaps named without a folder, which the texture search
    // finds in the document's "tex" folder; marble's colour from a shader-language program.
    bool addShaders() {
        // All three shaders are created before any is checked, so one failure still leaves the
        // other channels switched on.
        HostShader* colour = channelShader(brick_, kColourChannel, HostType::kBitmapShader);
        HostShader* bump = channelShader(brick_, kBumpChannel, HostType::kBitmapShader);
        HostShader* veins =
            channelShader(marble_, kColourChannel, PluginNode::kShaderLanguageShader);
        if (colour == nullptr || bump == nullptr || veins == nullptr) {
            return false;
        }
        colour->data().setFilename(HostShaderParam::kBitmapFile, HostFilename("brick.png"));
        bump->data().setFilename(HostShaderParam::kBitmapFile, HostFilename("brick_bump.png"));
        // The program's $tex01$ refers to the kTexture1 slot filled on the next line, with the
        // marble file from the demo's folder.
        veins->data().setString(ShaderLanguageParam::kCode, kMarbleProgram);
        veins->data().setFilename(ShaderLanguageParam::kTexture1, demoFile(DemoFile::kMarble));
        return true;
    }

    bool addFloor() {
        HostObject* floor = object(HostType::kPlane, "Floor", Vector(0, 0, 0));
        return floor != nullptr && textureTag(floor, plaster_) != nullptr;
    }

    // A null holding a cube that moves and turns and a sphere that grows (written as a sphere).
    bool addProps() {
        // props holds the cube and the sphere; cube_ is kept because the first instance links to
        // it.
        HostObject* props = object(HostType::kNull, "Props", Vector(0, 0, 0));
        if (props == nullptr) {
            return false;
        }
        cube_ = object(HostType::kCube, "Cube", Vector(-150, 50, 0), props);
        HostObject* sphere = object(HostType::kSphere, "Sphere", Vector(150, 60, 0), props);
        if (cube_ == nullptr || sphere == nullptr || tag(cube_, HostType::kPhongTag) == nullptr ||
            textureTag(cube_, plastic_) == nullptr || textureTag(sphere, chrome_) == nullptr) {
            return false;
        }
        // The radius of 50 matches the first key of the radius track below, so frame 0 shows the
        // same sphere the container holds.
        sphere->data().setReal(SphereParam::kRadius, 50.0f);
        // Over the animation the cube moves 100 along x and 100 along z, and turns a quarter turn
        // about its first rotation axis.
        keys(cube_, TrackTarget::Position, 0, HostValue(Vector(-150, 50, 0)),
             HostValue(Vector(-50, 50, 100)));
        keys(cube_, TrackTarget::Rotation, 0, HostValue(Vector(0, 0, 0)),
             HostValue(Vector(kPi / 2, 0, 0)));
        keys(sphere, TrackTarget::Parameter, SphereParam::kRadius, HostValue(50.0f),
             HostValue(80.0f));
        return true;
    }

    // A pyramid with its own UVW coordinates, two polygon selections and materials restricted to
    // them; a window pane that lets light in; a pedestal the renderer subdivides.
    bool addPolygonObjects() {
        HostObject* pyramid = object(HostType::kPolygonObject, "Pyramid", Vector(0, 0, 200));
        if (pyramid == nullptr) {
            return false;
        }
        HostPolygonObject* mesh = pyramid->toPolygonObject();
        // Four base corners at height 0 and an apex, index 4, at height 80.
        mesh->setPoints({{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}, {0, 80, 0}});
        // Each side repeats its apex index to make a triangle as a quad. Polygon 4, the base, runs
        // 0-3-2-1 so that it faces the other way from the sides.
        mesh->setPolygons({{0, 1, 4, 4}, {1, 2, 4, 4}, {2, 3, 4, 4}, {3, 0, 4, 4}, {0, 3, 2, 1}});
        HostTag* uvw = tag(pyramid, HostType::kUvwTag);
        if (tag(pyramid, HostType::kPhongTag) == nullptr || uvw == nullptr ||
            selection(pyramid, "Base", {4}) == nullptr ||
            selection(pyramid, "Front", {0}) == nullptr || textureTag(pyramid, brick_) == nullptr ||
            textureTag(pyramid, mix_, "Base") == nullptr ||
            textureTag(pyramid, marble_, "Front") == nullptr) {
            return false;
        }
        // Each side shows the whole texture with the apex at its top; the base maps square.
        const HostUvw side{{0, 1, 0}, {1, 1, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}};
        *uvw->uvwData() = {side, side, side, side, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};

        // A single 200 by 200 quad, 150 above the floor and 400 along z.
        HostObject* window = object(HostType::kPolygonObject, "Window", Vector(0, 150, 400));
        if (window == nullptr) {
            return false;
        }
        window->toPolygonObject()->setPoints(
            {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}});
        // The exit-portal tag on this quad is what lets light in through the window.
        window->toPolygonObject()->setPolygons({{0, 1, 2, 3}});
        if (tag(window, PluginNode::kExitPortalTag) == nullptr) {
            return false;
        }
        HostObject* pedestal = object(HostType::kPolygonObject, "Pedestal", Vector(150, 0, 0));
        if (pedestal == nullptr) {
            return false;
        }
        // An 80 by 80 box, 10 high, made of six quads: bottom, top, then the four sides.
        pedestal->toPolygonObject()->setPoints({{-40, 0, -40},
                                                {40, 0, -40},
                                                {40, 0, 40},
                                                {-40, 0, 40},
                                                {-40, 10, -40},
                                                {40, 10, -40},
                                                {40, 10, 40},
                                                {-40, 10, 40}});
        pedestal->toPolygonObject()->setPolygons(
            {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
        return tag(pedestal, PluginNode::kSubdivisionTag) != nullptr &&
               textureTag(pedestal, skin_) != nullptr;
    }

    // A cube smoothed by a subdivision generator, and a sphere twisted by a deformer (written as
    // a mesh, not as a sphere).
    bool addGenerators() {
        // The texture tag goes on the generator, not on its child Box.
        HostObject* smooth =
            object(HostType::kSubdivisionGenerator, "Smooth Box", Vector(-250, 60, 150));
        HostObject* box = object(HostType::kCube, "Box", Vector(0, 0, 0), smooth);
        if (box == nullptr || textureTag(smooth, frosted_) == nullptr) {
            return false;
        }
        box->data().setVector(CubeParam::kSize, Vector(100, 100, 100));
        // The Twist deformer is a child of the sphere it twists; 16 segments give it enough points
        // to bend.
        HostObject* twisted = object(HostType::kSphere, "Twisted Sphere", Vector(250, 60, 150));
        HostObject* twist = object(HostType::kTwistDeformer, "Twist", Vector(0, 0, 0), twisted);
        if (twist == nullptr || textureTag(twisted, glass_) == nullptr) {
            return false;
        }
        twisted->data().setReal(SphereParam::kRadius, 50.0f);
        twisted->data().setInt(SphereParam::kSegments, 16);
        twist->data().setReal(TwistDeformerParam::kAnglePerUnit, 0.02f);
        return true;
    }

    // The cube once more, elsewhere, and a group of crates placed twice more: the instances'
    // models reuse the meshes their objects wrote.
    bool addInstances() {
        // Created before the Crates group, so the instance's link to cube_ refers to an object
        // that already exists.
        HostObject* instance =
            object(PluginNode::kInstance, "Cube Instance", Vector(-150, 50, -200));
        HostObject* crates = object(HostType::kNull, "Crates", Vector(-300, 0, -100));
        HostObject* crate = object(HostType::kCube, "Crate", Vector(0, 25, 0), crates);
        HostObject* lid = object(HostType::kCube, "Small Crate", Vector(0, 65, 0), crates);
        if (instance == nullptr || crate == nullptr || lid == nullptr ||
            textureTag(crate, gold_) == nullptr || textureTag(lid, brick_) == nullptr) {
            return false;
        }
        instance->data().setLink(PluginNode::kInstanceLink, cube_);
        crate->data().setVector(CubeParam::kSize, Vector(50, 50, 50));
        lid->data().setVector(CubeParam::kSize, Vector(30, 30, 30));
        // The two extra copies of the group stand 100 and 200 along z from the group itself.
        for (const Vector& at : {Vector(-300, 0, 0), Vector(-300, 0, 100)}) {
            HostObject* more = object(PluginNode::kInstance, "Crates Instance", at);
            if (more == nullptr) {
                return false;
            }
            more->data().setLink(PluginNode::kInstanceLink, crates);
        }
        return true;
    }

    // A parent the renderer does not see, whose child says it is seen: only the child is
    // written.
    bool addHiddenParent() {
        // The parent's render visibility is Off and the child's is On, so only the child should
        // appear in the render.
        HostObject* parent = object(HostType::kCube, "Hidden Parent", Vector(300, 25, -150));
        HostObject* child = object(HostType::kCube, "Visible Child", Vector(0, 60, 0), parent);
        if (child == nullptr || textureTag(parent, plastic_) == nullptr ||
            textureTag(child, plaster_) == nullptr) {
            return false;
        }
        parent->setRenderVisibility(HostVisibility::Off);
        child->setRenderVisibility(HostVisibility::On);
        parent->data().setVector(CubeParam::kSize, Vector(50, 50, 50));
        child->data().setVector(CubeParam::kSize, Vector(30, 30, 30));
        return true;
    }

    // Lights of every kind the renderer takes, each with the renderer's light tag: a point light;
    // a spot light shining down through the demo's own light profile; an area light over the
    // props whose tag gives its luminous flux. Then a glowing tube on its own light layer, and
    // the null the sun shines from.
    bool addLights() {
        // Every light and the tube are created before anything is checked; the single condition
        // below checks each of them, directly or through its tags.
        HostObject* key = object(HostType::kLight, "Key Light", Vector(-200, 300, -200));
        HostObject* spot = object(HostType::kLight, "Spot Light", Vector(150, 350, -50));
        HostObject* area = object(HostType::kLight, "Area Light", Vector(0, 450, 0));
        HostObject* tube = object(HostType::kCube, "Neon Tube", Vector(0, 250, 300));
        sun_ = object(HostType::kNull, "Sun", Vector(10, 10, 0));
        HostTag* spotTag = tag(spot, PluginNode::kLightTag);
        HostTag* areaTag = tag(area, PluginNode::kLightTag);
        if (sun_ == nullptr || tag(key, PluginNode::kLightTag) == nullptr || spotTag == nullptr ||
            areaTag == nullptr || textureTag(tube, neon_) == nullptr) {
            return false;
        }
        // Lights shine along their z axis: turned to face the floor.
        for (HostObject* light : {spot, area}) {
            // A rotation by a quarter turn in the second component turns each light's z axis to
            // face the floor; copying the old offset keeps the light where it was placed.
            HostMatrix m = rotationMatrix(Vector(0, kPi / 2, 0));
            m.off = light->localMatrix().off;
            light->setLocalMatrix(m);
        }
        spot->data().setInt(HostLightParam::kType, HostLightType::kSpot);
        area->data().setInt(HostLightParam::kType, HostLightType::kArea);
        spotTag->data().setBool(LightTagParam::kUseIes, true);
        spotTag->data().setFilename(LightTagParam::kIesFile, demoFile(DemoFile::kSpotProfile));
        HostContainer& panel = areaTag->data();
        panel.setBool(LightTagParam::kEmissionScale, true);
        panel.setInt(LightTagParam::kMeasure, LightTagParam::kLuminousFlux);
        // With emission scaling on and the luminous-flux measure chosen, the area light is given
        // as 1500 in that measure.
        panel.setReal(LightTagParam::kMeasureValue, 1500.0f);
        // A long thin box, 200 by 10 by 10, lit by the neon material.
        tube->data().setVector(CubeParam::kSize, Vector(200, 10, 10));
        return true;
    }

    // A camera looking down at the props through a renderer lens: f/5.6, diffraction by the
    // aperture with an obstacle map, and a render region. The view looks through it.
    bool addCamera() {
        HostObject* camera = object(HostType::kCamera, "Camera", Vector(0, 150, -600));
        HostTag* lens = tag(camera, PluginNode::kCameraTag);
        if (lens == nullptr) {
            return false;
        }
        // The camera stands 150 up and 600 back, so atan2(150, 600) ≈ 0.245 rad, about 14 degrees,
        // tilts it down onto the origin.
        HostMatrix m = rotationMatrix(Vector(0, std::atan2(150.0f, 600.0f), 0));
        m.off = camera->localMatrix().off;
        camera->setLocalMatrix(m);
        HostContainer& d = lens->data();
        d.setInt(CameraTagParam::kFStop, CameraTagParam::kF5_6);
        d.setInt(CameraTagParam::kDiffraction, CameraTagParam::kDiffractionAperture);
        d.setBool(CameraTagParam::kObstacleMapEnable, true);
        d.setFilename(CameraTagParam::kObstacleMap, demoFile(DemoFile::kObstacleMap));
        d.setBool(CameraTagParam::kRenderRegion, true);
        // The region spans x from 100 to 700 and y from 100 to 500.
        d.setInt(CameraTagParam::kRegionX1, 100);
        d.setInt(CameraTagParam::kRegionX2, 700);
        d.setInt(CameraTagParam::kRegionY1, 100);
        d.setInt(CameraTagParam::kRegionY2, 500);
        // The scene camera is set on the view only after the lens tag has been added.
        doc_->view().setSceneCamera(camera);
        return true;
    }

    // The renderer's settings in the active render data: sun and sky with the sun towards the
    // sun null, and four render threads.
    bool addRenderSettings() {
        // A null render data gets the same message as a failed node creation.
        HRenderData* renderData = doc_->renderData();
        std::unique_ptr<HostVideoPost> created = host_.createVideoPost(PluginNode::kRenderSettings);
        if (renderData == nullptr || !created) {
            return failed("the render-settings node");
        }
        HostContainer& d = created->data();
        d.setInt(RenderSettingsParam::kEnvironment, RenderSettingsParam::kSunAndSky);
        d.setLink(RenderSettingsParam::kSunObject, sun_);
        // Automatic threads are turned off so that the thread count of 4 takes effect.
        d.setBool(RenderSettingsParam::kAutoThreads, false);
        d.setInt(RenderSettingsParam::kNumThreads, 4);
        return renderData->insertVideoPost(std::move(created), nullptr) != nullptr;
    }

    // The renderer's definition of every material, kept in a material group.
    bool addMaterialHelpers() {
        // Every helper is created as a child of this group, in the order of the calls below.
        group_ = object(PluginNode::kMaterialGroup, "Materials", Vector(0, 0, 0));
        if (group_ == nullptr) {
            return false;
        }
        HostContainer* h = nullptr;
        // After each helper() call, h points at that helper's container, so the settings right
        // after a call apply to that helper only: kUseNkData, for example, goes to Chrome's.
        const auto helper = [&](HostMaterial* material, int32_t type) {
            HostObject* o =
                object(PluginNode::kMaterialHelper, material->name(), Vector(0, 0, 0), group_);
            if (o == nullptr) {
                return false;
            }
            h = &o->data();
            h->setLink(HelperParam::kMaterial, material);
            h->setInt(HelperParam::kType, type);
            // As the helper takes it over from its material when a user links it.
            h->setVector(HelperParam::kColour,
                         material->data().getVector(HostMaterialParam::kColour));
            return true;
        };
        // The blend comes before its parts, which the scene still has to hold first.
        if (!helper(mix_, HelperParam::kBlend)) {
            return false;
        }
        // Mix blends Brick with Plaster at 0.25.
        h->setLink(HelperParam::kBlendA, brick_);
        h->setLink(HelperParam::kBlendB, plaster_);
        h->setReal(HelperParam::kBlendAmount, 0.25f);
        if (!helper(plastic_, HelperParam::kDiffuse) || !helper(plaster_, HelperParam::kDiffuse) ||
            !helper(brick_, HelperParam::kOrenNayar)) {
            return false;
        }
        if (!helper(chrome_, HelperParam::kPhong)) {
            return false;
        }
        h->setBool(HelperParam::kUseNkData, true);
        if (!helper(glass_, HelperParam::kSpecular)) {
            return false;
        }
        h->setVector(HelperParam::kAbsorptionColour, Vector(0.2f, 0.5f, 1.0f));
        h->setReal(HelperParam::kAbsorptionScale, 3.0f);
        if (!helper(frosted_, HelperParam::kGlossyTransparent)) {
            return false;
        }
        // These settings go to Frosted's helper, the last one helper() created.
        h->setBool(HelperParam::kSubsurfaceScattering, true);
        h->setInt(HelperParam::kPhaseFunction, HelperParam::kPhaseHenyeyGreenstein);
        h->setInt(HelperParam::kGType, HelperParam::kGRgb);
        if (!helper(skin_, HelperParam::kSpecular)) {
            return false;
        }
        // Skin's helper gets the epidermis medium type.
        h->setInt(HelperParam::kMediumType, HelperParam::kMediumEpidermis);
        if (!helper(neon_, HelperParam::kDiffuse)) {
            return false;
        }
        // Neon glows as a blackbody on light layer 1, scaled to a luminous flux of 800.
        h->setBool(HelperParam::kEmission, true);
        h->setInt(HelperParam::kEmissionType, HelperParam::kEmissionBlackbody);
        h->setInt(HelperParam::kEmissionLayer, 1);
        h->setInt(HelperParam::kEmissionScaleMeasure, HelperParam::kLuminousFlux);
        h->setReal(HelperParam::kEmissionScaleValue, 800.0f);
        if (!helper(marble_, HelperParam::kDiffuse) || !helper(gold_, HelperParam::kInclude)) {
            return false;
        }
        // Gold is the last helper, so this include file goes to Gold's helper.
        h->setFilename(HelperParam::kIncludeFile, demoFile(DemoFile::kGold));
        return true;
    }

    // Both host_ and error_ must outlive the builder.
    HeadlessHost& host_;
    std::string& error_;
    HostFilename folder_;
    // Moved out by build() on success; until then the builder owns every node it creates.
    std::unique_ptr<HDocument> doc_;
    // The materials, kept so that later steps can link to them; null until addMaterials sets them.
    HostMaterial* plastic_ = nullptr;
    HostMaterial* plaster_ = nullptr;
    HostMaterial* brick_ = nullptr;
    HostMaterial* chrome_ = nullptr;
    HostMaterial* glass_ = nullptr;
    HostMaterial* frosted_ = nullptr;
    HostMaterial* skin_ = nullptr;
    HostMaterial* mix_ = nullptr;
    HostMaterial* neon_ = nullptr;
    HostMaterial* marble_ = nullptr;
    HostMaterial* gold_ = nullptr;
    // Kept for the links that later steps make: cube_ for the cube instance, sun_ for the sun
    // direction, group_ as the helpers' parent.
    HostObject* cube_ = nullptr;
    HostObject* sun_ = nullptr;
    HostObject* group_ = nullptr;
};

} // namespace

std::unique_ptr<HDocument> buildDemoDocument(HeadlessHost& host, std::string& error,
                                             const HostFilename& folder) {
    // The builder is local; the caller owns the document it returns, or gets null with error set.
    DemoBuilder builder(host, error, folder);
    return builder.build();
}

} // namespace headless
