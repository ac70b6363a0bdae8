// tolvane-host run: any registered command, picked from the menu as a user does it.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"
#include "headless/document_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace headless::cli {

namespace {

// Filled by the options declared in addRunCommand. `positionals` holds the document file and then
// the command, or only the command with --demo or --empty. `files`, `answers` and `presses` are
// queued on the host's UI script in the order given.
struct RunOptions {
    std::vector<std::string> positionals;
    bool demo = false;
    bool empty = false;
    std::vector<std::string> files;
    std::vector<std::string> answers;
    std::vector<std::string> presses;
    std::vector<std::string> materials;
    std::string renderer;
    std::string save;
};

// Returns the input unchanged when no absolute form can be made. Otherwise it returns the absolute
// path, lexically normalised: with the working directory /home/x, "a/../b.tvd" becomes
// "/home/x/b.tvd".
std::string absolute(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The folder the demo lives in (its textures and included material are written there): beside
// the saved document, or a folder of its own in the system's temporary directory.
std::string demoFolder(const RunOptions& o) {
    // With --save "out/demo.tvd", the folder is "out" under the working directory, so the document
    // and the files it refers to end up side by side.
    if (!o.save.empty()) {
        return fs::path(absolute(o.save)).parent_path().string();
    }
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    // Falls back to "/tmp" when the temporary directory cannot be found. The subfolder name is
    // fixed, so every demo run without --save writes into the same folder.
    return ((ec ? fs::path("/tmp") : tmp) / "tolvane-demo").string();
}

// An existing folder is not an error for create_directories. A failure is printed here, so callers
// only return.
bool makeFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        printError("cannot make the folder " + folder + ": " + ec.message());
        return false;
    }
    return true;
}

// The registered command with that plug-in ID, menu name or, failing both, help text; null
// after printing why.
const RegisteredPlugin* findCommand(const HeadlessHost& host, const std::string& wanted) {
    // A matching ID returns at once. Otherwise menu names win over help texts. A command's help
    // text is only tried when its name does not match, and help matches count only when no name
    // matched.
    std::vector<const RegisteredPlugin*> byName;
    std::vector<const RegisteredPlugin*> byHelp;
    for (const RegisteredPlugin& p : host.plugins()) {
        if (p.kind != PluginKind::Command) {
            continue;
        }
        // The ID is compared as decimal text, so "1021852" picks the command registered under
        // 1021852.
        if (std::to_string(p.id) == wanted) {
            return &p;
        }
        if (p.name == wanted) {
            byName.push_back(&p);
        } else if (!p.help.empty() && p.help == wanted) {
            byHelp.push_back(&p);
        }
    }
    // Exactly one match is needed. For example, two commands both named "Export", and no ID match,
    // leave two in `found` and give the "several commands" error.
    const std::vector<const RegisteredPlugin*>& found = byName.empty() ? byHelp : byName;
    if (found.size() == 1) {
        return found.front();
    }
    if (found.empty()) {
        std::string known;
        // The list printed in the error shows only commands that have help text.
        for (const RegisteredPlugin& p : host.plugins()) {
            if (p.kind == PluginKind::Command && !p.help.empty()) {
                known += "\n  " + std::to_string(p.id) + " \"" + p.name + "\"";
            }
        }
        printError("no command \"" + wanted + "\"; the plug-in's commands are:" + known);
    } else {
        printError("\"" + wanted + "\" names several commands; give its plug-in ID");
    }
    return nullptr;
}

// Every material with a given name is selected, not only the first. Nothing is deselected. On the
// first missing name it returns false, and materials already selected stay selected.
bool selectMaterials(HeadlessHost& host, const std::vector<std::string>& names) {
    HDocument& doc = host.document();
    for (const std::string& name : names) {
        bool found = false;
        for (HostMaterial* m = doc.firstMaterial(); m != nullptr; m = m->next()) {
            if (m->name() == name) {
                doc.setMaterialSelected(m, true);
                found = true;
            }
        }
        if (!found) {
            printError("the document has no material named \"" + name + "\"");
            return false;
        }
    }
    return true;
}

// Writes the document file beside `path` and renames it into place, so that an existing file
// is either replaced whole or left as it was.
bool saveDocument(HDocument& doc, const std::string& path) {
    // Making the parent folder first lets --save point into a folder that does not exist yet.
    if (!makeFolder(fs::path(absolute(path)).parent_path().string())) {
        return false;
    }
    const std::string text = saveDocumentFile(doc);
    // The temporary file sits beside the target, in the same folder, so the rename below stays
    // within one file system.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        // The stream is tested after close(), so a failure while the last buffered bytes are
        // flushed is also caught.
        if (!out) {
            std::remove(temporary.c_str());
            printError("cannot write " + path);
            return false;
        }
    }
    std::error_code ec;
    // The rename replaces an existing target. On failure the temporary file is removed, so it is
    // not left beside the target.
    fs::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        printError("cannot write " + path + ": " + ec.message());
        return false;
    }
    std::cout << "Saved the document to " << path << '\n';
    return true;
}

