// tolvane-host quick-render: "Quick Render" as a user does it.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace headless::cli {

namespace {

struct QuickRenderOptions {
    std::vector<std::string> document;
    bool demo = false;
    std::string renderer;
    bool wait = false;
};

int runQuickRender(const Common& common, const QuickRenderOptions& o) {
    if (o.document.size() != (o.demo ? 0u : 1u)) {
        printError(o.demo ? "quick-render --demo takes no document file"
                          : "quick-render takes a document file (or --demo)");
        return 2;
    }
    std::error_code ec;
    std::string why;
    if (!o.renderer.empty() && !rendererDirectoryExists(o.renderer, why)) {
        printError(why);
        return 1;
    }
    // The plug-in renders into its presets/quickrender folder; the demo lives there, so that the
    // scene finds the textures and the material the demo refers to.
    const fs::path folder = fs::absolute(fs::path(common.pluginDirectory), ec).lexically_normal() /
                            "presets" / "quickrender";
    const std::string scene = (folder / "quickrender.zvs").string();
    // The folder is only made for the demo, which is opened there before the command runs.
    if (o.demo) {
        fs::create_directories(folder, ec);
        if (ec) {
            printError("cannot make the folder " + folder.string() + ": " + ec.message());
            return 1;
        }
    }
    Session session;
    // The images a model holds inside go beside the scene.
    session.setEmbeddedTextureFolder(embeddedTextureFolder(scene).string());
    const FolderSnapshot texturesBefore(embeddedTextureFolder(scene));
    if (!session.start(common.pluginDirectory) ||
        !(o.demo ? session.openDemo(folder.string()) : session.openDocument(o.document.front()))) {
        return 1;
    }
    HeadlessHost& host = session.host();
    if (!o.renderer.empty()) {
        // The renderer is chosen before the command runs; a failed choice exits 1 without
        // rendering.
        if (!chooseRenderer(host, fs::absolute(o.renderer, ec).lexically_normal().string())) {
            return 1;
        }
    }
    const FolderSnapshot before(modelsFolder(scene));
    const std::size_t consoleStart = host.consoleLines().size();
    const std::size_t scriptsBefore = host.scriptRuns().size();
    const bool ran = host.runCommand(kQuickRenderCommand);
    // Exactly one "Saved scene to: " line is required, so both 0 and 2 count as a failure.
    if (!ran || countConsoleLines(host, consoleStart, "Saved scene to: ") != 1) {
        printError("the quick render failed");
        return 1;
    }
    // The scene path already ends in .zvs, so it is listed as it is.
    std::vector<std::string> written{scene};
    for (const std::string& mesh : before.changedFiles()) {
        written.push_back(mesh);
    }
    for (const std::string& image : texturesBefore.changedFiles()) {
        written.push_back(image);
    }
    if (o.demo) {
        for (const std::string& file : demoFilePaths(folder)) {
            written.push_back(file);
        }
    }
    printWritten(written);
    // A started renderer is always required here, whereas export only checks for one with --run.
    if (!rendererStarted(host, scriptsBefore, why)) {
        printError("the renderer was not started: " + why);
        return 1;
    }
    // Waiting only happens after the renderer start has been confirmed.
    if (o.wait) {
        host.waitForPrograms();
    }
    return 0;
}

} // namespace

CLI::App* addQuickRenderCommand(CLI::App& app, Common& common, int& exitCode) {
    auto options = std::make_shared<QuickRenderOptions>();
    CLI::App* cmd = app.add_subcommand(
        "quick-render",
        "Run \"Quick Render\" on a document: export its current frame into the plug-in's\n"
        "presets/quickrender folder and start the renderer on it. With --renderer the\n"
        "renderer directory is chosen first in the export dialog, as a user does it.");
    cmd->add_option("document", options->document,
                    "The document file or a model file (glTF, FBX, OBJ, ...), or --demo");
    cmd->add_flag("--demo", options->demo, "Render the built-in demo document");
    cmd->add_option("--renderer", options->renderer,
                    "The renderer directory (holding zarvex.exe and zarvex_console.exe)")
        ->type_name("DIR");
    cmd->add_flag("--wait", options->wait, "Wait until the started renderer has ended");
    cmd->callback([&common, &exitCode, options] { exitCode = runQuickRender(common, *options); });
    return cmd;
}

} // namespace headless::cli
