/*
 * Reads PNG and JPEG files into Images of floating-point RGB and writes 8-bit RGB rows as PNG.
 * readImageFile picks the decoder from the file's first bytes. The PNG path closes the file and
 * lets libpng's simplified API open it again by path; the JPEG path rewinds the open FILE and
 * hands it to libjpeg, whose fatal errors come back through setjmp and longjmp. Both decoders
 * check the size before allocating pixels and turn every failure into a runtime_error naming the
 * path. writePngFile writes a PATH.tmp sibling and renames it over the target.
 */
#include "renderer/image_io.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zr {

namespace {

// Deleter for unique_ptr, so the FILE is closed on every exit path, including throws from the
// decoders.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Takes long long so that libpng's and libjpeg's unsigned 32-bit sizes compare without wrapping.
void checkSize(const std::string& path, long long width, long long height) {
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        throw std::runtime_error("image '" + path + "' has an unsupported size " +
                                 std::to_string(width) + " x " + std::to_string(height));
    }
}

// libpng's simplified API requires the png_image to be zeroed and its version set before
// begin_read.
void readPng(const std::string& path, Image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot read image '" + path + "': " + why);
    }
    // After a successful begin_read the png_image holds resources, so it is freed before the size
    // error is rethrown.
    try {
        checkSize(path, png.width, png.height);
    } catch (...) {
        png_image_free(&png);
        throw;
    }
    // With PNG_FORMAT_RGB, libpng delivers three bytes per pixel whatever the stored format; row
    // stride 0 means packed rows, which is the size PNG_IMAGE_SIZE reports.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr)) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot read image '" + path + "': " + why);
    }
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(std::size_t(image.width) * image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Bytes are only divided by 255 with no gamma applied, so 128 becomes about 0.502.
        image.pixels[i] = Vec3(buffer[3 * i], buffer[3 * i + 1], buffer[3 * i + 2]) / 255.0f;
    }
}

// `manager` must stay the first member: info->err points at it, and jpegFail casts that pointer
// back to the whole JpegError.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default error_exit ends the process; this one formats the message into the struct and
// jumps back to the setjmp in readJpeg.
void jpegFail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void readJpeg(std::FILE* file, const std::string& path, Image& image) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    std::vector<std::uint8_t> row;
    // setjmp returns 0 on the first pass; a jump from jpegFail returns here with a nonzero value,
    // and the decompressor is destroyed before the error is thrown.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        throw std::runtime_error("cannot read image '" + path + "': " + error.message);
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // The size is checked before jpeg_start_decompress allocates anything; the struct is destroyed
    // first because checkSize always throws for these sizes.
    if (info.image_width < 1 || info.image_height < 1 || info.image_width > kMaxImageSide ||
        info.image_height > kMaxImageSide) {
        const long long w = info.image_width, h = info.image_height;
        jpeg_destroy_decompress(&info);
        checkSize(path, w, h);
    }
    // Asking for RGB expands grey JPEGs to three components, which the x * 3 indexing below relies
    // on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.pixels.assign(std::size_t(image.width) * image.height, Vec3());
    row.resize(std::size_t(image.width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // y is taken before the read because jpeg_read_scanlines advances output_scanline.
        const int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &row[std::size_t(x) * 3];
            image.pixels[std::size_t(y) * image.width + x] = Vec3(p[0], p[1], p[2]) / 255.0f;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

} // namespace

// Decodes into a local Image, so `image` keeps its old contents when a decoder throws.
void readImageFile(const std::string& path, Image& image) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw std::runtime_error("cannot open image '" + path + "'");
    }
    unsigned char head[8] = {};
    // A file shorter than 8 bytes can still pass the 3-byte JPEG test.
    const std::size_t n = std::fread(head, 1, sizeof head, file.get());
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Image result;
    if (n == 8 && std::memcmp(head, kPng, 8) == 0) {
        // Closed here because libpng opens the path on its own.
        file.reset();
        readPng(path, result);
    } else if (n >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) {
        // The 8 header bytes were already consumed by fread, so libjpeg must start again from byte
        // 0.
        std::rewind(file.get());
        readJpeg(file.get(), path, result);
    } else {
        throw std::runtime_error("image '" + path + "' is neither a PNG nor a JPEG file");
    }
    image = std::move(result);
}

// `rgb` must hold width * height * 3 bytes in packed rows, since the stride passed below is 0.
void writePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rgb) {
    const std::string temporary = path + ".tmp";
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGB;
    // On failure the partial temporary file is removed, so no PATH.tmp stays behind.
    if (!png_image_write_to_file(&png, temporary.c_str(), 0, rgb.data(), 0, nullptr)) {
        const std::string why = png.message;
        png_image_free(&png);
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write image '" + path + "': " + why);
    }
    png_image_free(&png);
    // The rename replaces an existing image only after the whole file was written; if it fails,
    // the temporary file is removed and the system's error text is reported.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write image '" + path + "': " + why);
    }
}

} // namespace zr
