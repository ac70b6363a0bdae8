#include "plugin/file_write.h"

#include "plugin/host/application.h"

#include <algorithm>

namespace {

HostFilename temporaryFor(const HostFilename& file) {
    return HostFilename(file.text() + ".tmp");
}

} // namespace

FileReplacement::~FileReplacement() {
    discard();
}

bool FileReplacement::fail(const HostFilename& file) {
    const std::string reason = files_.fileError();
    error_ = file.text() + ": " + (reason.empty() ? "the file could not be written" : reason);
    failed_ = true;
    return false;
}

bool FileReplacement::write(const HostFilename& file, const std::string& bytes) {
    const HostFilename partial = temporaryFor(file);
    if (!files_.writeFile(partial, bytes)) {
        fail(file);
        files_.removeFile(partial);
        written_.erase(std::remove(written_.begin(), written_.end(), file), written_.end());
        return false;
    }
    if (std::find(written_.begin(), written_.end(), file) == written_.end()) {
        written_.push_back(file);
    }
    return true;
}

bool FileReplacement::commit() {
    if (failed_) {
        discard();
        return false;
    }
    std::size_t renamed = 0;
    while (renamed < written_.size() &&
           files_.renameFile(temporaryFor(written_[renamed]), written_[renamed])) {
        ++renamed;
    }
    const bool complete = renamed == written_.size();
    if (!complete) {
        fail(written_[renamed]);
    }
    written_.erase(written_.begin(), written_.begin() + std::ptrdiff_t(renamed));
    discard();
    return complete;
}

void FileReplacement::discard() {
    for (const HostFilename& file : written_) {
        files_.removeFile(temporaryFor(file));
    }
    written_.clear();
    failed_ = false;
}

bool replaceFile(HostApplication& files, const HostFilename& file, const std::string& bytes,
                 std::string* error) {
    FileReplacement replacement(files);
    if (replacement.write(file, bytes) && replacement.commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = replacement.error();
    }
    return false;
}

bool replaceFile(const HostFilename& file, const std::string& bytes, std::string* error) {
    return replaceFile(host(), file, bytes, error);
}
