/*
 * Packing gathers a material file, with the textures, light profile and included files it names,
 * into a zip and rewrites their paths to point into a files folder. Unpacking restores that layout
 * so the scene reader can load it. writeZip builds zips entry by entry with libarchive, so the
 * refusal cases can hold names, links and sizes that packing would never write. refusal turns the
 * runtime_error from unpackArchive into its message. The tests check that a failed pack leaves
 * neither the archive nor its .tmp file, and that a refused archive leaves no extracted file.
 */
#include "renderer/archive.h"

#include "renderer/scene_reader.h"
#include "tests/renderer/renderer_fixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// type is a libarchive file type and defaults to a regular file. link is taken as a hard link
// target when hardlink is set, otherwise as a symlink target when it is not empty.
struct Entry {
    Entry(std::string n, std::string d, unsigned t = AE_IFREG, std::string l = "", bool h = false)
        : name(std::move(n)), data(std::move(d)), type(t), link(std::move(l)), hardlink(h) {}
    std::string name;
    std::string data;
    unsigned type;
    std::string link; // link target
    bool hardlink;
};

// Only format selection and opening are asserted, and a failed assert returns from this function
// alone; the results of the later per-entry calls are not checked.
void writeZip(const std::string& path, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.hardlink) {
            archive_entry_set_hardlink(entry, e.link.c_str());
        } else if (!e.link.empty()) {
            archive_entry_set_symlink(entry, e.link.c_str());
        }
        // The entry's size goes into the zip header, so it is set before archive_write_header
        // writes the header.
        archive_entry_set_size(entry, la_int64_t(e.data.size()));
        archive_write_header(a, entry);
        archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// It returns the refusal text, or "not refused" when unpacking succeeds, so that a test can
// compare plain strings.
std::string refusal(const std::string& archive, const std::string& directory,
                    std::uint64_t limit = zr::kMaxArchiveEntryBytes) {
    try {
        zr::unpackArchive(archive, directory, limit);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "not refused";
}

// After unpacking, each path points at files\<name>. The included file's own texture path becomes
// plain a.png, because both files end up side by side in files.
TEST(MaterialArchive, PackAndUnpackKeepTheMaterialWithItsTextureProfileAndInclude) {
    renderer_testing::SceneFolder folder;
    fs::create_directories(folder.file("lib"));
    testing_support::writeFile(folder.file("lib/inner.zvm"),
                               "<scenedata><material><name>Inner</name><diffuse><texture><path>"
                               "..\\tex\\a.png</path></texture></diffuse></material></scenedata>");
    const std::string material =
        "<scenedata>\n<material><name>Wood</name><diffuse><texture><uv_set>default</uv_set>"
        "<path>tex\\a.png</path><exponent>2.2</exponent></texture><albedo><texture>"
        "<texture_index>0</texture_index></texture></albedo></diffuse></material>\n"
        "<include><pathname>lib\\inner.zvm</pathname></include>\n"
        "<model><ies_profile><material_name>Wood</material_name><path>" +
        folder.file("lamp.ies") + "</path></ies_profile></model>\n</scenedata>\n";
    testing_support::writeFile(folder.file("wood.zvm"), material);
    const std::string archive = folder.file("wood.pzvm");
    zr::packMaterial(folder.file("wood.zvm"), archive, zr::DriveMap());
    // Packing leaves no .tmp file next to the finished archive.
    EXPECT_FALSE(fs::exists(archive + ".tmp"));

    const std::string out = folder.file("unpacked");
    zr::unpackArchive(archive, out);
    const std::string unpacked = testing_support::readFile(out + "/wood.zvm");
    EXPECT_NE(unpacked.find("<path>files\\a.png</path>"), std::string::npos) << unpacked;
    EXPECT_NE(unpacked.find("<path>files\\lamp.ies</path>"), std::string::npos) << unpacked;
    EXPECT_NE(unpacked.find("<pathname>files\\inner.zvm</pathname>"), std::string::npos);
    EXPECT_EQ(testing_support::readFile(out + "/files/a.png"),
              testing_support::readFile(folder.file("tex/a.png")));
    EXPECT_EQ(testing_support::readFile(out + "/files/lamp.ies"), renderer_testing::kLampIes);
    // The included file lies beside its texture inside the archive.
    EXPECT_NE(testing_support::readFile(out + "/files/inner.zvm").find("<path>a.png</path>"),
              std::string::npos);

    // The unpacked material reads: every path inside points at an unpacked file.
    const std::string scene = out + "/scene.zvs";
    testing_support::writeFile(
        scene, "<scene><renderer_settings><width>4</width><height>4</height>"
               "</renderer_settings><camera><pos>0 0 0</pos><up>0 0 1</up><forwards>0 1 0"
               "</forwards></camera><include><pathname>wood.zvm</pathname></include></scene>");
    zr::Scene read;
    zr::Diagnostics d;
    // The model element of a material file is not scene vocabulary: only that is reported.
    EXPECT_FALSE(zr::readScene(scene, zr::ReadOptions(), read, d));
    ASSERT_EQ(d.errors.size(), 1u) << (d.errors.empty() ? "no error" : d.errors[0]);
    EXPECT_NE(d.errors[0].find("unknown element 'model' in 'scenedata'"), std::string::npos);
    ASSERT_NE(read.material("Inner"), nullptr);
    EXPECT_NE(read.material("Inner")->textures.at(0).image, nullptr);
}

// The missing texture is named by its path resolved against the material's folder, and neither the
// archive nor the .tmp file is left behind.
TEST(MaterialArchive, PackingAMaterialWithAMissingFileFailsAndWritesNoArchive) {
    renderer_testing::SceneFolder folder;
    testing_support::writeFile(folder.file("m.zvm"),
                               "<scenedata><material><name>M</name><diffuse><texture><path>"
                               "gone.png</path></texture></diffuse></material></scenedata>");
    try {
        zr::packMaterial(folder.file("m.zvm"), folder.file("m.pzvm"), zr::DriveMap());
        ADD_FAILURE() << "packed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("the file '" + folder.file("gone.png") +
                                "' that the material refers to does not exist")
                                   .c_str());
    }
    EXPECT_FALSE(fs::exists(folder.file("m.pzvm")));
    EXPECT_FALSE(fs::exists(folder.file("m.pzvm.tmp")));
}

