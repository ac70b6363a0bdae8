/*
 * Stands in for the host application without a user interface. It keeps a registry of plug-ins
 * keyed by positive IDs that must be unique across all kinds, and creates nodes either through a
 * registered allocator or from the built-in type sets below. Prompts and dialogs are answered from
 * scripted answers taken from ui_, then recorded and optionally echoed to consoleEcho_. File calls
 * map host paths to native ones through drives_ and use POSIX calls; failures leave their message
 * in fileError_. writeNative and HFileStream share writeAhead and the injected write fault.
 * runHierarchy evaluates the document before walking it.
 */
#include "headless/host.h"

#include "headless/bitmap.h"
#include "headless/dialog_window.h"
#include "headless/evaluation.h"
#include "headless/primitives.h"
#include "plugin/host/dialog.h"
#include "plugin/host/hierarchy.h"
#include "plugin/host/host_ids.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace headless {

namespace {

// Object types createObject builds without a registered plug-in; any other type needs an Object
// registration.
const std::set<int32_t> kHostObjectTypes = {
    HostType::kPolygonObject, HostType::kLight, HostType::kCamera, HostType::kNull, HostType::kCube,
    HostType::kSphere, HostType::kPlane,
    // Geometry (headless/primitives.cpp).
    HostType::kSubdivisionGenerator, HostType::kTwistDeformer};
// Tag types createTag builds without a registered plug-in.
const std::set<int32_t> kHostTagTypes = {HostType::kPhongTag, HostType::kTextureTag,
                                         HostType::kUvwTag, HostType::kPolygonSelectionTag};
// The only material types createMaterial builds; materials have no plug-in path.
const std::set<int32_t> kHostMaterialTypes = {HostType::kStandardMaterial};
// Shader types createShader builds without a registered plug-in.
const std::set<int32_t> kHostShaderTypes = {HostType::kBitmapShader};

// Label used in echoed console lines, as in "[question] text -> yes"; a value outside the switch
// gives "prompt".
const char* promptName(UiPrompt::Kind kind) {
    switch (kind) {
    case UiPrompt::Kind::Message:
        return "message";
    case UiPrompt::Kind::Question:
        return "question";
    case UiPrompt::Kind::LoadFile:
        return "open file";
    case UiPrompt::Kind::SaveFile:
        return "save file";
    case UiPrompt::Kind::Directory:
        return "choose directory";
    case UiPrompt::Kind::Dialog:
        return "dialog";
    }
    return "prompt";
}

} // namespace

// Readable kind name; a value outside the switch gives "plug-in".
const char* pluginKindName(PluginKind kind) {
    switch (kind) {
    case PluginKind::Command:
        return "command";
    case PluginKind::Object:
        return "object";
    case PluginKind::Tag:
        return "tag";
    case PluginKind::RenderEffect:
        return "render effect";
    case PluginKind::Shader:
        return "shader";
    }
    return "plug-in";
}

// --- HDescription ---

bool HDescription::load(int32_t type) {
    // Copies the entries of the resource registered for this type through registerDescription, so
    // setHidden and setChoices change this description only. False when no name is registered or
    // the named resource is not loaded.
    const DescriptionResource* resource = host_.descriptionFor(type);
    if (resource == nullptr) {
        return false;
    }
    entries_ = resource->entries;
    loaded_ = true;
    return true;
}

