/*
 * Runs the plug-in in a headless host and makes a document active in one of four ways: a document
 * file, an imported model file, a new empty document, or the built-in demo. A document file is
 * first copied into anonymous memory whose pages are given back while the loader reads them. If
 * that path fails, the file is read again as one string, which reports the reason. The file also
 * holds helpers the subcommands share: choosing the renderer through a scripted export dialog,
 * counting console lines, printing errors, naming output folders, snapshots that list the files
 * written into a folder, and checks on the renderer programs that scripts started.
 */
#include "headless/cli/session.h"

#include "headless/demo.h"
#include "headless/document_file.h"
#include "headless/scene_import.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace headless::cli {

namespace {

// A file's bytes in pages of their own, which can be given back to the system front to back
// while a load reads them: a document of a million objects then never holds its whole text
// beside the objects made from it.
class FileText {
public:
    FileText() = default;
    // The whole mapping is unmapped, `capacity_` bytes, even when the file shrank and fewer bytes
    // were read.
    ~FileText() {
        if (data_ != nullptr) {
            munmap(data_, capacity_);
        }
    }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    // Reads the whole file; false when it cannot be opened or sized, is empty, or grew while it
    // was read (the caller then reads it the plain way, which says what went wrong).
    bool read(const std::string& path) {
        // O_CLOEXEC keeps the descriptor from being passed on to programs that the host starts.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const bool ok = readFrom(fd);
        ::close(fd);
        return ok;
    }

    // Covers only the bytes actually read. When reading failed before mapping, it is empty.
    std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

    // Gives back the whole pages inside [begin, end): they read as zeros from now on.
    void release(std::size_t begin, std::size_t end) {
        // The range is rounded inward to whole pages, so bytes that lie outside it on a shared
        // page are kept. With 4096-byte pages, [100, 9000) gives from 4096 and to 8192, so exactly
        // one page is released. `end` is clamped to the text's size.
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t from = (begin + page - 1) / page * page;
        const std::size_t to = std::min(end, size_) / page * page;
        if (from < to) {
            // For a private anonymous mapping this frees the pages' memory at once.
            madvise(static_cast<char*>(data_) + from, to - from, MADV_DONTNEED);
        }
    }

private:
    bool readFrom(int fd) {
        struct stat st {};
        // Pipes, directories and empty files all fail here and are left to readAndLoad.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
            return false;
        }
        capacity_ = std::size_t(st.st_size);
        // The file is copied into private anonymous memory rather than mapped itself, so later
        // changes to the file do not reach the text, and released pages turn into zeros.
        void* p =
            mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            capacity_ = 0;
            return false;
        }
        data_ = p;
        // A file that shrank while it was read is what it holds now, as a plain read gives it.
        while (size_ < capacity_) {
            const ssize_t n = ::read(fd, static_cast<char*>(data_) + size_, capacity_ - size_);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return n == 0;
            }
            size_ += std::size_t(n);
        }
        // A one-byte read past the size from fstat must hit end of file. If another byte arrives,
        // the file grew, so the read fails.
        char more = 0;
        ssize_t n = 0;
        do {
            n = ::read(fd, &more, 1);
        } while (n < 0 && errno == EINTR);
        return n == 0;
    }

    // `capacity_` is the mapped length, the size when fstat was called, and `size_` is the number
    // of bytes read into it. `size_` never exceeds `capacity_`.
    void* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace

// The header declares `host_` before `plugin_`, so the host is fully built before the plug-in
// session is given it.
Session::Session() : plugin_(host_) {
    host_.setConsoleEcho(&std::cout);
}

bool Session::start(const std::string& pluginDirectory) {
    const StartResult result = plugin_.start(pluginDirectory);
    if (!result.started()) {
        printError(result.error);
        return false;
    }
    return true;
}

