/*
 * Packs a material file together with every file it refers to into a zip archive, and unpacks such
 * archives into a directory, using libarchive and TinyXML. Packer reads a material and rewrites
 * the path of each include, texture, IES profile, image and obstacle map to a name under "files".
 * It collects every archive entry in memory, recursing into included materials. packMaterial then
 * writes the entries to a temporary file and renames it onto the target. unpackArchive reads the
 * archive twice: a first pass checks each entry's name, type, size and the entry count, and only
 * then does a second pass create the directory and extract regular files through temporary files.
 */
#include "renderer/archive.h"

#include "util/xml_parse.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace zr {

namespace {

// Caps on the number of entries unpackArchive accepts and on how deeply included material files
// may nest when packing.
constexpr int kMaxEntries = 10000;
constexpr int kMaxPackDepth = 16;

// The error-code form of is_regular_file keeps a failed status query from throwing; such a query
// counts as a missing file.
std::string readWhole(const std::string& path, const std::string& what) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        throw std::runtime_error(what + " '" + path + "' does not exist");
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        throw std::runtime_error("cannot read " + what + " '" + path + "'");
    }
    return text.str();
}

// Gives an empty string for text that is all blanks; "  a.tif\n" becomes "a.tif".
std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) {
        return std::string();
    }
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

class Packer {
public:
    explicit Packer(const DriveMap& drives) : drives_(drives) {}

    // Adds the material file at `path` under the archive name `name`; `prefix` is how the
    // file's own references reach the folder "files" from where it lies in the archive.
    void addMaterial(const std::string& path, const std::string& name, const std::string& prefix,
                     int depth) {
        // Depth 0 is the top material, so a material reached through 17 nested includes throws.
        if (depth > kMaxPackDepth) {
            throw std::runtime_error("material files include each other more than " +
                                     std::to_string(kMaxPackDepth) + " levels deep at '" + path +
                                     "'");
        }
        const std::string text = readWhole(path, "material file");
        TiXmlDocument document;
        if (!parseXmlDocument(text, document)) {
            throw std::runtime_error("material file '" + path + "' does not parse");
        }
        // Relative references inside the material are resolved against the folder the material
        // lies in.
        const std::string directory = fs::path(path).parent_path().string();
        rewrite(document.RootElement(), directory, prefix, depth);
        TiXmlPrinter printer;
        // The stored entry is the rewritten document printed again with four-space indentation,
        // not the bytes that were read.
        printer.SetIndent("    ");
        document.Accept(&printer);
        // Included materials and referenced files are pushed during rewrite, so their entries come
        // before the entry of the material that refers to them.
        entries_.push_back({name, printer.Str()});
    }

    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    void rewrite(TiXmlElement* e, const std::string& directory, const std::string& prefix,
                 int depth) {
        // Siblings are walked in this loop and children by recursion, so elements at every depth
        // are visited; only the listed element names have their path child rewritten.
        for (; e != nullptr; e = e->NextSiblingElement()) {
            const std::string name = e->ValueStr();
            TiXmlElement* pathElement = nullptr;
            bool include = false;
            if (name == "include") {
                pathElement = e->FirstChildElement("pathname");
                include = true;
            } else if (name == "texture" || name == "ies_profile" || name == "image" ||
                       name == "obstacle_map") {
                pathElement = e->FirstChildElement("path");
            }
            if (pathElement != nullptr) {
                const char* value = pathElement->GetText();
                // A missing, empty or all-blank path is left as written.
                const std::string written = value != nullptr ? trimmed(value) : std::string();
                if (!written.empty()) {
                    const std::string resolved = drives_.resolve(written, directory);
                    // An empty resolve result stays empty, so storedName reports the written text
                    // in its error instead of a normalised empty path.
                    const std::string source = resolved.empty()
                                                   ? resolved
                                                   : fs::path(resolved).lexically_normal().string();
                    const std::string stored = storedName(source, written, include, depth);
                    pathElement->Clear();
                    // For the top material this gives text such as "files\wood.tif". Inside an
                    // included material, which itself lies in "files", the prefix is empty and the
                    // reference reads "wood.tif".
                    pathElement->LinkEndChild(new TiXmlText(prefix + stored));
                }
            }
            // The recursion also visits the path element itself, which matches no listed name and
            // is left alone.
            rewrite(e->FirstChildElement(), directory, prefix, depth);
        }
    }

