// The "About" command and its box: who made the plug-in, in a small modal dialog.
#pragma once

#include "plugin/host/dialog.h"
#include "plugin/host/plugin_data.h"

// The about box. Its layout is built in code; the OK button closes it, every other command is
// ignored.
class MyAboutDialog : public GeDialog {
public:
    // The window's title.
    static const char* const kTitle;
    // Layout: the credit texts, a separator and OK. False when the host refuses a gadget.
    bool createLayout() override;
    bool command(int32_t id, const HostContainer& msg) override;
};

class ShowAbout : public CommandData {
public:
    // Opens the about box modally at the host's default place and size; what the opening
    // returns (true when the box was closed with OK).
    bool execute(HostDocument* doc) override;
};
