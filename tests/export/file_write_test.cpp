// Replacing files through the host: whatever write fails, the targets keep their old bytes and
// no temporary file stays behind.
#include "headless/host.h"
#include "plugin/file_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Tests replaceFile and FileReplacement against a HeadlessHost whose drive D is mapped onto a
// fresh directory from mkdtemp. The fixture removes that directory afterwards. put, get and names
// seed files, read them back and list the directory in sorted order, so each test checks both the
// targets' bytes and that no temporary file is left. host.failWrite(n, errno) makes the n-th
// following write fail with that errno, and errors read as the target path plus the system's
// reason. A FileReplacement takes whole writes or begin/append/finish, and commit renames the
// files into place only once every write has succeeded.
class FileWrite : public ::testing::Test {
protected:
    FileWrite() {
        char pattern[] = "/tmp/tolvane-write-XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place and returns it. root takes a copy before
        // the array goes out of scope.
        root = ::mkdtemp(pattern);
        // The mapping lets the tests name files as "D:\name", while the host writes them below
        // root.
        host.drives().mapDrive('D', root.string());
    }
    ~FileWrite() override {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(root / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(root)) {
            found.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, so the names are sorted to make comparisons
        // with literal vectors reliable.
        std::sort(found.begin(), found.end());
        return found;
    }

    headless::HeadlessHost host;
    fs::path root;
};

TEST_F(FileWrite, ReplaceFileWritesNewAndReplacesOldFiles) {
    put("old.txt", "old bytes that are longer");
    std::string error;
    // The first call replaces an existing longer file with shorter content, and get shows that no
    // old tail is left. The second call creates a new empty file.
    EXPECT_TRUE(replaceFile(host, HostFilename("D:\\old.txt"), "new", &error));
    EXPECT_TRUE(replaceFile(host, HostFilename("D:\\fresh.txt"), "", &error));
    EXPECT_EQ(get("old.txt"), "new");
    EXPECT_EQ(get("fresh.txt"), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"fresh.txt", "old.txt"}));
    // A successful call leaves error untouched.
    EXPECT_EQ(error, "");
}

TEST_F(FileWrite, AFailedWriteKeepsTheOldFileAndGivesTheSystemsReason) {
    struct Case {
        const char* name;
        int error;
        const char* reason;
    };
    const Case cases[] = {{"full disk", ENOSPC, "No space left on device"},
                          {"broken disk", EIO, "Input/output error"},
                          {"quota", EDQUOT, "Disk quota exceeded"}};
    // Each case seeds the file again and fails the first write. The message is the host path
    // followed by the system's text for that errno.
    for (const Case& c : cases) {
        put("scene.zvs", "the previous scene");
        host.failWrite(1, c.error);
        std::string error;
        EXPECT_FALSE(replaceFile(host, HostFilename("D:\\scene.zvs"), "a new scene", &error))
            << c.name;
        EXPECT_EQ(error, "D:\\scene.zvs: " + std::string(c.reason)) << c.name;
        EXPECT_EQ(get("scene.zvs"), "the previous scene") << c.name;
        EXPECT_EQ(names(), std::vector<std::string>{"scene.zvs"}) << c.name;
    }
}

