/*
 * Sets up the object-test host: it copies the plug-in resources from the source tree under drive
 * C, registers the material helper and shader descriptions and fixes the clock.
 * installFakeRenderer builds a renderer out of shell scripts whose arguments and unpack output the
 * tests can inspect, and readNative reads a native file whole.
 */
#include "helper_fixture.h"

#include "commands/settings_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace objecttest {

HelperTest::HelperTest() {
    // The copy lands under driveC()/plugin/res so that loading "C:\\plugin" finds it.
    std::filesystem::copy(std::string(TOLVANE_SOURCE_DIR) + "/res", driveC() / "plugin" / "res",
                          std::filesystem::copy_options::recursive);
    EXPECT_TRUE(host_.loadResources(HostFilename("C:\\plugin")));
    EXPECT_TRUE(host_.registerDescription(PluginId::kMaterialHelper, "oMyMaterialHelper"));
    EXPECT_TRUE(host_.registerDescription(PluginId::kZslShader, "xtolvanezslshader"));
    host_.clock().setFake(100000);
}

void HelperTest::installFakeRenderer(const std::string& unpacked) {
    const std::filesystem::path dir = driveC() / "zarvex";
    // The script writes each of its arguments on its own line to args.txt in its own folder.
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
    if (!unpacked.empty()) {
        writeNativeFile(dir / "gold.zvm.in", unpacked);
        // For --unpack, the third argument is created as a folder and gold.zvm.in is copied into
        // it as gold.zvm.
        script += "if [ \"$1\" = --unpack ]; then mkdir -p \"$3\" && cp \"$(dirname "
                  "\"$0\")/gold.zvm.in\" "
                  "\"$3/gold.zvm\"; fi\n";
    }
    for (const char* program : {"zarvex.exe", "zarvex_console.exe"}) {
        writeNativeFile(dir / program, script);
        ::chmod((dir / program).c_str(), 0755);
    }
    ASSERT_TRUE(writeSettingsFile(std::nullopt, std::string("C:\\zarvex")));
}

std::string HelperTest::readNative(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string.
    s << in.rdbuf();
    return s.str();
}

} // namespace objecttest
