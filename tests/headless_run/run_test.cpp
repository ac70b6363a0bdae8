// tolvane-host run: a command of the plug-in picked from the menu on a document, with the
// prompts answered from the command line and the document saved afterwards.
#include "headless/document_file.h"
#include "headless/host.h"
#include "headless/plugin_session.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "util/xml_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using testing_support::PluginFolder;
using testing_support::ProgramRun;
using testing_support::shellQuoted;

// Runs the host program as a child process with a plug-in folder and a scratch directory. gtest
// builds a fresh fixture for each test, so no test sees another's files.
class RunTest : public ::testing::Test {
protected:
    // The program path comes from the TOLVANE_HOST_PROGRAM macro and only the plug-in path is
    // shell-quoted. The arguments go through verbatim, so callers quote command names that hold
    // spaces themselves.
    ProgramRun host(const std::string& arguments) {
        return testing_support::runProgram(std::string(TOLVANE_HOST_PROGRAM) + " --plugin " +
                                           shellQuoted(plugin.path()) + " " + arguments);
    }
    static bool has(const std::string& output, const std::string& text) {
        return output.find(text) != std::string::npos;
    }
    PluginFolder plugin;
    testing_support::TempDir dir;
};

TEST_F(RunTest, CreatesAMaterialHelperInAnEmptyDocumentAndSavesIt) {
    const std::string saved = dir.file("out.tvd");
    // A command is picked by its menu text. --empty starts from an empty document, and --save
    // writes the result to the given path.
    const ProgramRun run = host("run --empty 'Creates material helper' --save " + saved);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "[run] Zarvex Material Helper")) << run.output;

    // The saved document holds the pair: loaded again in a host with the plug-in.
    testing_support::HostWithPlugin loaded(plugin);
    // The saved file is read back in a host that has the plug-in loaded, so the plug-in's own
    // object type can be resolved.
    ASSERT_TRUE(loaded.start().started());
    std::string error;
    std::unique_ptr<headless::HDocument> doc =
        headless::loadDocumentFile(loaded.host(), testing_support::readFile(saved), error);
    ASSERT_TRUE(doc) << error;
    ASSERT_NE(doc->firstObject(), nullptr);
    EXPECT_EQ(doc->firstObject()->type(), 1020893);
    ASSERT_NE(doc->firstMaterial(), nullptr);
    EXPECT_EQ(doc->firstMaterial()->name(), "Zarvex material");
    // getLink resolves the stored link against the loaded document. Equality therefore shows that
    // the link itself survived the save and the load, not only that both nodes exist.
    EXPECT_EQ(doc->firstObject()->data().getLink(1001, doc.get()), doc->firstMaterial());
}

TEST_F(RunTest, PrintsWhatADialogShowsAndPressesItsButtons) {
    // Here the command is given as a number rather than by name. --press OK presses the button
    // with that label.
    ProgramRun run = host("run --empty 1020894 --press OK");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Dialog output lines carry the dialog's title. Each expected text ends in a newline, so it
    // must match up to the end of a line.
    EXPECT_TRUE(has(run.output, "[dialog \"About Tolvane\"] Tolvane 1.1.18\n")) << run.output;
    EXPECT_TRUE(has(run.output, "[dialog \"About Tolvane\"] [OK]\n")) << run.output;
    EXPECT_TRUE(has(run.output, "[dialog \"About Tolvane\"] closed with true\n")) << run.output;

    // Closed by the user, the about box reports failure.
    run = host("run --empty About");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(has(run.output, "closed with false")) << run.output;
}

