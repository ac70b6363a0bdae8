// Feeds any bytes to the headless host's document file reader as a document file. A document
// that loads is evaluated, and must save as text that loads again.
#include "headless/document_file.h"
#include "headless/host.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static headless::HeadlessHost host;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::unique_ptr<headless::HDocument> doc = headless::loadDocumentFile(host, text, error);
    if (!doc) {
        return 0;
    }
    doc->evaluate();
    const std::string saved = headless::saveDocumentFile(*doc);
    if (!headless::loadDocumentFile(host, saved, error)) {
        std::abort();
    }
    return 0;
}
