// Image files: PNG and JPEG in, PNG out.
#pragma once

#include "renderer/scene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

// Reads a PNG or JPEG file (chosen by its first bytes) into `image`, channels scaled to 0..1 as
// stored (no gamma applied). Grey images fill all three channels. Throws std::runtime_error with
// a message naming the file when it cannot be opened, is of another kind, is damaged, or is
// larger than kMaxImageSide on a side.
void readImageFile(const std::string& path, Image& image);

// Writes 8-bit RGB rows (width * height * 3 bytes, rows from the top) as a PNG file. The file is
// written beside the target as PATH.tmp and renamed over it only when complete, so a failed
// write never replaces an earlier image. Throws std::runtime_error naming the file on failure.
void writePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rgb);

} // namespace zr