// Linear search that returns the first entry with the ID, so a later duplicate is never found. The
// pointer stays valid only until entries_ changes.
DescriptionEntry* HDescription::find(int32_t id) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [id](const DescriptionEntry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

bool HDescription::hasEntry(int32_t id) const {
    // find changes nothing, so the const queries reuse it through const_cast.
    return const_cast<HDescription*>(this)->find(id) != nullptr;
}

bool HDescription::setHidden(int32_t id, bool hidden) {
    DescriptionEntry* entry = find(id);
    if (entry == nullptr) {
        return false;
    }
    entry->hidden = hidden;
    return true;
}

const DescriptionEntry* HDescription::entry(int32_t id) const {
    return const_cast<HDescription*>(this)->find(id);
}

// Walks from the entry up through its groups; a hidden entry anywhere on the way hides it. For
// example, entry 5 in group 3, with group 3 hidden, gives false. A group ID with no entry ends the
// walk as shown, and so does a group cycle that is never hidden, once the depth bound is passed.
bool HDescription::isShown(int32_t id) const {
    const DescriptionEntry* e = entry(id);
    if (e == nullptr) {
        return false;
    }
    // Groups nest at most as deep as the layout has entries, whatever the resource says.
    for (std::size_t depth = 0; e != nullptr && depth <= entries_.size(); ++depth) {
        if (e->hidden) {
            return false;
        }
        e = e->group == 0 ? nullptr : entry(e->group);
    }
    return true;
}

// Only the entry's own flag, unlike isShown, so an entry inside a hidden group reports false here.
// A missing ID also gives false.
bool HDescription::isHidden(int32_t id) const {
    const DescriptionEntry* entry = const_cast<HDescription*>(this)->find(id);
    return entry != nullptr && entry->hidden;
}

std::string HDescription::label(int32_t id) const {
    const DescriptionEntry* e = entry(id);
    return e != nullptr ? e->label : std::string();
}

// Turns the entry into a cycle with the given choices. Nothing is written until every value has
// been checked, so a rejected call leaves the entry as it was. For example, values 1, 2, 1 fail at
// the third choice.
bool HDescription::setChoices(int32_t id, const std::string& label,
                              const std::vector<HostDescriptionChoice>& choices) {
    DescriptionEntry* e = find(id);
    if (e == nullptr || choices.empty()) {
        return false;
    }
    std::set<int32_t> values;
    std::vector<DescriptionChoice> entries;
    for (const HostDescriptionChoice& c : choices) {
        if (!values.insert(c.value).second) {
            return false;
        }
        entries.push_back(DescriptionChoice{c.value, std::string(), c.label});
    }
    e->kind = "cycle";
    e->label = label;
    e->choices = std::move(entries);
    return true;
}

// --- HeadlessHost ---

HeadlessHost::HeadlessHost() : document_(std::make_unique<HDocument>()) {}

// Releases the plug-ins, which also drops the document built from them.
HeadlessHost::~HeadlessHost() {
    releasePlugins();
}

// The document goes first: its nodes were made with allocators held in plugins_ and keep them. A
// fresh empty document follows, so document_ is not left null after a release.
void HeadlessHost::releasePlugins() {
    document_.reset();
    plugins_.clear();
    descriptionNames_.clear();
    document_ = std::make_unique<HDocument>();
}

// A null document is replaced by an empty one, so evaluate, drawViews and runCommand always have a
// document to use.
void HeadlessHost::setDocument(std::unique_ptr<HDocument> doc) {
    document_ = doc ? std::move(doc) : std::make_unique<HDocument>();
}

// Linear search; acceptRegistration keeps IDs unique, so at most one entry matches.
const RegisteredPlugin* HeadlessHost::plugin(int32_t id) const {
    for (const RegisteredPlugin& p : plugins_) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

// The ID must also be of the asked kind: a tag's ID asked for as an object gives null.
const RegisteredPlugin* HeadlessHost::registered(int32_t id, PluginKind kind) const {
    const RegisteredPlugin* p = plugin(id);
    return p != nullptr && p->kind == kind ? p : nullptr;
}

namespace {

// The entry of a node kind (object, tag, render effect, shader): what every one of them carries.
template <class Registration> RegisteredPlugin nodeEntry(PluginKind kind, Registration& r) {
    RegisteredPlugin p;
    p.kind = kind;
    p.id = r.id;
    p.name = r.name;
    p.info = r.info;
    p.description = r.description;
    p.diskLevel = r.diskLevel;
    p.allocator = r.allocator;
    return p;
}

// Null icons are skipped, so icons holds only real bitmaps; objects add the large icon before the
// small one.
void addIcon(RegisteredPlugin& p, std::unique_ptr<HostBitmap> icon) {
    if (icon) {
        p.icons.push_back(std::move(icon));
    }
}

} // namespace

// An ID must be positive and not yet used by a plug-in of any kind, so a second registration of an
// ID fails whatever its kind.
bool HeadlessHost::acceptRegistration(int32_t id) const {
    return id > 0 && plugin(id) == nullptr;
}

// A command must bring its command object; only commands carry help text.
bool HeadlessHost::registerCommand(CommandRegistration&& r) {
    if (!acceptRegistration(r.id) || !r.command) {
        return false;
    }
    RegisteredPlugin p;
    p.kind = PluginKind::Command;
    p.id = r.id;
    p.name = r.name;
    p.info = r.info;
    p.help = r.help;
    p.command = std::move(r.command);
    addIcon(p, std::move(r.icon));
    plugins_.push_back(std::move(p));
    return true;
}

// Node kinds also need an allocator, since each node created for them gets its own plug-in
// instance from it.
bool HeadlessHost::acceptNode(int32_t id, NodeAllocator allocator) const {
    return acceptRegistration(id) && allocator != nullptr;
}

bool HeadlessHost::registerObject(ObjectRegistration&& r) {
    if (!acceptNode(r.id, r.allocator)) {
        return false;
    }
    RegisteredPlugin p = nodeEntry(PluginKind::Object, r);
    addIcon(p, std::move(r.largeIcon));
    addIcon(p, std::move(r.smallIcon));
    plugins_.push_back(std::move(p));
    return true;
}

bool HeadlessHost::registerTag(TagRegistration&& r) {
    if (!acceptNode(r.id, r.allocator)) {
        return false;
    }
    RegisteredPlugin p = nodeEntry(PluginKind::Tag, r);
    addIcon(p, std::move(r.icon));
    plugins_.push_back(std::move(p));
    return true;
}

bool HeadlessHost::registerRenderEffect(RenderEffectRegistration&& r) {
    if (!acceptNode(r.id, r.allocator)) {
        return false;
    }
    RegisteredPlugin p = nodeEntry(PluginKind::RenderEffect, r);
    // Only render effects carry a priority.
    p.priority = r.priority;
    plugins_.push_back(std::move(p));
    return true;
}

bool HeadlessHost::registerShader(ShaderRegistration&& r) {
    if (!acceptNode(r.id, r.allocator)) {
        return false;
    }
    // Shaders register no icon.
    plugins_.push_back(nodeEntry(PluginKind::Shader, r));
    return true;
}

bool HeadlessHost::registerDescription(int32_t pluginId, const std::string& name) {
    // The named resource must already be loaded, so loadResources comes first. Registering again
    // for the same ID replaces the name, and the ID is not checked against the plug-in registry.
    if (resources_.description(name) == nullptr) {
        return false;
    }
    descriptionNames_[pluginId] = name;
    return true;
}

const DescriptionResource* HeadlessHost::descriptionFor(int32_t type) const {
    const auto it = descriptionNames_.find(type);
    // The name is resolved on every call, so after releaseResources this gives null even though
    // the name is still kept.
    return it == descriptionNames_.end() ? nullptr : resources_.description(it->second);
}

bool HeadlessHost::loadResources(const HostFilename& pluginDirectory) {
    // Resources are looked for under "res" in the plug-in directory. A path with no native form
    // fails without any message.
    const std::string native = nativePath(pluginDirectory + "res");
    std::string error;
    if (native.empty() || !resources_.load(native, error)) {
        if (consoleEcho_ != nullptr && !error.empty()) {
            *consoleEcho_ << "tolvane-host: resources not loaded: " << error << '\n';
        }
        return false;
    }
    return true;
}

void HeadlessHost::releaseResources() {
    resources_.clear();
    // Each release is counted in resourceReleases_.
    ++resourceReleases_;
}

std::string HeadlessHost::resourceString(int32_t id) const {
    return resources_.string(id);
}

std::unique_ptr<HostBitmap> HeadlessHost::createBitmap() {
    // The bitmap resolves its file names through this host, so the host must outlive it.
    return std::make_unique<HBitmap>([this](const HostFilename& f) { return nativePath(f); });
}

void HeadlessHost::console(const std::string& line) {
    // Every line is kept in console_, whether or not it is echoed.
    console_.push_back(line);
    if (consoleEcho_ != nullptr) {
        *consoleEcho_ << line << '\n';
    }
}

void HeadlessHost::messageDialog(const std::string& text) {
    // A message needs no scripted answer and is never recorded as cancelled.
    ui_.record({UiPrompt::Kind::Message, text, std::string(), false});
    if (consoleEcho_ != nullptr) {
        *consoleEcho_ << "[" << promptName(UiPrompt::Kind::Message) << "] " << text << '\n';
    }
}

bool HeadlessHost::questionDialog(const std::string& text) {
    // The answer is taken from the script for this kind and text, and only the exact text "yes"
    // counts as yes, so "Yes" gives false. With no answer the question is recorded as cancelled
    // and returns false.
    const std::optional<std::string> answer = ui_.take(UiPrompt::Kind::Question, text);
    const bool yes = answer && *answer == "yes";
    ui_.record({UiPrompt::Kind::Question, text, answer.value_or(""), !answer});
    if (consoleEcho_ != nullptr) {
        *consoleEcho_ << "[" << promptName(UiPrompt::Kind::Question) << "] " << text << " -> "
                      << (answer ? *answer : std::string("cancelled")) << '\n';
    }
    return yes;
}

bool HeadlessHost::fileSelect(HostFileSelect kind, const std::string& title, HostFilename& file) {
    // Any kind other than Load and Save is asked as a directory choice.
    const UiPrompt::Kind promptKind = kind == HostFileSelect::Load   ? UiPrompt::Kind::LoadFile
                                      : kind == HostFileSelect::Save ? UiPrompt::Kind::SaveFile
                                                                     : UiPrompt::Kind::Directory;
    const std::optional<std::string> answer = ui_.take(promptKind, title);
    if (!answer) {
        ui_.record({promptKind, title, std::string(), true});
        if (consoleEcho_ != nullptr) {
            *consoleEcho_ << "[" << promptName(promptKind) << "] " << title << " -> cancelled\n";
        }
        return false;
    }
    // A native path is shown to the plug-in as the host shows every path: Windows text.
    const std::string text =
        !answer->empty() && answer->front() == '/' ? drives_.toWindows(*answer) : *answer;
    file = HostFilename(text);
    ui_.record({promptKind, title, text, false});
    if (consoleEcho_ != nullptr) {
        *consoleEcho_ << "[" << promptName(promptKind) << "] " << title << " -> " << text << '\n';
    }
    return true;
}

bool HeadlessHost::openDialog(GeDialog& dialog, bool modal) {
    // The window lives on this stack frame, so every return path detaches it from the dialog
    // first.
    HDialogWindow window(resources_, dialog);
    dialog.attachHostDialog(&window);
    UiPrompt prompt{UiPrompt::Kind::Dialog, "dialog", std::string(), true};
    auto echo = [this, &prompt](const std::string& line) {
        if (consoleEcho_ != nullptr) {
            *consoleEcho_ << "[" << prompt.text << "] " << line << '\n';
        }
    };
    // A dialog whose layout or first values fail does not open.
    const bool opened = dialog.createLayout() && window.isOpen() && dialog.initValues();
    // A layout built in code has no resource ID: its title names it.
    prompt.text = window.resourceId() != 0 || !window.isOpen()
                      ? "dialog " + std::to_string(window.resourceId())
                      : "dialog \"" + window.title() + "\"";
    if (opened && showDialogs_) {
        for (const std::string& line : window.shownLines()) {
            echo(line);
        }
    }
    if (!opened) {
        prompt.error = "the dialog did not open";
        echo(prompt.error);
        dialog.attachHostDialog(nullptr);
        ui_.record(std::move(prompt));
        return false;
    }
    // Scripts are keyed by the window's resource ID; without one, the window keeps whatever the
    // dialog leaves it and is then closed by the user.
    if (std::optional<DialogScript> script = ui_.takeDialog(window.resourceId())) {
        for (const DialogStep& step : script->steps) {
            // A step can close the window, for example by pressing its OK button, and the
            // remaining steps are then skipped.
            if (!window.isOpen()) {
                break;
            }
            const bool isSet = step.action == DialogStep::Action::Set;
            const std::string gadget =
                step.gadget != 0 ? std::to_string(step.gadget) : step.gadgetName;
            const std::string text = isSet ? "set " + gadget + " " + step.value : "press " + gadget;
            echo(text);
            prompt.steps.push_back(text);
            // A gadget number wins over a name; a name that gadgetId cannot resolve gives 0 and
            // the error built just below.
            const int32_t id = step.gadget != 0 ? step.gadget : window.gadgetId(step.gadgetName);
            std::string error = id == 0 ? "dialog " + std::to_string(window.resourceId()) +
                                              " has no gadget named " + step.gadgetName
                                        : std::string();
            const bool done =
                id != 0 && (isSet ? window.set(id, step.value, error) : window.press(id, error));
            // The first failing step ends the script; its error is recorded and the driver does
            // not run.
            if (!done) {
                prompt.error = error;
                echo(error);
                break;
            }
        }
        // The driver gets the window only after all steps succeeded and only while it is still
        // open.
        if (script->driver && window.isOpen() && prompt.error.empty()) {
            script->driver(window);
        }
    }
    // A script that has run out leaves the user nothing to do but close the window.
    if (window.isOpen()) {
        window.closeByUser();
    }
    dialog.attachHostDialog(nullptr);
    // The recorded answer is the window's result as "true" or "false", and a false result counts
    // as cancelled.
    prompt.answer = window.result() ? "true" : "false";
    prompt.cancelled = !window.result();
    echo(std::string("closed with ") + prompt.answer);
    ui_.record(std::move(prompt));
    // A modeless dialog reports true whenever it opened, whatever its result.
    return modal ? window.result() : true;
}

std::string HeadlessHost::nativePath(const HostFilename& file) const {
    // An empty string means the path has no native form, and every caller treats it as failure.
    return drives_.toNative(file.text());
}

bool HeadlessHost::fileExists(const HostFilename& file, bool directory) const {
    const std::string native = nativePath(file);
    std::error_code ec;
    if (native.empty()) {
        return false;
    }
    // Errors go into ec instead of being thrown, so an unreachable path simply gives false.
    return directory ? fs::is_directory(native, ec) : fs::is_regular_file(native, ec);
}

bool HeadlessHost::fileAccessFailed(int error) {
    // Keeps the error's message in fileError_ and always returns false, so callers can write
    // "return fileAccessFailed(e)".
    fileError_ = std::generic_category().message(error);
    return false;
}

bool HeadlessHost::createDirectory(const HostFilename& directory) {
    const std::string native = nativePath(directory);
    std::error_code ec;
    if (native.empty()) {
        return fileAccessFailed(ENOENT);
    }
    // As on the host's file system, one level at a time: the parent must exist.
    std::error_code made;
    // An existing directory counts as success. Otherwise the creation error is reported, or EEXIST
    // when create_directory set none.
    if (fs::create_directory(native, made) || fs::is_directory(native, ec)) {
        return true;
    }
    return fileAccessFailed(made ? made.value() : EEXIST);
}

bool HeadlessHost::readFile(const HostFilename& file, std::string& bytes) const {
    const std::string native = nativePath(file);
    std::error_code ec;
    // Unlike writing, a failed read sets no fileError_.
    if (native.empty() || !fs::is_regular_file(native, ec)) {
        return false;
    }
    std::ifstream in(native, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // A file that could not be opened leaves the stream failed without end-of-file, which gives
    // false. An empty file gives an empty string.
    if (!in && !in.eof()) {
        return false;
    }
    bytes = s.str();
    return true;
}

namespace {

HostFileInfo infoOf(const struct stat& st) {
    HostFileInfo info;
    info.size = uint64_t(st.st_size);
    // Nanoseconds since the epoch; for example, 2 s and 5 ns give 2000000005.
    info.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return info;
}

// Writes `size` bytes to `fd`, whose next byte is at `offset`, and advances `offset`. Each
// 8 MiB written starts the disk's writeback of them: a large file is made durable before it
// is renamed, and the flush then waits for its last part only. 0, or the errno of the failure.
int writeAhead(int fd, const char* data, std::size_t size, std::size_t& offset) {
    constexpr std::size_t kWritebackChunk = std::size_t(8) << 20;
    for (std::size_t done = 0; done < size;) {
        // Writes never cross a chunk boundary. For example, at offset 8 MiB − 100 with 300 bytes
        // to write, 100 bytes are written first; the finished chunk is then handed to writeback,
        // and 200 bytes follow.
        const std::size_t toBoundary = kWritebackChunk - offset % kWritebackChunk;
        const std::size_t wanted = std::min(size - done, toBoundary);
        // A short write simply loops to write the rest.
        const ssize_t n = ::write(fd, data + done, wanted);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += std::size_t(n);
        offset += std::size_t(n);
        // The range given is the chunk just completed, the 8 MiB ending at offset.
        if (offset % kWritebackChunk == 0) {
            // Only advice: a file system without it flushes everything at the flush.
            ::sync_file_range(fd, off_t(offset - kWritebackChunk), off_t(kWritebackChunk),
                              SYNC_FILE_RANGE_WRITE);
        }
    }
    return 0;
}

} // namespace

int HeadlessHost::writeNative(const std::string& native,
                              const std::vector<std::string_view>& pieces, HostFileInfo* info) {
    // Writes the pieces in order into a created or truncated file and returns 0 or an errno.
    if (native.empty()) {
        return ENOENT;
    }
    std::size_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    // With a fault injected, only half of the total bytes are written and the fault is then
    // returned. For example, pieces of 10 and 6 bytes become 8 bytes, all from the first piece.
    const int fault = takeWriteFault();
    if (fault != 0) {
        size /= 2;
    }
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    std::size_t offset = 0;
    // Writing stops at the first error or once the byte budget is used up.
    for (auto piece = pieces.begin(); piece != pieces.end() && size > 0 && error == 0; ++piece) {
        const std::size_t wanted = std::min(piece->size(), size);
        error = writeAhead(fd, piece->data(), wanted, offset);
        size -= wanted;
    }
    if (error == 0) {
        error = fault;
    }
    struct stat st {};
    // The info is read from the open descriptor only when all went well, so it describes the bytes
    // just written.
    if (error == 0 && info != nullptr) {
        if (::fstat(fd, &st) == 0) {
            *info = infoOf(st);
        } else {
            error = errno;
        }
    }
    // A failing close counts only when nothing failed before and it was not interrupted.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    return error;
}

bool HeadlessHost::writeFile(const HostFilename& file, const std::string& bytes) {
    const int error = writeNative(nativePath(file), {std::string_view(bytes)});
    return error == 0 || fileAccessFailed(error);
}

int HeadlessHost::takeWriteFault() {
    std::lock_guard<std::mutex> lock(writeFaultMutex_);
    // With a countdown of 3, only the third call returns writeFaultError_, and all later calls
    // return 0 until it is set again. The mutex lets writers on several threads each take their
    // own count.
    return writeFaultCountdown_ > 0 && --writeFaultCountdown_ == 0 ? writeFaultError_ : 0;
}

// A file written piece by piece straight to its descriptor; the caller gathers the pieces.
class HFileStream final : public HostFileStream {
public:
    // Owns fd; the destructor closes it unless close() already did.
    HFileStream(HeadlessHost& host, int fd) : host_(host), fd_(fd) {}
    ~HFileStream() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // Once a write has failed, every later write fails again with the same error.
    bool write(const char* data, std::size_t size) override {
        if (fd_ < 0 || error_ != 0) {
            return fail(error_ != 0 ? error_ : EBADF);
        }
        // The running byte count is the file offset, so writeback chunks line up across calls.
        std::size_t offset = written_;
        if (const int error = writeAhead(fd_, data, size, offset); error != 0) {
            return fail(error);
        }
        written_ += size;
        return true;
    }

    bool close() override {
        if (fd_ < 0) {
            return fail(EBADF);
        }
        int error = error_;
        // The injected fault: half of the bytes stay, as a disk that filled up leaves them.
        if (const int fault = host_.takeWriteFault(); fault != 0 && error == 0) {
            if (::ftruncate(fd_, off_t(written_ / 2)) != 0) {
                error = errno;
            }
            error = fault;
        }
        if (::close(fd_) != 0 && error == 0 && errno != EINTR) {
            error = errno;
        }
        // Marking the descriptor closed makes a second close fail with EBADF and keeps the
        // destructor from closing it again.
        fd_ = -1;
        return error == 0 || fail(error);
    }

private:
    // Keeps the error for later calls and reports it through the host's fileError_.
    bool fail(int error) {
        error_ = error;
        return host_.fileAccessFailed(error);
    }

    HeadlessHost& host_;
    int fd_;
    int error_ = 0;
    std::size_t written_ = 0;
};

std::unique_ptr<HostFileStream> HeadlessHost::createFileStream(const HostFilename& file) {
    const std::string native = nativePath(file);
    if (native.empty()) {
        fileAccessFailed(ENOENT);
        return nullptr;
    }
    // An existing file is truncated as soon as the stream is created, before anything is written.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        fileAccessFailed(errno);
        return nullptr;
    }
    return std::make_unique<HFileStream>(*this, fd);
}

namespace {

// Adapts writeNative for callers that want the error as text rather than as an errno.
class HeadlessFileWriter final : public HostFileWriter {
public:
    explicit HeadlessFileWriter(HeadlessHost& host) : host_(host) {}
    bool write(const std::string& nativePath, const std::vector<std::string_view>& pieces,
               std::string& error, HostFileInfo& info) override {
        const int failure = host_.writeNative(nativePath, pieces, &info);
        if (failure != 0) {
            error = std::generic_category().message(failure);
        }
        return failure == 0;
    }

private:
    HeadlessHost& host_;
};

} // namespace

std::unique_ptr<HostFileWriter> HeadlessHost::createFileWriter() {
    return std::make_unique<HeadlessFileWriter>(*this);
}

bool HeadlessHost::syncFiles(const std::vector<HostFilename>& files) {
    // A few files are flushed one by one. Many (the mesh files of a run) are flushed with one
    // flush of each file system they are on: a flush per file costs a disk round trip each.
    constexpr std::size_t kFlushedOneByOne = 8;
    std::vector<std::pair<std::string, dev_t>> toFlush;
    for (const HostFilename& file : files) {
        const std::string native = nativePath(file);
        struct stat st {};
        // One missing or unreadable file fails the whole call before anything is flushed.
        if (native.empty() || ::stat(native.c_str(), &st) != 0) {
            return fileAccessFailed(native.empty() ? ENOENT : errno);
        }
        const bool seen = std::any_of(toFlush.begin(), toFlush.end(),
                                      [&](const auto& f) { return f.second == st.st_dev; });
        // For example, 3 files are each fsynced; 20 files on two file systems give two syncfs
        // calls, each through the first file seen on that device.
        if (files.size() <= kFlushedOneByOne || !seen) {
            toFlush.emplace_back(native, st.st_dev);
        }
    }
    for (const auto& [native, device] : toFlush) {
        const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return fileAccessFailed(errno);
        }
        const int result = files.size() <= kFlushedOneByOne ? ::fsync(fd) : ::syncfs(fd);
        // EINVAL from a file system that cannot be flushed is not counted as a failure.
        const int error = result != 0 && errno != EINVAL ? errno : 0;
        ::close(fd);
        if (error != 0) {
            return fileAccessFailed(error);
        }
    }
    return true;
}

bool HeadlessHost::fileInfo(const HostFilename& file, HostFileInfo& info) const {
    const std::string native = nativePath(file);
    struct stat st {};
    // Only regular files have info; a failure sets no fileError_.
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    info = infoOf(st);
    return true;
}

namespace {

// A descriptor of the directory, opened only to name files relative to it.
class HeadlessDirectory final : public HostDirectory {
public:
    // Owns the descriptor; names are resolved against the directory that was opened, even if its
    // path later changes.
    explicit HeadlessDirectory(int fd) : fd_(fd) {}
    ~HeadlessDirectory() override { ::close(fd_); }
    HeadlessDirectory(const HeadlessDirectory&) = delete;
    HeadlessDirectory& operator=(const HeadlessDirectory&) = delete;
    bool fileInfo(std::string_view name, HostFileInfo& info) const override {
        // A bare name only: anything else could reach outside the directory, and a NUL would
        // name another file.
        if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX ||
            name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
            return false;
        }
        // The length check above keeps the name and its terminator within this buffer.
        char text[NAME_MAX + 1];
        name.copy(text, name.size());
        text[name.size()] = '\0';
        struct stat st {};
        if (::fstatat(fd_, text, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
            return false;
        }
        info = infoOf(st);
        return true;
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<HostDirectory> HeadlessHost::openDirectory(const HostFilename& directory) const {
    const std::string native = nativePath(directory);
    if (native.empty()) {
        return nullptr;
    }
    // O_PATH gives a descriptor that only serves to name files relative to the directory.
    const int fd = ::open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<HeadlessDirectory>(fd);
}

std::vector<std::string> HeadlessHost::listDirectory(const HostFilename& directory) const {
    std::vector<std::string> names;
    const std::string native = nativePath(directory);
    std::error_code ec;
    if (native.empty() || !fs::is_directory(native, ec)) {
        return names;
    }
    // Errors while iterating end the list quietly; subdirectories are listed along with files.
    for (const auto& entry : fs::directory_iterator(native, ec)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted, so the order does not depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
}

bool HeadlessHost::executeFile(const HostFilename& file) {
    // Every call is logged in executions_, including the ones that fail.
    executions_.push_back(file.text());
    if (file.empty() || !fileExists(file, false)) {
        return false;
    }
    // The system's default action: a command script runs; other files have no program here
    // that would open them.
    if (!file.checkSuffix("cmd") && !file.checkSuffix("bat")) {
        return true;
    }
    std::string text;
    if (!readFile(file, text)) {
        return false;
    }
    ScriptRun run;
    run.file = file.text();
    const std::string scriptName = file.file().text();
    // Each program the script starts is launched, and a started one is tracked in children_.
    CmdInterpreter interpreter(drives_, [this](ProgramStart& start) {
        launchProgram(start);
        if (start.started) {
            children_.add(start.pid);
        }
    });
    // The script runs in its own native directory.
    interpreter.run(text, fs::path(nativePath(file)).parent_path().string(), run);
    if (consoleEcho_ != nullptr) {
        for (const std::string& line : run.output) {
            *consoleEcho_ << "[" << scriptName << "] " << line << '\n';
        }
        for (const ProgramStart& start : run.starts) {
            *consoleEcho_ << "[start" << (start.belowNormal ? " /belownormal" : "") << "] "
                          << start.program;
            for (const std::string& argument : start.arguments) {
                *consoleEcho_ << ' ' << argument;
            }
            *consoleEcho_ << (start.started ? "" : " (" + start.error + ")") << '\n';
        }
    }
    scriptRuns_.push_back(std::move(run));
    return true;
}

bool HeadlessHost::renameFile(const HostFilename& from, const HostFilename& to) {
    const std::string source = nativePath(from);
    const std::string target = nativePath(to);
    std::error_code ec;
    if (source.empty() || target.empty()) {
        return fileAccessFailed(ENOENT);
    }
    if (!fs::is_regular_file(source, ec)) {
        // The error reported is the status check's own, or EISDIR when something that is not a
        // regular file exists there, or ENOENT.
        return fileAccessFailed(ec ? ec.value() : fs::exists(source, ec) ? EISDIR : ENOENT);
    }
    // rename(2) replaces the target in one step.
    fs::rename(source, target, ec);
    return !ec || fileAccessFailed(ec.value());
}

bool HeadlessHost::removeFile(const HostFilename& file) {
    const std::string native = nativePath(file);
    std::error_code ec;
    // A missing file gives false without setting fileError_.
    if (native.empty() || !fs::is_regular_file(native, ec)) {
        return false;
    }
    return fs::remove(native, ec) || fileAccessFailed(ec ? ec.value() : ENOENT);
}

std::unique_ptr<HostDocument> HeadlessHost::createDocument() {
    return std::make_unique<HDocument>();
}

std::unique_ptr<HostObject> HeadlessHost::createObject(int32_t type) {
    const RegisteredPlugin* p = registered(type, PluginKind::Object);
    // Registered plug-in types come first; an unregistered type must be built-in.
    if (p == nullptr && kHostObjectTypes.count(type) == 0) {
        return nullptr;
    }
    auto object = std::make_unique<HObject>(type);
    // A registered type gets a fresh plug-in instance, and a failed attach gives no object.
    if (p != nullptr && !object->attachPlugin(p->allocator())) {
        return nullptr;
    }
    // Copies of the object need a plug-in instance of their own.
    object->setAllocator(p != nullptr ? p->allocator : nullptr);
    // Only objects get their initial parameters written here; tags, materials and shaders do not.
    writeInitialParameters(*object);
    return object;
}

std::unique_ptr<HostTag> HeadlessHost::createTag(int32_t type) {
    const RegisteredPlugin* p = registered(type, PluginKind::Tag);
    if (p == nullptr && kHostTagTypes.count(type) == 0) {
        return nullptr;
    }
    auto tag = std::make_unique<HTag>(type);
    if (p != nullptr && !tag->attachPlugin(p->allocator())) {
        return nullptr;
    }
    // As for objects, the allocator is kept for copies.
    tag->setAllocator(p != nullptr ? p->allocator : nullptr);
    return tag;
}

std::unique_ptr<HostMaterial> HeadlessHost::createMaterial(int32_t type) {
    if (kHostMaterialTypes.count(type) == 0) {
        return nullptr;
    }
    return std::make_unique<HMaterial>(type);
}

std::unique_ptr<HostShader> HeadlessHost::createShader(int32_t type) {
    const RegisteredPlugin* p = registered(type, PluginKind::Shader);
    if (p == nullptr && kHostShaderTypes.count(type) == 0) {
        return nullptr;
    }
    // Shaders attach a plug-in instance but do not keep the allocator, unlike objects and tags.
    auto shader = std::make_unique<HShader>(type);
    if (p != nullptr && !shader->attachPlugin(p->allocator())) {
        return nullptr;
    }
    return shader;
}

std::unique_ptr<HDescription> HeadlessHost::describe(HostNode& node) {
    auto description = std::make_unique<HDescription>(*this);
    uint32_t flags = 0;
    NodeData* data = node.pluginData();
    // The plug-in may fill the description itself and set kDescriptionLoaded. Otherwise, and for
    // nodes without plug-in data, the layout is loaded from the resource registered for the node's
    // type.
    if (data != nullptr && !data->getDescription(&node, *description, flags)) {
        return nullptr;
    }
    if ((flags & kDescriptionLoaded) == 0 && !description->load(node.type())) {
        return nullptr;
    }
    return description;
}

bool HeadlessHost::pressButton(HostNode& node, int32_t id, bool& answer, std::string& error) {
    // True means the command message was sent, with answer as the node's reply. False means the
    // press was refused, and error says why.
    answer = false;
    const std::unique_ptr<HDescription> layout = describe(node);
    if (!layout) {
        error = "the node has no attribute layout";
        return false;
    }
    const DescriptionEntry* entry = layout->entry(id);
    if (entry == nullptr) {
        error = "the attribute layout has no entry " + std::to_string(id);
        return false;
    }
    const std::string what =
        (entry->name.empty() ? std::string() : entry->name + " ") + "(" + std::to_string(id) + ")";
    if (entry->kind != "button" && entry->kind != "bitmapbutton") {
        error = what + " is a " + entry->kind + ", not a button";
        return false;
    }
    if (!layout->isShown(id)) {
        error = what + " is hidden";
        return false;
    }
    HostDescriptionCommand command;
    command.id = id;
    answer = node.message(HostMessage::kDescriptionCommand, &command);
    return true;
}

std::unique_ptr<HostBitmap> HeadlessHost::bitmapButtonImage(HostNode& node, int32_t id) {
    HostBitmapButtonImage request;
    request.id = id;
    node.message(HostMessage::kBitmapButtonImage, &request);
    // Null when the node did not fill the request.
    return std::move(request.bitmap);
}

bool HeadlessHost::runCommand(int32_t id) {
    const RegisteredPlugin* p = registered(id, PluginKind::Command);
    // The command runs on the host's current document.
    return p != nullptr && p->command->execute(document_.get());
}

namespace {

// Hands every object to the walker with its global matrix, the generated or deformed objects of a
// generator in place of the generator, one level of walker data per object. An explicit stack:
// trees may be deeper than the call stack. False when the walker stopped the walk.
bool walkObjects(Hierarchy& walker, HostObject* first, const HostMatrix& parent, void* data) {
    // Start computes the global matrix and the level data, copied from the parent's, then either
    // descends into the cache or visits the object. Children pushes the first child. Done frees
    // the level and turns the same frame into its next sibling, so the stack grows with depth
    // rather than with sibling count.
    enum class Step { Start, Children, Done };
    struct Frame {
        HostObject* object;
        HostMatrix parent;
        void* data;
        Step step;
        HostMatrix global;
        void* level;
    };
    std::vector<Frame> stack{{first, parent, data, Step::Start, HostMatrix(), nullptr}};
    bool goOn = true;
    while (goOn && !stack.empty()) {
        // f refers into the stack; each case stops using it once it pushes, since push_back may
        // move the frames.
        Frame& f = stack.back();
        // A null object ends a sibling list, whether it came from down() or next().
        if (f.object == nullptr) {
            stack.pop_back();
            continue;
        }
        switch (f.step) {
        case Step::Start: {
            f.global = f.parent * f.object->localMatrix();
            f.level = walker.allocData();
            walker.copyData(f.data, f.level);
            f.step = Step::Children;
            HostObject* inPlace = f.object->deformCache();
            if (inPlace == nullptr) {
                inPlace = f.object->cache();
            }
            if (inPlace != nullptr) {
                // An object with a deformed or generated cache is not visited itself: the cache is
                // walked in its place under the object's global matrix and level, and the object's
                // children are still walked afterwards.
                const Frame below{inPlace, f.global, f.level, Step::Start, HostMatrix(), nullptr};
                stack.push_back(below);
            } else {
                // The walker's false stops the whole walk.
                goOn = walker.visit(f.level, f.object, f.global,
                                    f.object->hasBit(HostBit::kGeneratorInput));
            }
            break;
        }
        case Step::Children: {
            f.step = Step::Done;
            const Frame below{f.object->down(), f.global,     f.level,
                              Step::Start,      HostMatrix(), nullptr};
            stack.push_back(below);
            break;
        }
        case Step::Done:
            walker.freeData(f.level);
            f.level = nullptr;
            f.object = f.object->next();
            f.step = Step::Start;
            break;
        }
    }
    // A stopped walk frees the levels still held.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->level != nullptr) {
            walker.freeData(it->level);
        }
    }
    return goOn;
}

} // namespace

std::unique_ptr<HostObject> HeadlessHost::modelingCommand(int32_t command, HostDocument* doc,
                                                          HostObject* op) {
    auto* object = dynamic_cast<HObject*>(op);
    // Only the current-state command is handled, for an object of this host that belongs to doc
    // when a document is given.
    if (command != HostModeling::kCurrentStateToObject || object == nullptr ||
        (doc != nullptr && object->document() != doc)) {
        return nullptr;
    }
    return currentStateToObject(*object);
}

void HeadlessHost::evaluate() {
    evaluateDocument(*document_);
}

void HeadlessHost::drawViews() {
    // Lines from earlier draws are cleared, so each call draws anew.
    document_->view().clearLines();
    drawDocument(*document_, document_->view());
}

bool HeadlessHost::runHierarchy(Hierarchy& walker, HostDocument* doc, bool, Real, int32_t,
                                void* startData) {
    if (doc == nullptr) {
        return false;
    }
    // The walk builds the caches it passes, as the host's evaluation does.
    if (auto* own = dynamic_cast<HDocument*>(doc)) {
        evaluateDocument(*own);
    }
    // A document of another kind is walked as it is, without evaluation; the unnamed parameters
    // are not used.
    return walkObjects(walker, doc->firstObject(), HostMatrix(), startData);
}

} // namespace headless
