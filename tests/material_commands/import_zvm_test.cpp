// "Import .zvm": material files of every kind into helpers, host materials and their channels;
// the warnings, the reader's errors, the group and the packed archives.
#include "fixture.h"

#include "commands/import_zvm_convert.h"
#include "headless/nodes.h"
#include "objects/material_helper_ids.h"
#include "objects/zsl_shader_ids.h"
#include "plugin/host/host_ids.h"

#include <cmath>
#include <map>

namespace {

using headless::UiPrompt;

// Test fixture for the import command. Each test writes files below the native root, answers the
// file chooser ahead of time, runs the command, and then reads the results back. It can look at
// the group object, the helper children under it, the host materials, the shaders linked into
// their channels, and the message prompts that were shown.
class ImportZvmTest : public MaterialCommandsTest {
protected:
    // Writes a material file below C:\mats (the native root/mats) and imports it as a user
    // does: the command asks for the file and is given this one.
    void importFile(const std::string& name, const std::string& text) {
        // The native file under root/mats and the Windows path passed on the next line name the
        // same file. Keep both in step if the folder changes.
        write(path("mats/" + name), text);
        importPath("C:\\mats\\" + name);
    }
    void importPath(const std::string& windowsPath) {
        // The answer is queued before the command runs, so the chooser the command opens receives
        // this path. With nothing queued, the prompt is recorded as cancelled (see
        // ACancelledChooserImportsNothing).
        host.ui().answer(UiPrompt::Kind::LoadFile, windowsPath, "Select .zvm/.pzvm file");
        // A fatal assertion inside a helper returns only from the helper. A test that must stop
        // after a failed run has to check for the failure itself.
        ASSERT_TRUE(runCommand(PluginId::kImportZvm));
    }
    // Concatenated material and medium elements go inside one scenedata root after an XML
    // declaration.
    static std::string file(const std::string& materials) {
        return "<?xml version=\"1.0\"?>\n<scenedata>" + materials + "</scenedata>\n";
    }
    // This static overload builds element text. The one-argument member of the same name below
    // looks up a host material instead. An empty `kind` yields a material element with a name and
    // no kind.
    static std::string material(const std::string& name, const std::string& kind) {
        return "<material><name>" + name + "</name>" + kind + "</material>";
    }

    // This is found by name only. TheGroupIsFoundOrMadeAndNothingElseChanges relies on the made
    // group sitting at the top of the tree, so it is found before an ordinary object with the same
    // name.
    HostObject* group() { return doc().searchObject("Imported Materials"); }
    // Only direct children of the group are searched, and the first match is returned. With no
    // group, children(nullptr) is empty and the result is null.
    HostObject* helper(const std::string& name) {
        for (HostObject* o : children(group())) {
            if (o->name() == name) {
                return o;
            }
        }
        return nullptr;
    }
    // Returns the first material in document order with that name, or null. Duplicates later in
    // the list are never reached.
    HostMaterial* material(const std::string& name) {
        for (HostMaterial* m = doc().firstMaterial(); m != nullptr; m = m->next()) {
            if (m->name() == name) {
                return m;
            }
        }
        return nullptr;
    }
    // The shader a channel's link names.
    HostShader* channelShader(HostMaterial* m, int32_t channel) {
        // The channel number picks which shader link parameter of the material is read. An empty
        // link gives null.
        HostNode* n = m->data().getLink(HostMaterialParam::shaderLinkOfChannel(channel), &doc());
        return n ? n->toShader() : nullptr;
    }
    // Only Message prompts are kept, so the chooser's LoadFile prompt is skipped. All import
    // warnings of one run arrive as a single message.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const UiPrompt& p : host.ui().transcript()) {
            if (p.kind == UiPrompt::Kind::Message) {
                out.push_back(p.text);
            }
        }
        return out;
    }
};

// What one material element must leave in its helper.
struct KindCase {
    // `more_` defaults to empty for cases whose file holds just the one material.
    KindCase(const char* name_, std::string kind_, std::map<int32_t, HostValue> helper_,
             std::vector<std::string> warnings_, std::string more_ = std::string())
        : name(name_), kind(std::move(kind_)), helper(std::move(helper_)),
          warnings(std::move(warnings_)), more(std::move(more_)) {}
    // Used as the SCOPED_TRACE label so a failure names its case.
    const char* name;
    std::string kind; // the kind element, inside a material named "M"
    // Parameter id to expected value. Only these ids are checked; any other parameter of the
    // helper may hold anything.
    std::map<int32_t, HostValue> helper;
    // The expected warning lines, in order. Empty means the run must show no message at all.
    std::vector<std::string> warnings;
    // Extra material and medium elements of the file.
    std::string more;
};

