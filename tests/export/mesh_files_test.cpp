// Mesh files of repeated runs of one exporter (frames of a range, or the same document exported
// again): unchanged files are kept, everything else is written; and the writer thread that
// writes them beside the walk.
#include "export_fixture.h"

#include "export/file_lookahead.h"
#include "export/mesh_writer.h"
#include "plugin/host/host_ids.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace testing_export {
namespace {

namespace fs = std::filesystem;

using MeshFiles = ExportTest;

const char* const kKept = ". File unchanged, kept";

// What identifies one file on the disk: a file written again (a new file renamed over it) is
// another inode.
struct Identity {
    ino_t inode = 0;
    int64_t modified = 0;
    bool operator==(const Identity& o) const { return inode == o.inode && modified == o.modified; }
};

Identity identityOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return {st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The summary lines of the last run, by object name: whether each says its file was kept.
std::map<std::string, bool> keptByName(const std::vector<std::string>& lines) {
    std::map<std::string, bool> kept;
    for (const std::string& line : lines) {
        const std::string prefix = "--Exported mesh: ";
        if (line.rfind(prefix, 0) == 0) {
            kept[line.substr(prefix.size(), line.find(',') - prefix.size())] =
                endsWith(line, kKept);
        }
    }
    return kept;
}

class MeshFilesOfRuns : public MeshFiles {
protected:
    fs::path models() const { return root / "out" / "models.room"; }
    // One run of the exporter the fixture keeps, with the console of this run only.
    std::map<std::string, bool> run(int32_t expected = 1) {
        host.clearConsole();
        EXPECT_EQ(exportTo(), expected);
        return keptByName(host.consoleLines());
    }
};

TEST_F(MeshFilesOfRuns, UnchangedMeshesAreKeptAndTheSceneIsTheSame) {
    headless::HObject* cube = addCube("Cube");
    addTag(cube, HostType::kPhongTag);
    addTextureTag(addCube("Box"), addMaterial("M"));
    addInstance("Again", cube);
    EXPECT_EQ(run(), (std::map<std::string, bool>{{"Cube", false}, {"Box", false}}));
    const std::string scene = sceneText();
    const Identity cubeFile = identityOf(models() / "room-1.zvmesh");
    const Identity boxFile = identityOf(models() / "room-2.zvmesh");
    const std::string cubeBytes = bytesOf(models() / "room-1.zvmesh");
    // The next frames of a static document.
    for (int32_t frame = 1; frame <= 2; ++frame) {
        exporter.setFrameNumber(frame);
        EXPECT_EQ(run(), (std::map<std::string, bool>{{"Cube", true}, {"Box", true}})) << frame;
        EXPECT_EQ(sceneText(), scene) << frame;
        EXPECT_EQ(identityOf(models() / "room-1.zvmesh"), cubeFile) << frame;
        EXPECT_EQ(identityOf(models() / "room-2.zvmesh"), boxFile) << frame;
        EXPECT_EQ(bytesOf(models() / "room-1.zvmesh"), cubeBytes);
        EXPECT_EQ(consoleStartingWith("Instances exported: "),
                  std::vector<std::string>{"Instances exported: 1"});
    }
    EXPECT_EQ(fs::directory_iterator(models()) != fs::directory_iterator(), true);
    for (const auto& entry : fs::directory_iterator(models())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    // Another exporter has written nothing yet: it writes every file.
    ZarvexSceneExporter other;
    other.configureExport(&doc(), HostFilename("D:\\out\\room.zvs"), false, false, false);
    host.clearConsole();
    ASSERT_EQ(other.exportScene(), 1);
    EXPECT_EQ(keptByName(host.consoleLines()),
              (std::map<std::string, bool>{{"Cube", false}, {"Box", false}}));
    EXPECT_EQ(sceneText(), scene);
}

TEST_F(MeshFilesOfRuns, FilesChangedOrDeletedOnTheDiskAreWrittenAgain) {
    addCube("Changed");
    addCube("Deleted");
    addCube("Replaced");
    addCube("Untouched");
    run();
    const std::string bytes = bytesOf(models() / "room-1.zvmesh");
    // The same size with other bytes, the file gone, and the very bytes in a file of another
    // time.
    const fs::path changed = models() / "room-1.zvmesh";
    const fs::file_time_type before = fs::last_write_time(changed);
    std::string other = bytes;
    other[other.size() - 1] ^= 1;
    std::ofstream(changed, std::ios::binary | std::ios::trunc) << other;
    fs::last_write_time(changed, before + std::chrono::seconds(1));
    fs::remove(models() / "room-2.zvmesh");
    fs::last_write_time(models() / "room-3.zvmesh", before - std::chrono::hours(1));
    EXPECT_EQ(
        run(),
        (std::map<std::string, bool>{
            {"Changed", false}, {"Deleted", false}, {"Replaced", false}, {"Untouched", true}}));
    for (const char* file : {"room-1.zvmesh", "room-2.zvmesh", "room-3.zvmesh", "room-4.zvmesh"}) {
        EXPECT_EQ(bytesOf(models() / file), bytes) << file;
    }
    // Written again, they are kept from now on.
    EXPECT_EQ(run(),
              (std::map<std::string, bool>{
                  {"Changed", true}, {"Deleted", true}, {"Replaced", true}, {"Untouched", true}}));
}

TEST_F(MeshFilesOfRuns, AnUnchangedSceneFileIsKeptAndAnyOtherWritten) {
    headless::HObject* cube = addCube("Cube");
    run();
    const fs::path sceneFile = root / "out" / "room.zvs";
    const std::string scene = sceneText();
    const Identity first = identityOf(sceneFile);
    // A static frame: the very file stays, and no temporary file is left.
    run();
    EXPECT_EQ(identityOf(sceneFile), first);
    EXPECT_EQ(sceneText(), scene);
    EXPECT_FALSE(fs::exists(root / "out" / "room.zvs.tmp"));
    EXPECT_EQ(consoleStartingWith("Saved scene to: ").size(), 1u);
    // A file changed on the disk (same size, other bytes and time) is written again.
    std::string other = scene;
    other[other.size() - 2] ^= 1;
    std::ofstream(sceneFile, std::ios::binary | std::ios::trunc) << other;
    fs::last_write_time(sceneFile, fs::last_write_time(sceneFile) + std::chrono::seconds(1));
    run();
    EXPECT_EQ(sceneText(), scene);
    const Identity rewritten = identityOf(sceneFile);
    EXPECT_FALSE(rewritten == first);
    // So is a scene whose document changed: a moved object.
    HostMatrix moved = cube->globalMatrix();
    moved.off.x += 10;
    cube->setGlobalMatrix(moved);
    run();
    EXPECT_NE(sceneText(), scene);
    EXPECT_FALSE(identityOf(sceneFile) == rewritten);
    // Another exporter writes its first scene whatever the disk holds.
    const Identity current = identityOf(sceneFile);
    ZarvexSceneExporter other2;
    other2.configureExport(&doc(), HostFilename("D:\\out\\room.zvs"), false, false, false);
    ASSERT_EQ(other2.exportScene(), 1);
    EXPECT_FALSE(identityOf(sceneFile) == current);
}

TEST_F(MeshFilesOfRuns, AScenePrintedAlikeUpToAChangeIsWrittenWhole) {
    // Several megabytes of scene: the runs after the first hold what prints as before.
    headless::HObject* cube = addCube("Cube");
    std::vector<headless::HObject*> instances;
    for (int i = 0; i < 12000; ++i) {
        instances.push_back(addInstance("Instance " + std::to_string(i), cube));
    }
    run();
    const fs::path sceneFile = root / "out" / "room.zvs";
    ASSERT_GT(fs::file_size(sceneFile), std::size_t(3) << 20);
    // Each run's scene against what a fresh exporter then writes into the same file.
    const auto expectAsFresh = [&](const char* step) {
        run();
        const std::string written = sceneText();
        ZarvexSceneExporter fresh;
        fresh.configureExport(&doc(), HostFilename("D:\\out\\room.zvs"), false, false, false);
        ASSERT_EQ(fresh.exportScene(), 1);
        EXPECT_TRUE(written == sceneText()) << step;
    };
    const auto move = [](headless::HObject* object) {
        HostMatrix m = object->globalMatrix();
        m.off.z += 3;
        object->setGlobalMatrix(m);
    };
    // More than an exporter holds: the scene is written as printed, and dropped again when it
    // ends as saved.
    struct HoldingLittle : ZarvexSceneExporter {
        HoldingLittle() { mostSceneHeld_ = std::size_t(1) << 20; }
    } little;
    little.configureExport(&doc(), HostFilename("D:\\out\\room.zvs"), false, false, false);
    ASSERT_EQ(little.exportScene(), 1);
    const std::string scene = sceneText();
    const Identity saved = identityOf(sceneFile);
    ASSERT_EQ(little.exportScene(), 1);
    EXPECT_EQ(identityOf(sceneFile), saved);
    EXPECT_FALSE(fs::exists(root / "out" / "room.zvs.tmp"));
    move(instances[instances.size() / 2]);
    ASSERT_EQ(little.exportScene(), 1);
    EXPECT_NE(sceneText(), scene);
    run();
    move(instances.back());
    expectAsFresh("a change near the end");
    move(instances.front());
    expectAsFresh("a change at the start");
    run();
    const Identity kept = identityOf(sceneFile);
    std::ofstream(sceneFile, std::ios::binary | std::ios::app) << "<!-- edited -->";
    expectAsFresh("no change, the file edited on the disk");
    EXPECT_FALSE(identityOf(sceneFile) == kept);
    EXPECT_FALSE(fs::exists(root / "out" / "room.zvs.tmp"));
}

TEST_F(MeshFilesOfRuns, ChangedGeometryIsWrittenAgain) {
    headless::HObject* moved = addCube("Moved");
    headless::HObject* smoothed = addCube("Smoothed");
    addCube("Still");
    run();
    const std::string movedBefore = bytesOf(models() / "room-1.zvmesh");
    std::vector<Vector> points = moved->toPolygonObject()->points();
    points[0].x += 0.5f;
    moved->toPolygonObject()->setPoints(points);
    addTag(smoothed, HostType::kPhongTag);
    EXPECT_EQ(run(), (std::map<std::string, bool>{
                         {"Moved", false}, {"Smoothed", false}, {"Still", true}}));
    EXPECT_NE(bytesOf(models() / "room-1.zvmesh"), movedBefore);
    EXPECT_EQ(readMesh("room-1.zvmesh").verts.size(), 8u);
    EXPECT_EQ(readMesh("room-2.zvmesh").normals.size(), readMesh("room-2.zvmesh").verts.size());
}

TEST_F(MeshFilesOfRuns, FilesAreKnownWhateverOrderRunsMeetThemIn) {
    addCube("First");
    headless::HObject* middle = addCube("Middle");
    headless::HObject* last = addCube("Last");
    run();
    // A run that leaves one out meets the files after it earlier than the run before did.
    middle->setRenderVisibility(HostVisibility::Off);
    EXPECT_EQ(run(), (std::map<std::string, bool>{{"First", true}, {"Last", true}}));
    middle->setRenderVisibility(HostVisibility::Default);
    EXPECT_EQ(run(),
              (std::map<std::string, bool>{{"First", true}, {"Middle", true}, {"Last", true}}));
    // Changed while out of the runs, and changed after such a run: written again.
    std::vector<Vector> points = middle->toPolygonObject()->points();
    points[0].y += 1.0f;
    middle->toPolygonObject()->setPoints(points);
    middle->setRenderVisibility(HostVisibility::Off);
    run();
    middle->setRenderVisibility(HostVisibility::Default);
    points = last->toPolygonObject()->points();
    points[1].z -= 1.0f;
    last->toPolygonObject()->setPoints(points);
    EXPECT_EQ(run(),
              (std::map<std::string, bool>{{"First", true}, {"Middle", false}, {"Last", false}}));
    EXPECT_EQ(readMesh("room-2.zvmesh").verts.size(), 8u);
    EXPECT_EQ(run(),
              (std::map<std::string, bool>{{"First", true}, {"Middle", true}, {"Last", true}}));
}

TEST_F(MeshFiles, AHeldDirectoryLooksAtItsOwnFilesByNameOnly) {
    const fs::path folder = root / "out" / "held";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "a.zvmesh", std::ios::binary) << "four";
    std::ofstream(root / "out" / "outside.zvmesh", std::ios::binary) << "outside";
    EXPECT_EQ(host.openDirectory(HostFilename("D:\\out\\missing")), nullptr);
    const std::unique_ptr<HostDirectory> held = host.openDirectory(HostFilename("D:\\out\\held"));
    ASSERT_NE(held, nullptr);
    HostFileInfo byName;
    HostFileInfo byPath;
    ASSERT_TRUE(held->fileInfo("a.zvmesh", byName));
    ASSERT_TRUE(host.fileInfo(HostFilename("D:\\out\\held\\a.zvmesh"), byPath));
    EXPECT_EQ(byName, byPath);
    EXPECT_EQ(byName.size, 4u);
    HostFileInfo none;
    // A NUL would end the name early, at a file that exists.
    const std::string longName(300, 'a');
    for (const std::string_view name :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("sub"), std::string_view("missing.zvmesh"),
          std::string_view("../outside.zvmesh"), std::string_view("..\\outside.zvmesh"),
          std::string_view("sub/../a.zvmesh"), std::string_view("a.zvmesh\0.bak", 13),
          std::string_view(longName)}) {
        EXPECT_FALSE(held->fileInfo(name, none)) << name;
    }
    // A file changed in place is seen changed.
    std::ofstream(folder / "a.zvmesh", std::ios::binary | std::ios::app) << "five";
    ASSERT_TRUE(held->fileInfo("a.zvmesh", byName));
    EXPECT_EQ(byName.size, 8u);
}

TEST_F(MeshFilesOfRuns, AFailedRunKeepsNothingItWrote) {
    headless::HObject* first = addCube("First");
    headless::HObject* second = addCube("Second");
    run();
    const std::string firstBefore = bytesOf(models() / "room-1.zvmesh");
    addTag(first, HostType::kPhongTag);
    addTag(second, HostType::kPhongTag);
    // First's new file is written, Second's fails: the run replaces nothing.
    host.failWrite(2, ENOSPC);
    run(0);
    EXPECT_TRUE(consoleHas("Could not write the mesh file of \"Second\": "
                           "D:\\out\\models.room\\room-2.zvmesh: No space left on device"));
    EXPECT_EQ(bytesOf(models() / "room-1.zvmesh"), firstBefore);
    // The files on the disk are still those of the first run, so the smoothed meshes are written.
    EXPECT_EQ(run(), (std::map<std::string, bool>{{"First", false}, {"Second", false}}));
    EXPECT_FALSE(readMesh("room-1.zvmesh").normals.empty());
    // And a write failure of a run that keeps one mesh names the other.
    std::vector<Vector> points = second->toPolygonObject()->points();
    points[1].y -= 0.25f;
    second->toPolygonObject()->setPoints(points);
    host.failWrite(1, EIO);
    EXPECT_EQ(run(0), (std::map<std::string, bool>{{"First", true}}));
    EXPECT_TRUE(consoleHas("Could not write the mesh file of \"Second\": "
                           "D:\\out\\models.room\\room-2.zvmesh: Input/output error"));
}

TEST_F(MeshFiles, EachSummaryFollowsItsObjectsLinesInWalkOrder) {
    // Mesh files are written beside the walk; the console reads as if each were written before
    // the walk went on.
    HostMaterial* material = addMaterial("Paint");
    std::vector<std::string> names;
    for (int k = 0; k < 12; ++k) {
        names.push_back("Cube " + std::to_string(k));
        addTextureTag(addCube(names.back()), material);
    }
    ASSERT_EQ(exportTo(), 1);
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.insert(expected.end(),
                        {"Found materials:", "\"Paint\"", "--Exported mesh: " + name + ","});
    }
    expected.push_back("Object export time: ");
    std::vector<std::string> seen;
    for (const std::string& line : host.consoleLines()) {
        for (const std::string& e : expected) {
            if (line.rfind(e, 0) == 0 && (e != "\"Paint\"" || line == e)) {
                seen.push_back(e);
                break;
            }
        }
    }
    EXPECT_EQ(seen, expected);
}

