#include "plugin/file_write.h"

#include "plugin/host/application.h"

bool replaceFile(const HostFilename& file, const std::string& bytes) {
    const HostFilename partial(file.text() + ".tmp");
    if (host().writeFile(partial, bytes) && host().renameFile(partial, file)) {
        return true;
    }
    host().removeFile(partial);
    return false;
}