// Reals use a relative tolerance of 1e-4 times max(1, |want|). For example, want 250 allows 0.025,
// and want 0.2176 allows 1e-4. Vectors compare each component the same way, and every other type
// needs exact equality, so a Real compared with an int32_t falls through to ==.
bool sameValue(const HostValue& got, const HostValue& want) {
    const Real* r = want.get<Real>();
    const Real* g = got.get<Real>();
    if (r != nullptr && g != nullptr) {
        return std::fabs(*r - *g) <= 1e-4f * std::max(1.0f, std::fabs(*r));
    }
    const Vector* v = want.get<Vector>();
    const Vector* gv = got.get<Vector>();
    if (v != nullptr && gv != nullptr) {
        return sameValue(HostValue(gv->x), HostValue(v->x)) &&
               sameValue(HostValue(gv->y), HostValue(v->y)) &&
               sameValue(HostValue(gv->z), HostValue(v->z));
    }
    return got == want;
}

// Renders a value for failure messages. Null prints "(none)", and unknown types print "?". Strings
// are quoted so a trailing space, as in "1 0.5 0.25 ", stays visible.
std::string shown(const HostValue* v) {
    if (v == nullptr) {
        return "(none)";
    }
    if (const Real* r = v->get<Real>()) {
        return std::to_string(*r);
    }
    if (const Vector* x = v->get<Vector>()) {
        return std::to_string(x->x) + " " + std::to_string(x->y) + " " + std::to_string(x->z);
    }
    if (const int32_t* i = v->get<int32_t>()) {
        return std::to_string(*i);
    }
    if (const bool* b = v->get<bool>()) {
        return *b ? "true" : "false";
    }
    if (const std::string* s = v->get<std::string>()) {
        return "\"" + *s + "\"";
    }
    return "?";
}

// A 0.5 grey with gamma 2.2. The first kind case expects 0.5^2.2 ≈ 0.2176 with helper gamma 1,
// which means the gamma is applied on reading.
const std::string kRgbHalf =
    "<constant><rgb><rgb>0.5 0.5 0.5</rgb><gamma>2.2</gamma></rgb></constant>";

