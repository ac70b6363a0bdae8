#include "export/exporter.h"

#include "export/file_lookahead.h"
#include "export/mesh_writer.h"
#include "plugin/file_write.h"
#include "plugin/host/application.h"
#include "plugin/host/document.h"
#include "plugin/registration.h"
#include "util/fixed_text.h"
#include "util/xml_comment.h"
#include "util/xml_print.h"

#include <algorithm>
#include <cmath>
#define XXH_INLINE_ALL
#include <cstdio>
#include <xxhash.h>

namespace {

// Walk flags that make the host evaluate generators and deformers (build their caches).
constexpr int32_t kCacheRebuildFlags = 20;

std::string format(const char* pattern, double value) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, value);
    if (n >= 0 && std::size_t(n) < sizeof buffer) {
        return std::string(buffer, std::size_t(n));
    }
    // Numbers as long as this do not occur in practice, but never cut one short.
    std::string big(std::size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern, value);
    big.resize(std::size_t(n));
    return big;
}

void console(const std::string& line) {
    host().console(line);
}

} // namespace

std::string realText(float value) {
    char buffer[kFixedTextCapacity];
    return std::string(buffer, writeFixed(buffer, value, 6, 8));
}

std::string secondsText(int32_t elapsedMs) {
    const float s = float(elapsedMs) / 1000.0f;
    return format("%.3f", double(s)) + " s";
}

std::string minutesText(int32_t elapsedMs) {
    const float s = float(elapsedMs) / 1000.0f;
    const int minutes = int(std::floor(s / 60.0f));
    return std::to_string(minutes) + " m, " + format("%.3f", double(std::fmod(s, 60.0f))) + " s";
}

ZarvexSceneExporter::ZarvexSceneExporter() = default;
ZarvexSceneExporter::~ZarvexSceneExporter() = default;

void ZarvexSceneExporter::configureExport(HostDocument* doc, const HostFilename& sceneFile,
                                          bool renderAlpha, bool noGeometry, bool renderClay, bool,
                                          bool, bool, bool, bool) {
    document_ = doc;
    renderAlpha_ = renderAlpha;
    noGeometry_ = noGeometry;
    renderClay_ = renderClay;
    sceneDirectory_ = sceneFile.directory();
    baseName_ = sceneFile.fileStem();
    modelsDirectory_ = sceneDirectory_ + ("models." + baseName_);
    sceneFileName_ = baseName_ + ".zvs";
}

void ZarvexSceneExporter::resetExportState() {
    // Empty already after a completed run; not after a run that an exception cut short.
    sceneDocument_.Clear();
    sceneRoot_ = nullptr;
    lastComment_ = nullptr;
    lastElement_ = nullptr;
    renderSettings_ = nullptr;
    camera_ = nullptr;
    cameraData_.clear();
    cameraTagData_.clear();
    hasCameraTag_ = false;
    sceneScale_ = 1.0f;
    exposureDuration_ = 0.05f;
    instancesExported_ = 0;
    layerBase_ = 0;
    highestLayer_ = 0;
    materialHelpers_.clear();
    instancedObjects_.clear();
    meshWritten_.clear();
    helperNames_.clear();
    instancedIndex_.clear();
    helperByMaterial_.clear();
    helpersIndexed_ = 0;
    expanding_.clear();
    walkOrder_.clear();
    missingProfiles_.clear();
    writeFailed_ = false;
    endScenePrint();
    modelsDirectoryMade_.clear();
    modelsFolder_.reset();
    runMeshFiles_.clear();
    nextMeshFile_ = 0;
    sceneFileName_ = baseName_ + ".zvs";
}

