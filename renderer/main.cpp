// zarvex.exe and zarvex_console.exe: the stand-in renderer's command line.
#include "renderer/archive.h"
#include "renderer/image_io.h"
#include "renderer/paths.h"
#include "renderer/render.h"
#include "renderer/scene_reader.h"
#include "util/parser.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Samples per pixel used when neither -haltspp nor the scene's halt_samples_per_pixel gives a
// count.
constexpr int kDefaultSamples = 16;

const char* const kUsage =
    "Usage:\n"
    "  zarvex.exe [-seed N] SCENE.zvs [-haltspp N] [-n wm -p PORT] [-o IMAGE.png]\n"
    "             [--threads N] [--check]\n"
    "  zarvex_console.exe --pack MATERIAL.zvm ARCHIVE.pzvm\n"
    "  zarvex_console.exe --unpack ARCHIVE.pzvm DIRECTORY\n"
    "  zarvex.exe --help\n"
    "\n"
    "Renders the scene file with its mesh files and writes a PNG image: to IMAGE.png with -o,\n"
    "otherwise beside the scene, named after it.\n"
    "  -seed N          the seed of the random numbers; the same seed gives the same image\n"
    "  -haltspp N       stop after N samples per pixel (otherwise the scene's\n"
    "                   halt_samples_per_pixel, or 16)\n"
    "  -n wm -p PORT    network master on PORT (accepted; this renderer renders alone)\n"
    "  -o IMAGE.png     where to write the image\n"
    "  --threads N      worker threads (default: every core); the image does not depend on it\n"
    "  --check          read and check the scene only, render nothing\n"
    "  --pack           write a material archive holding the material file and its files\n"
    "  --unpack         extract a material archive into a directory\n"
    "Paths inside scenes are Windows paths: Z: is the root of the file system, further\n"
    "drives come from TOLVANE_DRIVES (\"C=/dir;D=/dir\").\n"
    "Exit status: 0 done, 1 the scene or the files have errors, 2 a wrong command line.\n";

// Prints the message with a pointer to --help and returns 2, the exit status for a wrong command
// line; callers return its result directly.
int usageError(const std::string& message) {
    std::cerr << "zarvex: " << message << "\n"
              << "Try 'zarvex.exe --help'.\n";
    return 2;
}

// The whole text must be one integer: empty text and trailing characters such as "12x" fail
// through the emptiness and atEnd checks. The value is read as int32 and then checked against
// low..high inclusive.
bool parseWhole(const std::string& text, long long low, long long high, long long& out) {
    Parser p(text.data(), text.size());
    std::int32_t v = 0;
    if (text.empty() || !p.parseInt(v) || !p.atEnd() || v < low || v > high) {
        return false;
    }
    out = v;
    return true;
}

// The directory this program lives in.
std::string programDirectory(const char* argv0) {
    // /proc/self/exe names the running executable on Linux; when it cannot be read, argv[0] made
    // absolute against the working directory is used instead.
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        self = fs::absolute(argv0, ec);
    }
    return self.parent_path().string();
}

