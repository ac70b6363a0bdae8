// Material archives (.pzvm): a zip file holding a material file and every file it refers to.
#pragma once

#include "renderer/paths.h"

#include <cstdint>
#include <string>

namespace zr {

// Largest entry unpacked, in bytes.
constexpr std::uint64_t kMaxArchiveEntryBytes = 256ULL * 1024 * 1024;

// Writes the archive `archivePath` (native) holding the material file `materialPath` (native)
// at its top level and, in the folder "files", every texture, light profile and included
// material file it refers to (included files are packed the same way, recursively). Inside the
// packed material files those paths are rewritten to point into the archive ("files\NAME").
// The archive is written beside its target and renamed over it when complete.
// Throws std::runtime_error with a message naming the file that is missing, does not parse or
// cannot be written.
void packMaterial(const std::string& materialPath, const std::string& archivePath,
                  const DriveMap& drives);

// Extracts the archive `archivePath` into the directory `directory` (made when missing).
// Refuses, before writing anything, archives with an entry whose name is absolute, holds a ".."
// component or a drive letter, is a link, a device or anything but a file or directory, or is
// larger than `maxEntryBytes` (by its header, and by the bytes it really holds, which are
// counted as they are extracted); never writes outside the directory.
// Throws std::runtime_error with a message that names the archive and the entry.
void unpackArchive(const std::string& archivePath, const std::string& directory,
                   std::uint64_t maxEntryBytes = kMaxArchiveEntryBytes);

} // namespace zr
