// Buttons of an attribute layout: pressed as a user presses them, and bitmap buttons asked for
// their images, as the attribute manager does.
#include "headless/bitmap.h"
#include "headless/host.h"
#include "plugin/host/description.h"
#include "plugin/host/host_ids.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using headless::HBitmap;
using headless::HeadlessHost;
using testing_support::TempDir;
using testing_support::writeFile;

// One id names both the description and the tag, and getDescription loads the layout by it.
constexpr int32_t kTagId = 1000001;

// What the test tag heard, and what it hands over.
struct Heard {
    std::vector<int32_t> presses;
    std::vector<int32_t> imageRequests;
    HeadlessHost* host = nullptr;
};
// The host creates the tag through its allocator, so the tag reports to this single global; SetUp
// resets it so no test sees another's presses or requests.
Heard heard;

// Presses of 7 answer false; the bitmap button 9 shows a 3 x 2 image, 10 shows none. The
// description hides the group 20 while the bool 5 is off.
class RecordingTag : public TagData {
public:
    // The allocator the registration hands to the host, called from createTag.
    static std::unique_ptr<NodeData> alloc() { return std::make_unique<RecordingTag>(); }
    bool message(HostNode*, int32_t type, void* data) override {
        if (type == HostMessage::kDescriptionCommand) {
            const int32_t id = static_cast<HostDescriptionCommand*>(data)->id;
            heard.presses.push_back(id);
            // This return value is the answer pressButton reports back, so button 7 is pressed but
            // refused.
            return id != 7;
        }
        if (type == HostMessage::kBitmapButtonImage) {
            auto* request = static_cast<HostBitmapButtonImage*>(data);
            heard.imageRequests.push_back(request->id);
            if (request->id == 9) {
                // Four bytes per pixel, so 3 x 2 pixels take 24 bytes.
                auto image = std::make_unique<HBitmap>([](const HostFilename&) { return ""; });
                image->setImage(3, 2, std::vector<uint8_t>(3 * 2 * 4, 255));
                // The image moves into the request; for 10 nothing is set, and the host hands over
                // null.
                request->bitmap = std::move(image);
            }
        }
        return true;
    }
    bool getDescription(HostNode* node, HostDescription& description, uint32_t& flags) override {
        if (!description.load(kTagId)) {
            return false;
        }
        // Bool 5 reads as false when unset, so group 20 and the button 22 nested in it are hidden
        // by default.
        description.setHidden(20, !node->data().getBool(5, false));
        flags |= kDescriptionLoaded;
        return true;
    }
};

class DescriptionMessages : public testing::Test {
protected:
    void SetUp() override {
        heard = Heard{};
        heard.host = &host;
        // The resource folder the host loads: a strings file and the description file under the
        // name given at registration.
        std::filesystem::create_directories(dir.file("res/description"));
        writeFile(dir.file("res/strings.xml"), "<strings/>");
        writeFile(dir.file("res/description/tRecording.xml"),
                  "<description name=\"tRecording\">"
                  "<bool id=\"5\" name=\"SHOW\"/>"
                  "<button id=\"6\" name=\"GO\"/>"
                  "<button id=\"7\" name=\"REFUSE\"/>"
                  "<button id=\"8\" name=\"SECRET\" hidden=\"true\"/>"
                  "<bitmapbutton id=\"9\" name=\"IMAGE\"/>"
                  "<bitmapbutton id=\"10\" name=\"EMPTY\"/>"
                  "<group id=\"20\" name=\"MORE\"><group id=\"21\" name=\"INNER\">"
                  "<button id=\"22\" name=\"DEEP\"/></group></group>"
                  "</description>");
        ASSERT_TRUE(host.loadResources(HostFilename(host.drives().toWindows(dir.path()))));
        ASSERT_TRUE(host.registerDescription(kTagId, "tRecording"));
        TagRegistration tag;
        tag.id = kTagId;
        tag.name = "Recording";
        tag.allocator = &RecordingTag::alloc;
        tag.description = "tRecording";
        ASSERT_TRUE(host.registerTag(std::move(tag)));
        node = host.createTag(kTagId);
        ASSERT_NE(node, nullptr);
    }

    TempDir dir;
    HeadlessHost host;
    std::unique_ptr<HostTag> node;
};

TEST_F(DescriptionMessages, OnlyShownButtonsReachTheNode) {
    struct Case {
        int32_t id;
        bool show;
        bool pressed;
        bool answer;
        const char* error;
    };
    const Case cases[] = {
        {6, false, true, true, ""},
        {7, false, true, false, ""},
        {9, false, true, true, ""},
        {8, false, false, false, "SECRET (8) is hidden"},
        {22, false, false, false, "DEEP (22) is hidden"},
        {22, true, true, true, ""},
        {5, false, false, false, "SHOW (5) is a bool, not a button"},
        {99, false, false, false, "the attribute layout has no entry 99"},
    };
    for (const Case& c : cases) {
        heard.presses.clear();
        // Set before each press, so the group holding 22 is hidden or shown per case.
        node->data().setBool(5, c.show);
        // Starts as the opposite of the expected answer, so the check proves pressButton writes
        // it, also on refusal, where it must come back false.
        bool answer = !c.answer;
        std::string error;
        EXPECT_EQ(host.pressButton(*node, c.id, answer, error), c.pressed) << c.id;
        EXPECT_EQ(error, c.error) << c.id;
        EXPECT_EQ(answer, c.answer) << c.id;
        // A pressed button reaches the tag exactly once; hidden, non-button or unknown ids never
        // reach message.
        EXPECT_EQ(heard.presses, c.pressed ? std::vector<int32_t>{c.id} : std::vector<int32_t>{})
            << c.id;
    }
}

TEST_F(DescriptionMessages, BitmapButtonsHandOverWhatTheNodeGives) {
    const std::unique_ptr<HostBitmap> image = host.bitmapButtonImage(*node, 9);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(host.bitmapButtonImage(*node, 10), nullptr);
    // Both buttons are asked, in call order, even the one that gives no image.
    EXPECT_EQ(heard.imageRequests, (std::vector<int32_t>{9, 10}));
    // A host node without a plug-in hands over nothing.
    std::unique_ptr<HostObject> cube = host.createObject(HostType::kCube);
    EXPECT_EQ(host.bitmapButtonImage(*cube, 9), nullptr);
}

} // namespace
