// "Convert Materials": which helper type a host material becomes and the values derived from it,
// the selection question, and where the helpers go.
#include "fixture.h"

#include "commands/convert_materials.h"
#include "headless/nodes.h"
#include "objects/material_helper_ids.h"
#include "plugin/host/host_ids.h"

#include <cmath>
#include <map>
#include <optional>

namespace {

// One row of the conversion table: how a host material is set up, and what deriveHelperSettings
// must write into the helper.
struct ConversionCase {
    // The row's name is used as the SCOPED_TRACE label.
    const char* name;
    // Channels switched on (besides colour, and without the specular a new material has).
    std::vector<int32_t> channels;
    // Host material parameters set.
    std::map<int32_t, HostValue> material;
    // The MATHELPER_TYPE value the helper must get.
    int32_t type;
    // Helper parameters expected (reals compared to 1e-3 relative, vectors per component).
    std::map<int32_t, HostValue> expected;
    // Helper parameters that must not be set.
    std::vector<int32_t> absent;
};

// Channel indices as passed to setChannelEnabled.
constexpr int32_t kTransparency = 2;
constexpr int32_t kReflection = 3;
constexpr int32_t kBump = 6;
constexpr int32_t kSpecular = 8;

// A function-local static, so the table is built once, on the first call.
const std::vector<ConversionCase>& conversionCases() {
    // The rows' numbers trace as follows. Colour (1, 0.5, 0) at 0.8 gives (0.8, 0.4, 0), and (1,
    // 1, 1) at 0.5 gives an absorption of (0.5, 0.5, 0.5). Bump 0.5 gives 0.5 / 50 = 0.01, and
    // bump 1 gives 0.02.
    static const std::vector<ConversionCase> cases = {
        {"plain orange becomes diffuse, colour times brightness",
         {},
         {{2100, Vector(1, 0.5f, 0)}, {2101, Real(0.8f)}},
         MATHELPER_TYPE_DIFFUSE,
         {{MATHELPER_COLOUR, Vector(0.8f, 0.4f, 0)}},
         {MATHELPER_EXPONENT, MATHELPER_IOR, MATHELPER_BUMP_TEX_B}},
        {"a material without colour values gives black at full brightness",
         {},
         {},
         MATHELPER_TYPE_DIFFUSE,
         {{MATHELPER_COLOUR, Vector(0, 0, 0)}},
         {}},
        {"blurred transparency becomes glossy transparent",
         {kTransparency, kReflection, kSpecular},
         {{2100, Vector(0.5f, 1, 1)}, {2101, Real(1)}, {1120, Real(0.1f)}, {1005, Real(1.33f)}},
         MATHELPER_TYPE_GLOSSY_TRANSPARENT,
         {{MATHELPER_EXPONENT, Real(4525)},
          {MATHELPER_EXPONENT_TEX_B, Real(4525)},
          {MATHELPER_MEDIUM_IOR, Real(1.33f)},
          {MATHELPER_ABSORPTION_COLOUR, Vector(0.5f, 1, 1)},
          {MATHELPER_ABSORPTION_SCALE, Real(10)}},
         {MATHELPER_IOR}},
        {"sharp transparency becomes specular",
         {kTransparency},
         {{2100, Vector(1, 1, 1)}, {2101, Real(0.5f)}, {1120, Real(0)}, {1005, Real(1.5f)}},
         MATHELPER_TYPE_SPECULAR,
         {{MATHELPER_MEDIUM_IOR, Real(1.5f)},
          {MATHELPER_ABSORPTION_COLOUR, Vector(0.5f, 0.5f, 0.5f)},
          {MATHELPER_ABSORPTION_SCALE, Real(10)}},
         {MATHELPER_EXPONENT, MATHELPER_EXPONENT_TEX_B}},
        {"sharp reflection becomes phong with an exponent of 100000",
         {kReflection, kSpecular},
         {{2100, Vector(0.2f, 0.4f, 0.6f)}, {2501, Real(0.5f)}, {1130, Real(0)}},
         MATHELPER_TYPE_PHONG,
         {{MATHELPER_IOR, Real(3.5f)},
          {MATHELPER_EXPONENT, Real(100000)},
          {MATHELPER_EXPONENT_TEX_B, Real(100000)},
          {MATHELPER_COLOUR, Vector(0.2f, 0.4f, 0.6f)}},
         {MATHELPER_MEDIUM_IOR}},
        {"blurred reflection takes its exponent from the blur",
         {kReflection},
         {{2501, Real(1)}, {1130, Real(0.25f)}},
         MATHELPER_TYPE_PHONG,
         {{MATHELPER_IOR, Real(11)}, {MATHELPER_EXPONENT, Real(3775)}},
         {}},
        {"a specular highlight becomes phong from its width and height",
         {kSpecular},
         {{2100, Vector(1, 1, 1)}, {1016, Real(0.5f)}, {1017, Real(1.42f)}},
         MATHELPER_TYPE_PHONG,
         {{MATHELPER_IOR, Real(2)},
          {MATHELPER_EXPONENT, Real(62.5f)},
          {MATHELPER_EXPONENT_TEX_B, Real(62.5f)},
          {MATHELPER_COLOUR, Vector(1, 1, 1)}},
         {}},
        {"bump adds its strength over 50 to any type",
         {kBump, kTransparency},
         {{1009, Real(0.5f)}},
         MATHELPER_TYPE_SPECULAR,
         {{MATHELPER_BUMP_TEX_B, Real(0.01f)}},
         {}},
        {"bump on a diffuse",
         {kBump},
         {{1009, Real(1)}},
         MATHELPER_TYPE_DIFFUSE,
         {{MATHELPER_BUMP_TEX_B, Real(0.02f)}},
         {}},
    };
    return cases;
}

// The tolerance is 1e-3 times |b| once |b| exceeds 1, and 1e-3 absolute otherwise. For example, b
// = 100000 allows ±100 and b = 0 allows ±0.001.
bool near(Real a, Real b) {
    return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(b));
}