// Defaults mean "not given": haltSpp -1 defers to the scene, port -1 means no network master,
// threads 0 means every core.
struct Options {
    std::string scene;
    long long seed = 1;
    long long haltSpp = -1;
    long long port = -1;
    long long threads = 0;
    std::string output;
    bool check = false;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usageError("no scene file given");
    }
    // Help is recognised only as the first argument.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?") {
        std::cout << kUsage;
        return 0;
    }
    // The drive map comes from TOLVANE_DRIVES once and serves every path argument, including the
    // pack and unpack operands.
    const zr::DriveMap drives = zr::DriveMap::fromEnvironment();
    const std::string cwd = fs::current_path().string();
    // Pack and unpack are modes only as the first argument and take exactly two operands, which
    // are resolved against the working directory like scene paths.
    if (args[0] == "--pack" || args[0] == "--unpack") {
        if (args.size() != 3) {
            return usageError(args[0] + " needs two arguments");
        }
        const std::string first = drives.resolve(args[1], cwd);
        const std::string second = drives.resolve(args[2], cwd);
        // Any failure of either operation becomes exit status 1 with the exception's message.
        try {
            if (args[0] == "--pack") {
                zr::packMaterial(first, second, drives);
                std::cout << "Packed " << first << " into " << second << "\n";
            } else {
                zr::unpackArchive(first, second);
                std::cout << "Unpacked " << first << " into " << second << "\n";
            }
        } catch (const std::exception& failure) {
            std::cerr << "zarvex: " << failure.what() << "\n";
            return 1;
        }
        return 0;
    }

    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument by advancing the loop's i. On a missing value it prints the
        // usage message itself and returns nullptr, so the caller returns 2 directly.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                usageError(a + " needs " + what);
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "-seed") {
            const std::string* v = value("a number");
            if (v == nullptr) {
                return 2;
            }
            // The range leaves out the two int32 extremes; the value later becomes a uint32, so
            // negative seeds wrap, for example -1 becomes 4294967295.
            if (!parseWhole(*v, INT32_MIN + 1LL, INT32_MAX - 1LL, o.seed)) {
                return usageError("-seed needs a whole number, not '" + *v + "'");
            }
        } else if (a == "-haltspp") {
            const std::string* v = value("a number");
            if (v == nullptr) {
                return 2;
            }
            // -1 is accepted explicitly and keeps the scene's own halt settings; 0 is rejected.
            if (!parseWhole(*v, -1, (long long)zr::kMaxSamplesPerPixel, o.haltSpp) ||
                o.haltSpp == 0) {
                return usageError("-haltspp needs -1 or a number of samples from 1 to " +
                                  std::to_string((long long)zr::kMaxSamplesPerPixel) + ", not '" +
                                  *v + "'");
            }
        } else if (a == "-n") {
            const std::string* v = value("'wm'");
            if (v == nullptr) {
                return 2;
            }
            // "wm" is the only accepted value and has no further effect.
            if (*v != "wm") {
                return usageError("-n takes only 'wm' (network master), not '" + *v + "'");
            }
        } else if (a == "-p") {
            const std::string* v = value("a port");
            if (v == nullptr) {
                return 2;
            }
            // The port is only checked and later printed; nothing listens on it.
            if (!parseWhole(*v, 1, 65535, o.port)) {
                return usageError("-p needs a port from 1 to 65535, not '" + *v + "'");
            }
        } else if (a == "-o") {
            const std::string* v = value("an image path");
            if (v == nullptr) {
                return 2;
            }
            // An empty result means the path names a drive letter the map does not know.
            o.output = drives.resolve(*v, cwd);
            if (o.output.empty()) {
                return usageError("the image path '" + *v + "' is on an unknown drive");
            }
        } else if (a == "--threads") {
            const std::string* v = value("a number");
            if (v == nullptr) {
                return 2;
            }
            if (!parseWhole(*v, 1, 1024, o.threads)) {
                return usageError("--threads needs a number from 1 to 1024, not '" + *v + "'");
            }
        } else if (a == "--check") {
            o.check = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usageError("unknown option '" + a + "'");
        } else if (o.scene.empty()) {
            o.scene = drives.resolve(a, cwd);
            if (o.scene.empty()) {
                return usageError("the scene path '" + a + "' is on an unknown drive");
            }
        } else {
            return usageError("more than one scene file: '" + a + "'");
        }
    }
    if (o.scene.empty()) {
        return usageError("no scene file given");
    }

    zr::ReadOptions readOptions;
    readOptions.drives = drives;
    readOptions.rendererDirectory = programDirectory(argv[0]);
    zr::Scene scene;
    zr::Diagnostics diagnostics;
    // Warnings and errors are printed whether or not reading succeeded, warnings first.
    const bool ok = zr::readScene(o.scene, readOptions, scene, diagnostics);
    for (const std::string& w : diagnostics.warnings) {
        std::cerr << "warning: " << w << "\n";
    }
    for (const std::string& e : diagnostics.errors) {
        std::cerr << "error: " << e << "\n";
    }
    if (!ok) {
        std::cerr << "zarvex: " << diagnostics.errors.size()
                  << (diagnostics.errors.size() == 1 ? " error" : " errors") << " in " << o.scene
                  << "; nothing rendered\n";
        return 1;
    }
    // --check stops after a successful read and reports the warning count.
    if (o.check) {
        std::cout << o.scene << ": no errors, " << diagnostics.warnings.size()
                  << (diagnostics.warnings.size() == 1 ? " warning" : " warnings") << "\n";
        return 0;
    }
    if (o.port > 0) {
        std::cout << "Network master on port " << o.port
                  << ": no slaves are served; rendering here.\n";
    }
    std::string output = o.output;
    // Without -o, the image goes beside the scene with its extension replaced: /s/room.zvs gives
    // /s/room.png.
    if (output.empty()) {
        const fs::path p(o.scene);
        output = (p.parent_path() / p.stem()).string() + ".png";
    }
    zr::RenderOptions renderOptions;
    renderOptions.seed = std::uint32_t(o.seed);
    renderOptions.threads = int(o.threads);
    // Sample count precedence: a positive -haltspp, otherwise the scene's halt_samples_per_pixel
    // rounded up (2.5 gives 3), otherwise kDefaultSamples.
    long long samples = o.haltSpp;
    if (samples <= 0 && scene.settings.haltSamplesPerPixel >= 1) {
        samples = (long long)std::ceil(scene.settings.haltSamplesPerPixel);
    }
    renderOptions.samplesPerPixel = int(samples > 0 ? samples : kDefaultSamples);
    // The scene's time limit applies only when -haltspp was not given or was -1.
    if (o.haltSpp <= 0 && scene.settings.haltTime > 0) {
        renderOptions.haltSeconds = scene.settings.haltTime;
    }
    std::cout << "Rendering " << o.scene << ": " << scene.settings.width << " x "
              << scene.settings.height << ", " << renderOptions.samplesPerPixel
              << " samples per pixel, seed " << o.seed << "\n"
              << std::flush;
    // Called by render after each pass; each report is flushed at once so progress shows while
    // rendering.
    renderOptions.progress = [](const zr::Progress& p) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Samples per pixel: %d of %d, %.1f s so far, %.1f s left\n", p.samplesDone,
                      p.samplesTotal, p.seconds, p.secondsLeft);
        std::cout << line << std::flush;
    };
    zr::RenderResult result;
    // Render and write failures share one handler and give exit status 1.
    try {
        result = zr::render(scene, renderOptions);
        zr::writePngFile(output, result.width, result.height, result.rgb);
    } catch (const std::exception& failure) {
        std::cerr << "zarvex: " << failure.what() << "\n";
        return 1;
    }
    char line[200];
    // Rays per second are reported in millions; a zero duration prints 0 instead of dividing by
    // zero.
    std::snprintf(line, sizeof line,
                  "Done: %d samples per pixel in %.2f s, %.2f million rays per second\n",
                  result.samplesPerPixel, result.seconds,
                  result.seconds > 0 ? double(result.rays) / result.seconds / 1e6 : 0.0);
    std::cout << line << "Saved image to: " << output << "\n";
    return 0;
}