// Each case is one material named "M" plus optional extra elements. Worked numbers: rgb 2 1 0.5 is
// divided by its largest part, giving colour 1 0.5 0.25 and scale 2. Tabulated wavelengths 4e-7
// and 7e-7 metres become "400" and "700". Medium absorption 4 2 1 over 4 gives 1 0.5 0.25,
// subtracted from one to give 0 0.5 0.75 with scale 4. Cases with a short helper map, such as the
// within-1 emission, check only those parameters.
std::vector<KindCase> kindCases() {
    return {
        {"diffuse: an rgb albedo arrives with the reader's gamma applied",
         "<diffuse><albedo>" + kRgbHalf + "</albedo><layer>3</layer></diffuse>",
         {{MATHELPER_TYPE, int32_t(1003)},
          {MATHELPER_COLOUR, Vector(0.2176f, 0.2176f, 0.2176f)},
          {MATHELPER_COLOUR_GAMMA, Real(1)},
          {MATHELPER_EMISSION_LAYER, int32_t(3)}},
         {}},
        {"diffuse transmitter: a uniform albedo is grey",
         "<diffuse_transmitter><albedo><constant><uniform><value>0.3</value></uniform>"
         "</constant></albedo></diffuse_transmitter>",
         {{MATHELPER_TYPE, int32_t(1023)},
          {MATHELPER_COLOUR, Vector(0.3f, 0.3f, 0.3f)},
          {MATHELPER_COLOUR_GAMMA, Real(1)}},
         {}},
        {"oren nayar: sigma as a constant",
         "<oren_nayar><albedo><constant><uniform><value>0.5</value></uniform></constant>"
         "</albedo><sigma><constant>0.3</constant></sigma></oren_nayar>",
         {{MATHELPER_TYPE, int32_t(1101)}, {MATHELPER_SIGMA, Real(0.3f)}},
         {}},
        {"oren nayar: a sigma texture cannot be held",
         "<oren_nayar><texture><path>s.png</path><uv_set>d</uv_set></texture>"
         "<sigma><texture><texture_index>0</texture_index></texture></sigma></oren_nayar>",
         {{MATHELPER_TYPE, int32_t(1101)}},
         {"Sigma texture in Material \"M\" not supported."}},
        {"phong: specular reflectivity overwrites the diffuse albedo; n,k data and ior",
         "<phong><exponent><constant>250</constant></exponent>"
         "<diffuse_albedo><constant><uniform><value>0.2</value></uniform></constant>"
         "</diffuse_albedo><specular_reflectivity><constant><rgb><rgb>0.9 0.6 0.2</rgb>"
         "<gamma>1</gamma></rgb></constant></specular_reflectivity>"
         "<nk_data>nkdata/au.nk</nk_data><ior>2.5</ior></phong>",
         {{MATHELPER_TYPE, int32_t(1004)},
          {MATHELPER_USE_SPECULAR_REFLECTIVITY, true},
          {MATHELPER_COLOUR, Vector(0.9f, 0.6f, 0.2f)},
          {MATHELPER_EXPONENT, Real(250)},
          {MATHELPER_USE_NK_DATA, true},
          // The scene writer puts the renderer's folder back in front.
          {MATHELPER_NK_FILE, std::string("au.nk")},
          {MATHELPER_IOR, Real(2.5f)}},
         {}},
        {"specular: transparency and the named medium",
         "<specular><internal_medium_name>glass</internal_medium_name>"
         "<transparent>true</transparent></specular>",
         {{MATHELPER_TYPE, int32_t(1005)},
          {MATHELPER_TRANSPARENT, true},
          {MATHELPER_PRECEDENCE, int32_t(20)},
          {MATHELPER_MEDIUM_TYPE, int32_t(1033)},
          {MATHELPER_MEDIUM_IOR, Real(1.5f)},
          {MATHELPER_CAUCHY_B_COEFF, Real(0.01f)},
          {MATHELPER_ABSORPTION_TYPE, int32_t(1044)},
          // (1, 1, 1) minus the colour brought into 0..1: rgb 4 2 1 over 4.
          {MATHELPER_ABSORPTION_COLOUR, Vector(0, 0.5f, 0.75f)},
          {MATHELPER_ABSORPTION_SCALE, Real(4)},
          {MATHELPER_ABSORPTION_GAMMA, Real(2.2f)},
          {MATHELPER_SUBSURFACE_SCATTERING, true},
          {MATHELPER_SCATTERING_TYPE, int32_t(1114)},
          {MATHELPER_SCATTERING_START, std::string("4e-7")},
          {MATHELPER_SCATTERING_END, std::string("7.2e-7")},
          {MATHELPER_SCATTERING_COUNT, int32_t(3)},
          {MATHELPER_SCATTERING_VALUES, std::string("1 2 3")},
          {MATHELPER_PHASE_FUNCTION, int32_t(1072)},
          {MATHELPER_G_TYPE, int32_t(1108)},
          {MATHELPER_G_RED, Real(0.5f)},
          {MATHELPER_G_GREEN, Real(0.25f)},
          {MATHELPER_G_BLUE, Real(1)},
          {MATHELPER_G_GAMMA, Real(1)}},
         {},
         "<medium><name>other</name><precedence>1</precedence></medium>"
         "<medium><name>glass</name><precedence>20</precedence><basic><ior>1.5</ior>"
         "<cauchy_b_coeff>0.01</cauchy_b_coeff><absorption_coefficient_spectrum><rgb>"
         "<rgb>4 2 1</rgb><gamma>2.2</gamma></rgb></absorption_coefficient_spectrum>"
         "<subsurface_scattering><scattering_coefficient_spectrum><regular_tabulated>"
         "<start_wavelength>4e-7</start_wavelength><end_wavelength>7.2e-7</end_wavelength>"
         "<num_values>3</num_values><values>1 2 3</values></regular_tabulated>"
         "</scattering_coefficient_spectrum><phase_function><henyey_greenstein><g_spectrum>"
         "<rgb><rgb>0.5 0.25 1</rgb><gamma>1</gamma></rgb></g_spectrum></henyey_greenstein>"
         "</phase_function></subsurface_scattering></basic></medium>"},
        {"glossy transparent: exponent, and a medium without precedence gives nothing",
         "<glossy_transparent><exponent><constant>100</constant></exponent>"
         "<internal_medium_name>ice</internal_medium_name></glossy_transparent>",
         {{MATHELPER_TYPE, int32_t(1006)}, {MATHELPER_EXPONENT, Real(100)}},
         {},
         "<medium><name>ice</name><basic><ior>1.31</ior></basic></medium>"},
        {"emission: an rgb base emission brighter than 1 is normalised",
         "<diffuse><base_emission><constant><rgb><rgb>2 1 0.5</rgb><gamma>1</gamma></rgb>"
         "</constant></base_emission></diffuse>",
         {{MATHELPER_EMISSION, true},
          {MATHELPER_EMISSION_TYPE, int32_t(1136)},
          {MATHELPER_EMISSION_COLOUR, Vector(1, 0.5f, 0.25f)},
          {MATHELPER_EMISSION_SCALE, Real(2)},
          {MATHELPER_EMISSION_GAMMA, Real(1)}},
         {}},
        {"emission: an rgb base emission within 1 keeps factor 1",
         "<diffuse><base_emission><constant><rgb><rgb>0.5 0.2 0.1</rgb><gamma>1</gamma></rgb>"
         "</constant></base_emission></diffuse>",
         {{MATHELPER_EMISSION_COLOUR, Vector(0.5f, 0.2f, 0.1f)},
          {MATHELPER_EMISSION_SCALE, Real(1)}},
         {}},
        {"emission: black-body base emission",
         "<diffuse><base_emission><constant><blackbody><temperature>6500</temperature>"
         "<gain>2</gain></blackbody></constant></base_emission></diffuse>",
         {{MATHELPER_EMISSION_TYPE, int32_t(1138)},
          {MATHELPER_EMISSION_TEMPERATURE, Real(6500)},
          {MATHELPER_EMISSION_GAIN, Real(2)}},
         {}},
        {"emission: a tabulated base emission becomes texts in nanometres",
         "<diffuse><base_emission><constant><regular_tabulated>"
         "<start_wavelength>4e-7</start_wavelength><end_wavelength>7e-7</end_wavelength>"
         "<num_values>3</num_values><values>1 0.5 0.25</values></regular_tabulated>"
         "</constant></base_emission></diffuse>",
         {{MATHELPER_EMISSION_TYPE, int32_t(1139)},
          {MATHELPER_EMISSION_START, std::string("400")},
          {MATHELPER_EMISSION_END, std::string("700")},
          {MATHELPER_EMISSION_COUNT, int32_t(3)},
          {MATHELPER_EMISSION_VALUES, std::string("1 0.5 0.25 ")}},
         {}},
        {"emission: uniform base emission; a peak one is a warning",
         "<diffuse><base_emission><constant><uniform><value>3</value></uniform></constant>"
         "</base_emission><emission><constant><uniform><value>1</value></uniform></constant>"
         "</emission></diffuse>",
         {{MATHELPER_EMISSION_TYPE, int32_t(1137)}, {MATHELPER_EMISSION_VALUE, Real(3)}},
         {"Emission uniform spectrum in Material \"M\" not supported."}},
        {"warnings: constants the helper cannot hold, in the order of transfer",
         "<diffuse><albedo><constant><blackbody><temperature>3000</temperature><gain>1</gain>"
         "</blackbody></constant></albedo><bump><constant>0.1</constant></bump>"
         "<displacement><constant>0.2</constant></displacement><base_emission><constant><peak>"
         "<peak_min>4e-7</peak_min><peak_max>5e-7</peak_max><peak_value>1</peak_value>"
         "<base_value>0</base_value></peak></constant></base_emission><emission><constant>"
         "<rgb><rgb>1 1 1</rgb><gamma>1</gamma></rgb></constant></emission></diffuse>",
         {{MATHELPER_EMISSION, true}, {MATHELPER_EMISSION_TYPE, int32_t(1140)}},
         {"Albedo blackbody spectrum in Material \"M\" not supported.",
          "Bump constant in Material \"M\" not supported.",
          "Displacement constant in Material \"M\" not supported.",
          "Base emission peak spectrum in Material \"M\" not supported.",
          "Emission RGB spectrum in Material \"M\" not supported."}},
    };
}

