/*
 * Builds the about box in code: a group holding one text gadget per credit line, with ids counting
 * up from the first credit id, then a separator and OK. The command opens the box modally, and the
 * dialog closes on OK.
 */
#include "commands/about.h"

#include "plugin/host/application.h"

namespace {

// Gadgets of the about box.
constexpr int32_t kCreditsGroup = 1000;
constexpr int32_t kFirstCredit = 1001;

const char* const kCredits[] = {
    "Tolvane 1.1.18",
    "The bridge from the host to the Zarvex spectral renderer.",
    "Written by the Tolvane developers and contributors.",
    "Documentation: https://tolvane.example.org/docs",
};

} // namespace

const char* const MyAboutDialog::kTitle = "About Tolvane";

bool MyAboutDialog::createLayout() {
    bool ok = beginLayout(kTitle) && groupBegin(kCreditsGroup, 1);
    int32_t id = kFirstCredit;
    for (const char* line : kCredits) {
        // ok short-circuits, so once the host refuses a gadget no further text is added.
        ok = ok && addText(id++, line);
    }
    return ok && groupEnd() && addSeparator() && addButton(DialogMessage::kOk, "OK");
}

bool MyAboutDialog::command(int32_t id, const HostContainer&) {
    if (id == DialogMessage::kOk) {
        close(true);
    }
    return true;
}

bool ShowAbout::execute(HostDocument*) {
    MyAboutDialog dialog;
    return dialog.open(true);
}
