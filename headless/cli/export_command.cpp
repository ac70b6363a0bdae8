// tolvane-host export: "Export and Run" as a user does it.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"
#include "headless/cli/stored_options.h"
#include "headless/demo.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace headless::cli {

namespace {

// Runs the plug-in's "Export and Run" command without a UI, doing what a user would do, with
// ExportOptions holding the parsed command line. runExport checks the paths, frame range and
// option pairs, starts a Session and opens the document or the demo. It then stores the locked
// NOGEOMETRY and EXPORT_ANIMATION settings and queues answers for the directory, save and
// overwrite prompts. The closure from dialogDriver sets the export dialog's gadgets and presses
// Export. Success is judged from the last dialog in the UI transcript and the count of "Saved
// scene to: " console lines, and then the written files are printed.
struct ExportOptions {
    std::vector<std::string> paths;
    bool demo = false;
    std::string frames;
    bool alpha = false;
    bool clay = false;
    bool noGeometry = false;
    bool run = false;
    bool console = false;
    std::optional<int> master;
    std::string image;
    std::string renderer;
    bool wait = false;
};

// Splits at the first colon and parses both sides with std::stoi, returning false when there is no
// colon, a side is not a number, text follows a number, or stoi throws (out of range). For
// example, "0:2" gives first 0 and last 2, while "0:2x" fails because stoi uses 1 of the 2
// characters. first may already be written when the result is false.
bool parseFrames(const std::string& text, int& first, int& last) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    try {
        std::size_t used = 0;
        first = std::stoi(text.substr(0, colon), &used);
        // Text between the first number and the colon is rejected, e.g. "1x:3", where stoi stops
        // after 1 of the 2 characters.
        if (used != colon) {
            return false;
        }
        const std::string rest = text.substr(colon + 1);
        last = std::stoi(rest, &used);
        return used == rest.size();
    } catch (const std::exception&) {
        return false;
    }
}