int32_t ZarvexSceneExporter::exportScene() {
    if (document_ == nullptr) {
        return 0;
    }
    console(kDecorationLine);
    console("Starting export...");
    const int32_t runStart = host().timerMs();

    CacheRebuilder rebuilder;
    rebuilder.run(document_, false, 1.0f, kCacheRebuildFlags, nullptr);

    resetExportState();
    // Mesh files and the scene replace the old ones together, and only after a complete run.
    FileReplacement files(host());
    struct RunFiles {
        FileReplacement*& files;
        ~RunFiles() { files = nullptr; }
    } runFiles{runFiles_ = &files};
    // Mesh files are written beside the walk; the writer ends before `files` does, and a run cut
    // short by an exception first hands it what was written, so that `files` removes it.
    struct RunQueue {
        std::unique_ptr<MeshFileQueue>& queue;
        ~RunQueue() {
            if (queue) {
                try {
                    queue->finish();
                } catch (...) {
                }
                queue.reset();
            }
        }
    } runQueue{meshQueue_};
    if (std::unique_ptr<HostFileWriter> writer = host().createFileWriter()) {
        meshQueue_ = std::make_unique<MeshFileQueue>(
            std::move(writer), [](const std::string& line) { host().console(line); });
    }
    writeHeaderComments(sceneDocument_);
    sceneRoot_ = new TiXmlElement("scene");
    sceneDocument_.LinkEndChild(sceneRoot_);
    TiXmlElement* rendererSettings = addElement("renderer_settings", sceneRoot_);
    if (renderAlpha_) {
        addBoolElement("render_foreground_alpha", true, rendererSettings);
    }
    findRenderSettings();
    findCamera();
    if (camera_ == nullptr) {
        // Only a document without a view has no camera to render through.
        console("Export stopped: the document has no view to take the camera from.");
        sceneDocument_.Clear();
        sceneRoot_ = nullptr;
        console(kDecorationLine);
        return 0;
    }
    writeRendererSettings(rendererSettings);
    writeCamera(rendererSettings);
    writeEnvironment();
    writeToneMapping();
    runMaterialsPass();
    if (!instancedObjects_.empty()) {
        runIndexingPass();
    }
    // Large for large documents, and not needed until the next run.
    std::vector<std::pair<HostObject*, int32_t>>().swap(walkOrder_);
    const std::string path = (sceneDirectory_ + sceneFileName_).text();
    if (printAsMade_ && !beginScenePrint(path, files)) {
        sceneDocument_.Clear();
        sceneRoot_ = nullptr;
        console("Could not write the scene file: " + files.error());
        console(kDecorationLine);
        return 0;
    }
    runObjectsPass();
    writeLayers();
    console("Processing time: " + minutesText(host().timerMs() - runStart));

    const int32_t saveStart = host().timerMs();
    if (writeFailed_) {
        sceneDocument_.Clear();
        sceneRoot_ = nullptr;
        endScenePrint();
        files.discard();
        rememberMeshFiles(false);
        console("Export failed: files of the scene could not be written; " + path +
                " and its mesh files were left as they were.");
        console(kDecorationLine);
        return 0;
    }
    const bool saved = printing_ ? finishScenePrint(files) : saveScene(path, files);
    rememberMeshFiles(saved);
    sceneDocument_.Clear();
    sceneRoot_ = nullptr;
    if (!saved) {
        console("Could not write the scene file: " + files.error());
        console(kDecorationLine);
        return 0;
    }
    console("Saved scene to: " + path);
    console("Saving time: " + secondsText(host().timerMs() - saveStart));
    console(kDecorationLine);
    return 1;
}

void ZarvexSceneExporter::runMaterialsPass() {
    console("Exporting materials...");
    const int32_t start = host().timerMs();
    writeDefaultMaterials();
    objectIndex_ = 0;
    pass_ = ExportPass::Materials;
    walkOrder_.clear();
    walkFrom(document_, nullptr, HostMatrix(), false, true);
    for (MaterialHelperRecord& record : materialHelpers_) {
        if (!record.written) {
            writeMaterial(record, false);
        }
    }
    console("Material export time: " + secondsText(host().timerMs() - start));
    console(" ");
    console("Instanced objects found: " + std::to_string(instancedObjects_.size()));
    console(" ");
}