// Each case gets a fresh document and prompt log. It then checks the helper's parameters and the
// exact message the import showed.
TEST_F(ImportZvmTest, EveryKindsConverterFillsItsHelper) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        // The reset is needed because helper("M") and material("M") return the first match, and
        // without it they would find an earlier case's objects.
        host.setDocument(nullptr);
        host.ui().clear();
        // Only prompts added by this case's import are counted from here on.
        const std::size_t before = host.ui().transcript().size();
        importFile("kind.zvm", file(material("M", c.kind) + c.more));
        HostObject* h = helper("M");
        ASSERT_NE(h, nullptr);
        // The helper carries a texture tag that points at the host material of the same name.
        EXPECT_EQ(taggedMaterial(h), material("M"));
        for (const auto& [id, want] : c.helper) {
            const HostValue* got = h->data().find(id);
            // A parameter missing from the helper fails too; shown() then prints "(none)".
            EXPECT_TRUE(got != nullptr && sameValue(*got, want))
                << "parameter " << id << ": " << shown(got) << ", expected " << shown(&want);
        }
        std::vector<std::string> shownMessages;
        for (std::size_t i = before; i < host.ui().transcript().size(); ++i) {
            if (host.ui().transcript()[i].kind == UiPrompt::Kind::Message) {
                shownMessages.push_back(host.ui().transcript()[i].text);
            }
        }
        if (c.warnings.empty()) {
            // The streamed message is evaluated only when the expectation fails, so front() is
            // called only on a non-empty vector.
            EXPECT_TRUE(shownMessages.empty()) << shownMessages.front();
        } else {
            // With two warnings the expected text is "Import warnings:\n- first\n- second", and
            // exactly one message is expected.
            std::string text = "Import warnings:";
            for (const std::string& w : c.warnings) {
                text += "\n- " + w;
            }
            EXPECT_EQ(shownMessages, std::vector<std::string>{text});
        }
    }
}

