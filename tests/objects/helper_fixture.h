// The scene fixture with the plug-in's resources loaded from the source tree, so that the
// material helper and the shader build their attribute layouts as they do in the host.
#pragma once

#include "../scene/scene_fixture.h"
#include "headless/layout_print.h"

#include <memory>
#include <string>

namespace objecttest {

class HelperTest : public scenetest::SceneTest {
protected:
    HelperTest();
    // Programs the test started end before their folders go.
    ~HelperTest() override { host_.waitForPrograms(); }

    // The helper's attribute layout as the attribute manager builds it; null when it failed.
    std::unique_ptr<headless::HDescription> describe(HostNode& node) {
        return host_.describe(node);
    }
    // A renderer directory C:\zarvex, stored in the settings file, whose console program records
    // its arguments in args.txt beside it and, for --unpack A B, writes `unpacked` (when not
    // empty) as B\gold.zvm.
    void installFakeRenderer(const std::string& unpacked = std::string());
    std::string readNative(const std::filesystem::path& path) const;
};

} // namespace objecttest