    // The name of `source` inside "files", added once.
    std::string storedName(const std::string& source, const std::string& written, bool material,
                           int depth) {
        // Keyed by the normalised source path, so a file referred to twice, or from two materials,
        // is stored once under its first name.
        const auto known = stored_.find(source);
        if (known != stored_.end()) {
            return known->second;
        }
        std::error_code ec;
        if (source.empty() || !fs::is_regular_file(source, ec)) {
            throw std::runtime_error("the file '" + (source.empty() ? written : source) +
                                     "' that the material refers to does not exist");
        }
        // Different files with the same base name get a counter prefix: a second "wood.tif"
        // becomes "2_wood.tif" and a third becomes "3_wood.tif".
        std::string base = fs::path(source).filename().string();
        std::string name = base;
        for (int n = 2; taken_.count(name) != 0; ++n) {
            name = std::to_string(n) + "_" + base;
        }
        taken_.insert(name);
        // The name is recorded before any recursion, so a material that includes itself, or a
        // cycle of includes, finds its known name instead of being packed again; depth still caps
        // long chains.
        stored_[source] = name;
        // Included materials are parsed, rewritten and stored with an empty prefix; every other
        // file is copied byte for byte.
        if (material) {
            addMaterial(source, "files/" + name, "", depth + 1);
        } else {
            entries_.push_back({"files/" + name, readWhole(source, "file")});
        }
        return name;
    }

    const DriveMap& drives_;
    std::vector<std::pair<std::string, std::string>> entries_;
    std::map<std::string, std::string> stored_;
    std::set<std::string> taken_;
};

// Frees the libarchive handle whenever an ArchivePtr leaves scope, including when one of the
// throws below unwinds.
struct ArchiveDeleter {
    void operator()(archive* a) const { archive_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// Why an entry name may not be extracted, or empty when it may.
// libarchive leaves the error text unset for some failures (a damaged entry header, say).
std::string errorText(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "unknown error";
}

// Returns a phrase that completes refuse's "has ..." message, or empty when the name passes. Both
// '/' and '\' count as separators.
std::string unsafeName(const std::string& name) {
    if (name.empty()) {
        return "an empty name";
    }
    if (name[0] == '/' || name[0] == '\\') {
        return "an absolute path";
    }
    if (name.size() >= 2 && name[1] == ':') {
        return "a drive letter";
    }
    std::size_t at = 0;
    // at runs up to size inclusive so that the last component is checked too: for "x/..", the
    // second round takes at 2 to end 4, finds "..", and refuses the name.
    while (at <= name.size()) {
        std::size_t end = name.find_first_of("/\\", at);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(at, end - at, "..") == 0 && end - at == 2) {
            return "a '..' component";
        }
        at = end + 1;
    }
    return std::string();
}

} // namespace

void packMaterial(const std::string& materialPath, const std::string& archivePath,
                  const DriveMap& drives) {
    Packer packer(drives);
    // The top material lies at the archive root under its own file name, and its references get
    // the "files\" prefix with a backslash separator.
    packer.addMaterial(materialPath, fs::path(materialPath).filename().string(), "files\\", 0);
    // The archive is written to "<archive>.tmp" and renamed only after a complete write, so a
    // failed pack leaves an existing archive in place and removes the temporary file.
    const std::string temporary = archivePath + ".tmp";
    ArchivePtr a(archive_write_new());
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_open_filename(a.get(), temporary.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot write archive '" + archivePath +
                                 "': " + errorText(a.get()));
    }
    bool ok = true;
    for (const auto& [name, data] : packer.entries()) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_size(entry, la_int64_t(data.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // A failed header or a short data write stops the loop.
        ok = archive_write_header(a.get(), entry) == ARCHIVE_OK &&
             archive_write_data(a.get(), data.data(), data.size()) == la_ssize_t(data.size());
        archive_entry_free(entry);
        if (!ok) {
            break;
        }
    }
    // Close is attempted even after a failed entry; the trailing "&& ok" keeps an earlier failure.
    ok = archive_write_close(a.get()) == ARCHIVE_OK && ok;
    if (!ok) {
        const std::string why = archive_error_string(a.get()) != nullptr
                                    ? archive_error_string(a.get())
                                    : "write failed";
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write archive '" + archivePath + "': " + why);
    }
    std::error_code ec;
    // The error-code form of rename is used so that a failure can remove the temporary file before
    // throwing.
    fs::rename(temporary, archivePath, ec);
    if (ec) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write archive '" + archivePath + "': " + ec.message());
    }
}

