// tolvane-host run: a command of the plug-in picked from the menu on a document, with the
// prompts answered from the command line and the document saved afterwards.
#include "headless/document_file.h"
#include "headless/host.h"
#include "headless/plugin_session.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::PluginFolder;
using testing_support::ProgramRun;
using testing_support::shellQuoted;

class RunTest : public ::testing::Test {
protected:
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
    const ProgramRun run = host("run --empty 'Creates material helper' --save " + saved);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "[run] Zarvex Material Helper")) << run.output;

    // The saved document holds the pair: loaded again in a host with the plug-in.
    testing_support::HostWithPlugin loaded(plugin);
    ASSERT_TRUE(loaded.start().started());
    std::string error;
    std::unique_ptr<headless::HDocument> doc =
        headless::loadDocumentFile(loaded.host(), testing_support::readFile(saved), error);
    ASSERT_TRUE(doc) << error;
    ASSERT_NE(doc->firstObject(), nullptr);
    EXPECT_EQ(doc->firstObject()->type(), 1020893);
    ASSERT_NE(doc->firstMaterial(), nullptr);
    EXPECT_EQ(doc->firstMaterial()->name(), "Zarvex material");
    EXPECT_EQ(doc->firstObject()->data().getLink(1001, doc.get()), doc->firstMaterial());
}

TEST_F(RunTest, PrintsWhatADialogShowsAndPressesItsButtons) {
    ProgramRun run = host("run --empty 1020894 --press OK");
    EXPECT_EQ(run.exitCode, 0) << run.output;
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
    run = host("run " + document + " 'Creates material helper' --save " + document);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string converted = dir.file("converted.tvd");
    run = host("run " + document +
               " 'Convert Materials' --select-material 'Zarvex material' --answer yes --save " +
               converted);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "[question] Convert only selected materials? -> yes\n"))
        << run.output;
    EXPECT_TRUE(has(testing_support::readFile(converted), "Materials")) << run.output;

    run = host("run " + document + " 'Convert Materials' --select-material Nothing");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(has(run.output, "no material named \"Nothing\"")) << run.output;
}

TEST_F(RunTest, RefusesWhatItCannotRun) {
    struct Case {
        const char* arguments;
        const char* says;
    };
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