TEST(MaterialArchive, HostileArchivesAreRefusedBeforeAnythingIsWritten) {
    testing_support::TempDir dir;
    const struct {
        std::vector<Entry> entries;
        std::string message;
        std::uint64_t limit;
    } cases[] = {
        {{{"ok.txt", "fine"}, {"../x", "escape"}}, "entry '../x' has a '..' component", 0},
        {{{"a/../../x", "escape"}}, "entry 'a/../../x' has a '..' component", 0},
        {{{"/etc/x", "absolute"}}, "entry '/etc/x' has an absolute path", 0},
        // The zip reader gives backslashes as slashes.
        {{{"C:\\x", "drive"}}, "entry 'C:/x' has a drive letter", 0},
        {{{"link", "", AE_IFLNK, "/etc/passwd"}}, "entry 'link' has a link", 0},
        {{{"big.bin", std::string(5000, 'x')}},
         "entry 'big.bin' has a size above 4096 bytes",
         4096},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string archive = dir.file("hostile" + std::to_string(n) + ".pzvm");
        const std::string out = dir.file("out" + std::to_string(n++));
        writeZip(archive, c.entries);
        const std::string why =
            refusal(archive, out, c.limit > 0 ? c.limit : zr::kMaxArchiveEntryBytes);
        EXPECT_EQ(why, "archive '" + archive + "' refused: " + c.message);
        // In the first case ok.txt comes before the bad entry, so its absence shows that every
        // entry is checked before any is written.
        EXPECT_FALSE(fs::exists(out + "/ok.txt"));
    }
    // No case may create x beside the output folders.
    EXPECT_FALSE(fs::exists(dir.file("x")));
    // Not an archive at all.
    testing_support::writeFile(dir.file("text.pzvm"), "just text");
    EXPECT_NE(refusal(dir.file("text.pzvm"), dir.file("t")).find("does not open"),
              std::string::npos);
    // A zip whose entry header is damaged so that the reader gives no error text (found by
    // fuzzing: the message was built from a null string).
    const std::string damaged =
        std::string(TOLVANE_SOURCE_DIR) + "/tests/renderer/data/damaged_header.pzvm";
    // A damaged entry header still yields a refusal whose message says the archive is damaged.
    EXPECT_NE(refusal(damaged, dir.file("d")).find("' is damaged: "), std::string::npos);
}

} // namespace