void ZarvexSceneExporter::runIndexingPass() {
    // Every object met, with the index it had before its visit, in walk order: each instanced
    // object gets the index of its last appearance, as a walk setting it in beforeVisit would.
    pass_ = ExportPass::Index;
    for (const auto& [object, index] : walkOrder_) {
        const std::size_t at = instancedIndex_.find(object);
        if (at != ObjectIndex::kNone) {
            instancedObjects_[at].index = index;
        }
    }
}

void ZarvexSceneExporter::runObjectsPass() {
    console("Exporting objects and lights...");
    const int32_t start = host().timerMs();
    meshWritten_.assign(std::size_t(objectIndex_) + 1, MeshState::Pending);
    objectIndex_ = 0;
    pass_ = ExportPass::Objects;
    // The looks view meshFiles_, which the run changes only once it is over.
    struct Looks {
        std::unique_ptr<FileInfoLookahead>& looks;
        ~Looks() { looks.reset(); }
    } looks{meshFileLooks_};
    startMeshFileLooks();
    walkFrom(document_, nullptr, HostMatrix(), false, true);
    if (meshQueue_) {
        meshQueue_->finish();
    }
    meshFileLooks_.reset();
    console("Object export time: " + secondsText(host().timerMs() - start));
    console("Instances exported: " + std::to_string(instancesExported_));
    console(" ");
}

bool ZarvexSceneExporter::saveScene(const std::string& path, FileReplacement& files) {
    savedScenePath_.clear();
    TiXmlPrinter printer;
    sceneDocument_.Accept(&printer);
    // The scene is written last and renamed last, so that it never points at mesh files of an
    // older run.
    return files.write(HostFilename(path), printer.Str()) && files.commit();
}

bool ZarvexSceneExporter::beginScenePrint(const std::string& path, FileReplacement& files) {
    printed_.clear();
    heldBytes_ = 0;
    scenePath_ = path;
    scenePieces_.clear();
    // A scene saved here before is held while it prints the same; any other is written at once,
    // and a file that cannot be written fails the run before its objects are.
    sceneMatching_ = savedScenePath_ == path;
    sceneStreamed_ = !sceneMatching_;
    if (sceneStreamed_ && !files.begin(HostFilename(path))) {
        return false;
    }
    if (sceneMatching_) {
        // Room for what may be held, made once rather than by doubling.
        std::size_t saved = 0;
        for (const ScenePiece& piece : savedScenePieces_) {
            saved += piece.size;
        }
        printed_.reserve(std::min(saved, mostSceneHeld_) + (std::size_t(1) << 20));
    }
    printing_ = true;
    // The header comments, then the scene element's start and the children it has so far.
    for (const TiXmlNode* n = sceneDocument_.FirstChild(); n != sceneRoot_; n = n->NextSibling()) {
        appendXmlNode(*n, 0, printed_);
    }
    appendXmlStartTag(*sceneRoot_, 0, printed_);
    printFinishedElements();
    return true;
}

void ZarvexSceneExporter::printFinishedElements() {
    if (!printing_ || sceneRoot_->NoChildren()) {
        return;
    }
    for (const TiXmlNode* n = sceneRoot_->FirstChild(); n != nullptr; n = n->NextSibling()) {
        appendXmlNode(*n, 1, printed_);
    }
    sceneRoot_->Clear();
    lastElement_ = nullptr;
    lastComment_ = nullptr;
    if (runFiles_ != nullptr) {
        flushPrinted(*runFiles_, false);
    }
}

void ZarvexSceneExporter::flushPrinted(FileReplacement& files, bool always) {
    // Pieces of a megabyte keep the writes few and the text small.
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    const std::size_t size = printed_.size() - heldBytes_;
    if (!always && size < kPiece) {
        return;
    }
    const uint64_t seed =
        scenePieces_.empty() ? 0 : scenePieces_.back().hashLow ^ scenePieces_.back().hashHigh;
    const XXH128_hash_t hash = XXH3_128bits_withSeed(printed_.data() + heldBytes_, size, seed);
    scenePieces_.push_back({size, hash.low64, hash.high64});
    const std::size_t at = scenePieces_.size() - 1;
    sceneMatching_ = sceneMatching_ && at < savedScenePieces_.size() &&
                     savedScenePieces_[at] == scenePieces_[at];
    if (!sceneStreamed_) {
        if (sceneMatching_ && printed_.size() <= mostSceneHeld_) {
            heldBytes_ = printed_.size();
            return;
        }
        writeHeldScene(files);
        return;
    }
    // After a failed write the rest is dropped: the run fails when the file is finished.
    files.append(printed_.data(), printed_.size());
    printed_.clear();
}