TEST_F(RunTest, AnswersQuestionsAndSelectsMaterials) {
    // A document with three materials, two of them selected by the command line.
    const std::string document = dir.file("three.tvd");
    ProgramRun run = host("run --empty 'Creates material helper' --save " + document);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The second run loads the document saved by the first and saves over that same file, so the
    // document now holds the materials of both runs.
    run = host("run " + document + " 'Creates material helper' --save " + document);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string converted = dir.file("converted.tvd");
    // --answer yes answers the selection question ahead of time. The output echoes both the prompt
    // and the answer after "->".
    run = host("run " + document +
               " 'Convert Materials' --select-material 'Zarvex material' --answer yes --save " +
               converted);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "[question] Convert only selected materials? -> yes\n"))
        << run.output;
    // This is only a text search of the converted file for "Materials".
    EXPECT_TRUE(has(testing_support::readFile(converted), "Materials")) << run.output;

    // There is no --save here. An unknown material name makes the command fail with exit code 1
    // rather than being refused as a bad argument.
    run = host("run " + document + " 'Convert Materials' --select-material Nothing");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(has(run.output, "no material named \"Nothing\"")) << run.output;
}

// The whole road of a material: a material file of every kind imported into a new document,
// the document saved and exported, and the scene's materials compared with the file's.
TEST_F(RunTest, AMaterialFileOfEveryKindComesBackInTheScene) {
    // The colour is written with gamma 1, so the linear values the test expects equal the written
    // values.
    const std::string rgb = "<constant><rgb><rgb>0.5 0.25 0.125</rgb><gamma>1</gamma></rgb>"
                            "</constant>";
    // Glass and Ice name their media through internal_medium_name, and Mix names Clay and Gold as
    // its parts. Every cross-reference in the file is by name.
    testing_support::writeFile(
        dir.file("all.zvm"),
        "<?xml version=\"1.0\"?>\n<scenedata>"
        "<material><name>nullMat</name><null_material/></material>"
        "<material><name>Clay</name><diffuse><albedo>" +
            rgb +
            "</albedo><layer>2</layer></diffuse></material>"
            "<material><name>Paper</name><diffuse_transmitter><albedo><constant><uniform>"
            "<value>0.3</value></uniform></constant></albedo></diffuse_transmitter></material>"
            "<material><name>Felt</name><oren_nayar><albedo>" +
            rgb +
            "</albedo><sigma><constant>0.35</constant></sigma></oren_nayar></material>"
            "<material><name>Gold</name><phong><exponent><constant>250</constant></exponent>"
            "<diffuse_albedo>" +
            rgb +
            "</diffuse_albedo><nk_data>nkdata/au.nk</nk_data><ior>2.5</ior></phong></material>"
            "<material><name>Glass</name><specular><internal_medium_name>glass"
            "</internal_medium_name><transparent>true</transparent></specular></material>"
            "<material><name>Ice</name><glossy_transparent><exponent><constant>100</constant>"
            "</exponent><internal_medium_name>ice</internal_medium_name></glossy_transparent>"
            "</material>"
            "<material><name>Mix</name><blend><a_name>Clay</a_name><b_name>Gold</b_name>"
            "<blend><constant>0.25</constant></blend></blend></material>"
            "<medium><name>glass</name><precedence>20</precedence><basic><ior>1.5</ior>"
            "<cauchy_b_coeff>0</cauchy_b_coeff><absorption_coefficient_spectrum><uniform>"
            "<value>0.5</value></uniform></absorption_coefficient_spectrum></basic></medium>"
            "<medium><name>ice</name><precedence>30</precedence><basic><ior>1.31</ior>"
            "<cauchy_b_coeff>0</cauchy_b_coeff><absorption_coefficient_spectrum><uniform>"
            "<value>0.1</value></uniform></absorption_coefficient_spectrum></basic></medium>"
            "</scenedata>\n");
    const std::string saved = dir.file("imported.tvd");
    ProgramRun run =
        host("run --empty 'Import .zvm' --file " + dir.file("all.zvm") + " --save " + saved);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The import must finish without printing any message and without a read error.
    EXPECT_FALSE(has(run.output, "[message]")) << run.output;
    EXPECT_FALSE(has(run.output, "Could not read")) << run.output;
    // The export subcommand turns the saved document into a scene file, which is then parsed as
    // XML.
    run = host("export " + saved + " " + dir.file("out/all.zvs"));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    TiXmlDocument scene;
    ASSERT_TRUE(parseXmlDocument(testing_support::readFile(dir.file("out/all.zvs")), scene));
    std::map<std::string, const TiXmlElement*> materials;
    std::map<std::string, const TiXmlElement*> media;
    const TiXmlElement* root = scene.FirstChildElement("scene");
    ASSERT_NE(root, nullptr);
    // Every child of the scene that has a <name> text is filed by that name. Elements named
    // "material" go to materials and any other element goes to media, and a later duplicate name
    // overwrites an earlier one.
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const TiXmlElement* name = e->FirstChildElement("name");
        if (name != nullptr && name->GetText() != nullptr) {
            (e->ValueStr() == "material" ? materials : media)[name->GetText()] = e;
        }
    }
    // The text of the element at a path of child names below `e`, or "(none)".
    auto text = [](const TiXmlElement* e, std::initializer_list<const char*> path) {
        for (const char* step : path) {
            // Once a step finds no child, e stays null for the remaining steps, and the lambda
            // returns "(none)".
            e = e != nullptr ? e->FirstChildElement(step) : nullptr;
        }
        return e != nullptr && e->GetText() != nullptr ? std::string(e->GetText())
                                                       : std::string("(none)");
    };
    auto number = [&](const TiXmlElement* e, std::initializer_list<const char*> path) {
        // atof reads "(none)" as 0, so a missing number compares as 0.
        return std::atof(text(e, path).c_str());
    };
    // An rgb constant as the scene writes it (components with their gamma) back to linear
    // components.
    auto linearRgb = [&](const TiXmlElement* e) {
        // Raising each written component to the written gamma undoes the gamma. For example,
        // 0.70711 written with gamma 2 reads back as 0.5.
        const std::string values = text(e, {"constant", "rgb", "rgb"});
        const double gamma = number(e, {"constant", "rgb", "gamma"});
        double r = 0, g = 0, b = 0;
        std::sscanf(values.c_str(), "%lf %lf %lf", &r, &g, &b);
        return std::vector<double>{std::pow(r, gamma), std::pow(g, gamma), std::pow(b, gamma)};
    };
    auto expectHalfQuarterEighth = [&](const TiXmlElement* albedo) {
        // An ASSERT inside a lambda returns only from the lambda, so a missing albedo fails the
        // test but the checks after the call still run.
        ASSERT_NE(albedo, nullptr);
        const std::vector<double> c = linearRgb(albedo);
        EXPECT_NEAR(c[0], 0.5, 1e-4);
        EXPECT_NEAR(c[1], 0.25, 1e-4);
        EXPECT_NEAR(c[2], 0.125, 1e-4);
    };

    for (const char* name : {"Clay", "Paper", "Felt", "Gold", "Glass", "Ice", "Mix"}) {
        // map::operator[] below would insert a null pointer for a missing name, so each name is
        // asserted to be present first.
        ASSERT_EQ(materials.count(name), 1u) << name;
    }
    const TiXmlElement* clay = materials["Clay"]->FirstChildElement("diffuse");
    ASSERT_NE(clay, nullptr);
    expectHalfQuarterEighth(clay->FirstChildElement("albedo"));
    const TiXmlElement* paper = materials["Paper"]->FirstChildElement("diffuse_transmitter");
    ASSERT_NE(paper, nullptr);
    // Paper's uniform 0.3 must come back as an rgb constant for linearRgb to read it. Only the red
    // and blue components are checked.
    const std::vector<double> grey = linearRgb(paper->FirstChildElement("albedo"));
    EXPECT_NEAR(grey[0], 0.3, 1e-4);
    EXPECT_NEAR(grey[2], 0.3, 1e-4);
    const TiXmlElement* felt = materials["Felt"]->FirstChildElement("oren_nayar");
    ASSERT_NE(felt, nullptr);
    expectHalfQuarterEighth(felt->FirstChildElement("albedo"));
    EXPECT_NEAR(number(felt, {"sigma", "constant"}), 0.35, 1e-6);
    const TiXmlElement* gold = materials["Gold"]->FirstChildElement("phong");
    ASSERT_NE(gold, nullptr);
    EXPECT_NEAR(number(gold, {"exponent", "constant"}), 250, 1e-4);
    // The nk_data path must come back unchanged.
    EXPECT_EQ(text(gold, {"nk_data"}), "nkdata/au.nk");
    const TiXmlElement* glass = materials["Glass"]->FirstChildElement("specular");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(text(glass, {"transparent"}), "true");
    const TiXmlElement* ice = materials["Ice"]->FirstChildElement("glossy_transparent");
    ASSERT_NE(ice, nullptr);
    EXPECT_NEAR(number(ice, {"exponent", "constant"}), 100, 1e-4);
    // Each medium comes back under the name its material refers to.
    for (const auto& [material, ior] :
         std::vector<std::pair<const TiXmlElement*, double>>{{glass, 1.5}, {ice, 1.31}}) {
        // Each medium is looked up by the name its exported material refers to, not by the name
        // used in the input file. The ior is checked against that medium's basic block.
        const std::string medium = text(material, {"internal_medium_name"});
        ASSERT_EQ(media.count(medium), 1u) << medium;
        EXPECT_NEAR(number(media[medium], {"basic", "ior"}), ior, 1e-6);
    }
    const TiXmlElement* mix = materials["Mix"]->FirstChildElement("blend");
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(text(mix, {"a_name"}), "Clay");
    EXPECT_EQ(text(mix, {"b_name"}), "Gold");
    EXPECT_NEAR(number(mix, {"blend", "constant"}), 0.25, 1e-6);
    // nullMat is not in the list above. The test checks only that it is present.
    EXPECT_EQ(materials.count("nullMat"), 1u);
}

