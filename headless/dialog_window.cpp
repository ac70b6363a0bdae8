/*
 * HDialogWindow keeps the live state of one dialog: its gadgets' current values, enabled flags and
 * number ranges, in `gadgets_` by ID, each pointing back at its definition in `layout_`. A layout
 * comes either from a loaded resource (loadLayout) or is built in code (beginLayout, then
 * groupBegin, addText, addButton, addSeparator and groupEnd), and either way the earlier gadgets
 * and close state are dropped. The plug-in's side reads and writes values through the typed
 * setters and getters, which convert between kinds. The user's side goes through set and press,
 * which parse text, check the gadget through usable and then send the dialog an action message.
 * Gadgets with ID 0 get no entry and so take no value.
 */
#include "headless/dialog_window.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace headless {

namespace {

// Kinds that hold nothing get an empty HostValue, so every typed getter fails on them.
HostValue zeroValue(GadgetKind kind) {
    switch (kind) {
    case GadgetKind::Checkbox:
        return HostValue(false);
    case GadgetKind::Integer:
    case GadgetKind::Chooser:
        return HostValue(int32_t(0));
    case GadgetKind::Real:
        return HostValue(Real(0));
    case GadgetKind::Text:
    case GadgetKind::Edit:
        return HostValue(std::string());
    case GadgetKind::Group:
    case GadgetKind::Separator:
    case GadgetKind::Button:
        break;
    }
    return HostValue();
}

// The layout's first value; parseDialogResource has checked that it fits the kind.
HostValue firstValue(const DialogGadget& g) {
    if (g.value.empty()) {
        return zeroValue(g.kind);
    }
    switch (g.kind) {
    case GadgetKind::Checkbox:
        // Only the exact word "true" turns a box on; any other accepted text leaves it off.
        return HostValue(g.value == "true");
    case GadgetKind::Integer:
    case GadgetKind::Chooser:
        // No end check is needed here: the parser has already rejected first values that are not
        // numbers.
        return HostValue(int32_t(std::strtol(g.value.c_str(), nullptr, 10)));
    case GadgetKind::Real:
        return HostValue(Real(std::strtod(g.value.c_str(), nullptr)));
    case GadgetKind::Text:
    case GadgetKind::Edit:
        return HostValue(g.value);
    case GadgetKind::Group:
    case GadgetKind::Separator:
    case GadgetKind::Button:
        break;
    }
    return HostValue();
}

// Matching ignores case, so "YES", "On" and "1" all give true; "2" or "y" give no answer.
bool boolWord(const std::string& text, bool& value) {
    std::string t = text;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    if (t == "true" || t == "on" || t == "yes" || t == "1") {
        value = true;
        return true;
    }
    if (t == "false" || t == "off" || t == "no" || t == "0") {
        value = false;
        return true;
    }
    return false;
}

// errno is cleared first because strtoll only sets it on overflow. "99999999999999999999" gives
// ERANGE and fails, "12 " fails on its trailing space, and " 12" passes because strtoll skips
// leading space.
bool wholeNumber(const std::string& text, long long& value) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Trailing text is rejected, and so are infinities and NaN: "1e999" parses to infinity and fails.
bool number(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// Gives "gadget 7" or, when the definition has a name, "gadget 7 (size)", for error messages.
std::string describe(int32_t id, const DialogGadget* g) {
    std::string text = "gadget " + std::to_string(id);
    if (g != nullptr && !g->name.empty()) {
        text += " (" + g->name + ")";
    }
    return text;
}

// Saturates at the int32 limits; anything in between truncates toward zero, so -2.7 gives -2 and
// 3.9 gives 3.
int32_t toInt32(double v) {
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return int32_t(v);
}

} // namespace

// An unknown resource ID returns false and leaves the current dialog as it was. Otherwise any
// code-built layout is released, and every gadget starts from its layout values, pointing into the
// resource that resources_ holds.
bool HDialogWindow::loadLayout(int32_t resourceId) {
    const DialogResource* layout = resources_.dialog(resourceId);
    if (layout == nullptr) {
        return false;
    }
    built_.reset();
    openGroups_.clear();
    layout_ = layout;
    gadgets_.clear();
    closed_ = false;
    result_ = false;
    for (const DialogGadget& g : layout->gadgets) {
        if (g.id == 0) {
            continue;
        }
        Gadget gadget;
        gadget.definition = &g;
        gadget.value = firstValue(g);
        gadget.enabled = g.enabled;
        gadget.min = g.min;
        gadget.max = g.max;
        gadgets_[g.id] = gadget;
    }
    return true;
}

// Null for unknown IDs and for 0, since ID-less gadgets are never entered.
HDialogWindow::Gadget* HDialogWindow::find(int32_t id) {
    const auto it = gadgets_.find(id);
    return it == gadgets_.end() ? nullptr : &it->second;
}

const HDialogWindow::Gadget* HDialogWindow::find(int32_t id) const {
    const auto it = gadgets_.find(id);
    return it == gadgets_.end() ? nullptr : &it->second;
}

bool HDialogWindow::setBool(int32_t id, bool value) {
    Gadget* g = find(id);
    // Only check boxes take a bool; any other kind is refused.
    if (g == nullptr || g->definition->kind != GadgetKind::Checkbox) {
        return false;
    }
    g->value = HostValue(value);
    return true;
}

// The last argument is ignored. For an Integer gadget the range is ordered first and then stored:
// setInt(id, 15, 10, 0) keeps 0..10 and stores 10. A Chooser value is stored without being checked
// against its choices, and a Real gadget takes the number with its range left unchanged.
bool HDialogWindow::setInt(int32_t id, int32_t value, int32_t min, int32_t max, int32_t) {
    Gadget* g = find(id);
    if (g == nullptr) {
        return false;
    }
    switch (g->definition->kind) {
    case GadgetKind::Checkbox:
        g->value = HostValue(value != 0);
        return true;
    case GadgetKind::Integer:
        if (min > max) {
            std::swap(min, max);
        }
        g->min = min;
        g->max = max;
        g->value = HostValue(std::clamp(value, min, max));
        return true;
    case GadgetKind::Chooser:
        g->value = HostValue(value);
        return true;
    case GadgetKind::Real:
        g->value = HostValue(Real(value));
        return true;
    default:
        return false;
    }
}

// An Integer gadget takes the clamped number saturated and truncated through toInt32, so 3.9 is
// stored as 3.
bool HDialogWindow::setReal(int32_t id, Real value, Real min, Real max, Real) {
    Gadget* g = find(id);
    if (g == nullptr ||
        !(g->definition->kind == GadgetKind::Real || g->definition->kind == GadgetKind::Integer)) {
        return false;
    }
    if (min > max) {
        std::swap(min, max);
    }
    g->min = min;
    g->max = max;
    const Real clamped = std::clamp(value, min, max);
    g->value =
        g->definition->kind == GadgetKind::Real ? HostValue(clamped) : HostValue(toInt32(clamped));
    return true;
}

bool HDialogWindow::setString(int32_t id, const std::string& value) {
    Gadget* g = find(id);
    if (g == nullptr ||
        !(g->definition->kind == GadgetKind::Text || g->definition->kind == GadgetKind::Edit)) {
        return false;
    }
    g->value = HostValue(value);
    return true;
}

// Also reads whole numbers, so an Integer or Chooser gadget reads as true when it is nonzero.
bool HDialogWindow::getBool(int32_t id, bool& value) const {
    const Gadget* g = find(id);
    if (g == nullptr) {
        return false;
    }
    if (const bool* b = g->value.get<bool>()) {
        value = *b;
        return true;
    }
    if (const int32_t* i = g->value.get<int32_t>()) {
        value = *i != 0;
        return true;
    }
    return false;
}

// A Real value is truncated through toInt32, so 7.8 reads as 7.
bool HDialogWindow::getInt(int32_t id, int32_t& value) const {
    const Gadget* g = find(id);
    if (g == nullptr) {
        return false;
    }
    if (const int32_t* i = g->value.get<int32_t>()) {
        value = *i;
        return true;
    }
    if (const bool* b = g->value.get<bool>()) {
        value = *b ? 1 : 0;
        return true;
    }
    if (const Real* r = g->value.get<Real>()) {
        value = toInt32(*r);
        return true;
    }
    return false;
}

// Bool values are not converted, so a check box gives false here.
bool HDialogWindow::getReal(int32_t id, Real& value) const {
    const Gadget* g = find(id);
    if (g == nullptr) {
        return false;
    }
    if (const Real* r = g->value.get<Real>()) {
        value = *r;
        return true;
    }
    if (const int32_t* i = g->value.get<int32_t>()) {
        value = Real(*i);
        return true;
    }
    return false;
}

// Only Text and Edit gadgets, or another kind holding a text value, give an answer.
bool HDialogWindow::getString(int32_t id, std::string& value) const {
    const Gadget* g = find(id);
    const std::string* s = g != nullptr ? g->value.get<std::string>() : nullptr;
    if (s == nullptr) {
        return false;
    }
    value = *s;
    return true;
}

bool HDialogWindow::enable(int32_t id, bool on) {
    Gadget* g = find(id);
    if (g == nullptr) {
        return false;
    }
    g->enabled = on;
    return true;
}

bool HDialogWindow::isEnabled(int32_t id) const {
    const Gadget* g = find(id);
    return g != nullptr && g->enabled;
}

bool HDialogWindow::close(bool result) {
    if (!isOpen()) {
        return false;
    }
    closed_ = true;
    result_ = result;
    return true;
}

// A user closing the window counts as cancel: the result is false.
void HDialogWindow::closeByUser() {
    close(false);
}

// Names are searched before button labels, so a gadget's name wins over a button captioned the
// same. Within each pass the map runs in ID order, so the lowest ID wins among duplicates. 0 means
// no match.
int32_t HDialogWindow::gadgetId(const std::string& name) const {
    for (const auto& [id, gadget] : gadgets_) {
        if (gadget.definition->name == name) {
            return id;
        }
    }
    for (const auto& [id, gadget] : gadgets_) {
        if (gadget.definition->kind == GadgetKind::Button && gadget.definition->label == name) {
            return id;
        }
    }
    return 0;
}

// Starts a code-built layout that this window owns through built_, replacing any loaded or built
// one and its values.
bool HDialogWindow::beginLayout(const std::string& title) {
    built_ = std::make_unique<DialogResource>();
    built_->title = title;
    openGroups_.clear();
    gadgets_.clear();
    layout_ = built_.get();
    closed_ = false;
    result_ = false;
    return true;
}

// Refused unless the current layout came from beginLayout, or when a nonzero ID is already taken.
// ID 0 may repeat. The gadget joins the innermost open group.
bool HDialogWindow::addGadget(DialogGadget gadget) {
    if (!built_ || layout_ != built_.get() ||
        (gadget.id != 0 && (gadgets_.count(gadget.id) != 0 || built_->find(gadget.id)))) {
        return false;
    }
    gadget.group = openGroups_.empty() ? 0 : openGroups_.back();
    built_->gadgets.push_back(std::move(gadget));
    // The vector may have moved: every gadget points at its definition anew.
    for (const DialogGadget& g : built_->gadgets) {
        if (g.id == 0) {
            continue;
        }
        auto [it, added] = gadgets_.try_emplace(g.id);
        it->second.definition = &g;
        // Only new entries take first values, so values already set on earlier gadgets survive the
        // rebuild of the pointers.
        if (added) {
            it->second.value = firstValue(g);
            it->second.enabled = g.enabled;
        }
    }
    return true;
}

bool HDialogWindow::groupBegin(int32_t id, int32_t columns, const std::string& title) {
    DialogGadget g;
    g.kind = GadgetKind::Group;
    g.id = id;
    g.label = title;
    // Zero or negative column counts become 1.
    g.columns = columns < 1 ? 1 : columns;
    if (!addGadget(std::move(g))) {
        return false;
    }
    // A group without an ID is known by its place in the layout.
    openGroups_.push_back(id != 0 ? id : -int32_t(built_->gadgets.size()));
    return true;
}

bool HDialogWindow::groupEnd() {
    // Fails with no code-built layout or when no group is open.
    if (!built_ || openGroups_.empty()) {
        return false;
    }
    openGroups_.pop_back();
    return true;
}

bool HDialogWindow::addText(int32_t id, const std::string& text) {
    DialogGadget g;
    g.kind = GadgetKind::Text;
    g.id = id;
    g.value = text;
    return addGadget(std::move(g));
}

bool HDialogWindow::addButton(int32_t id, const std::string& label) {
    DialogGadget g;
    g.kind = GadgetKind::Button;
    g.id = id;
    g.label = label;
    return addGadget(std::move(g));
}

bool HDialogWindow::addSeparator() {
    DialogGadget g;
    g.kind = GadgetKind::Separator;
    return addGadget(std::move(g));
}

// One line per gadget in layout order, except for groups without a label, which give none. A
// gadget with a live entry shows its current value, and the rest show their layout text.
std::vector<std::string> HDialogWindow::shownLines() const {
    std::vector<std::string> lines;
    if (layout_ == nullptr) {
        return lines;
    }
    for (const DialogGadget& d : layout_->gadgets) {
        const Gadget* g = d.id != 0 ? find(d.id) : nullptr;
        const std::string value = g != nullptr ? valueText(d.id) : d.value;
        switch (d.kind) {
        case GadgetKind::Group:
            if (!d.label.empty()) {
                lines.push_back(d.label + ":");
            }
            break;
        case GadgetKind::Separator:
            lines.push_back("--");
            break;
        case GadgetKind::Text:
            lines.push_back(d.label.empty() ? value : d.label + ": " + value);
            break;
        case GadgetKind::Button:
            lines.push_back("[" + d.label + "]");
            break;
        case GadgetKind::Checkbox:
            lines.push_back((value == "true" ? "[x] " : "[ ] ") + d.label);
            break;
        case GadgetKind::Chooser: {
            std::string shown = value;
            for (const GadgetChoice& c : d.choices) {
                // The choice whose ID matches is shown by its label; a value matching no choice is
                // shown as the raw number.
                if (std::to_string(c.id) == value) {
                    shown = c.label;
                }
            }
            lines.push_back(d.label + ": " + shown);
            break;
        }
        case GadgetKind::Edit:
        case GadgetKind::Integer:
        case GadgetKind::Real:
            lines.push_back(d.label + ": " + value);
            break;
        }
    }
    return lines;
}

std::string HDialogWindow::valueText(int32_t id) const {
    const Gadget* g = find(id);
    if (g == nullptr) {
        return std::string();
    }
    if (const bool* b = g->value.get<bool>()) {
        return *b ? "true" : "false";
    }
    if (const int32_t* i = g->value.get<int32_t>()) {
        return std::to_string(*i);
    }
    if (const Real* r = g->value.get<Real>()) {
        char buffer[32];
        // Nine significant digits, so 2.5 shows as "2.5" and not with trailing zeros.
        std::snprintf(buffer, sizeof buffer, "%.9g", double(*r));
        return buffer;
    }
    if (const std::string* s = g->value.get<std::string>()) {
        return *s;
    }
    return std::string();
}

// The checks run in order: is the dialog open, does the gadget exist, is it enabled. The first
// that fails sets the error.
HDialogWindow::Gadget* HDialogWindow::usable(int32_t id, std::string& error) {
    if (!isOpen()) {
        error = "the dialog is not open";
        return nullptr;
    }
    Gadget* g = find(id);
    if (g == nullptr) {
        error = "dialog " + std::to_string(resourceId()) + " has no gadget " + std::to_string(id);
        return nullptr;
    }
    if (!g->enabled) {
        error = describe(id, g->definition) + " is disabled";
        return nullptr;
    }
    return g;
}

// The message carries the action code under key 0 and the gadget ID; the reply container is
// discarded.
void HDialogWindow::sendAction(int32_t id) {
    HostContainer msg;
    msg.setInt(0, DialogMessage::kAction);
    msg.setInt(DialogMessage::kGadget, id);
    HostContainer result;
    dialog_.message(msg, result);
}

// Any error stores nothing and sends nothing; the action goes out only after the new value is
// stored.
bool HDialogWindow::set(int32_t id, const std::string& value, std::string& error) {
    Gadget* g = usable(id, error);
    if (g == nullptr) {
        return false;
    }
    const DialogGadget& d = *g->definition;
    const std::string what = describe(id, &d);
    switch (d.kind) {
    case GadgetKind::Checkbox: {
        bool on = false;
        if (!boolWord(value, on)) {
            error = what + " is a check box: true or false, not \"" + value + "\"";
            return false;
        }
        g->value = HostValue(on);
        break;
    }
    case GadgetKind::Integer: {
        long long v = 0;
        if (!wholeNumber(value, v)) {
            error = what + " takes a whole number, not \"" + value + "\"";
            return false;
        }
        // Out-of-range numbers are clamped, not refused: "500" with a range of 0..100 stores 100.
        g->value =
            HostValue(int32_t(std::clamp<long long>(v, (long long)g->min, (long long)g->max)));
        break;
    }
    case GadgetKind::Real: {
        double v = 0;
        if (!number(value, v)) {
            error = what + " takes a number, not \"" + value + "\"";
            return false;
        }
        g->value = HostValue(Real(std::clamp(v, g->min, g->max)));
        break;
    }
    case GadgetKind::Chooser: {
        long long v = 0;
        // A choice matches by ID when the text is a whole number, or by its name or label, so "2"
        // finds the choice with ID 2 or one named "2".
        const bool numeric = wholeNumber(value, v);
        const auto choice =
            std::find_if(d.choices.begin(), d.choices.end(), [&](const GadgetChoice& c) {
                return (numeric && c.id == v) || c.name == value || c.label == value;
            });
        if (choice == d.choices.end()) {
            error = what + " has no choice \"" + value + "\"";
            return false;
        }
        g->value = HostValue(choice->id);
        break;
    }
    case GadgetKind::Edit:
        g->value = HostValue(value);
        break;
    case GadgetKind::Text:
    case GadgetKind::Button:
    case GadgetKind::Group:
    case GadgetKind::Separator:
        error = what + " takes no value";
        return false;
    }
    sendAction(id);
    return true;
}

bool HDialogWindow::press(int32_t id, std::string& error) {
    Gadget* g = usable(id, error);
    if (g == nullptr) {
        return false;
    }
    const DialogGadget& d = *g->definition;
    if (d.kind == GadgetKind::Checkbox) {
        // A box without a bool value counts as off, so pressing it turns it on.
        const bool* on = g->value.get<bool>();
        g->value = HostValue(!(on != nullptr && *on));
    } else if (d.kind != GadgetKind::Button) {
        error = describe(id, &d) + " cannot be pressed";
        return false;
    }
    sendAction(id);
    return true;
}

} // namespace headless