// Makes the path absolute and lexically normal; for example, "out/../a.zvs" run from /home/u gives
// /home/u/a.zvs. When fs::absolute reports an error, the path comes back exactly as given.
std::string absolute(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// What a user does in the export dialog, from the options.
std::function<void(ScriptedDialog&)> dialogDriver(const ExportOptions& o, bool animation, int first,
                                                  int last, UiScript& ui, std::string& failure) {
    // o, ui and failure are captured by reference, so they must stay valid as long as the dialog
    // script can call this driver. failure is how a step's problem reaches runExport, which reads
    // it after the command returns.
    return [&o, animation, first, last, &ui, &failure](ScriptedDialog& dialog) {
        // Each step is a gadget name and a value. An empty value means the gadget is pressed, and
        // any other value is set as text, which is why booleans go as "true" and "false".
        std::vector<std::pair<std::string, std::string>> steps;
        // The directory chooser came up as the dialog opened when the plug-in knew no renderer;
        // otherwise the renderer is chosen with the dialog's button.
        if (!o.renderer.empty() && ui.pending(UiPrompt::Kind::Directory) > 0) {
            steps.push_back({"EXPORTDLG_CHOOSE_DIR", ""});
        }
        steps.push_back({"EXPORTANDRUN", o.run ? "true" : "false"});
        if (o.run) {
            steps.push_back({"CONSOLEMODE", o.console ? "true" : "false"});
            // The port is only set when --master gave one, and the console, master and port steps
            // are only taken when the renderer will be run.
            steps.push_back({"STARTMASTER", o.master ? "true" : "false"});
            if (o.master) {
                steps.push_back({"PORT_NUMBER", std::to_string(*o.master)});
            }
        }
        steps.push_back({"RENDERALPHA", o.alpha ? "true" : "false"});
        steps.push_back({"RENDERCLAY", o.clay ? "true" : "false"});
        steps.push_back({"SPECIFY_RENDER_OUTPUT", o.image.empty() ? "false" : "true"});
        // The frame range is only set in animation mode, which runExport stored as
        // EXPORT_ANIMATION before the command ran.
        if (animation) {
            steps.push_back({"EXPORT_ANIMATION_START", std::to_string(first)});
            steps.push_back({"EXPORT_ANIMATION_END", std::to_string(last)});
        }
        steps.push_back({"EXPORTDLG_EXPORT", ""});
        // The steps run in order, and the first one that fails ends the driver, so the gadgets
        // after it are left as the dialog had them.
        for (const auto& [name, value] : steps) {
            std::cout << "[dialog " << dialog.resourceId() << "] "
                      << (value.empty() ? "press " + name : "set " + name + " " + value) << '\n';
            const int32_t id = dialog.gadgetId(name);
            std::string error;
            // A gadget ID of 0 means the dialog has no gadget of that name; the press or set is
            // then skipped and the failure names the gadget instead of using error.
            const bool done =
                id != 0 && (value.empty() ? dialog.press(id, error) : dialog.set(id, value, error));
            if (!done) {
                failure = id == 0 ? "the export dialog has no gadget " + name : error;
                return;
            }
        }
    };
}

int runExport(const Common& common, const ExportOptions& o) {
    // The scene is always the last path. With --demo it is the only path, because the demo takes
    // the document's place; otherwise a document comes first. Wrong counts are usage errors, which
    // exit 2.
    if (o.paths.size() != (o.demo ? 1u : 2u)) {
        printError(o.demo ? "export --demo takes the scene file only"
                          : "export takes a document file and a scene file (or --demo and a "
                            "scene file)");
        return 2;
    }
    int first = 0;
    int last = 0;
    const bool animation = !o.frames.empty();
    // A range that runs backwards, such as "3:1", is a usage error, just like text that does not
    // parse.
    if (animation && (!parseFrames(o.frames, first, last) || first > last)) {
        printError("--frames takes FIRST:LAST, whole numbers such as 0:2 with FIRST <= LAST");
        return 2;
    }
    // --wait and --image only matter once a renderer is started, so without --run they stop the
    // command before a session starts.
    if (!o.run && (o.wait || !o.image.empty())) {
        printError(std::string(o.wait ? "--wait" : "--image") +
                   " needs --run: only a started renderer waits or saves an image");
        return 1;
    }
    std::string why;
    if (!o.renderer.empty() && !rendererDirectoryExists(o.renderer, why)) {
        printError(why);
        return 1;
    }
    // The scene path is made absolute because it is handed to the plug-in as the answer to its
    // save prompt and is used for the folders derived from it.
    const std::string scene = absolute(o.paths.back());
    std::error_code ec;
    Session session;
    if (!session.start(common.pluginDirectory)) {
        return 1;
    }
    // A document (or model) that cannot be read stops the export before anything is written.
    // The images a model holds inside go beside the scene.
    session.setEmbeddedTextureFolder(embeddedTextureFolder(scene).string());
    // The texture folder is snapshotted before the document opens, so the images that opening a
    // model writes there show up in changedFiles later.
    const FolderSnapshot texturesBefore(embeddedTextureFolder(scene));
    if (!o.demo && !session.openDocument(o.paths.front())) {
        return 1;
    }
    // As a user makes a new folder in the file chooser.
    fs::create_directories(fs::path(scene).parent_path(), ec);
    // The demo lives beside its scene, so that the scene finds the demo's textures.
    if (o.demo && !session.openDemo(fs::path(scene).parent_path().string())) {
        return 1;
    }
    std::string error;
    // These two options are written to the settings file in the plug-in directory before the
    // command runs, not set through the dialog's gadgets. Failing to store them stops the export
    // with exit 1.
    if (!storeLockedOptions(settingsFilePath(common.pluginDirectory),
                            {{"NOGEOMETRY", o.noGeometry}, {"EXPORT_ANIMATION", animation}},
                            error)) {
        printError(error);
        return 1;
    }
    HeadlessHost& host = session.host();
    UiScript& ui = host.ui();
    if (!o.renderer.empty()) {
        // The directory answer is queued only when --renderer was given; dialogDriver later checks
        // whether it is still pending to decide whether to press the dialog's directory button.
        ui.answer(UiPrompt::Kind::Directory, absolute(o.renderer), "Choose Zarvex dir");
    }
    // Two SaveFile answers can be queued, the scene first and then the image, so they are consumed
    // in the order the plug-in opens those prompts.
    ui.answer(UiPrompt::Kind::SaveFile, scene, "Save zvs...");
    if (!o.image.empty()) {
        ui.answer(UiPrompt::Kind::SaveFile, absolute(o.image), "Save png...");
    }
    // Overwrite is always answered yes, so an existing scene file is replaced, and so is the scene
    // written again for each frame of a range.
    ui.answer(UiPrompt::Kind::Question, "yes", "File already exists. Overwrite?");
    std::string failure;
    DialogScript script;
    script.resource = kExportDialog;
    script.driver = dialogDriver(o, animation, first, last, ui, failure);
    ui.dialog(std::move(script));

    // The models folder snapshot and the console and script-run counts are taken just before the
    // command, so the later checks only see what this run produced.
    const fs::path models = modelsFolder(scene);
    const FolderSnapshot before(models);
    const std::size_t consoleStart = host.consoleLines().size();
    const std::size_t scriptsBefore = host.scriptRuns().size();
    if (!host.runCommand(kExportAndRunCommand)) {
        printError("the plug-in has no \"Export and Run\" command");
        return 1;
    }
    const std::vector<UiPrompt>& transcript = host.ui().transcript();
    // The transcript is searched from the end, so the most recent Dialog prompt is taken, which is
    // the one this command opened.
    const auto dialog = std::find_if(transcript.rbegin(), transcript.rend(), [](const UiPrompt& p) {
        return p.kind == UiPrompt::Kind::Dialog;
    });
    // Three cases fail here: no dialog was opened, the dialog recorded an error, or the driver
    // left a failure. The driver's own failure message wins over the dialog's error.
    if (dialog == transcript.rend() || !dialog->error.empty() || !failure.empty()) {
        printError("the export dialog " +
                   (dialog == transcript.rend()
                        ? std::string("did not open")
                        : "failed: " + (failure.empty() ? dialog->error : failure)));
        return 1;
    }
    // One saved scene is expected per frame; for example, --frames 0:2 expects 3 "Saved scene to:
    // " lines, and no --frames expects 1.
    const int expected = animation ? last - first + 1 : 1;
    const int saved = countConsoleLines(host, consoleStart, "Saved scene to: ");
    // A dialog answer other than "true" fails the export even when the number of saved frames is
    // right.
    if (dialog->answer != "true" || saved != expected) {
        printError("the export failed: " + std::to_string(saved) + " of " +
                   std::to_string(expected) + " frames were written");
        return 1;
    }
    // replace_extension forces the .zvs suffix on the listed scene, e.g. out/a becomes out/a.zvs,
    // and out/a.txt becomes out/a.zvs.
    std::vector<std::string> written{fs::path(scene).replace_extension(".zvs").string()};
    for (const std::string& mesh : before.changedFiles()) {
        written.push_back(mesh);
    }
    for (const std::string& image : texturesBefore.changedFiles()) {
        written.push_back(image);
    }
    if (o.demo) {
        for (const std::string& file : demoFilePaths(fs::path(scene).parent_path())) {
            written.push_back(file);
        }
    }
    // The written files are printed before the renderer check, so they are listed even when that
    // check then fails.
    printWritten(written);
    if (o.run) {
        std::string reason;
        // scriptsBefore limits the check to the script runs started by this command.
        if (!rendererStarted(host, scriptsBefore, reason)) {
            printError("the renderer was not started: " + reason);
            return 1;
        }
    }
    if (o.wait) {
        host.waitForPrograms();
    }
    return 0;
}

} // namespace