// The three texture elements form a list indexed 0, 1 and 2, and albedo, bump and displacement
// refer to them by texture_index. Only the first two files exist on disk.
TEST_F(ImportZvmTest, TexturesAndShadersGoIntoTheMaterialsChannels) {
    write(path("mats/textures/wood.png"), "png");
    write(path("bump.png"), "png");
    importFile(
        "tex.zvm",
        file(material("Wood", "<diffuse><texture><path>textures/wood.png</path><a>0.1</a><b>0.9</b>"
                              "<c>0.2</c><uv_set>d</uv_set><exponent>2.2</exponent></texture>"
                              "<texture><path>..\\bump.png</path><uv_set>d</uv_set></texture>"
                              "<texture><path>C:\\missing\\x.png</path><uv_set>d</uv_set></texture>"
                              "<albedo><texture><texture_index>0</texture_index></texture></albedo>"
                              "<bump><texture><texture_index>1</texture_index></texture></bump>"
                              "<displacement><texture><texture_index>2</texture_index></texture>"
                              "</displacement><emission><shader><shader><![CDATA[def eval() : 1]]>"
                              "</shader></shader></emission></diffuse>")));
    HostMaterial* wood = material("Wood");
    HostObject* h = helper("Wood");
    ASSERT_TRUE(wood && h);
    // Albedo: the resolved file in a bitmap shader of the colour channel.
    EXPECT_TRUE(consoleHas("Loaded texture: C:\\mats\\textures\\wood.png"));
    // The albedo's bitmap shader is expected on channel 0, holding the path resolved against
    // C:\mats.
    HostShader* colour = channelShader(wood, 0);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->type(), HostType::kBitmapShader);
    EXPECT_EQ(colour->data().getFilename(HostShaderParam::kBitmapFile).text(),
              "C:\\mats\\textures\\wood.png");
    EXPECT_TRUE(wood->channelEnabled(0));
    EXPECT_FLOAT_EQ(h->data().getReal(MATHELPER_ALBEDO_TEX_A), 0.1f);
    EXPECT_FLOAT_EQ(h->data().getReal(MATHELPER_ALBEDO_TEX_B), 0.9f);
    EXPECT_FLOAT_EQ(h->data().getReal(MATHELPER_ALBEDO_TEX_C), 0.2f);
    // a, b, c and exponent are copied from the referenced texture element into the helper.
    EXPECT_FLOAT_EQ(h->data().getReal(MATHELPER_ALBEDO_TEX_EXPONENT), 2.2f);
    // Bump: one folder up.
    EXPECT_TRUE(consoleHas("Loaded texture: C:\\bump.png"));
    ASSERT_NE(channelShader(wood, 6), nullptr);
    EXPECT_TRUE(wood->channelEnabled(6));
    // The bump's texture element gives no b, so 1 is what the import writes when b is absent.
    EXPECT_FLOAT_EQ(h->data().getReal(MATHELPER_BUMP_TEX_B), 1.0f);
    // Displacement: not found, the material untouched, the coefficients still written.
    EXPECT_TRUE(consoleHas("Failed to load texture from: C:\\missing\\x.png"));
    // A file that cannot be loaded leaves the channel without a shader and switched off.
    EXPECT_EQ(channelShader(wood, 11), nullptr);
    EXPECT_FALSE(wood->channelEnabled(11));
    // The displacement coefficients are still stored even though the texture failed.
    EXPECT_TRUE(h->data().has(MATHELPER_DISPLACEMENT_TEX_B));
    // Emission: a shader-language shader of the material, linked and switched on.
    HostShader* program = channelShader(wood, 1);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->type(), PluginId::kZslShader);
    // The CDATA content is stored as the shader code unchanged.
    EXPECT_EQ(program->data().getString(ZSL_CODE), "def eval() : 1");
    EXPECT_TRUE(wood->channelEnabled(1));
    // The missing file outside the material's folder is reported among the warnings.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Import warnings:\n- Texture \"C:\\missing\\x.png\" of Material "
                              "\"Wood\" not found outside the material file's folder."}));
}

// The file order is null material, Chrome (diffuse), Chrome (phong), two nameless diffuse
// materials, then Kindless. The expected lists hold the survivors in reverse file order.
TEST_F(ImportZvmTest, NullMaterialsDuplicatesAndNamelessMaterials) {
    const std::string diffuse = "<diffuse><albedo>" + kRgbHalf + "</albedo></diffuse>";
    importFile("names.zvm",
               file(material("nullMat", "<null_material/>") + material("Chrome", diffuse) +
                    material("Chrome", "<phong><exponent><constant>5</constant></exponent>"
                                       "<diffuse_albedo>" +
                                           kRgbHalf + "</diffuse_albedo></phong>") +
                    "<material>" + diffuse + "</material><material>" + diffuse + "</material>" +
                    material("Kindless", "")));
    // The null material and the second Chrome left nothing; of the two nameless materials the
    // first stays; a material without a kind keeps its helper with its name only.
    EXPECT_EQ(materialNames(), (std::vector<std::string>{"Kindless", "", "Chrome"}));
    std::vector<std::string> helpers;
    for (HostObject* o : children(group())) {
        helpers.push_back(o->name());
    }
    EXPECT_EQ(helpers, (std::vector<std::string>{"Kindless", "", "Chrome"}));
    // Of the two Chromes the first one, the diffuse, is kept, which shows duplicates are settled
    // by first occurrence.
    EXPECT_EQ(helper("Chrome")->data().getInt(MATHELPER_TYPE), MATHELPER_TYPE_DIFFUSE);
    // A material with no kind element still gets its tag linking helper and material.
    EXPECT_EQ(taggedMaterial(helper("Kindless")), material("Kindless"));
}