void ZarvexSceneExporter::writeHeldScene(FileReplacement& files) {
    sceneStreamed_ = true;
    heldBytes_ = 0;
    // A failed begin fails the run when the file is finished.
    if (files.begin(HostFilename(scenePath_))) {
        files.append(printed_.data(), printed_.size());
    }
    printed_.clear();
}

void ZarvexSceneExporter::endScenePrint() {
    printing_ = false;
    printed_.clear();
    heldBytes_ = 0;
    sceneMatching_ = false;
    sceneStreamed_ = false;
}

bool ZarvexSceneExporter::finishScenePrint(FileReplacement& files) {
    printFinishedElements();
    appendXmlEndTag(*sceneRoot_, 0, printed_);
    flushPrinted(files, true);
    printing_ = false;
    // A scene file this exporter saved with these very bytes, and that nobody changed since,
    // stays: a static frame then costs no write, flush or rename of its scene.
    const HostFilename scene(scenePath_);
    HostFileInfo info;
    const bool unchanged = sceneMatching_ && scenePieces_.size() == savedScenePieces_.size() &&
                           !files.failed() && host().fileInfo(scene, info) &&
                           info == savedSceneInfo_;
    if (unchanged && sceneStreamed_) {
        files.dropStreamed();
    } else if (!unchanged && !sceneStreamed_) {
        writeHeldScene(files);
    }
    endScenePrint();
    // The scene is finished last and renamed last, so that it never points at mesh files of an
    // older run.
    const bool saved = unchanged ? files.commit() : files.finish() && files.commit();
    savedScenePath_.clear();
    if (saved && host().fileInfo(scene, info)) {
        savedScenePath_ = scenePath_;
        savedSceneInfo_ = info;
        savedScenePieces_.swap(scenePieces_);
    }
    scenePieces_.clear();
    return saved;
}

TiXmlElement* ZarvexSceneExporter::addElement(const char* name, TiXmlNode* parent) {
    auto* element = new TiXmlElement(name);
    parent->LinkEndChild(element);
    lastElement_ = element;
    return element;
}

TiXmlElement* ZarvexSceneExporter::addStringElement(const char* name, const std::string& text,
                                                    TiXmlNode* parent) {
    TiXmlElement* element = addElement(name, parent);
    element->LinkEndChild(new TiXmlText(text));
    return element;
}

TiXmlElement* ZarvexSceneExporter::addBoolElement(const char* name, bool value, TiXmlNode* parent) {
    return addStringElement(name, value ? "true" : "false", parent);
}

TiXmlElement* ZarvexSceneExporter::addIntElement(const char* name, int32_t value,
                                                 TiXmlNode* parent) {
    return addStringElement(name, std::to_string(value), parent);
}

TiXmlElement* ZarvexSceneExporter::addFloatElement(const char* name, float value,
                                                   TiXmlNode* parent) {
    return addStringElement(name, realText(value), parent);
}

TiXmlElement* ZarvexSceneExporter::addVectorElement(const char* name, float x, float y, float z,
                                                    TiXmlNode* parent, bool swap) {
    const float second = swap ? z : y;
    const float third = swap ? y : z;
    return addStringElement(name, realText(x) + " " + realText(second) + " " + realText(third),
                            parent);
}

TiXmlComment* ZarvexSceneExporter::addComment(const std::string& text, TiXmlNode* parent) {
    // Object and material names are the user's: they must not end the comment or break the file.
    auto* comment = new TiXmlComment(xmlCommentText(text).c_str());
    parent->LinkEndChild(comment);
    lastComment_ = comment;
    return comment;
}