// A writer for the queue that names each file it was given, fails those named "bad", and tells
// which thread it ran on.
class RecordingWriter final : public HostFileWriter {
public:
    explicit RecordingWriter(std::vector<std::string>& written, std::thread::id& thread)
        : written_(written), thread_(thread) {}
    bool write(const std::string& nativePath, const std::vector<std::string_view>& pieces,
               std::string& error, HostFileInfo&) override {
        thread_ = std::this_thread::get_id();
        std::string bytes;
        for (std::string_view piece : pieces) {
            bytes.append(piece);
        }
        written_.push_back(nativePath + "=" + bytes);
        if (nativePath == "bad") {
            error = "No space left on device";
            return false;
        }
        return true;
    }

private:
    std::vector<std::string>& written_;
    std::thread::id& thread_;
};

TEST(MeshFileQueue, ReportsFilesAndLinesInTheOrderGivenOnTheCallersThread) {
    for (const std::size_t depth : {std::size_t(1), std::size_t(3)}) {
        std::vector<std::string> written;
        std::thread::id writerThread;
        std::vector<std::string> console;
        const std::thread::id caller = std::this_thread::get_id();
        {
            MeshFileQueue queue(
                std::make_unique<RecordingWriter>(written, writerThread),
                [&](const std::string& line) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    console.push_back(line);
                },
                depth, 16);
            queue.print("before");
            const auto done = [&](const std::string& name) {
                return [&, name](const MeshFileQueue::Result& result) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    console.push_back(name + (result.ok ? " written" : " failed: " + result.error));
                };
            };
            queue.submit("a", "0123456789abcdefghij", done("a"));
            queue.print("after a");
            queue.submit("bad", "x", done("bad"));
            queue.print("after bad");
            queue.print("still after bad");
            queue.submit("c", "y", done("c"));
            queue.finish();
            queue.print("at the end");
        }
        EXPECT_EQ(written, (std::vector<std::string>{"a=0123456789abcdefghij", "bad=x", "c=y"}));
        EXPECT_NE(writerThread, caller);
        EXPECT_EQ(console,
                  (std::vector<std::string>{"before", "a written", "after a",
                                            "bad failed: No space left on device", "after bad",
                                            "still after bad", "c written", "at the end"}))
            << depth;
    }
}

