// tolvane-host convert: a model file (or a document file) saved as a host document file.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"
#include "headless/document_file.h"
#include "plugin/file_write.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace headless::cli {

namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
};

int runConvert(const Common& common, const ConvertOptions& o) {
    // A wrong extension is a usage error with exit code 2, while every failure after this returns
    // 1.
    if (fs::path(o.output).extension() != ".tvd") {
        printError("convert writes a document file: its name must end in .tvd (" + o.output + ")");
        return 2;
    }
    std::error_code ec;
    // The error code is not checked, so a path that cannot be examined is treated as no directory.
    if (fs::is_directory(o.output, ec)) {
        printError("cannot write the document " + o.output + ": it is a directory");
        return 1;
    }
    Session session;
    // The absolute, normalized path decides both the texture folder and the Windows-style path the
    // host writes to.
    const std::string native = fs::absolute(o.output, ec).lexically_normal().string();
    // The images a model holds inside go beside the document.
    session.setEmbeddedTextureFolder(embeddedTextureFolder(native).string());
    // Taken before the model is opened, so that changedFiles() after the save can be compared with
    // the folder as it was before.
    const FolderSnapshot texturesBefore(embeddedTextureFolder(native));
    // The input is read before anything is written: a file that cannot be read leaves no trace.
    if (!session.start(common.pluginDirectory) || !session.openDocument(o.input)) {
        return 1;
    }
    // Only an error from create_directories stops the command; a folder that already exists leaves
    // ec clear.
    fs::create_directories(fs::path(native).parent_path(), ec);
    if (ec) {
        printError("cannot make the folder " + fs::path(native).parent_path().string() + ": " +
                   ec.message());
        return 1;
    }
    HDocument& doc = session.host().document();
    // The path is set on the document before its text is made.
    doc.setPath(HostFilename(session.windowsPath(native)));
    const std::string text = saveDocumentFile(doc);
    if (!replaceFile(session.host(), HostFilename(session.windowsPath(native)), text)) {
        printError("cannot write " + o.output + ": " + session.host().fileError());
        return 1;
    }
    // The document is listed first, then the images.
    std::vector<std::string> written{native};
    for (const std::string& image : texturesBefore.changedFiles()) {
        written.push_back(image);
    }
    printWritten(written);
    return 0;
}

} // namespace

CLI::App* addConvertCommand(CLI::App& app, Common& common, int& exitCode) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* cmd = app.add_subcommand(
        "convert",
        "Open a model file (glTF, FBX, OBJ, Collada and every other format Assimp reads) or a\n"
        "document file and save it as a document file: the model's nodes, meshes, materials,\n"
        "cameras and lights as host objects, tags and materials, with the plug-in's renderer\n"
        "materials made by its \"Convert Materials\".");
    cmd->add_option("input", options->input, "The model or document file to read")->required();
    cmd->add_option("document", options->output, "The document file to write (.tvd)")->required();
    // common and exitCode are captured by reference and must outlive the parse. options is shared,
    // so it lives as long as the callback does.
    cmd->callback([&common, &exitCode, options] { exitCode = runConvert(common, *options); });
    return cmd;
}

} // namespace headless::cli
