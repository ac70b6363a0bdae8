// Feeds any bytes to the headless host's resource readers. Built three times, one reader each:
//   TOLVANE_FUZZ_STRINGS       the string table res/strings.xml,
//   TOLVANE_FUZZ_DESCRIPTIONS  a description resource in res/description,
//   TOLVANE_FUZZ_DIALOGS       a dialog layout in res/dialogs.
// The resource set is loaded from a res folder that holds the input in that place.
#include "fuzz_support.h"
#include "headless/resources.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzzing::clearScratch();
    const std::filesystem::path res = fuzzing::scratch() / "res";
#if defined(TOLVANE_FUZZ_STRINGS)
    const std::filesystem::path input = res / "strings.xml";
#else
    fuzzing::putFile(res / "strings.xml", "<strings><string id=\"1\">One</string></strings>");
#if defined(TOLVANE_FUZZ_DESCRIPTIONS)
    const std::filesystem::path input = res / "description" / "Ofuzz.xml";
#else
    const std::filesystem::path input = res / "dialogs" / "10021.xml";
#endif
#endif
    if (!fuzzing::putFile(input, bytes)) {
        return 0;
    }
    headless::ResourceSet resources;
    std::string error;
    if (resources.load(res.string(), error)) {
        resources.string(1);
        resources.dialog(10021);
    }
    return 0;
}
