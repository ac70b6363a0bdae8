/*
 * Gives plug-in dialogs default callbacks and forwards every gadget and layout call to the host
 * dialog attached to the open window. The host attaches that dialog when the window opens and
 * detaches it on close. While nothing is attached, each forwarding call does nothing and returns
 * false, so the gadget calls only work between opening and closing, for instance from
 * createLayout, initValues or command.
 */
#include "plugin/host/dialog.h"

#include "plugin/host/application.h"

// The defaults accept, so a dialog that overrides nothing still opens and takes every command.
bool GeDialog::createLayout() {
    return true;
}
bool GeDialog::initValues() {
    return true;
}
bool GeDialog::command(int32_t, const HostContainer&) {
    return true;
}

int32_t GeDialog::message(const HostContainer& msg, HostContainer&) {
    // The message type sits under ID 0 and the gadget's ID under kGadget; a true command answers
    // 1.
    if (msg.getInt(0) == DialogMessage::kAction) {
        return command(msg.getInt(DialogMessage::kGadget), msg) ? 1 : 0;
    }
    // Messages other than actions answer 0.
    return 0;
}

bool GeDialog::open(bool modal) {
    HostApplication* app = hostOrNull();
    // False when there is no host application or the host cannot open the dialog.
    return app != nullptr && app->openDialog(*this, modal);
}

bool GeDialog::loadDialogResource(int32_t resourceId) {
    // This and each call below is false when no host dialog is attached, before opening or after
    // closing.
    return hostDialog_ && hostDialog_->loadLayout(resourceId);
}
bool GeDialog::setBool(int32_t id, bool value) {
    return hostDialog_ && hostDialog_->setBool(id, value);
}
bool GeDialog::setInt(int32_t id, int32_t value, int32_t min, int32_t max, int32_t step) {
    return hostDialog_ && hostDialog_->setInt(id, value, min, max, step);
}
bool GeDialog::setReal(int32_t id, Real value, Real min, Real max, Real step) {
    return hostDialog_ && hostDialog_->setReal(id, value, min, max, step);
}
bool GeDialog::setString(int32_t id, const std::string& value) {
    return hostDialog_ && hostDialog_->setString(id, value);
}
bool GeDialog::getBool(int32_t id, bool& value) const {
    return hostDialog_ && hostDialog_->getBool(id, value);
}
bool GeDialog::getInt(int32_t id, int32_t& value) const {
    return hostDialog_ && hostDialog_->getInt(id, value);
}
bool GeDialog::getReal(int32_t id, Real& value) const {
    return hostDialog_ && hostDialog_->getReal(id, value);
}
bool GeDialog::getString(int32_t id, std::string& value) const {
    return hostDialog_ && hostDialog_->getString(id, value);
}
bool GeDialog::enable(int32_t id, bool on) {
    return hostDialog_ && hostDialog_->enable(id, on);
}
bool GeDialog::close(bool result) {
    return hostDialog_ && hostDialog_->close(result);
}

bool GeDialog::beginLayout(const std::string& title) {
    return hostDialog_ && hostDialog_->beginLayout(title);
}
bool GeDialog::groupBegin(int32_t id, int32_t columns, const std::string& title) {
    return hostDialog_ && hostDialog_->groupBegin(id, columns, title);
}
bool GeDialog::groupEnd() {
    return hostDialog_ && hostDialog_->groupEnd();
}
bool GeDialog::addText(int32_t id, const std::string& text) {
    return hostDialog_ && hostDialog_->addText(id, text);
}
bool GeDialog::addButton(int32_t id, const std::string& label) {
    return hostDialog_ && hostDialog_->addButton(id, label);
}
bool GeDialog::addSeparator() {
    return hostDialog_ && hostDialog_->addSeparator();
}