// Loop's A partner is itself, and its B partner names a material the file does not hold. Only the
// cycle produces a warning, and both links stay empty.
TEST_F(ImportZvmTest, BlendPartnersComeInOnceAndCyclesEnd) {
    importFile("blend.zvm",
               file(material("Mix", "<blend><a_name>Gold</a_name><b_name>Rust</b_name>"
                                    "<blend><constant>0.25</constant></blend></blend>") +
                    material("Gold", "<diffuse/>") + material("Rust", "<diffuse/>") +
                    material("Loop", "<blend><a_name>Loop</a_name><b_name>Nowhere</b_name>"
                                     "<blend><constant>1</constant></blend></blend>")));
    // Each material comes first into the list: the partners before the blend that needs them.
    EXPECT_EQ(materialNames(), (std::vector<std::string>{"Loop", "Rust", "Gold", "Mix"}));
    HostObject* mix = helper("Mix");
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->data().getInt(MATHELPER_TYPE), MATHELPER_TYPE_BLEND);
    EXPECT_EQ(mix->data().getLink(MATHELPER_BLEND_A, &doc()), material("Gold"));
    EXPECT_EQ(mix->data().getLink(MATHELPER_BLEND_B, &doc()), material("Rust"));
    // The blend element's constant is stored as the amount.
    EXPECT_FLOAT_EQ(mix->data().getReal(MATHELPER_BLEND_AMOUNT), 0.25f);
    HostObject* loop = helper("Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->data().getLink(MATHELPER_BLEND_A, &doc()), nullptr);
    EXPECT_EQ(loop->data().getLink(MATHELPER_BLEND_B, &doc()), nullptr);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Import warnings:\n- Blend partner \"Loop\" leads back to "
                                        "Material \"Loop\"; the link is left empty."}));
}

// B's sigma text "0.x" cannot be parsed as a number. The expected result is one message naming the
// failure and its element, while A and C are still imported.
TEST_F(ImportZvmTest, AReaderErrorIsShownAndTheOtherMaterialsStillComeIn) {
    importFile("bad.zvm", file(material("A", "<diffuse/>") +
                               material("B", "<oren_nayar><sigma><constant>0.x</constant></sigma>"
                                             "</oren_nayar>") +
                               material("C", "<diffuse/>")));
    const std::vector<std::string> shownMessages = messages();
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages.front().rfind("Parse error while parsing double from '0.x'.", 0), 0u)
        << shownMessages.front();
    EXPECT_NE(shownMessages.front().find("(In element"), std::string::npos);
    EXPECT_EQ(children(group()).size(), 3u);
    // The faulty one keeps its kind only.
    EXPECT_EQ(helper("B")->data().getInt(MATHELPER_TYPE), MATHELPER_TYPE_OREN_NAYAR);
    // A new helper supplies the default sigma. The -1 fallback makes the comparison also pass when
    // neither helper holds the parameter.
    std::unique_ptr<HostObject> fresh = host.createObject(PluginId::kMaterialHelper);
    EXPECT_EQ(helper("B")->data().getReal(MATHELPER_SIGMA, -1),
              fresh->data().getReal(MATHELPER_SIGMA, -1));
    EXPECT_EQ(taggedMaterial(helper("B")), material("B"));
}

// A material "Mine" and a plain null named "Imported Materials" exist before the import, with the
// null at the top of the tree.
TEST_F(ImportZvmTest, TheGroupIsFoundOrMadeAndNothingElseChanges) {
    HostMaterial* mine = addMaterial("Mine");
    std::unique_ptr<HostObject> null = host.createObject(HostType::kNull);
    null->setName("Imported Materials");
    HostObject* ordinary = doc().insertObject(std::move(null), nullptr, nullptr);
    importFile("one.zvm", file(material("One", "<diffuse/>")));
    HostObject* made = group();
    // The ordinary object came first in tree order before; the group is made at the top.
    ASSERT_NE(made, ordinary);
    // The null is not taken as the group; a new object of the group type is inserted as the first
    // object.
    EXPECT_EQ(made->type(), PluginId::kMaterialGroup);
    EXPECT_EQ(doc().firstObject(), made);
    EXPECT_TRUE(children(ordinary).empty());
    // The second import must reuse the group found at the top rather than make another.
    importFile("two.zvm", file(material("Two", "<diffuse/>")));
    EXPECT_EQ(group(), made);
    EXPECT_EQ(children(made).size(), 2u);
    // Imported materials go in front of the existing one, which keeps its name.
    EXPECT_EQ(materialNames(), (std::vector<std::string>{"Two", "One", "Mine"}));
    EXPECT_EQ(mine->name(), "Mine");
    // One update message is expected per import, and nothing else.
    EXPECT_EQ(host.document().messages(),
              (std::vector<int32_t>{HostMessage::kUpdate, HostMessage::kUpdate}));
}

