// Feeds any bytes to the headless host's bitmap reader as an image file (PNG or TIFF by its
// signature). An image that loads is scaled into a small bitmap, as the material preview does.
#include "fuzz_support.h"
#include "headless/bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzzing::scratch() / "image";
    if (!fuzzing::putFile(file, std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    headless::HBitmap bitmap(nullptr);
    if (!bitmap.loadNative(file.string())) {
        return 0;
    }
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        bitmap.rgba().size() != std::size_t(bitmap.width()) * std::size_t(bitmap.height()) * 4) {
        std::abort();
    }
    headless::HBitmap small(nullptr);
    small.setImage(7, 5, std::vector<uint8_t>(7 * 5 * 4, 0));
    bitmap.scaleInto(small, 256, true);
    bitmap.scaleInto(small, 128, false);
    return 0;
}
