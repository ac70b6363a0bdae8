// tolvane-host save-demo: the built-in demo document as a document file.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"
#include "headless/document_file.h"
#include "plugin/file_write.h"

#include <filesystem>
#include <iostream>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace headless::cli {

namespace {

// Whether a new file can be made in `folder`: made and removed again, as the system sees it.
bool folderTakesFiles(const std::filesystem::path& folder, std::string& why) {
    std::string probe = (folder / ".tolvane-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

int runSaveDemo(const Common& common, const std::string& path) {
    Session session;
    // The demo's files go beside the document, where its textures are looked for.
    const std::filesystem::path folder =
        std::filesystem::absolute(path).lexically_normal().parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        printError("cannot make the folder " + folder.string() + ": " + ec.message());
        return 1;
    }
    // Nothing is written unless everything can be: the folder must take new files, and the
    // document's name must not be a folder.
    std::string why;
    if (!folderTakesFiles(folder, why)) {
        printError("cannot write into " + folder.string() + ": " + why);
        return 1;
    }
    if (std::filesystem::is_directory(path, ec)) {
        printError("cannot write the document " + path + ": it is a directory");
        return 1;
    }
    if (!session.start(common.pluginDirectory) || !session.openDemo(folder.string())) {
        return 1;
    }
    const std::string text = saveDocumentFile(session.host().document());
    // Through the host's file access, replaced in one step: an existing document is never left
    // half written.
    const std::string native = std::filesystem::absolute(path).lexically_normal().string();
    if (!replaceFile(session.host(), HostFilename(session.windowsPath(native)), text)) {
        printError("cannot write " + path + ": " + session.host().fileError());
        return 1;
    }
    std::cout << "Wrote the demo document to " << path << ", and the files it refers to to "
              << folder.string() << '\n';
    return 0;
}

} // namespace

CLI::App* addSaveDemoCommand(CLI::App& app, Common& common, int& exitCode) {
    auto path = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand(
        "save-demo", "Write the built-in demo document as a document file, to look at, edit\n"
                     "and export with `tolvane-host export DOCUMENT SCENE.zvs`.");
    cmd->add_option("document", *path, "The document file to write")->required();
    cmd->callback([&common, &exitCode, path] { exitCode = runSaveDemo(common, *path); });
    return cmd;
}

} // namespace headless::cli