void unpackArchive(const std::string& archivePath, const std::string& directory,
                   std::uint64_t maxEntryBytes) {
    // Each pass opens the archive anew because the reader only moves forward.
    auto open = [&]() {
        ArchivePtr a(archive_read_new());
        archive_read_support_format_zip(a.get());
        std::error_code ec;
        if (!fs::is_regular_file(archivePath, ec)) {
            throw std::runtime_error("archive '" + archivePath + "' does not exist");
        }
        if (archive_read_open_filename(a.get(), archivePath.c_str(), 65536) != ARCHIVE_OK) {
            throw std::runtime_error("archive '" + archivePath +
                                     "' does not open: " + errorText(a.get()));
        }
        return a;
    };
    auto refuse = [&](const std::string& entry, const std::string& why) {
        return std::runtime_error("archive '" + archivePath + "' refused: entry '" + entry +
                                  "' has " + why);
    };
    // First pass: every entry is checked before anything is written.
    {
        ArchivePtr a = open();
        archive_entry* entry = nullptr;
        int count = 0;
        int status = 0;
        while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
            const char* raw = archive_entry_pathname(entry);
            const std::string name = raw != nullptr ? raw : "";
            const std::string unsafe = unsafeName(name);
            if (!unsafe.empty()) {
                throw refuse(name, unsafe);
            }
            const auto type = archive_entry_filetype(entry);
            // Hard links and symbolic links are refused whatever their type field says.
            if (archive_entry_hardlink(entry) != nullptr ||
                archive_entry_symlink(entry) != nullptr || type == AE_IFLNK) {
                throw refuse(name, "a link");
            }
            if (type != AE_IFREG && type != AE_IFDIR) {
                throw refuse(name, "a type other than file or directory");
            }
            // The declared size is checked only when the header sets it; the second pass also
            // counts the bytes actually read, because the header size may be unset or may differ
            // from the data.
            if (archive_entry_size_is_set(entry) &&
                std::uint64_t(archive_entry_size(entry)) > maxEntryBytes) {
                throw refuse(name, "a size above " + std::to_string(maxEntryBytes) + " bytes");
            }
            // The count rises only after an entry passes the other checks, so the 10001st entry
            // throws.
            if (++count > kMaxEntries) {
                throw std::runtime_error("archive '" + archivePath + "' refused: more than " +
                                         std::to_string(kMaxEntries) + " entries");
            }
        }
        // Any status other than end of archive, a warning included, ends the loop and is reported
        // as damage.
        if (status != ARCHIVE_EOF) {
            throw std::runtime_error("archive '" + archivePath +
                                     "' is damaged: " + errorText(a.get()));
        }
    }
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (!fs::is_directory(directory, ec)) {
        throw std::runtime_error("cannot make the directory '" + directory + "'");
    }
    // canonical resolves links in the destination itself, so the containment tests below compare
    // against its real path.
    const fs::path root = fs::canonical(directory);
    ArchivePtr a = open();
    archive_entry* entry = nullptr;
    int status = 0;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const char* raw = archive_entry_pathname(entry);
        std::string name = raw != nullptr ? raw : "";
        // Backslashes become '/', so names written with backslash separators, such as those from
        // packMaterial, form subdirectories here.
        for (char& c : name) {
            if (c == '\\') {
                c = '/';
            }
        }
        const fs::path target = (root / name).lexically_normal();
        const std::string relative = target.lexically_relative(root).string();
        // A relative path that begins with ".." means the normalised target leaves the root:
        // "a/../../x" gives "../x".
        if (relative.empty() || relative.rfind("..", 0) == 0) {
            throw refuse(name, "a path outside the directory");
        }
        // A directory entry only creates folders; no file is written for it.
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            fs::create_directories(target, ec);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        // No component on the way may be a link that leads elsewhere.
        const fs::path parent = fs::canonical(target.parent_path(), ec);
        // canonical follows links in the parent chain, so a folder link already on disk that
        // resolves outside the root is refused, as is a target that is itself a link.
        if (ec || parent.lexically_relative(root).string().rfind("..", 0) == 0 ||
            fs::is_symlink(target, ec)) {
            throw refuse(name, "a path outside the directory");
        }
        // Data goes to "<target>.tmp" and is renamed onto the target only when complete, so a
        // failed entry leaves no partial file under its own name.
        const std::string temporary = target.string() + ".tmp";
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot write '" + target.string() + "'");
        }
        std::uint64_t written = 0;
        char buffer[65536];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0) {
            written += std::uint64_t(n);
            // Bytes are counted as they arrive, so the limit holds even when the header size was
            // unset or smaller than the data; the partial temporary file is removed before the
            // throw.
            if (written > maxEntryBytes) {
                out.close();
                std::remove(temporary.c_str());
                throw refuse(name, "a size above " + std::to_string(maxEntryBytes) + " bytes");
            }
            out.write(buffer, n);
        }
        out.close();
        // A negative n is a libarchive read error, and !out catches a failed write or close.
        if (n < 0 || !out) {
            std::remove(temporary.c_str());
            throw std::runtime_error("archive '" + archivePath + "': cannot extract '" + name +
                                     "'");
        }
        fs::rename(temporary, target, ec);
        if (ec) {
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write '" + target.string() + "': " + ec.message());
        }
    }
    // Files extracted before a damaged header stay on disk when this throws.
    if (status != ARCHIVE_EOF) {
        throw std::runtime_error("archive '" + archivePath + "' is damaged: " + errorText(a.get()));
    }
}

} // namespace zr