// Each unreadable input must write exactly one console line and create neither the group nor any
// material.
TEST_F(ImportZvmTest, FilesThatCannotBeImported) {
    struct Case {
        // Null means nothing is written, so the chooser names a file that does not exist.
        const char* file; // written below C:\mats unless null
        const char* text;
        const char* console;
    };
    for (const Case& c :
         {Case{"m.txt", "<scenedata/>", "no zvm"},
          Case{nullptr, nullptr, "Could not read the material file C:\\mats\\absent.zvm"},
          Case{"broken.zvm", "<scenedata><material>",
               "The material file C:\\mats\\broken.zvm is "
               "not well-formed XML"}}) {
        SCOPED_TRACE(c.console);
        host.clearConsole();
        if (c.file != nullptr) {
            importFile(c.file, c.text);
        } else {
            importPath("C:\\mats\\absent.zvm");
        }
        EXPECT_EQ(host.consoleLines(), std::vector<std::string>{c.console});
        EXPECT_EQ(group(), nullptr);
        EXPECT_EQ(doc().firstMaterial(), nullptr);
    }
    // A file without scenedata imports nothing and says nothing.
    host.clearConsole();
    // The file parses as XML but has no scenedata root.
    importFile("other.zvm", "<materials/>");
    EXPECT_TRUE(host.consoleLines().empty());
    EXPECT_EQ(group(), nullptr);
}

// A renderer directory whose console program unpacks archives (tar files here) as the packer
// does: zarvex_console.exe --unpack ARCHIVE DIRECTORY.
TEST_F(ImportZvmTest, APackedArchiveIsUnpackedByTheRenderersConsoleProgram) {
    // A shell script stands in for the console program. On "--unpack ARCHIVE DIR" it extracts the
    // tar archive into DIR, and the chmod makes it executable.
    const std::string program = path("zarvex/zarvex_console.exe");
    write(program, "#!/bin/sh\n[ \"$1\" = --unpack ] && exec tar -xf \"$2\" -C \"$3\"\n");
    ::chmod(program.c_str(), 0755);
    // The renderer directory is given as C:\zarvex, the Windows form of root/zarvex where the
    // script was written.
    storeRendererDirectory("C:\\zarvex");
    write(path("pack/metal.zvm"),
          file(material("Metal", "<diffuse><texture><path>tex/m.png</path><uv_set>d</uv_set>"
                                 "</texture><albedo><texture><texture_index>0</texture_index>"
                                 "</texture></albedo></diffuse>")));
    write(path("pack/tex/m.png"), "png");
    fs::create_directories(path("mats"));
    // The archive holds metal.zvm and the tex folder at its top level, the same layout as the pack
    // folder.
    ASSERT_EQ(std::system(
                  ("tar -cf " + path("mats/metal.pzvm") + " -C " + path("pack") + " metal.zvm tex")
                      .c_str()),
              0);
    // The program needs real time to run before the listing 3000 ms later.
    host.clock().setReal();
    // The chooser is answered with the .pzvm path, which takes the unpack route.
    importPath("C:\\mats\\metal.pzvm");

    // The launch script must start the console program with the quoted archive path and a
    // destination below the plug-in's materials presets folder.
    const std::string launch = read(scriptPath());
    EXPECT_NE(launch.find("start zarvex_console.exe --unpack \"C:\\mats\\metal.pzvm\" "
                          "\"C:\\plugin\\presets\\materials\\"),
              std::string::npos)
        << launch;
    HostObject* h = helper("Metal");
    ASSERT_NE(h, nullptr);
    // The texture resolves against the unpacked copy.
    HostShader* colour = channelShader(material("Metal"), 0);
    ASSERT_NE(colour, nullptr);
    const std::string texture = colour->data().getFilename(HostShaderParam::kBitmapFile).text();
    // The texture path must begin with the presets folder, end in "\tex\m.png" (10 characters),
    // and exist, which shows it was resolved against the unpacked copy.
    EXPECT_EQ(texture.rfind("C:\\plugin\\presets\\materials\\", 0), 0u) << texture;
    EXPECT_EQ(texture.substr(texture.size() - 10), "\\tex\\m.png");
    EXPECT_TRUE(host.fileExists(HostFilename(texture)));
}

// The first run imports One, and its queued answer is used up by that run.
TEST_F(ImportZvmTest, ACancelledChooserImportsNothing) {
    importFile("one.zvm", file(material("One", "<diffuse/>")));
    ASSERT_EQ(materialNames(), std::vector<std::string>{"One"});
    host.clearConsole();
    // No answer: the user cancels. The file of the last run is not imported a second time.
    ASSERT_TRUE(runCommand(PluginId::kImportZvm));
    // The last prompt is the chooser, recorded as cancelled with its title.
    EXPECT_TRUE(host.ui().transcript().back().cancelled);
    EXPECT_EQ(host.ui().transcript().back().text, "Select .zvm/.pzvm file");
    EXPECT_EQ(materialNames(), std::vector<std::string>{"One"});
    EXPECT_TRUE(host.consoleLines().empty());
}

