// tolvane-host: the headless host's command-line program.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

namespace headless::cli {

// Builds the command-line program. main registers every subcommand on one app, installs a usage
// formatter and the --plugin option, parses, and returns the exit code that the chosen command's
// callback left in exitCode. The default plug-in folder is two levels above the running
// executable, read through /proc/self/exe, so /opt/x/bin/prog gives /opt/x/plugins/tolvane; when
// that link cannot be read, it is the relative plugins/tolvane. Parse errors exit 2, and
// commandWord finds the word the user typed so that an unknown command gets its own message.
std::string defaultPluginDirectory() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "plugins/tolvane";
    }
    return (program.parent_path().parent_path() / "plugins" / "tolvane").string();
}

namespace {

// The usage line of each command as the documentation writes it.
class Formatter : public CLI::Formatter {
public:
    // The root app gets a fixed usage line, a subcommand listed in usages gets its documented
    // form, and any other name falls back to the library's default usage.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        static const std::map<std::string, std::string> usages = {
            {"export", "export (DOCUMENT | --demo) SCENE.zvs [OPTIONS]"},
            {"quick-render", "quick-render (DOCUMENT | --demo) [OPTIONS]"},
            {"run", "run (DOCUMENT | --demo | --empty) COMMAND [OPTIONS]"},
            {"save-demo", "save-demo DOCUMENT"},
            {"layout", "layout (DOCUMENT | --demo) [--object NAME]..."},
            {"start", "start"},
            {"convert", "convert (MODEL | DOCUMENT) OUT.tvd"},
        };
        if (app->get_parent() == nullptr) {
            return "Usage: tolvane-host [--plugin DIR] COMMAND [OPTIONS]\n";
        }
        const auto it = usages.find(app->get_name());
        if (it == usages.end()) {
            return CLI::Formatter::make_usage(app, std::move(name));
        }
        return "Usage: tolvane-host [--plugin DIR] " + it->second + "\n";
    }
};

// The first word of the command line that is no option (nor the value of --plugin).
std::string commandWord(int argc, char** argv) {
    // The word after --plugin is skipped as its value, so "--plugin dir export" yields export. An
    // empty argument stops the search and is returned as it is.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--plugin") {
            ++i;
            continue;
        }
        if (word.empty() || word[0] != '-') {
            return word;
        }
    }
    return std::string();
}

} // namespace

} // namespace headless::cli

int main(int argc, char** argv) {
    using namespace headless::cli;
    CLI::App app{"tolvane-host: a headless stand-in for the host application that loads the\n"
                 "Tolvane plug-in module and drives it as a user would."};
    app.formatter(std::make_shared<Formatter>());
    // Exactly one subcommand must be given, and leaving it out raises a RequiredError, which the
    // handler below reports.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("tolvane-host ") + TOLVANE_VERSION);
    Common common;
    common.pluginDirectory = defaultPluginDirectory();
    app.add_option("--plugin", common.pluginDirectory,
                   "The plug-in folder (the module with res/, presets/ and preview/ beside it)")
        ->type_name("DIR")
        ->capture_default_str();
    int exitCode = 0;
    // Each add function returns its subcommand, and fallthrough passes options that the subcommand
    // does not know, such as --plugin, on to the parent app.
    for (CLI::App* command :
         {addStartCommand(app, common, exitCode), addExportCommand(app, common, exitCode),
          addQuickRenderCommand(app, common, exitCode), addSaveDemoCommand(app, common, exitCode),
          addPressCommand(app, common, exitCode), addLayoutCommand(app, common, exitCode),
          addRunCommand(app, common, exitCode), addConvertCommand(app, common, exitCode)}) {
        // --plugin may also come after the command.
        command->fallthrough();
    }
    app.footer("Commands: start, export, quick-render, save-demo, press, layout, run, convert;\n"
               "`tolvane-host "
               "COMMAND --help` tells more. A DOCUMENT may also be a model file (glTF, FBX, OBJ,\n"
               "Collada, ...), imported as it opens. Exit status: 0 done, 1 failed (the message "
               "says why), "
               "2 a usage error.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // --help and --version.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // This looks at the raw argument words, because a parse error can come before any
        // subcommand is matched.
        const std::string word = commandWord(argc, argv);
        const std::vector<CLI::App*> commands = app.get_subcommands([](CLI::App*) { return true; });
        const bool known = std::any_of(commands.begin(), commands.end(),
                                       [&](const CLI::App* c) { return c->check_name(word); });
        // A word that names no subcommand is reported as an unknown command, not with the
        // library's message.
        if (!word.empty() && !known) {
            printError("unknown command '" + word + "' (the commands are start, export, " +
                       "quick-render, save-demo, press, layout, run and convert)");
        } else if (word.empty() && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr &&
                   app.get_subcommands().empty()) {
            printError("a command is required: start, export, quick-render, save-demo, press, "
                       "layout, run or convert (see "
                       "tolvane-host --help)");
        } else {
            printError(e.what());
        }
        return 2;
    }
    // Set by the callback of whichever command ran during parse.
    return exitCode;
}
