// What the subcommands of tolvane-host share: a host with the plug-in started, its console on
// standard output, and the document a command works on.
#pragma once

#include "headless/host.h"
#include "headless/plugin_session.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace headless::cli {

// IDs of the plug-in's commands the tool runs (registered by the plug-in under these IDs).
constexpr int32_t kExportAndRunCommand = 1021741;
constexpr int32_t kQuickRenderCommand = 1023920;
constexpr int32_t kConvertMaterialsCommand = 1021852;
// The export dialog's resource.
constexpr int32_t kExportDialog = 10021;

class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Loads and starts the plug-in from its folder; false after printing why.
    bool start(const std::string& pluginDirectory);
    // Makes a document file (native path) or the built-in demo the active document; false after
    // printing why. A model file (any file but a ".tvd" that Assimp reads) is imported into a
    // new document, whose materials then get the plug-in's renderer materials through its
    // "Convert Materials" command. The demo lives in `folder` (native path, existing) when one is
    // given: the files it refers to (textures, obstacle map, included material) are written there.
    bool openDocument(const std::string& path);
    bool openDemo(const std::string& folder = std::string());
    // A new, empty document.
    void openEmpty();
    // Where a model file opened after this writes the images it holds inside (native path;
    // empty: nowhere, they are left out with a warning).
    void setEmbeddedTextureFolder(const std::string& folder) { textureFolder_ = folder; }

    HeadlessHost& host() { return host_; }
    // The Windows text the plug-in sees for a native path.
    std::string windowsPath(const std::string& nativePath) const;

private:
    bool importModel(const std::string& path);
    // The document file read as one text and loaded, or null with the reason printed.
    std::unique_ptr<HDocument> readAndLoad(const std::string& path);
    std::string textureFolder_;
    HeadlessHost host_;
    PluginSession plugin_;
};

// Chooses the renderer directory (native path) with the export dialog's button and closes the
// dialog, as a user does before a quick render; false after printing why.
bool chooseRenderer(HeadlessHost& host, const std::string& directory);

// The native path of the settings file in a plug-in folder.
std::string settingsFilePath(const std::string& pluginDirectory);

// How many console lines from `from` on begin with `prefix`.
int countConsoleLines(const HeadlessHost& host, std::size_t from, const std::string& prefix);

// Prints "tolvane-host: " and the message to standard error.
void printError(const std::string& message);

// The folder of the images a model file holds inside, written when it is opened for an output
// file (scene or document): its base name + ".textures", beside it (native).
std::filesystem::path embeddedTextureFolder(const std::string& output);

// The folder of a scene's mesh files: "models." + the scene's base name, beside it (native).
std::filesystem::path modelsFolder(const std::string& scene);

// The regular files of a folder as they are now, to tell afterwards which files were written
// since: new ones, and ones whose time, size or file changed.
class FolderSnapshot {
public:
    explicit FolderSnapshot(std::filesystem::path folder);
    // Native paths, sorted so that "a-2" comes before "a-10".
    std::vector<std::string> changedFiles() const;

private:
    struct Stamp {
        int64_t time = 0;
        uint64_t size = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp& o) const {
            return time == o.time && size == o.size && inode == o.inode;
        }
    };
    static std::map<std::string, Stamp> scan(const std::filesystem::path& folder);
    std::filesystem::path folder_;
    std::map<std::string, Stamp> before_;
};

// The files the demo writes into its folder (writeDemoFiles), as native paths.
std::vector<std::string> demoFilePaths(const std::filesystem::path& folder);

// Prints "Wrote:" and one file a line.
void printWritten(const std::vector<std::string>& files);

// False with a reason unless `directory` (native) is a directory.
bool rendererDirectoryExists(const std::string& directory, std::string& why);

// Whether the scripts the host ran since the first `scriptsBefore` started a program, and every
// program they started did start; false with the reason otherwise.
bool rendererStarted(const HeadlessHost& host, std::size_t scriptsBefore, std::string& why);

} // namespace headless::cli