// A directory whose files are sized by the length of their names, with none named "missing";
// it records the names asked for and the thread, and takes `delay` over each.
class RecordingDirectory final : public HostDirectory {
public:
    RecordingDirectory(std::vector<std::string>& asked, std::thread::id& thread,
                       std::chrono::microseconds delay = {})
        : asked_(asked), thread_(thread), delay_(delay) {}
    bool fileInfo(std::string_view name, HostFileInfo& info) const override {
        std::this_thread::sleep_for(delay_);
        asked_.emplace_back(name);
        thread_ = std::this_thread::get_id();
        info.size = name.size();
        info.modified = 7;
        return name != "missing";
    }

private:
    std::vector<std::string>& asked_;
    std::thread::id& thread_;
    std::chrono::microseconds delay_;
};

TEST(FileInfoLookahead, LooksAtEachNamedFileInOrderOnAThreadOfItsOwn) {
    std::vector<std::string> asked;
    std::thread::id thread;
    const std::vector<std::string_view> names{"a.zvmesh", "", "missing", "bb.zvmesh"};
    std::vector<std::pair<bool, int64_t>> seen;
    {
        FileInfoLookahead looks(std::make_unique<RecordingDirectory>(asked, thread), names);
        EXPECT_FALSE(looks.covers(1));
        EXPECT_FALSE(looks.covers(4));
        for (std::size_t at : {3, 0, 2}) {
            ASSERT_TRUE(looks.covers(at));
            HostFileInfo info;
            const bool found = looks.info(at, info);
            seen.emplace_back(found, found ? int64_t(info.size) : -1);
        }
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"a.zvmesh", "missing", "bb.zvmesh"}));
    EXPECT_EQ(seen, (std::vector<std::pair<bool, int64_t>>{{true, 9}, {true, 8}, {false, -1}}));
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(FileInfoLookahead, StopsLookingWhenDestroyed) {
    std::vector<std::string> asked;
    std::thread::id thread;
    const std::vector<std::string_view> names(100000, "slow.zvmesh");
    {
        FileInfoLookahead looks(
            std::make_unique<RecordingDirectory>(asked, thread, std::chrono::microseconds(20)),
            names);
        HostFileInfo info;
        ASSERT_TRUE(looks.info(2, info));
    }
    EXPECT_GE(asked.size(), 3u);
    EXPECT_LT(asked.size(), names.size());
}

} // namespace
} // namespace testing_export