std::unique_ptr<HDocument> Session::readAndLoad(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        printError("cannot read the document file " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    // Read in one piece into a text of the file's size: a large document is read once and
    // held once.
    std::string text;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The read fills the text to the size the file had when sized, then trims it to the bytes
    // actually read. A file that shrank therefore keeps only what it now holds.
    if (!ec) {
        text.resize(std::size_t(size));
        in.read(text.data(), std::streamsize(size));
        text.resize(std::size_t(in.gcount()));
    }
    // When the file was read to its stated size, one more get() must return end of file. An extra
    // byte means the file grew, so it is read again as a whole stream.
    if (ec || in.bad() || (in.get() != std::ifstream::traits_type::eof())) {
        // The file changed size while it was read, or cannot be sized: read it as a stream.
        in.clear();
        in.seekg(0);
        std::ostringstream whole;
        whole << in.rdbuf();
        text = whole.str();
    }
    if (in.bad()) {
        printError("cannot read the document file " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    std::string error;
    int line = 0;
    std::unique_ptr<HDocument> doc = loadDocumentFile(host_, text, error, &line);
    // The text is freed before the result is returned, so only the document's objects stay in
    // memory.
    text = std::string();
    if (!doc) {
        printError(path + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " +
                   error);
        return nullptr;
    }
    return doc;
}

bool Session::openDocument(const std::string& path) {
    std::error_code ec;
    // A directory would fail in both read paths below, so it is refused here with a clearer
    // message.
    if (std::filesystem::is_directory(path, ec)) {
        printError(path + " is a directory, not a document file");
        return false;
    }
    if (isSceneFile(path)) {
        return importModel(path);
    }
    std::unique_ptr<HDocument> doc;
    {
        // The text's pages go back as the objects are made. A text this does not load (one that
        // is refused, for instance) is read again and loaded the plain way, which tells why.
        FileText pages;
        // If the read fails (empty, unreadable or growing file), `doc` stays null and readAndLoad
        // reads the file again and prints the reason. The pages are unmapped at the end of this
        // block, before that second read.
        if (pages.read(path)) {
            doc = loadDocumentFileReleasing(
                host_, pages.view(),
                [&pages](std::size_t begin, std::size_t end) { pages.release(begin, end); });
        }
    }
    if (!doc) {
        doc = readAndLoad(path);
    }
    if (!doc) {
        return false;
    }
    // The document's path is the Windows form of the path as given.
    doc->setPath(HostFilename(windowsPath(path)));
    host_.setDocument(std::move(doc));
    return true;
}

bool Session::importModel(const std::string& path) {
    SceneImportOptions options;
    // An empty folder here leaves out the images a model holds inside, with a warning.
    options.embeddedTextureFolder = textureFolder_;
    SceneImportResult imported = importScene(host_, path, options);
    if (!imported.document) {
        printError(imported.error);
        return false;
    }
    std::error_code ec;
    const std::string native = std::filesystem::absolute(path, ec).lexically_normal().string();
    imported.document->setPath(HostFilename(windowsPath(native)));
    host_.setDocument(std::move(imported.document));
    // The renderer's materials, as a user makes them after opening a model: the plug-in's
    // "Convert Materials" on every material (nothing is selected, so it asks nothing).
    if (host_.document().firstMaterial() != nullptr &&
        !host_.runCommand(kConvertMaterialsCommand)) {
        printError("the plug-in has no \"Convert Materials\" command");
        return false;
    }
    return true;
}

void Session::openEmpty() {
    host_.setDocument(std::make_unique<HDocument>());
}

bool Session::openDemo(const std::string& folder) {
    std::string error;
    HostFilename where;
    // Without a folder, no demo files are written, and the demo is built with an empty location.
    if (!folder.empty()) {
        where = HostFilename(windowsPath(folder));
        if (!writeDemoFiles(host_, where, error)) {
            printError(error);
            return false;
        }
    }
    std::unique_ptr<HDocument> doc = buildDemoDocument(host_, error, where);
    if (!doc) {
        printError(error);
        return false;
    }
    host_.setDocument(std::move(doc));
    return true;
}

std::string Session::windowsPath(const std::string& nativePath) const {
    return host_.drives().toWindows(nativePath);
}

bool chooseRenderer(HeadlessHost& host, const std::string& directory) {
    UiScript& ui = host.ui();
    // The queued directory answer is matched to the chooser by its title. The dialog script is for
    // the export dialog's resource, which the export command below opens.
    ui.answer(UiPrompt::Kind::Directory, directory, "Choose Zarvex dir");
    DialogScript script;
    script.resource = kExportDialog;
    std::string failure;
    // The driver presses the choose-directory button, which takes the queued answer, and then
    // Cancel, so the export itself never runs. The choose press is skipped once no directory
    // answer is pending. `ui` and `failure` are captured by reference, so the dialog must be
    // driven before this function returns.
    script.driver = [&ui, &failure](ScriptedDialog& dialog) {
        for (const char* button : {"EXPORTDLG_CHOOSE_DIR", "EXPORTDLG_CANCEL"}) {
            if (std::string(button) == "EXPORTDLG_CHOOSE_DIR" &&
                ui.pending(UiPrompt::Kind::Directory) == 0) {
                continue;
            }
            std::cout << "[dialog " << dialog.resourceId() << "] press " << button << '\n';
            const int32_t id = dialog.gadgetId(button);
            // A gadget ID of 0 means the dialog has no gadget of that name. The driver then stops
            // and reports it.
            if (id == 0 || !dialog.press(id, failure)) {
                failure = failure.empty() ? std::string("no gadget ") + button : failure;
                return;
            }
        }
    };
    ui.dialog(std::move(script));
    // The command's success is not enough: a failure recorded by the driver also fails the choice.
    if (!host.runCommand(kExportAndRunCommand) || !failure.empty()) {
        printError("could not choose the renderer directory in the export dialog" +
                   (failure.empty() ? std::string() : ": " + failure));
        return false;
    }
    return true;
}

std::string settingsFilePath(const std::string& pluginDirectory) {
    // For "/opt/plug" this gives "/opt/plug/presets/tolvaneSettings.cfg".
    return (std::filesystem::path(pluginDirectory) / "presets" / "tolvaneSettings.cfg").string();
}

int countConsoleLines(const HeadlessHost& host, std::size_t from, const std::string& prefix) {
    int count = 0;
    const std::vector<std::string>& lines = host.consoleLines();
    for (std::size_t i = from; i < lines.size(); ++i) {
        // A prefix test: lines shorter than the prefix never match, and an empty prefix counts
        // every line. A `from` past the end counts 0.
        if (lines[i].compare(0, prefix.size(), prefix) == 0) {
            ++count;
        }
    }
    return count;
}

void printError(const std::string& message) {
    // Standard output is flushed first, so on a shared terminal the error appears after the output
    // printed before it.
    std::cout.flush();
    std::cerr << "tolvane-host: " << message << '\n';
}

std::filesystem::path embeddedTextureFolder(const std::string& output) {
    const std::filesystem::path path(output);
    // For "out/scene.zvs" this gives "out/scene.textures".
    return path.parent_path() / (path.stem().string() + ".textures");
}

std::filesystem::path modelsFolder(const std::string& scene) {
    const std::filesystem::path path(scene);
    // For "out/scene.zvs" this gives "out/models.scene".
    return path.parent_path() / ("models." + path.stem().string());
}

FolderSnapshot::FolderSnapshot(std::filesystem::path folder)
    : folder_(std::move(folder)), before_(scan(folder_)) {}

std::map<std::string, FolderSnapshot::Stamp>
FolderSnapshot::scan(const std::filesystem::path& folder) {
    std::map<std::string, Stamp> files;
    std::error_code ec;
    // A folder that cannot be listed gives an empty map, so every file found in it later counts as
    // changed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        struct stat info {};
        // stat follows symbolic links. Entries that are not regular files are skipped.
        if (::stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        Stamp stamp;
        // Nanoseconds since the epoch, so two writes within the same second still differ.
        stamp.time = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.size = uint64_t(info.st_size);
        stamp.inode = uint64_t(info.st_ino);
        files[entry.path().string()] = stamp;
    }
    return files;
}

std::vector<std::string> FolderSnapshot::changedFiles() const {
    std::vector<std::string> changed;
    for (const auto& [path, stamp] : scan(folder_)) {
        const auto old = before_.find(path);
        // Only files present now are listed. Files removed since the snapshot are not reported.
        if (old == before_.end() || !(old->second == stamp)) {
            changed.push_back(path);
        }
    }
    // demo-2 before demo-10: the names differ only in their numbers.
    std::sort(changed.begin(), changed.end(), [](const std::string& a, const std::string& b) {
        // Shorter names come first, so "demo-2" (6 characters) comes before "demo-10" (7). Names
        // of equal length are ordered by character.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return changed;
}

std::vector<std::string> demoFilePaths(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const char* relative : {DemoFile::kBrick, DemoFile::kBrickBump, DemoFile::kMarble,
                                 DemoFile::kObstacleMap, DemoFile::kGold, DemoFile::kSpotProfile}) {
        std::string native = relative;
        // The demo's relative names use backslashes. Each one becomes '/' so it joins onto the
        // native folder.
        std::replace(native.begin(), native.end(), '\\', '/');
        files.push_back((folder / native).string());
    }
    return files;
}

void printWritten(const std::vector<std::string>& files) {
    std::cout << "Wrote:\n";
    for (const std::string& f : files) {
        std::cout << "  " << f << '\n';
    }
}

bool rendererDirectoryExists(const std::string& directory, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(directory, ec)) {
        return true;
    }
    // The second check tells a path that exists but is not a directory from one that does not
    // exist.
    why = "the renderer directory " + directory +
          (std::filesystem::exists(directory, ec) ? " is not a directory" : " does not exist");
    return false;
}

// Only runs from index `scriptsBefore` on are checked. The first program that failed to start
// gives the reason. If no program started at all, the result is false with a general reason.
bool rendererStarted(const HeadlessHost& host, std::size_t scriptsBefore, std::string& why) {
    const std::vector<ScriptRun>& runs = host.scriptRuns();
    bool any = false;
    for (std::size_t i = scriptsBefore; i < runs.size(); ++i) {
        for (const ProgramStart& start : runs[i].starts) {
            if (!start.started) {
                why = start.program + ": " + start.error;
                return false;
            }
            any = true;
        }
    }
    if (!any) {
        why = "no renderer program was started (the console says why)";
    }
    return any;
}

} // namespace headless::cli