TEST(ConvertMaterialsRules, EveryRowOfTheTypeTable) {
    for (const ConversionCase& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        headless::HMaterial material(HostType::kStandardMaterial);
        // Each of channels 0 to 12 is switched on or off explicitly, overriding whatever a new
        // material starts with. Channel 0 is then turned on in every case.
        for (int32_t ch = 0; ch <= 12; ++ch) {
            material.setChannelEnabled(ch, std::find(c.channels.begin(), c.channels.end(), ch) !=
                                               c.channels.end());
        }
        material.setChannelEnabled(0, true);
        // Parameters 2100 and 2101 are removed, so a row that sets neither of them tests the
        // absent case, which the second row expects to give black.
        material.data().remove(2100);
        material.data().remove(2101);
        for (const auto& [id, value] : c.material) {
            material.data().set(id, value);
        }
        HostContainer helper;
        // The flag is set to true beforehand. The checks below require deriveHelperSettings to
        // store an explicit false in its place.
        helper.setBool(MATHELPER_SYNC_HOST_COLOUR, true);
        deriveHelperSettings(material, helper);

        EXPECT_EQ(helper.getInt(MATHELPER_TYPE), c.type);
        // The material link is stored as the material's uid.
        EXPECT_EQ(helper.getLinkValue(MATHELPER_MATERIAL).node, material.uid());
        EXPECT_EQ(helper.type(MATHELPER_SYNC_HOST_COLOUR), HostValueType::Bool);
        EXPECT_FALSE(helper.getBool(MATHELPER_SYNC_HOST_COLOUR, true));
        for (const auto& [id, value] : c.expected) {
            SCOPED_TRACE(id);
            // The ASSERT returns from the whole test, so a type mismatch skips the remaining rows.
            ASSERT_EQ(helper.type(id), value.type());
            // HostValue::get returns null when the value holds another type. Values that are
            // neither Real nor Vector are only checked for their type.
            if (const Real* r = value.get<Real>()) {
                EXPECT_TRUE(near(helper.getReal(id), *r)) << helper.getReal(id) << " vs " << *r;
            } else if (const Vector* v = value.get<Vector>()) {
                const Vector got = helper.getVector(id);
                EXPECT_TRUE(near(got.x, v->x) && near(got.y, v->y) && near(got.z, v->z))
                    << got.x << " " << got.y << " " << got.z;
            }
        }
        // An absent parameter must not be stored at all; holding a default value is not enough.
        for (int32_t id : c.absent) {
            EXPECT_FALSE(helper.has(id)) << id;
        }
    }
}

// Finds the "Materials" group by name and lists the names of its children in order.
class ConvertMaterialsTest : public MaterialCommandsTest {
protected:
    HostObject* group() { return doc().searchObject("Materials"); }
    std::vector<std::string> helperNames() {
        std::vector<std::string> names;
        for (HostObject* o : children(group())) {
            names.push_back(o->name());
        }
        return names;
    }
};

