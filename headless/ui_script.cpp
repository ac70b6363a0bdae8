/*
 * Queues scripted answers for the host's prompts and scripted steps for its dialogs, and hands
 * each one out once. Both queues are first-fit: an entry is used by the first prompt or dialog it
 * fits, in the order entries were added. `parse` turns a line-based script into both queues. A
 * `dialog [resource]` … `end` block of `set`/`press` steps becomes a DialogScript, and every other
 * line is an answer naming a prompt kind (or `any`) with an optional quoted title. `answer` and
 * `answerChooser` add answers directly, and `take`/`takeDialog` remove what they hand out.
 */
#include "headless/ui_script.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace headless {

namespace {

// The kinds `promptKindFromName` searches; a kind left out here could not be named in a script.
constexpr UiPrompt::Kind kAllKinds[] = {UiPrompt::Kind::Message,   UiPrompt::Kind::Question,
                                        UiPrompt::Kind::LoadFile,  UiPrompt::Kind::SaveFile,
                                        UiPrompt::Kind::Directory, UiPrompt::Kind::Dialog};

// The file and folder choosers, the only kinds an `answerChooser` entry serves.
bool isChooser(UiPrompt::Kind kind) {
    return kind == UiPrompt::Kind::LoadFile || kind == UiPrompt::Kind::SaveFile ||
           kind == UiPrompt::Kind::Directory;
}

// A chooser-wide answer fits only the three chooser kinds; otherwise an answer without a kind fits
// every kind, Message and Dialog included, and one with a kind fits only that kind.
bool fitsKind(const UiAnswer& a, UiPrompt::Kind kind) {
    return a.anyChooser ? isChooser(kind) : !a.kind || *a.kind == kind;
}

// An empty title fits every prompt title; a given title must match exactly, letter case included.
bool fits(const UiAnswer& a, UiPrompt::Kind kind, const std::string& title) {
    return fitsKind(a, kind) && (a.title.empty() || a.title == title);
}

// The casts to unsigned char keep `isspace` defined for bytes above 127; an all-blank string gives
// an empty result.
std::string trim(const std::string& s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && std::isspace((unsigned char)s[begin])) {
        ++begin;
    }
    while (end > begin && std::isspace((unsigned char)s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

// Splits off the first word of `rest`.
std::string firstWord(std::string& rest) {
    // `rest` is trimmed first so leading blanks give no empty word; the remainder keeps its inner
    // blanks, e.g. "  set 12  on " gives "set" and leaves "12  on".
    rest = trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && !std::isspace((unsigned char)rest[end])) {
        ++end;
    }
    std::string word = rest.substr(0, end);
    rest = trim(rest.substr(end));
    return word;
}

// A value in double quotes keeps its blanks; the quotes go.
std::string unquote(const std::string& value) {
    // Only a value that both starts and ends with a quote loses them; a lone `"` stays as it is
    // and inner quotes are kept.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool parseGadget(const std::string& word, int32_t& id) {
    // At most ten digits keeps `v` inside long long; "4294967295" passes this check but fails the
    // INT32_MAX test below. Signs are rejected, and `id` is untouched on failure.
    if (word.empty() || word.size() > 10) {
        return false;
    }
    long long v = 0;
    for (char c : word) {
        if (!std::isdigit((unsigned char)c)) {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    if (v > INT32_MAX) {
        return false;
    }
    id = int32_t(v);
    return true;
}

} // namespace

// These are the words a script uses for each kind; "prompt" covers a value outside the listed
// enumerators.
const char* promptKindName(UiPrompt::Kind kind) {
    switch (kind) {
    case UiPrompt::Kind::Message:
        return "message";
    case UiPrompt::Kind::Question:
        return "question";
    case UiPrompt::Kind::LoadFile:
        return "load";
    case UiPrompt::Kind::SaveFile:
        return "save";
    case UiPrompt::Kind::Directory:
        return "directory";
    case UiPrompt::Kind::Dialog:
        return "dialog";
    }
    return "prompt";
}

// `kind` is left unchanged when no name matches.
bool promptKindFromName(const std::string& name, UiPrompt::Kind& kind) {
    for (UiPrompt::Kind k : kAllKinds) {
        if (name == promptKindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

void UiScript::answer(std::optional<UiPrompt::Kind> kind, const std::string& value,
                      const std::string& title) {
    // An empty `title` lets the answer fit a prompt of any title.
    answers_.push_back(UiAnswer{kind, title, value});
}

// The kind and title stay unset, so only `anyChooser` decides where this answer fits.
void UiScript::answerChooser(const std::string& value) {
    UiAnswer a;
    a.value = value;
    a.anyChooser = true;
    answers_.push_back(std::move(a));
}

void UiScript::clear() {
    answers_.clear();
    dialogs_.clear();
}

// Counts by kind only; an answer bound to a title is counted even if the waiting prompt's title
// would not take it.
std::size_t UiScript::pending(UiPrompt::Kind kind) const {
    return std::size_t(std::count_if(answers_.begin(), answers_.end(),
                                     [kind](const UiAnswer& a) { return fitsKind(a, kind); }));
}

// The first fitting answer is removed even when it is "cancel", which then gives nullopt just like
// having no answer.
std::optional<std::string> UiScript::take(UiPrompt::Kind kind, const std::string& title) {
    const auto it = std::find_if(answers_.begin(), answers_.end(),
                                 [&](const UiAnswer& a) { return fits(a, kind, title); });
    if (it == answers_.end()) {
        return std::nullopt;
    }
    std::string value = it->value;
    answers_.erase(it);
    if (value == "cancel") {
        return std::nullopt;
    }
    return value;
}

std::optional<DialogScript> UiScript::takeDialog(int32_t resource) {
    const auto it =
        std::find_if(dialogs_.begin(), dialogs_.end(), [resource](const DialogScript& d) {
            // A script with resource 0 fits any dialog resource.
            return d.resource == 0 || d.resource == resource;
        });
    if (it == dialogs_.end()) {
        return std::nullopt;
    }
    DialogScript script = std::move(*it);
    dialogs_.erase(it);
    return script;
}

bool UiScript::parse(const std::string& text, std::string& error) {
    // Everything is built in locals and appended only on success, so a failing script leaves the
    // queues as they were.
    std::deque<UiAnswer> answers;
    std::deque<DialogScript> dialogs;
    std::optional<DialogScript> open;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::string rest = trim(line);
        // Blank lines and # comments are skipped but still counted, so error line numbers match
        // the text.
        if (rest.empty() || rest[0] == '#') {
            continue;
        }
        const std::string word = firstWord(rest);
        if (word == "dialog") {
            if (open) {
                return fail("a dialog block inside another; close the first with end");
            }
            DialogScript script;
            // The resource number is optional after `dialog`.
            if (!rest.empty() && !parseGadget(rest, script.resource)) {
                return fail("a dialog resource is a number: " + rest);
            }
            open = std::move(script);
        } else if (word == "end") {
            if (!open) {
                return fail("end without dialog");
            }
            dialogs.push_back(std::move(*open));
            open.reset();
        } else if (word == "set" || word == "press") {
            if (!open) {
                return fail(word + " outside a dialog block");
            }
            DialogStep step;
            step.action = word == "set" ? DialogStep::Action::Set : DialogStep::Action::Press;
            const std::string gadget = firstWord(rest);
            if (gadget.empty()) {
                return fail(word + " needs a gadget ID or name");
            }
            // A gadget word that is not a plain number is kept as a name instead.
            if (!parseGadget(gadget, step.gadget)) {
                step.gadgetName = gadget;
            }
            if (step.action == DialogStep::Action::Set) {
                if (rest.empty()) {
                    return fail("set needs a value");
                }
                step.value = unquote(rest);
            } else if (!rest.empty()) {
                return fail("press takes only a gadget");
            }
            open->steps.push_back(step);
        } else {
            UiAnswer a;
            UiPrompt::Kind kind;
            if (word != "any") {
                // Message and Dialog are not answered by lines; dialogs take `dialog` blocks.
                if (!promptKindFromName(word, kind) || kind == UiPrompt::Kind::Message ||
                    kind == UiPrompt::Kind::Dialog) {
                    return fail("unknown step: " + word);
                }
                a.kind = kind;
            }
            // A quoted text with more after it is the title; alone, it is the answer.
            if (!rest.empty() && rest[0] == '"') {
                // E.g. `save "Export" "out file.obj"` gives title Export and value out file.obj,
                // while `question "Yes please"` keeps the quoted text as the answer.
                const std::size_t close = rest.find('"', 1);
                if (close == std::string::npos) {
                    return fail("a quoted text without its closing quote");
                }
                const std::string after = trim(rest.substr(close + 1));
                if (!after.empty()) {
                    a.title = rest.substr(1, close - 1);
                    rest = after;
                }
            }
            if (rest.empty()) {
                return fail(word + " needs an answer");
            }
            a.value = unquote(rest);
            answers.push_back(std::move(a));
        }
    }
    if (open) {
        // The missing `end` is reported one line past the last line read.
        ++number;
        return fail("a dialog block without end");
    }
    // New entries go after those already queued, so earlier answers are used first.
    answers_.insert(answers_.end(), answers.begin(), answers.end());
    for (DialogScript& d : dialogs) {
        dialogs_.push_back(std::move(d));
    }
    return true;
}

} // namespace headless