// The options live in a shared_ptr because the callback runs during parsing, after this function
// has returned. common and exitCode are captured by reference, so they must outlive the parse.
CLI::App* addExportCommand(CLI::App& app, Common& common, int& exitCode) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export",
        "Export a document as a Zarvex scene through \"Export and Run\", as a user does it:\n"
        "run the command, set the export dialog's options, press Export, answer the file\n"
        "prompts (and \"File already exists. Overwrite?\" with yes). Prints the plug-in's\n"
        "console and the files written; exits non-zero when the export failed. Paths are\n"
        "native; the plug-in sees them as Windows paths (Z: is /).");
    cmd->add_option("paths", options->paths,
                    "DOCUMENT SCENE.zvs, or SCENE.zvs with --demo; DOCUMENT may be a model file "
                    "(glTF, FBX, OBJ, Collada, ...)")
        ->required();
    cmd->add_flag("--demo", options->demo, "Export the built-in demo document");
    cmd->add_option("--frames", options->frames,
                    "Export the frame range FIRST:LAST (each frame overwrites the scene file)")
        ->type_name("FIRST:LAST");
    cmd->add_flag("--alpha", options->alpha, "Ask the renderer for a foreground alpha channel");
    cmd->add_flag("--clay", options->clay, "Render every material as clay");
    cmd->add_flag("--no-geometry", options->noGeometry, "Write no mesh files");
    CLI::Option* run =
        cmd->add_flag("--run", options->run, "Start the renderer on the scene afterwards");
    // --console and --master are tied to --run by the CLI library, while runExport itself checks
    // --wait and --image against --run.
    cmd->add_flag("--console", options->console, "Start the console renderer")->needs(run);
    // Ports outside 1 to 65535 are rejected while parsing, before runExport sees them.
    cmd->add_option("--master", options->master, "Start the renderer as network master on PORT")
        ->check(CLI::Range(1, 65535))
        ->type_name("PORT")
        ->needs(run);
    cmd->add_option("--image", options->image, "The renderer saves its image as FILE.png")
        ->type_name("FILE.png");
    cmd->add_option("--renderer", options->renderer,
                    "The renderer directory (holding zarvex.exe and zarvex_console.exe)")
        ->type_name("DIR");
    cmd->add_flag("--wait", options->wait, "Wait until the started renderer has ended");
    cmd->callback([&common, &exitCode, options] { exitCode = runExport(common, *options); });
    return cmd;
}

} // namespace headless::cli
