// The material helper in the host: its attribute layout for every type and option, its name, the
// status of its texture channels, the include list and the colour it shows in its host material.
#include "helper_fixture.h"

#include "objects/material_helper_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/node.h"

#include <functional>
#include <vector>

namespace objecttest {
namespace {

using Setup = std::function<void(HostContainer&)>;

// One layout check: setup is applied to the data of a fresh diffuse helper, then each id in shown
// must be an entry that is not hidden and each id in hidden an entry that is.
struct LayoutCase {
    const char* what;
    Setup setup;
    std::vector<int32_t> shown;
    std::vector<int32_t> hidden;
};

// Sets MATHELPER_TYPE.
Setup type(int32_t t) {
    return [t](HostContainer& d) { d.setInt(MATHELPER_TYPE, t); };
}

// Runs a and then b on the same container, so b wins where both write the same id.
Setup with(Setup a, Setup b) {
    return [a, b](HostContainer& d) {
        a(d);
        b(d);
    };
}

Setup setInt(int32_t id, int32_t v) {
    return [id, v](HostContainer& d) { d.setInt(id, v); };
}

Setup setBool(int32_t id, bool v) {
    return [id, v](HostContainer& d) { d.setBool(id, v); };
}

class MaterialHelperTest : public HelperTest {};

TEST_F(MaterialHelperTest, NewHelperIsDiffuseWithEmissionDetailsHidden) {
    HostObject* helper = addHelper(addMaterial("Paint"), MATHELPER_TYPE_DIFFUSE);
    // Clearing the data and calling init again leaves the helper with only the values init writes.
    helper->data() = HostContainer();
    ASSERT_TRUE(helper->pluginData()->init(helper));
    // init ran on empty data, so the material link is restored afterwards, before the layout is
    // built.
    helper->data().setLink(MATHELPER_MATERIAL, doc().firstMaterial());
    const auto d = describe(*helper);
    ASSERT_NE(d, nullptr);
    for (const int32_t id :
         {MATHELPER_ALBEDO_GROUP, MATHELPER_RANDOM_TRIANGLE_COLOURS, MATHELPER_EMISSION_GROUP,
          MATHELPER_TEXTURES_GROUP, MATHELPER_CHANNEL_STATUS_GROUP}) {
        EXPECT_TRUE(d->isShown(id)) << id;
    }
    for (const int32_t id :
         {MATHELPER_MEDIUM_GROUP, MATHELPER_EMISSION_SPECTRUM_GROUP, MATHELPER_EMISSION_SCALE_GROUP,
          MATHELPER_PREVIEW_FILE, MATHELPER_PHONG_GROUP, MATHELPER_INCLUDE_GROUP}) {
        EXPECT_FALSE(d->isShown(id)) << id;
    }
}

TEST_F(MaterialHelperTest, LayoutFollowsTypeAndOptions) {
    // Cases without type() keep the diffuse type addHelper gives, and a with() case tests an
    // option on top of a type. An empty shown list means the case only checks what it hides.
    const LayoutCase cases[] = {
        {"diffuse",
         type(1003),
         {1007, 1228, 1131, 1220, 1221},
         {1223, 1222, 1008, 1009, 1224, 1012, 1219, 1031}},
        {"oren_nayar",
         type(1101),
         {1007, 1223, 1131, 1220, 1221},
         {1222, 1008, 1009, 1224, 1012, 1219, 1031, 1228}},
        {"phong",
         type(1004),
         {1222, 1008, 1007, 1016, 1105, 1131, 1220, 1221},
         {1223, 1009, 1224, 1012, 1219, 1031, 1228, 1019}},
        {"phong with n,k data",
         with(type(1004), setBool(MATHELPER_USE_NK_DATA, true)),
         {1222, 1008, 1019},
         {1007, 1016, 1105}},
        {"specular",
         type(1005),
         {1009, 1031, 1131, 1220, 1221},
         {1007, 1223, 1222, 1008, 1224, 1012, 1219, 1228}},
        {"glossy_transparent",
         type(1006),
         {1222, 1031, 1131, 1220, 1221},
         {1007, 1223, 1008, 1009, 1224, 1012, 1219, 1228}},
        {"diffuse_transmitter",
         type(1023),
         {1007, 1131, 1220, 1221},
         {1223, 1222, 1008, 1009, 1224, 1012, 1219, 1031, 1228}},
        {"blend",
         type(1030),
         {1224, 1012},
         {1007, 1223, 1222, 1008, 1009, 1219, 1031, 1228, 1131, 1220, 1221}},
        {"include",
         type(1132),
         {1219},
         {1007, 1223, 1222, 1008, 1009, 1224, 1012, 1031, 1228, 1131, 1220, 1221}},
        {"emission off", setBool(MATHELPER_EMISSION, false), {1131}, {1133, 1238}},
        {"emission rgb",
         setBool(MATHELPER_EMISSION, true),
         {1131, 1133, 1238, 1141},
         {1145, 1147, 1150, 1155}},
        {"emission uniform",
         with(setBool(MATHELPER_EMISSION, true), setInt(MATHELPER_EMISSION_TYPE, 1137)),
         {1145},
         {1141, 1147, 1150, 1155}},
        {"emission blackbody",
         with(setBool(MATHELPER_EMISSION, true), setInt(MATHELPER_EMISSION_TYPE, 1138)),
         {1147},
         {1141, 1145, 1150, 1155}},
        {"emission tabulated",
         with(setBool(MATHELPER_EMISSION, true), setInt(MATHELPER_EMISSION_TYPE, 1139)),
         {1150},
         {1141, 1145, 1147, 1155}},
        {"emission peak",
         with(setBool(MATHELPER_EMISSION, true), setInt(MATHELPER_EMISSION_TYPE, 1140)),
         {1155},
         {1141, 1145, 1147, 1150}},
        {"emission of an unknown spectrum keeps the resource's state",
         with(setBool(MATHELPER_EMISSION, true), setInt(MATHELPER_EMISSION_TYPE, 4711)),
         {},
         {1141, 1145, 1147, 1150, 1155}},
        {"emission of a blend", with(type(1030), setBool(MATHELPER_EMISSION, true)), {}, {1131}},
        {"no emission scale", setInt(MATHELPER_EMISSION_SCALE_MEASURE, 1235), {}, {1230}},
        {"emission scale", setInt(MATHELPER_EMISSION_SCALE_MEASURE, 1231), {1230}, {}},
        {"light profile", setBool(MATHELPER_USE_IES, true), {1237}, {}},
        {"no light profile", setBool(MATHELPER_USE_IES, false), {}, {1237}},
        {"absorption peak",
         setInt(MATHELPER_ABSORPTION_TYPE, 1043),
         {1050},
         {1048, 1047, 1049, 1121}},
        {"absorption rgb",
         setInt(MATHELPER_ABSORPTION_TYPE, 1044),
         {1048},
         {1050, 1047, 1049, 1121}},
        {"absorption blackbody",
         setInt(MATHELPER_ABSORPTION_TYPE, 1045),
         {1047},
         {1050, 1048, 1049, 1121}},
        {"absorption uniform",
         setInt(MATHELPER_ABSORPTION_TYPE, 1046),
         {1049},
         {1050, 1048, 1047, 1121}},
        {"absorption tabulated",
         setInt(MATHELPER_ABSORPTION_TYPE, 1120),
         {1121},
         {1050, 1048, 1047, 1049}},
        {"scattering peak",
         setInt(MATHELPER_SCATTERING_TYPE, 1057),
         {1064},
         {1062, 1061, 1063, 1115}},
        {"scattering rgb",
         setInt(MATHELPER_SCATTERING_TYPE, 1058),
         {1062},
         {1064, 1061, 1063, 1115}},
        {"scattering blackbody",
         setInt(MATHELPER_SCATTERING_TYPE, 1059),
         {1061},
         {1064, 1062, 1063, 1115}},
        {"scattering uniform",
         setInt(MATHELPER_SCATTERING_TYPE, 1060),
         {1063},
         {1064, 1062, 1061, 1115}},
        {"scattering tabulated",
         setInt(MATHELPER_SCATTERING_TYPE, 1114),
         {1115},
         {1064, 1062, 1061, 1063}},
        {"uniform phase function", setInt(MATHELPER_PHASE_FUNCTION, 1071), {}, {1073}},
        {"Henyey-Greenstein with uniform g",
         setInt(MATHELPER_PHASE_FUNCTION, 1072),
         {1073, 1074},
         {1112}},
        {"Henyey-Greenstein with rgb g",
         with(setInt(MATHELPER_PHASE_FUNCTION, 1072), setInt(MATHELPER_G_TYPE, 1108)),
         {1073, 1112},
         {1074}},
        {"basic medium", setInt(MATHELPER_MEDIUM_TYPE, 1033), {1036}, {1037, 1038}},
        {"dermis", setInt(MATHELPER_MEDIUM_TYPE, 1034), {1037}, {1036, 1038}},
        {"epidermis", setInt(MATHELPER_MEDIUM_TYPE, 1035), {1038}, {1036, 1037}},
        {"subsurface scattering", setBool(MATHELPER_SUBSURFACE_SCATTERING, true), {1079}, {}},
        {"no subsurface scattering", setBool(MATHELPER_SUBSURFACE_SCATTERING, false), {}, {1079}},
        {"the preview file", setBool(MATHELPER_EMISSION, true), {}, {1097}},
    };
    // One material serves every case; each case gets its own helper, removed at the end, so no
    // setting carries over into the next case.
    HostMaterial* material = addMaterial("Paint");
    for (const LayoutCase& c : cases) {
        HostObject* helper = addHelper(material, MATHELPER_TYPE_DIFFUSE);
        c.setup(helper->data());
        const auto d = describe(*helper);
        // ASSERT ends the whole test at the first case without a layout and names that case.
        ASSERT_NE(d, nullptr) << c.what;
        for (const int32_t id : c.shown) {
            // The entry must exist before its hidden state is checked; a missing one ends the
            // test.
            ASSERT_TRUE(d->hasEntry(id)) << c.what << ": " << id;
            EXPECT_FALSE(d->isHidden(id)) << c.what << ": " << id << " should be shown";
        }
        for (const int32_t id : c.hidden) {
            ASSERT_TRUE(d->hasEntry(id)) << c.what << ": " << id;
            EXPECT_TRUE(d->isHidden(id)) << c.what << ": " << id << " should be hidden";
        }
        helper->remove();
    }
}

TEST_F(MaterialHelperTest, TakesItsHostMaterialsNameAtTheNextMessage) {
    HostMaterial* material = addMaterial("Paint");
    HostObject* helper = addHelper(material, MATHELPER_TYPE_DIFFUSE);
    material->setName("Wet paint");
    // Renaming the material leaves the helper's name alone until a message reaches the helper.
    EXPECT_EQ(helper->name(), "Paint");
    EXPECT_TRUE(helper->message(12345));
    EXPECT_EQ(helper->name(), "Wet paint");

    // Without a material (or with one that is gone) the name stays.
    HostObject* loose = addHelper(nullptr, MATHELPER_TYPE_DIFFUSE);
    loose->setName("Mine");
    EXPECT_TRUE(loose->message(12345));
    EXPECT_EQ(loose->name(), "Mine");
}

// status is the text both the albedo and the bump status must read, and groupShown tells whether
// both of their texture groups are shown.
struct StatusCase {
    const char* what;
    // 0 none, 1 bitmap, 2 shader-language shader, 3 another shader.
    int shader;
    bool channelOn;
    const char* status;
    bool groupShown;
};

// A shader type with no behaviour of its own, registered under id 1099999 so a channel can hold a
// shader that is neither a bitmap nor a ZSL shader.
class OtherShader : public ShaderData {};

TEST_F(MaterialHelperTest, ChannelStatusTellsWhatTheChannelCarries) {
    ShaderRegistration other;
    other.id = 1099999;
    other.name = "other";
    other.allocator = [] { return std::unique_ptr<NodeData>(std::make_unique<OtherShader>()); };
    // Registration must succeed, or case 3 has no shader to create.
    ASSERT_TRUE(host_.registerShader(std::move(other)));
    const StatusCase cases[] = {
        {"bitmap", 1, true, "Texture", true},
        {"bitmap in a switched-off channel", 1, false, "Texture - disabled", true},
        {"shader-language shader", 2, true, "ZSL Shader", false},
        {"shader-language shader switched off", 2, false, "ZSL Shader - disabled", false},
        {"another shader", 3, true, "Unsupported", false},
        {"no shader", 0, true, "none", false},
        {"no shader, channel off", 0, false, "none", false},
    };
    for (const StatusCase& c : cases) {
        HostMaterial* material = addMaterial(c.what);
        // Each case fills channel 0 of its own new material with a shader of the kind it names, or
        // leaves it empty.
        if (c.shader == 1) {
            addBitmap(material, MATHELPER_CHANNEL_0, "brick.png");
        } else if (c.shader == 2) {
            addZslShader(material, MATHELPER_CHANNEL_0, "code");
        } else if (c.shader == 3) {
            // The shader is inserted into the material and linked through the material's first
            // shader parameter.
            HostShader* s = material->insertShader(host_.createShader(1099999));
            material->setParameter(HostMaterialParam::kFirstShaderLink,
                                   HostValue(HostLink{s->uid()}));
        }
        // The channel is switched on or off only after its shader is in place.
        material->setChannelEnabled(0, c.channelOn);
        HostObject* helper = addHelper(material, MATHELPER_TYPE_DIFFUSE);
        // The bump property reads the same colour channel too.
        helper->data().setInt(MATHELPER_BUMP_CHANNEL, MATHELPER_CHANNEL_0);
        const auto d = describe(*helper);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(helper->data().getString(MATHELPER_ALBEDO_STATUS), c.status) << c.what;
        EXPECT_EQ(helper->data().getString(MATHELPER_BUMP_STATUS), c.status) << c.what;
        // Only the bitmap cases show the texture groups, whether or not the channel is on.
        EXPECT_EQ(!d->isHidden(MATHELPER_ALBEDO_TEXTURE_GROUP), c.groupShown) << c.what;
        EXPECT_EQ(!d->isHidden(MATHELPER_BUMP_TEXTURE_GROUP), c.groupShown) << c.what;
        // Channels that carry nothing.
        EXPECT_EQ(helper->data().getString(MATHELPER_DISPLACEMENT_STATUS), "none") << c.what;
        EXPECT_TRUE(d->isHidden(MATHELPER_DISPLACEMENT_TEXTURE_GROUP)) << c.what;
    }
}

TEST_F(MaterialHelperTest, WithoutAMaterialEveryChannelSaysSo) {
    HostObject* helper = addHelper(nullptr, MATHELPER_TYPE_DIFFUSE);
    ASSERT_NE(describe(*helper), nullptr);
    // All seven status strings read the same text when no material is linked.
    for (const int32_t id :
         {MATHELPER_ALBEDO_STATUS, MATHELPER_BLEND_STATUS, MATHELPER_EXTRA_STATUS,
          MATHELPER_EXPONENT_STATUS, MATHELPER_BUMP_STATUS, MATHELPER_DISPLACEMENT_STATUS,
          MATHELPER_EMISSION_STATUS}) {
        EXPECT_EQ(helper->data().getString(id), "no material applied") << id;
    }
}

// Four materials and a texture; the second material has no name, so the include list must offer
// the three named ones (Gold, Silver and Copper) in file order.
const char* const kThreeMaterials = "<scenedata>"
                                    "<material><name>Gold</name><null_material/></material>"
                                    "<material><null_material/></material>"
                                    "<material><name>Silver</name><null_material/></material>"
                                    "<texture/>"
                                    "<material><name>Copper</name><null_material/></material>"
                                    "</scenedata>";

TEST_F(MaterialHelperTest, IncludeListOffersTheFilesMaterials) {
    writeNativeFile(driveC() / "lib" / "metals.zvm", kThreeMaterials);
    HostMaterial* material = addMaterial("Metal");
    HostObject* helper = addHelper(material, MATHELPER_TYPE_INCLUDE);
    helper->data().setFilename(MATHELPER_INCLUDE_FILE, HostFilename("C:\\lib\\metals.zvm"));

    // stored is written to MATHELPER_INCLUDE_MATERIAL, value is what it must hold after the build,
    // and name is what the host material must then be called.
    struct {
        int32_t stored, value;
        const char* name;
    } const cases[] = {
        {70001, 70001, "Silver"}, {70000, 70000, "Gold"}, {70002, 70002, "Copper"},
        {70003, 70000, "Gold"},   {69999, 70000, "Gold"}, {0, 70000, "Gold"},
    };
    for (const auto& c : cases) {
        helper->data().setInt(MATHELPER_INCLUDE_MATERIAL, c.stored);
        // Each pass rebuilds the layout, which reads the file again and renames the material.
        const auto d = describe(*helper);
        ASSERT_NE(d, nullptr);
        const headless::DescriptionEntry* list = d->entry(MATHELPER_INCLUDE_MATERIAL);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->kind, "cycle");
        EXPECT_EQ(list->label, "Material");
        ASSERT_EQ(list->choices.size(), 3u);
        EXPECT_EQ(list->choices[0].value, 70000);
        EXPECT_EQ(list->choices[0].label, "Gold");
        EXPECT_EQ(list->choices[1].value, 70001);
        EXPECT_EQ(list->choices[1].label, "Silver");
        EXPECT_EQ(list->choices[2].value, 70002);
        EXPECT_EQ(list->choices[2].label, "Copper");
        EXPECT_EQ(helper->data().getInt(MATHELPER_INCLUDE_MATERIAL), c.value) << c.stored;
        EXPECT_EQ(material->name(), c.name) << c.stored;
    }
    // The helper follows at its next message.
    helper->message(0);
    EXPECT_EQ(helper->name(), "Gold");
}

TEST_F(MaterialHelperTest, IncludeListOfAFileWithoutMaterials) {
    writeNativeFile(driveC() / "lib" / "empty.zvm", "<scenedata><texture/></scenedata>");
    // Its elements are never closed.
    writeNativeFile(driveC() / "lib" / "broken.zvm", "<scenedata><material><name>A</name>");
    // Its root element is not scenedata.
    writeNativeFile(driveC() / "lib" / "other.zvm",
                    "<scene><material><name>A</name></material></scene>");
    HostMaterial* material = addMaterial("Metal");
    // A missing file and an empty file name are treated the same as a file without materials.
    for (const char* file : {"C:\\lib\\empty.zvm", "C:\\lib\\broken.zvm", "C:\\lib\\other.zvm",
                             "C:\\lib\\missing.zvm", ""}) {
        HostObject* helper = addHelper(material, MATHELPER_TYPE_INCLUDE);
        helper->data().setFilename(MATHELPER_INCLUDE_FILE, HostFilename(file));
        // A value from the non-empty case is stored first, to show that it is reset to 0.
        helper->data().setInt(MATHELPER_INCLUDE_MATERIAL, 70000);
        const auto d = describe(*helper);
        ASSERT_NE(d, nullptr) << file;
        const headless::DescriptionEntry* list = d->entry(MATHELPER_INCLUDE_MATERIAL);
        ASSERT_EQ(list->choices.size(), 1u) << file;
        EXPECT_EQ(list->choices[0].value, 0);
        EXPECT_EQ(list->choices[0].label, "No materials found");
        EXPECT_EQ(helper->data().getInt(MATHELPER_INCLUDE_MATERIAL), 0) << file;
        EXPECT_EQ(material->name(), "Metal") << file;
    }
}

TEST_F(MaterialHelperTest, IncludedArchiveIsUnpackedOnce) {
    // The fake renderer's --unpack writes kThreeMaterials as gold.zvm in the target folder.
    installFakeRenderer(kThreeMaterials);
    // The host's sleep is set to wait for started programs, and the checks right after describe
    // depend on that.
    host_.setSleepWaitsForPrograms(true);
    writeNativeFile(driveC() / "lib" / "metals.pzvm", "packed");
    HostMaterial* material = addMaterial("Metal");
    HostObject* helper = addHelper(material, MATHELPER_TYPE_INCLUDE);
    helper->data().setFilename(MATHELPER_INCLUDE_FILE, HostFilename("C:\\lib\\metals.pzvm"));
    helper->data().setInt(MATHELPER_INCLUDE_MATERIAL, 70002);

    // The timer is read before the build, because the unpack folder is named after it, as the
    // expected paths show.
    const int32_t timer = host_.timerMs();
    ASSERT_NE(describe(*helper), nullptr);
    const std::string folder = "C:\\plugin\\presets\\materials\\" + std::to_string(timer);
    // The include file now points at the unpacked gold.zvm, and the stored 70002 picks Copper, the
    // third named material.
    EXPECT_EQ(helper->data().getFilename(MATHELPER_INCLUDE_FILE).text(), folder + "\\gold.zvm");
    EXPECT_EQ(material->name(), "Copper");
    ASSERT_EQ(host_.scriptRuns().size(), 1u);
    // args.txt holds one argument per line: --unpack, the archive's native path and the native
    // target folder.
    EXPECT_EQ(readNative(driveC() / "zarvex" / "args.txt"),
              "--unpack\n" + (driveC() / "lib" / "metals.pzvm").string() + "\n" +
                  (driveC() / "plugin" / "presets" / "materials" / std::to_string(timer)).string() +
                  "\n");

    // A second build must not start another unpack.
    ASSERT_NE(describe(*helper), nullptr);
    EXPECT_EQ(host_.scriptRuns().size(), 1u);
}

TEST_F(MaterialHelperTest, FailedUnpackKeepsTheArchiveAndIsNotRepeated) {
    // Without unpacked content, --unpack only records its arguments and writes no gold.zvm.
    installFakeRenderer();
    host_.setSleepWaitsForPrograms(true);
    writeNativeFile(driveC() / "lib" / "metals.pzvm", "packed");
    HostObject* helper = addHelper(addMaterial("Metal"), MATHELPER_TYPE_INCLUDE);
    helper->data().setFilename(MATHELPER_INCLUDE_FILE, HostFilename("C:\\lib\\metals.pzvm"));
    // Both builds keep the archive path and an empty list, yet only one script run may happen
    // across them.
    for (int build = 0; build < 2; ++build) {
        const auto d = describe(*helper);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(helper->data().getFilename(MATHELPER_INCLUDE_FILE).text(),
                  "C:\\lib\\metals.pzvm");
        EXPECT_EQ(d->entry(MATHELPER_INCLUDE_MATERIAL)->choices.at(0).label, "No materials found");
        EXPECT_EQ(helper->data().getInt(MATHELPER_INCLUDE_MATERIAL), 0);
    }
    EXPECT_EQ(host_.scriptRuns().size(), 1u);
}

// colour is the host material's expected colour. transparency, reflection, specular and refraction
// are the expected states of channels 2, 3 and 8 and of the refraction switch, with 1 for on.
// refractionIndex and reflectionStrength are expected values, or -1 to require the value from
// before the build.
struct MirrorCase {
    const char* what;
    Setup setup;
    Vector colour;
    // -1 for a channel or switch left alone.
    int transparency, reflection, specular, refraction;
    Real refractionIndex, reflectionStrength;
};

TEST_F(MaterialHelperTest, MirrorsItsColourIntoTheHostMaterial) {
    const Vector albedo(0.2f, 0.4f, 0.6f);
    const Vector absorption(0.9f, 0.5f, 0.1f);
    const Vector white(1, 1, 1);
    // Diffuse-like types and phong mirror the albedo, the specular cases the absorption colour,
    // and glossy_transparent and blend white. The transparent specular takes the medium IOR 1.5 as
    // its refraction index, and the reflecting one sets a reflection strength of 0.03.
    const MirrorCase cases[] = {
        {"diffuse", type(1003), albedo, 0, -1, 0, 0, -1, -1},
        {"oren_nayar", type(1101), albedo, 0, -1, 0, 0, -1, -1},
        {"diffuse_transmitter", type(1023), albedo, 0, -1, 0, 0, -1, -1},
        {"phong", type(1004), albedo, 0, -1, 1, 0, -1, -1},
        {"transparent specular", type(1005), absorption, 1, 0, 1, 1, 1.5f, -1},
        {"reflecting specular", with(type(1005), setBool(MATHELPER_TRANSPARENT, false)), absorption,
         0, 1, 1, -1, -1, 0.03f},
        {"glossy_transparent", type(1006), white, 1, -1, 1, 1, 1.5f, -1},
        {"blend", type(1030), white, 0, -1, 0, 0, -1, -1},
    };
    for (const MirrorCase& c : cases) {
        HostMaterial* material = addMaterial(c.what);
        // Every switch starts the other way round, so that each write shows.
        material->setChannelEnabled(2, true);
        material->setChannelEnabled(3, true);
        material->setChannelEnabled(8, false);
        material->data().setBool(HostMaterialParam::kRefraction, true);
        material->data().setReal(HostMaterialParam::kBrightness, 0.25f);
        HostObject* helper = addHelper(material, MATHELPER_TYPE_DIFFUSE);
        helper->data().setVector(MATHELPER_COLOUR, albedo);
        helper->data().setVector(MATHELPER_ABSORPTION_COLOUR, absorption);
        helper->data().setReal(MATHELPER_MEDIUM_IOR, 1.5f);
        c.setup(helper->data());
        // Where a case expects a switch or channel on, it starts off instead, so only the helper's
        // write can turn it on.
        if (c.refraction == 1) {
            material->data().setBool(HostMaterialParam::kRefraction, false);
        }
        if (c.transparency == 1) {
            material->setChannelEnabled(2, false);
        }
        if (c.reflection == 1) {
            material->setChannelEnabled(3, false);
        }
        // The refresh count before the build, to require exactly one more afterwards.
        const int refreshes = int(host_.refreshes().size());
        // What the helper does not mirror keeps the host material's own value.
        const Real indexBefore = material->data().getReal(HostMaterialParam::kRefractionIndex);
        const Real strengthBefore =
            material->data().getReal(HostMaterialParam::kReflectionStrength);
        ASSERT_NE(describe(*helper), nullptr);
        const HostContainer& m = material->data();
        EXPECT_EQ(m.getVector(HostMaterialParam::kColour), c.colour) << c.what;
        // Brightness starts at 0.25 and must become 1 in every case.
        EXPECT_EQ(m.getReal(HostMaterialParam::kBrightness), 1.0f) << c.what;
        if (c.transparency >= 0) {
            EXPECT_EQ(material->channelEnabled(2), c.transparency == 1) << c.what;
        }
        if (c.reflection >= 0) {
            EXPECT_EQ(material->channelEnabled(3), c.reflection == 1) << c.what;
        }
        EXPECT_EQ(material->channelEnabled(8), c.specular == 1) << c.what;
        if (c.refraction >= 0) {
            EXPECT_EQ(m.getBool(HostMaterialParam::kRefraction), c.refraction == 1) << c.what;
        }
        if (c.refractionIndex >= 0) {
            EXPECT_FLOAT_EQ(m.getReal(HostMaterialParam::kRefractionIndex), c.refractionIndex)
                << c.what;
        } else {
            EXPECT_EQ(m.getReal(HostMaterialParam::kRefractionIndex), indexBefore) << c.what;
        }
        if (c.reflectionStrength >= 0) {
            EXPECT_FLOAT_EQ(m.getReal(HostMaterialParam::kReflectionStrength), c.reflectionStrength)
                << c.what;
        } else {
            EXPECT_EQ(m.getReal(HostMaterialParam::kReflectionStrength), strengthBefore) << c.what;
        }
        // The build sends exactly one refresh, and it is of kind Event.
        ASSERT_EQ(int(host_.refreshes().size()), refreshes + 1) << c.what;
        EXPECT_EQ(host_.refreshes().back(), HostRefresh::Event);
    }
}

TEST_F(MaterialHelperTest, MirrorsNothingForAnIncludeOrWhenSwitchedOff) {
    // An include helper with syncing on, and a phong helper with syncing off.
    for (const bool include : {true, false}) {
        HostMaterial* material = addMaterial("Kept");
        // A copy of the material's data before the build, compared whole afterwards.
        const HostContainer before = material->data();
        HostObject* helper =
            addHelper(material, include ? MATHELPER_TYPE_INCLUDE : MATHELPER_TYPE_PHONG);
        helper->data().setBool(MATHELPER_SYNC_HOST_COLOUR, include);
        helper->data().setVector(MATHELPER_COLOUR, Vector(0, 0, 1));
        const int refreshes = int(host_.refreshes().size());
        ASSERT_NE(describe(*helper), nullptr);
        EXPECT_EQ(material->data(), before) << include;
        // An include still tells the host that its material may have changed.
        EXPECT_EQ(int(host_.refreshes().size()), refreshes + (include ? 1 : 0)) << include;
    }
}

TEST_F(MaterialHelperTest, PreviewImageIsABitmapButtonThatStoresNothing) {
    HostObject* helper = addHelper(addMaterial("Paint"), MATHELPER_TYPE_DIFFUSE);
    HostValue value;
    // Reading the preview image gives custom data of type 1001053 while nothing sits in the
    // helper's data.
    ASSERT_TRUE(helper->getParameter(MATHELPER_PREVIEW_IMAGE, value));
    ASSERT_NE(value.get<HostCustomData>(), nullptr);
    EXPECT_EQ(value.get<HostCustomData>()->type, 1001053);
    EXPECT_FALSE(helper->data().has(MATHELPER_PREVIEW_IMAGE));
    // Setting the preview image is accepted, yet it still stores nothing.
    EXPECT_TRUE(helper->setParameter(MATHELPER_PREVIEW_IMAGE, HostValue(int32_t(5))));
    EXPECT_FALSE(helper->data().has(MATHELPER_PREVIEW_IMAGE));
    // Every other parameter is the host's.
    EXPECT_TRUE(helper->setParameter(MATHELPER_COLOUR, HostValue(Vector(1, 0, 0))));
    EXPECT_EQ(helper->data().getVector(MATHELPER_COLOUR), Vector(1, 0, 0));
}

TEST_F(MaterialHelperTest, PrintedLayoutOfEachTypeShowsItsGroups) {
    HostMaterial* material = addMaterial("Paint");
    // shownGroup is a line the printed layout must contain for that type.
    const struct {
        int32_t type;
        const char* shownGroup;
    } cases[] = {{1003, "1007 group MATHELPER_ALBEDO_GROUP \"Albedo\" (shown)"},
                 {1005, "1031 group MATHELPER_MEDIUM_GROUP \"Medium\" (shown)"},
                 {1030, "1012 group MATHELPER_BLEND_GROUP \"Blend\" (shown)"}};
    for (const auto& c : cases) {
        HostObject* helper = addHelper(material, c.type);
        const auto d = describe(*helper);
        ASSERT_NE(d, nullptr);
        const std::string text = headless::printLayout(*d, *helper);
        EXPECT_NE(text.find(c.shownGroup), std::string::npos) << text;
        // The type line must print the helper's current type value.
        EXPECT_NE(text.find("1002 cycle MATHELPER_TYPE \"Type\" = " + std::to_string(c.type)),
                  std::string::npos);
        // Entries inside a hidden group are hidden with it.
        EXPECT_NE(text.find("\n  1104 real MATHELPER_SIGMA \"Sigma\" = 0.2 (hidden)"),
                  std::string::npos)
            << text;
    }
}

} // namespace
} // namespace objecttest