TEST_F(FileWrite, FailuresOfTheFileSystemNameTheirReason) {
    put("file", "x");
    fs::create_directory(root / "folder");
    // The cases are a parent that is a file, a parent that is missing, a target that is a
    // directory, and a 300-character name past the usual length limit for a single name.
    const struct {
        std::string target;
        std::string error;
    } cases[] = {
        {"D:\\file\\a.zvs", "D:\\file\\a.zvs: Not a directory"},
        {"D:\\missing\\a.zvs", "D:\\missing\\a.zvs: No such file or directory"},
        {"D:\\folder", "D:\\folder: Is a directory"},
        {"D:\\" + std::string(300, 'n'), "D:\\" + std::string(300, 'n') + ": File name too long"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(replaceFile(host, HostFilename(c.target), "bytes", &error)) << c.target;
        EXPECT_EQ(error, c.error);
    }
    // No case leaves a temporary file or touches the existing ones.
    EXPECT_EQ(names(), (std::vector<std::string>{"file", "folder"}));
    EXPECT_EQ(get("file"), "x");
}

TEST_F(FileWrite, FilesReplacedTogetherOnlyWhenEveryWriteSucceeds) {
    // Three files of one export; the write that fails is each one in turn.
    const std::vector<std::string> files = {"a.zvmesh", "b.zvmesh", "scene.zvs"};
    for (int failing = 1; failing <= 3; ++failing) {
        for (const std::string& file : files) {
            put(file, "old " + file);
        }
        FileReplacement replacement(host);
        // failWrite is armed after the replacement is made, and it fails whichever of the three
        // following writes failing selects.
        host.failWrite(failing, ENOSPC);
        int ok = 0;
        for (const std::string& file : files) {
            ok += replacement.write(HostFilename("D:\\" + file), "new " + file) ? 1 : 0;
        }
        // The other two writes still succeed. failed() stays true from then on, and error() names
        // the failing file.
        EXPECT_EQ(ok, 2) << failing;
        EXPECT_TRUE(replacement.failed());
        EXPECT_EQ(replacement.error(),
                  "D:\\" + files[std::size_t(failing - 1)] + ": No space left on device");
        // commit refuses, every target keeps its old bytes, and names() == files shows that the
        // two temporaries were removed.
        EXPECT_FALSE(replacement.commit()) << failing;
        for (const std::string& file : files) {
            EXPECT_EQ(get(file), "old " + file) << failing;
        }
        EXPECT_EQ(names(), files) << failing;
    }
    FileReplacement replacement(host);
    for (const std::string& file : files) {
        ASSERT_TRUE(replacement.write(HostFilename("D:\\" + file), "new " + file));
    }
    // Even after every write has succeeded, the targets stay untouched until commit.
    EXPECT_EQ(get("a.zvmesh"), "old a.zvmesh");
    ASSERT_TRUE(replacement.commit());
    for (const std::string& file : files) {
        EXPECT_EQ(get(file), "new " + file);
    }
    EXPECT_EQ(names(), files);
}

TEST_F(FileWrite, ADroppedReplacementLeavesTheTargetsAlone) {
    put("scene.zvs", "old");
    {
        // The replacement is destroyed without commit, so the scene keeps its bytes and b.zvmesh
        // never appears.
        FileReplacement replacement(host);
        ASSERT_TRUE(replacement.write(HostFilename("D:\\scene.zvs"), "new"));
        ASSERT_TRUE(replacement.write(HostFilename("D:\\b.zvmesh"), "new"));
    }
    EXPECT_EQ(get("scene.zvs"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"scene.zvs"});
}

TEST_F(FileWrite, ARenameThatFailsStopsTheRestAndSaysWhy) {
    // The scene's name is taken by a folder: the mesh before it is replaced, the scene is not.
    put("a.zvmesh", "old");
    fs::create_directory(root / "scene.zvs");
    FileReplacement replacement(host);
    ASSERT_TRUE(replacement.write(HostFilename("D:\\a.zvmesh"), "new"));
    ASSERT_TRUE(replacement.write(HostFilename("D:\\scene.zvs"), "new"));
    ASSERT_TRUE(replacement.write(HostFilename("D:\\c.zvmesh"), "new"));
    // Renames follow write order and stop at the first that fails. a.zvmesh is already replaced,
    // the scene stays a directory, and c.zvmesh is never created.
    EXPECT_FALSE(replacement.commit());
    EXPECT_EQ(replacement.error(), "D:\\scene.zvs: Is a directory");
    EXPECT_EQ(get("a.zvmesh"), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.zvmesh", "scene.zvs"}));
}

TEST_F(FileWrite, AFileWrittenPieceByPieceJoinsTheReplacementWhenFinished) {
    // The scene is begun before the meshes and finished after them: it is renamed last.
    put("scene.zvs", "old scene");
    FileReplacement replacement(host);
    // begin opens a file written in pieces. A whole write of another file can come between its
    // appends, and finish closes it without touching the target.
    ASSERT_TRUE(replacement.begin(HostFilename("D:\\scene.zvs")));
    ASSERT_TRUE(replacement.append("<scene>", 7));
    ASSERT_TRUE(replacement.write(HostFilename("D:\\a.zvmesh"), "mesh"));
    ASSERT_TRUE(replacement.append("</scene>", 8));
    EXPECT_EQ(get("scene.zvs"), "old scene");
    ASSERT_TRUE(replacement.finish());
    EXPECT_EQ(get("scene.zvs"), "old scene");
    ASSERT_TRUE(replacement.commit());
    EXPECT_EQ(get("scene.zvs"), "<scene></scene>");
    EXPECT_EQ(get("a.zvmesh"), "mesh");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.zvmesh", "scene.zvs"}));
}

TEST_F(FileWrite, LargeFilesComeOutWholeWhicheverWayTheyAreWritten) {
    // Pieces that end before, on and after the points where the writer starts the disk's
    // writeback (every 8 MiB).
    const std::size_t mib = std::size_t(1) << 20;
    // The size is 21 MiB + 11 bytes. The pieces below end at 5 MiB, 8 MiB, 8 MiB + 1, 16 MiB + 6
    // and 16 MiB + 9, and the rest is 5 MiB + 2.
    std::string bytes(21 * mib + 11, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Every byte depends on its position, so a chunk that is dropped, shifted or repeated
        // fails the comparison.
        bytes[i] = char((i * 131) ^ (i >> 13));
    }
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    for (const std::size_t size : {5 * mib, 3 * mib, std::size_t(1), 8 * mib + 5, std::size_t(3)}) {
        pieces.emplace_back(bytes.data() + at, size);
        at += size;
    }
    pieces.emplace_back(bytes.data() + at, bytes.size() - at);

    FileReplacement replacement(host);
    ASSERT_TRUE(replacement.write(HostFilename("D:\\whole.bin"), pieces));
    ASSERT_TRUE(replacement.begin(HostFilename("D:\\appended.bin")));
    for (std::string_view piece : pieces) {
        ASSERT_TRUE(replacement.append(piece.data(), piece.size()));
    }
    ASSERT_TRUE(replacement.finish());
    ASSERT_TRUE(replacement.commit());
    // The same pieces also go straight through the host's HostFileWriter, which reports the
    // written size in info.
    const std::unique_ptr<HostFileWriter> writer = host.createFileWriter();
    ASSERT_NE(writer, nullptr);
    std::string error;
    HostFileInfo info;
    ASSERT_TRUE(
        writer->write(host.nativePath(HostFilename("D:\\written.bin")), pieces, error, info))
        << error;
    EXPECT_EQ(info.size, bytes.size());
    for (const char* name : {"whole.bin", "appended.bin", "written.bin"}) {
        // EXPECT_TRUE on == keeps a failure from printing the 21 MiB strings.
        EXPECT_TRUE(get(name) == bytes) << name;
    }
}

TEST_F(FileWrite, AFileWrittenPieceByPieceThatFailsKeepsTheOldFiles) {
    // The fault strikes as the file is finished (half of it written), as the file could not be
    // made, or the replacement is dropped before the file is finished.
    for (int c = 0; c < 3; ++c) {
        put("scene.zvs", "old scene");
        put("a.zvmesh", "old mesh");
        {
            FileReplacement replacement(host);
            ASSERT_TRUE(replacement.write(HostFilename("D:\\a.zvmesh"), "new mesh"));
            const HostFilename scene(c == 1 ? "D:\\missing\\scene.zvs" : "D:\\scene.zvs");
            const bool begun = replacement.begin(scene);
            EXPECT_EQ(begun, c != 1) << c;
            // After a failed begin, append also returns false.
            EXPECT_EQ(replacement.append("<scene></scene>", 15), c != 1) << c;
            if (c == 0) {
                host.failWrite(1, ENOSPC);
                EXPECT_FALSE(replacement.finish());
                EXPECT_EQ(replacement.error(), "D:\\scene.zvs: No space left on device");
                EXPECT_FALSE(replacement.commit());
            } else if (c == 1) {
                // finish on a file that was never begun fails, and it reports the error from
                // begin.
                EXPECT_FALSE(replacement.finish());
                EXPECT_EQ(replacement.error(), "D:\\missing\\scene.zvs: No such file or directory");
                EXPECT_FALSE(replacement.commit());
            }
        }
        // In all three cases both targets keep their old bytes and no temporary file remains.
        EXPECT_EQ(get("scene.zvs"), "old scene") << c;
        EXPECT_EQ(get("a.zvmesh"), "old mesh") << c;
        EXPECT_EQ(names(), (std::vector<std::string>{"a.zvmesh", "scene.zvs"})) << c;
    }
}

} // namespace