TEST_F(ImportZvmTest, AnArchiveThatUnpacksToNothingSaysNoZvm) {
    storeRendererDirectory("C:\\zarvex");
    // The archive is an empty file, so unpacking yields no .zvm, and the console reports "no zvm"
    // as for a wrong extension.
    write(path("mats/empty.pzvm"), "");
    importPath("C:\\mats\\empty.pzvm");
    EXPECT_TRUE(consoleHas("no zvm"));
    EXPECT_EQ(group(), nullptr);
}

// Forward slashes become backslashes, and each ".." anywhere in the path climbs one folder from
// the directory. The text after the last ".." is then appended, so C:\a\b\c with x/../y.png gives
// C:\a\b\y.png. "C:/tex.png" is not counted as absolute and is therefore appended as it is.
TEST(ImportZvmPaths, TexturePathsResolveAgainstTheMaterialFilesFolder) {
    struct Case {
        const char* directory;
        const char* path;
        const char* resolved;
    };
    for (const Case& c : {
             // A directory ending in a backslash gets no second one before the file name.
             Case{"C:\\mats", "textures/wood.png", "C:\\mats\\textures\\wood.png"},
             Case{"C:\\mats", "..\\wood.png", "C:\\wood.png"},
             Case{"C:\\mats\\", "wood.png", "C:\\mats\\wood.png"},
             Case{"C:\\mats", "C:/tex.png", "C:\\mats\\C:\\tex.png"},
             Case{"C:\\a\\b\\c", "../../x/y.png", "C:\\a\\x\\y.png"},
             // A climb in the middle counts, and the path starts after the last one.
             Case{"C:\\a\\b\\c", "x/../y.png", "C:\\a\\b\\y.png"},
             // Climbing above the drive stays on the drive.
             Case{"C:\\mats", "..\\..\\..\\w.png", "C:\\w.png"},
             Case{"C:\\", "..\\w.png", "C:\\w.png"},
         }) {
        EXPECT_EQ(resolveTexturePath(c.directory, c.path), c.resolved)
            << c.directory << " + " << c.path;
    }
    // Only a drive letter followed by a backslash and more text counts as absolute: "C:/t.png" and
    // "C:" alone do not.
    EXPECT_TRUE(isAbsoluteTexturePath("D:\\t.png"));
    EXPECT_FALSE(isAbsoluteTexturePath("C:/t.png"));
    EXPECT_FALSE(isAbsoluteTexturePath("t.png"));
    EXPECT_FALSE(isAbsoluteTexturePath("C:"));
}

TEST(ImportZvmColours, NormaliseAndRgbText) {
    struct Case {
        double r, g, b;
        double nr, ng, nb, factor;
    };
    // A colour whose largest part exceeds 1 is divided by that part, which becomes the factor. For
    // example, 1 2 8 gives 0.125 0.25 1 with factor 8. At most 1, as in 1 1 1, it stays unchanged
    // with factor 1.
    for (const Case& c : {Case{0.5, 0.2, 0.1, 0.5, 0.2, 0.1, 1}, Case{2, 1, 0.5, 1, 0.5, 0.25, 2},
                          Case{1, 4, 2, 0.25, 1, 0.5, 4}, Case{1, 2, 8, 0.125, 0.25, 1, 8},
                          Case{3, 3, 1, 1, 1, 1.0 / 3, 3}, Case{1, 1, 1, 1, 1, 1, 1}}) {
        const NormalisedColour n = normaliseColour(c.r, c.g, c.b);
        EXPECT_DOUBLE_EQ(n.red, c.nr);
        EXPECT_DOUBLE_EQ(n.green, c.ng);
        EXPECT_DOUBLE_EQ(n.blue, c.nb);
        EXPECT_DOUBLE_EQ(n.factor, c.factor);
    }
    // Three space-separated numbers become x, y and z.
    const Zarvex::Vec3 v = rgbText("0.5 0.25 1");
    EXPECT_FLOAT_EQ(float(v.x), 0.5f);
    EXPECT_FLOAT_EQ(float(v.y), 0.25f);
    EXPECT_FLOAT_EQ(float(v.z), 1.0f);
    // Missing numbers read as 0.
    const Zarvex::Vec3 shortText = rgbText("0.5");
    EXPECT_EQ(shortText.y, 0.0);
    EXPECT_EQ(shortText.z, 0.0);
    // Numbers after the third are ignored.
    EXPECT_FLOAT_EQ(float(rgbText("1 2 3 4").z), 3.0f);
}

} // namespace
