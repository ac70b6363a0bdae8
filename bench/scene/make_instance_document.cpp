// Writes a headless document file of one cube and N instances of it, for timing large exports:
//
//   build/bench/make-instance-document 1000000 /tmp/instances.tvd
//   /usr/bin/time -v build/bin/tolvane-host export /tmp/instances.tvd /tmp/out/instances.zvs
//
// The instances stand on a square grid, each turned about the vertical axis by its own angle and
// some of them scaled, so that the scene's numbers are as varied as a real scene's. The file is
// the same for the same count.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shortest text that reads back as the same float, as the document files write numbers.
void appendReal(std::string& out, float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendVector(std::string& out, float x, float y, float z) {
    appendReal(out, x);
    out += ' ';
    appendReal(out, y);
    out += ' ';
    appendReal(out, z);
}

// The instance object's type and its link parameter (plugin/plugin_ids.h, objects/instance_ids.h).
constexpr int kInstanceType = 1022273;
constexpr int kInstanceLink = 10000;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COUNT FILE.tvd\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long count = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || count < 0 || count > 100000000) {
        std::fprintf(stderr, "COUNT is a whole number from 0 to 100000000\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::string out;
    out += "<tolvane-document version=\"1\" name=\"Instances\" fps=\"25\" frame=\"0\">\n"
           "  <materials>\n"
           "    <material type=\"5703\" uid=\"1\" name=\"Clay\" />\n"
           "  </materials>\n"
           "  <objects>\n"
           "    <object type=\"5159\" uid=\"2\" name=\"Cube\">\n"
           "      <data>\n"
           "        <vector id=\"1100\" value=\"40 40 40\" />\n"
           "      </data>\n"
           "      <tag type=\"5616\" uid=\"3\">\n"
           "        <data>\n"
           "          <link id=\"1010\" uid=\"1\" />\n"
           "        </data>\n"
           "      </tag>\n"
           "    </object>\n"
           "    <object type=\"5103\" uid=\"4\" name=\"Camera\">\n"
           "      <matrix off=\"0 3000 -9000\" v1=\"1 0 0\" v2=\"0 0.95 0.31\" "
           "v3=\"0 -0.31 0.95\" />\n"
           "    </object>\n";
    const long side = std::lround(std::ceil(std::sqrt(double(count))));
    const float spacing = 60.0f;
    for (long k = 0; k < count; ++k) {
        const long row = k / (side > 0 ? side : 1);
        const long column = k % (side > 0 ? side : 1);
        const float angle = float(k % 3600) * 0.1f * 3.14159265f / 180.0f;
        const float scale = 1.0f + float(k % 7) * 0.125f;
        const float c = std::cos(angle) * scale;
        const float s = std::sin(angle) * scale;
        out += "    <object type=\"";
        out += std::to_string(kInstanceType);
        out += "\" uid=\"";
        out += std::to_string(k + 10);
        out += "\" name=\"Instance ";
        out += std::to_string(k);
        out += "\">\n      <matrix off=\"";
        appendVector(out, (float(column) - float(side) / 2) * spacing, float(k % 5) * 0.5f,
                     (float(row) - float(side) / 2) * spacing);
        out += "\" v1=\"";
        appendVector(out, c, 0.0f, 0.0f - s);
        out += "\" v2=\"";
        appendVector(out, 0.0f, scale, 0.0f);
        out += "\" v3=\"";
        appendVector(out, s, 0.0f, c);
        out += "\" />\n      <data>\n        <link id=\"";
        out += std::to_string(kInstanceLink);
        out += "\" uid=\"2\" />\n      </data>\n    </object>\n";
        if (out.size() > (1u << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
                break;
            }
            out.clear();
        }
    }
    out += "  </objects>\n  <view camera=\"4\" />\n</tolvane-document>\n";
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