TEST_F(ConvertMaterialsTest, EveryMaterialGetsAHelperInTheMaterialsOrder) {
    HostMaterial* red = addMaterial("Red");
    red->data().setVector(2100, Vector(1, 0, 0));
    HostMaterial* glass = addMaterial("Glass");
    glass->setChannelEnabled(kTransparency, true);
    // Materials of other types are left alone.
    doc().insertMaterial(std::make_unique<headless::HMaterial>(5704), glass)->setName("Other");
    HostMaterial* metal = addMaterial("Metal");
    metal->setChannelEnabled(kReflection, true);

    ASSERT_TRUE(runCommand(PluginId::kConvertMaterials));

    // No question without a selection.
    EXPECT_TRUE(host.ui().transcript().empty());
    ASSERT_NE(group(), nullptr);
    EXPECT_EQ(group()->type(), PluginId::kMaterialGroup);
    // The group becomes the document's first object.
    EXPECT_EQ(doc().firstObject(), group());
    EXPECT_EQ(helperNames(), (std::vector<std::string>{"Red", "Glass", "Metal"}));
    const std::vector<HostObject*> helpers = children(group());
    const std::vector<HostMaterial*> expected = {red, glass, metal};
    // Red and Metal keep the specular highlight a new material has and become phong. Glass has
    // transparency and becomes specular.
    const std::vector<int32_t> types = {MATHELPER_TYPE_PHONG, MATHELPER_TYPE_SPECULAR,
                                        MATHELPER_TYPE_PHONG};
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        EXPECT_EQ(helpers[i]->type(), PluginId::kMaterialHelper);
        EXPECT_EQ(taggedMaterial(helpers[i]), expected[i]);
        EXPECT_EQ(helpers[i]->data().getLink(MATHELPER_MATERIAL, &doc()), expected[i]);
        // A new material has its specular highlight on: phong from the highlight.
        EXPECT_EQ(helpers[i]->data().getInt(MATHELPER_TYPE), types[i]) << i;
        EXPECT_FALSE(helpers[i]->data().getBool(MATHELPER_SYNC_HOST_COLOUR, true));
    }
    // The helpers did not change their materials.
    EXPECT_EQ(red->data().getVector(2100), Vector(1, 0, 0));
    // The whole run sends one update message and one event, even though it converted three
    // materials.
    EXPECT_EQ(host.document().messages(), (std::vector<int32_t>{HostMessage::kUpdate}));
    EXPECT_EQ(host.events(), 1);
}

TEST_F(ConvertMaterialsTest, TheSelectionQuestionDecidesWhatIsConverted) {
    struct Case {
        const char* answer; // null: no answer (the question is cancelled)
        std::vector<std::string> helpers;
    };
    for (const Case& c : {Case{"yes", {"B", "D"}}, Case{"no", {"A", "B", "C", "D"}},
                          Case{nullptr, {"A", "B", "C", "D"}}}) {
        SCOPED_TRACE(c.answer ? c.answer : "cancel");
        // Each pass resets the document and the UI before adding A to D, so the expected lists
        // hold only this pass's materials.
        host.setDocument(nullptr);
        host.ui().clear();
        for (const char* name : {"A", "B", "C", "D"}) {
            HostMaterial* m = addMaterial(name);
            if (std::string(name) == "B" || std::string(name) == "D") {
                doc().setMaterialSelected(m, true);
            }
        }
        // For the cancel row no answer is queued, and the result is the same as answering no.
        if (c.answer != nullptr) {
            host.ui().answer(headless::UiPrompt::Kind::Question, c.answer);
        }
        const std::size_t before = host.ui().transcript().size();
        ASSERT_TRUE(runCommand(PluginId::kConvertMaterials));
        // With a selection present, each run asks exactly one question.
        ASSERT_EQ(host.ui().transcript().size(), before + 1);
        EXPECT_EQ(host.ui().transcript().back().text, "Convert only selected materials?");
        EXPECT_EQ(helperNames(), c.helpers);
    }
}

TEST_F(ConvertMaterialsTest, ThreeSelectedAndTheAnswerNoConvertsAll) {
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        HostMaterial* m = addMaterial(name);
        // B, C and D are selected. Answering no still converts all five materials, not only the
        // selected three.
        doc().setMaterialSelected(m, std::string(name) != "A" && std::string(name) != "E");
    }
    host.ui().answer(headless::UiPrompt::Kind::Question, "no");
    ASSERT_TRUE(runCommand(PluginId::kConvertMaterials));
    EXPECT_EQ(helperNames(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST_F(ConvertMaterialsTest, TheGroupIsReusedOnlyWhenItIsAMaterialGroup) {
    addMaterial("A");
    // An ordinary object named "Materials" is not the group.
    std::unique_ptr<HostObject> null = host.createObject(HostType::kNull);
    null->setName("Materials");
    HostObject* ordinary = doc().insertObject(std::move(null), nullptr, nullptr);
    ASSERT_TRUE(runCommand(PluginId::kConvertMaterials));
    HostObject* made = doc().firstObject();
    EXPECT_NE(made, ordinary);
    EXPECT_EQ(made->type(), PluginId::kMaterialGroup);
    EXPECT_EQ(made->name(), "Materials");
    EXPECT_EQ(children(ordinary).size(), 0u);
    EXPECT_EQ(children(made).size(), 1u);

    // Converting again reuses the group found first and adds second helpers before the first.
    ordinary->remove();
    addMaterial("B");
    ASSERT_TRUE(runCommand(PluginId::kConvertMaterials));
    EXPECT_EQ(topObjects(), (std::vector<HostObject*>{made}));
    // The second run converts both A and B again and puts the new helpers before the existing A.
    EXPECT_EQ(helperNames(), (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(ConvertMaterialsTest, ADocumentWithoutMaterialsIsLeftAlone) {
    ASSERT_TRUE(runCommand(PluginId::kConvertMaterials));
    // With no materials, the command makes no group and asks no question, yet still reports
    // success.
    EXPECT_EQ(doc().firstObject(), nullptr);
    EXPECT_TRUE(host.ui().transcript().empty());
}

} // namespace
