// Dialog layouts a plug-in builds in code instead of loading a resource.
#include "headless/dialog_window.h"
#include "headless/host.h"

#include <gtest/gtest.h>

namespace {

using namespace headless;

// A dialog that builds its layout with the calls under test and remembers what reached it.
class CodeDialog : public GeDialog {
public:
    bool createLayout() override {
        built = beginLayout("Built") && groupBegin(100, 2, "Facts") && addText(101, "one") &&
                addText(0, "untracked") && groupEnd() && addSeparator() && addButton(1, "OK") &&
                addButton(2, "Cancel");
        // Refusals: a taken ID, a second end of the same group.
        takenRefused = !addText(101, "again") && !addButton(100, "group's ID");
        extraEndRefused = !groupEnd();
        return built;
    }
    bool command(int32_t id, const HostContainer&) override {
        commands.push_back(id);
        if (id == 1) {
            close(true);
        }
        return true;
    }
    bool built = false;
    bool takenRefused = false;
    bool extraEndRefused = false;
    std::vector<int32_t> commands;
};

TEST(DialogLayoutInCode, BuildsGadgetsInOrderAndRefusesTakenIds) {
    HeadlessHost host;
    std::vector<std::string> shown;
    DialogScript script;
    script.driver = [&](ScriptedDialog& dialog) {
        shown = dialog.shownLines();
        EXPECT_EQ(dialog.resourceId(), 0);
        EXPECT_EQ(dialog.title(), "Built");
        EXPECT_EQ(dialog.valueText(101), "one");
        // Buttons are found by their label when the layout gives them no name.
        EXPECT_EQ(dialog.gadgetId("Cancel"), 2);
        std::string error;
        EXPECT_FALSE(dialog.set(101, "typed", error)) << "a text takes no value";
        EXPECT_TRUE(dialog.press(2, error)) << error;
        EXPECT_TRUE(dialog.isOpen());
        EXPECT_TRUE(dialog.press(1, error)) << error;
    };
    host.ui().dialog(std::move(script));
    CodeDialog dialog;
    EXPECT_TRUE(host.openDialog(dialog, true));
    EXPECT_TRUE(dialog.built);
    EXPECT_TRUE(dialog.takenRefused);
    EXPECT_TRUE(dialog.extraEndRefused);
    EXPECT_EQ(dialog.commands, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Facts:", "one", "untracked", "--", "[OK]", "[Cancel]"}));
    EXPECT_EQ(host.ui().transcript().back().text, "dialog \"Built\"");
}

TEST(DialogLayoutInCode, AddingBeforeBeginningIsRefused) {
    HeadlessHost host;
    struct Early : GeDialog {
        bool createLayout() override {
            refused = !addText(1, "x") && !groupBegin(2, 1) && !addButton(3, "OK");
            return false;
        }
        bool refused = false;
    } dialog;
    EXPECT_FALSE(host.openDialog(dialog, true));
    EXPECT_TRUE(dialog.refused);
}

} // namespace
