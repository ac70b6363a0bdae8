// Dialogs. A plug-in derives from GeDialog or GeModalDialog and overrides the callbacks; the host
// calls them while the dialog is open and carries out the gadget calls on its own dialog window.
#pragma once

#include "plugin/host/container.h"

#include <cstdint>
#include <string>

// Message IDs a dialog receives.
namespace DialogMessage {
// The command of the standard OK button.
constexpr int32_t kOk = 1;
// A gadget changed or a button was pressed; the container's kGadget entry names it.
constexpr int32_t kAction = 1648444244;
constexpr int32_t kGadget = 1;
} // namespace DialogMessage

// The host side of an open dialog.
class HostDialog {
public:
    virtual ~HostDialog() = default;
    virtual bool loadLayout(int32_t resourceId) = 0;
    virtual bool setBool(int32_t id, bool value) = 0;
    virtual bool setInt(int32_t id, int32_t value, int32_t min, int32_t max, int32_t step) = 0;
    virtual bool setReal(int32_t id, Real value, Real min, Real max, Real step) = 0;
    virtual bool setString(int32_t id, const std::string& value) = 0;
    virtual bool getBool(int32_t id, bool& value) const = 0;
    virtual bool getInt(int32_t id, int32_t& value) const = 0;
    virtual bool getReal(int32_t id, Real& value) const = 0;
    virtual bool getString(int32_t id, std::string& value) const = 0;
    virtual bool enable(int32_t id, bool on) = 0;
    virtual bool isEnabled(int32_t id) const = 0;
    virtual bool close(bool result) = 0;

    // --- Layouts built in code, for a dialog without a layout resource. beginLayout starts an
    // empty layout with the window's title; each call after it adds one gadget at the end of
    // the group that is open (the top of the window when none is). IDs are the dialog's own; 0
    // is allowed for gadgets the dialog never addresses. False when the ID is taken, for a
    // group end without a group, or when no layout was begun.
    virtual bool beginLayout(const std::string& title) = 0;
    // A frame around the gadgets added until groupEnd, in `columns` columns (0 or 1: one), with
    // a visible title when `title` is not empty.
    virtual bool groupBegin(int32_t id, int32_t columns, const std::string& title) = 0;
    virtual bool groupEnd() = 0;
    // Text the user reads and cannot edit.
    virtual bool addText(int32_t id, const std::string& text) = 0;
    virtual bool addButton(int32_t id, const std::string& label) = 0;
    virtual bool addSeparator() = 0;
};

class GeDialog {
public:
    virtual ~GeDialog() = default;

    // Build the layout, with loadDialogResource or in code (beginLayout and the add calls).
    virtual bool createLayout();
    // Set the gadgets' first values; false keeps the dialog from opening.
    virtual bool initValues();
    // A gadget was used.
    virtual bool command(int32_t id, const HostContainer& msg);
    // Every message the dialog receives; the default turns action messages into command calls.
    virtual int32_t message(const HostContainer& msg, HostContainer& result);

    // Opens the dialog at the host's default position and size and returns when it closes
    // (modal) with its result.
    bool open(bool modal);

    bool loadDialogResource(int32_t resourceId);
    bool setBool(int32_t id, bool value);
    bool setInt(int32_t id, int32_t value, int32_t min = INT32_MIN, int32_t max = INT32_MAX,
                int32_t step = 1);
    bool setReal(int32_t id, Real value, Real min, Real max, Real step);
    bool setString(int32_t id, const std::string& value);
    bool getBool(int32_t id, bool& value) const;
    bool getInt(int32_t id, int32_t& value) const;
    bool getReal(int32_t id, Real& value) const;
    bool getString(int32_t id, std::string& value) const;
    bool enable(int32_t id, bool on);
    bool close(bool result);

    // Layouts built in code (HostDialog).
    bool beginLayout(const std::string& title);
    bool groupBegin(int32_t id, int32_t columns, const std::string& title = std::string());
    bool groupEnd();
    bool addText(int32_t id, const std::string& text);
    bool addButton(int32_t id, const std::string& label);
    bool addSeparator();

    // Called by the host when the dialog opens (its window) and closes (null).
    void attachHostDialog(HostDialog* hostDialog) { hostDialog_ = hostDialog; }

private:
    HostDialog* hostDialog_ = nullptr;
};

class GeModalDialog : public GeDialog {
public:
    bool open() { return GeDialog::open(true); }
};
