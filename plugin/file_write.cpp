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

void FileReplacement::dropStream() {
    if (stream_) {
        stream_.reset();
        files_.removeFile(temporaryFor(streamFile_));
    }
}

bool FileReplacement::begin(const HostFilename& file) {
    dropStream();
    streamFile_ = file;
    stream_ = files_.createFileStream(temporaryFor(file));
    return stream_ != nullptr || fail(file);
}

bool FileReplacement::append(const char* data, std::size_t size) {
    if (!stream_) {
        return false;
    }
    if (!stream_->write(data, size)) {
        fail(streamFile_);
        dropStream();
        return false;
    }
    return true;
}

bool FileReplacement::finish() {
    if (!stream_) {
        return false;
    }
    if (!stream_->close()) {
        fail(streamFile_);
        dropStream();
        return false;
    }
    stream_.reset();
    written_.erase(std::remove(written_.begin(), written_.end(), streamFile_), written_.end());
    written_.push_back(streamFile_);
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
    dropStream();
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