TEST_F(RunTest, TheDemoLivesBesideTheSavedDocumentWhoseFolderIsMade) {
    testing_support::writeFile(dir.file("one.zvm"),
                               "<scenedata><material><name>One</name><diffuse/></material>"
                               "</scenedata>");
    // The test creates neither new nor folder, so the save has to make those folders.
    const std::string saved = dir.file("new/folder/demo.tvd");
    // --demo starts from the demo document instead of an empty one.
    const ProgramRun run =
        host("run --demo 'Import .zvm' --file " + dir.file("one.zvm") + " --save " + saved);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string text = testing_support::readFile(saved);
    // The failure message shows only the first 400 characters of the saved text.
    EXPECT_TRUE(has(text, "name=\"Imported Materials\"")) << text.substr(0, 400);
    EXPECT_TRUE(has(text, "name=\"One\""));
    // The demo's own material group is still there, and its textures beside the document.
    EXPECT_TRUE(has(text, "name=\"Materials\""));
    // The texture counts as present beside the saved document when reading it gives a non-empty
    // text.
    EXPECT_FALSE(testing_support::readFile(dir.file("new/folder/tex/brick.png")).empty());
}

TEST_F(RunTest, RefusesWhatItCannotRun) {
    struct Case {
        const char* arguments;
        const char* says;
    };
    // Each case is a command line the host must refuse with exit code 2, printing the given
    // phrase. A plain "run About" has neither --empty nor --demo, so it needs a document path.
    for (const Case& c : {Case{"run --empty 'No such command'", "no command \"No such command\""},
                          Case{"run --empty About --answer maybe", "yes or no"},
                          Case{"run --empty --demo About", "not both"},
                          Case{"run About", "takes a document file"}}) {
        const ProgramRun run = host(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(has(run.output, c.says)) << c.arguments << "\n" << run.output;
    }
}

} // namespace
