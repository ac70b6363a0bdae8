// "Creates material helper" and "About" as a user picks them from the menu.
#include "fixture.h"

#include "objects/material_helper_ids.h"
#include "plugin/host/host_ids.h"

#include <algorithm>

namespace {

using headless::DialogScript;
using headless::DialogStep;
using headless::UiPrompt;

TEST_F(MaterialCommandsTest, CreateMaterialHelperMakesALinkedPairFirstInTheirLists) {
    addMaterial("Old");
    std::unique_ptr<HostObject> cube = host.createObject(HostType::kCube);
    doc().insertObject(std::move(cube), nullptr, nullptr);

    ASSERT_TRUE(runCommand(PluginId::kCreateMaterialHelper));

    HostObject* helper = doc().firstObject();
    ASSERT_EQ(helper->type(), PluginId::kMaterialHelper);
    EXPECT_EQ(helper->next()->type(), HostType::kCube);
    HostMaterial* material = doc().firstMaterial();
    EXPECT_EQ(materialNames(), (std::vector<std::string>{"Zarvex material", "Old"}));
    EXPECT_EQ(material->type(), HostType::kStandardMaterial);
    EXPECT_EQ(helper->data().getLink(MATHELPER_MATERIAL, &doc()), material);
    EXPECT_TRUE(doc().settings().getBool(1018));
    EXPECT_EQ(host.document().messages(), (std::vector<int32_t>{HostMessage::kUpdate}));
    EXPECT_EQ(host.events(), 1);

    // A second run makes a second pair; nothing existing is reused.
    ASSERT_TRUE(runCommand(PluginId::kCreateMaterialHelper));
    EXPECT_EQ(materialNames(),
              (std::vector<std::string>{"Zarvex material", "Zarvex material", "Old"}));
    EXPECT_NE(doc().firstObject(), helper);
}

// The about box names this project and closes on OK; any other command leaves it open.
TEST_F(MaterialCommandsTest, AboutShowsItsCreditsAndClosesOnOk) {
    DialogScript script;
    std::vector<std::string> shown;
    std::string title;
    script.driver = [&](headless::ScriptedDialog& dialog) {
        shown = dialog.shownLines();
        title = dialog.title();
        std::string error;
        // A text gadget is no command the box answers: the box stays open.
        for (const int32_t id : {1001, 1}) {
            dialog.press(id, error);
            if (id == 1001) {
                EXPECT_TRUE(dialog.isOpen());
            }
        }
        EXPECT_FALSE(dialog.isOpen());
    };
    host.ui().dialog(std::move(script));

    EXPECT_TRUE(runCommand(PluginId::kShowAbout));

    EXPECT_EQ(title, "About Tolvane");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Tolvane 1.1.18");
    EXPECT_EQ(shown.back(), "[OK]");
    EXPECT_NE(std::find(shown.begin(), shown.end(),
                        "Written by the Tolvane developers and contributors."),
              shown.end());
    const UiPrompt& prompt = host.ui().transcript().back();
    EXPECT_EQ(prompt.kind, UiPrompt::Kind::Dialog);
    EXPECT_EQ(prompt.text, "dialog \"About Tolvane\"");
    EXPECT_EQ(prompt.answer, "true");
}

TEST_F(MaterialCommandsTest, AboutClosedByTheUserAnswersFalse) {
    EXPECT_FALSE(runCommand(PluginId::kShowAbout));
    EXPECT_EQ(host.ui().transcript().back().answer, "false");
    // The OK button is found by its label, as the command line presses it.
    DialogScript script;
    DialogStep ok;
    ok.gadgetName = "OK";
    script.steps.push_back(ok);
    host.ui().dialog(std::move(script));
    EXPECT_TRUE(runCommand(PluginId::kShowAbout));
}

} // namespace