// The steps run in this order: check the arguments (exit 2), start the plug-in, open the document,
// find the command, select materials, choose the renderer, queue the answers, run the command,
// report unused answers, save. Usage errors return 2 and other failures return 1.
int runRun(const Common& common, const RunOptions& o) {
    // The positionals must number `documents` + 1. For example, `run a.tvd "Import .zvm"` has 2
    // positionals with one document, and `run --demo "Import .zvm"` has 1.
    const std::size_t documents = (o.demo || o.empty) ? 0 : 1;
    if (o.demo && o.empty) {
        printError("run takes --demo or --empty, not both");
        return 2;
    }
    if (o.positionals.size() != documents + 1) {
        printError(documents == 0 ? "run --demo/--empty takes the command and no document file"
                                  : "run takes a document file (or --demo or --empty) and a "
                                    "command");
        return 2;
    }
    // Answers are checked before the plug-in starts, so a bad --answer fails as a usage error (2)
    // without any loading.
    for (const std::string& a : o.answers) {
        if (a != "yes" && a != "no") {
            printError("--answer takes yes or no, not \"" + a + "\"");
            return 2;
        }
    }
    Session session;
    if (!session.start(common.pluginDirectory)) {
        return 1;
    }
    if (o.empty) {
        session.openEmpty();
    } else if (o.demo) {
        const std::string folder = demoFolder(o);
        if (!makeFolder(folder) || !session.openDemo(folder)) {
            return 1;
        }
    } else if (!session.openDocument(o.positionals.front())) {
        return 1;
    }
    HeadlessHost& host = session.host();
    // In both forms the last positional is the command.
    const RegisteredPlugin* command = findCommand(host, o.positionals.back());
    if (command == nullptr) {
        return 2;
    }
    if (!selectMaterials(host, o.materials)) {
        return 1;
    }
    // The renderer is chosen before the user's answers are queued. chooseRenderer queues its own
    // directory answer and dialog and runs a command, and that must not consume the answers meant
    // for the command.
    if (!o.renderer.empty() && !chooseRenderer(host, absolute(o.renderer))) {
        return 1;
    }
    UiScript& ui = host.ui();
    // The answers are queued in the order given, and each is meant for the next prompt of its
    // kind.
    for (const std::string& file : o.files) {
        ui.answerChooser(absolute(file));
    }
    for (const std::string& answer : o.answers) {
        ui.answer(UiPrompt::Kind::Question, answer);
    }
    // All the presses go into a single dialog script, one Press step each, in the order given.
    if (!o.presses.empty()) {
        DialogScript script;
        for (const std::string& gadget : o.presses) {
            DialogStep step;
            step.action = DialogStep::Action::Press;
            step.gadgetName = gadget;
            script.steps.push_back(step);
        }
        ui.dialog(std::move(script));
    }
    // Dialog echo is on only while the command runs, so only the command's dialogs are printed.
    host.setDialogEcho(true);
    std::cout << "[run] " << command->name << '\n';
    const bool succeeded = host.runCommand(command->id);
    host.setDialogEcho(false);
    int exitCode = 0;
    // A failed command sets exit code 1 but does not stop here, so unused answers are still
    // reported and the document is still saved.
    if (!succeeded) {
        printError("\"" + command->name + "\" reported failure");
        exitCode = 1;
    }
    // Unused answers only print a message: they do not change the exit code.
    if (ui.pending() != 0 || ui.pendingDialogs() != 0) {
        printError("the command asked for less than was answered (" + std::to_string(ui.pending()) +
                   " answers and " + std::to_string(ui.pendingDialogs()) + " dialog presses left)");
    }
    // A failed save returns 1, whatever the command's result was.
    if (!o.save.empty() && !saveDocument(host.document(), o.save)) {
        return 1;
    }
    return exitCode;
}

} // namespace

// The shared pointer keeps the options alive inside the callback after this function returns.
// `common` and `exitCode` are captured by reference, so they must outlive the parse that runs the
// callback.
CLI::App* addRunCommand(CLI::App& app, Common& common, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* cmd = app.add_subcommand(
        "run",
        "Run a command of the plug-in on a document as a user picks it from the menu:\n"
        "  tolvane-host run (DOCUMENT | --demo | --empty) COMMAND [options]\n"
        "COMMAND is the command's menu name (\"Import .zvm\"), its help text or its plug-in\n"
        "ID. Prints the console and the text of every dialog, message and question shown.\n"
        "Prompts the options do not answer are cancelled.");
    cmd->add_option("document-and-command", options->positionals,
                    "The document file (unless --demo or --empty), then the command")
        ->required();
    cmd->add_flag("--demo", options->demo, "Run on the built-in demo document");
    cmd->add_flag("--empty", options->empty, "Run on a new, empty document");
    cmd->add_option("--file", options->files,
                    "Answers the next file or directory chooser with PATH (repeatable, in order)")
        ->type_name("PATH");
    cmd->add_option("--answer", options->answers,
                    "Answers the next yes/no question (repeatable, in order)")
        ->type_name("yes|no");
    cmd->add_option("--press", options->presses,
                    "Presses this button of the next dialog, by gadget name or label (repeatable, "
                    "in order)")
        ->type_name("GADGET");
    cmd->add_option("--select-material", options->materials,
                    "Selects the document's material(s) of this name first (repeatable)")
        ->type_name("NAME");
    cmd->add_option("--renderer", options->renderer,
                    "Chooses the renderer directory first, in the export dialog, as a user does")
        ->type_name("DIR");
    cmd->add_option("--save", options->save, "Saves the document to this file after the command")
        ->type_name("OUT.tvd");
    cmd->callback([&common, &exitCode, options] { exitCode = runRun(common, *options); });
    return cmd;
}

} // namespace headless::cli
