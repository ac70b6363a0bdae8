/*
 * Puts each file's bytes into file + ".tmp", by write(), by another writer reported through
 * written(), or streamed through begin/append/finish. written_ keeps the targets in rename order,
 * and writtenTexts_ finds repeats by path text. fail() records error_ and sets failed_, which
 * makes commit() discard everything. commit() syncs all temporaries, then renames them in order.
 * discard(), also run by the destructor, removes the temporaries that are left and clears failed_,
 * but not error_.
 */
#include "plugin/file_write.h"

#include "plugin/host/application.h"

#include <algorithm>

HostFilename FileReplacement::temporaryFile(const HostFilename& file) {
    // For example, C:\scene\a.zvm is written first as C:\scene\a.zvm.tmp in the same folder.
    return HostFilename(file.text() + ".tmp");
}

FileReplacement::~FileReplacement() {
    discard();
}

bool FileReplacement::fail(const HostFilename& file) {
    return fail(file, files_.fileError());
}

bool FileReplacement::fail(const HostFilename& file, const std::string& reason) {
    // For example, "C:\scene\a.zvm: No space left on device", or the generic text when the host
    // gave no reason.
    error_ = file.text() + ": " + (reason.empty() ? "the file could not be written" : reason);
    failed_ = true;
    return false;
}

void FileReplacement::forget(const HostFilename& file) {
    // The set is checked first, so the linear search of written_ runs only for a file that is
    // really listed.
    if (writtenTexts_.erase(file.text()) != 0) {
        written_.erase(std::remove(written_.begin(), written_.end(), file), written_.end());
    }
}

bool FileReplacement::write(const HostFilename& file, const std::string& bytes) {
    return written(file, files_.writeFile(temporaryFile(file), bytes), std::string());
}

bool FileReplacement::write(const HostFilename& file, const std::vector<std::string_view>& pieces) {
    // A stream of its own: begin() may have one open for another file.
    std::unique_ptr<HostFileStream> stream = files_.createFileStream(temporaryFile(file));
    bool ok = stream != nullptr;
    // Stops at the first piece that fails, and close() runs only when every piece was written.
    for (auto piece = pieces.begin(); ok && piece != pieces.end(); ++piece) {
        ok = stream->write(piece->data(), piece->size());
    }
    ok = ok && stream->close();
    // Closed before a failed file is removed: some systems keep an open file.
    stream.reset();
    return written(file, ok, std::string());
}

bool FileReplacement::written(const HostFilename& file, bool ok, const std::string& reason) {
    if (!ok) {
        if (reason.empty()) {
            fail(file);
        } else {
            fail(file, reason);
        }
        // Removing the temporary also undoes an earlier successful write of the same file, so
        // forget() drops it from the rename list.
        files_.removeFile(temporaryFile(file));
        forget(file);
        return false;
    }
    // A repeated file keeps its first place in the list; its temporary was simply overwritten, so
    // its last bytes win.
    if (writtenTexts_.insert(file.text()).second) {
        written_.push_back(file);
    }
    return true;
}

void FileReplacement::dropStream() {
    if (stream_) {
        stream_.reset();
        files_.removeFile(temporaryFile(streamFile_));
    }
}

bool FileReplacement::begin(const HostFilename& file) {
    dropStream();
    streamFile_ = file;
    stream_ = files_.createFileStream(temporaryFile(file));
    return stream_ != nullptr || fail(file);
}

// Without begin() this returns false without marking the replacement as failed.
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
    // Renamed after every file written before it is finished.
    forget(streamFile_);
    // forget() followed by push_back moves the file to the end of the list, even when write()
    // listed it earlier.
    writtenTexts_.insert(streamFile_.text());
    written_.push_back(streamFile_);
    return true;
}

bool FileReplacement::commit() {
    if (failed_) {
        discard();
        return false;
    }
    std::vector<HostFilename> temporaries;
    temporaries.reserve(written_.size());
    for (const HostFilename& file : written_) {
        temporaries.push_back(temporaryFile(file));
    }
    // Every temporary is synced before any rename, so a sync failure leaves every target
    // untouched.
    if (!written_.empty() && !files_.syncFiles(temporaries)) {
        fail(written_.front());
        discard();
        return false;
    }
    std::size_t renamed = 0;
    while (renamed < written_.size() &&
           files_.renameFile(temporaryFile(written_[renamed]), written_[renamed])) {
        ++renamed;
    }
    const bool complete = renamed == written_.size();
    if (!complete) {
        // For example, with three files where the second rename fails: renamed is 1, error_ names
        // the second file, the first is erased from the list, and discard() removes the second and
        // third temporaries.
        fail(written_[renamed]);
    }
    written_.erase(written_.begin(), written_.begin() + std::ptrdiff_t(renamed));
    discard();
    return complete;
}

void FileReplacement::discard() {
    dropStream();
    for (const HostFilename& file : written_) {
        files_.removeFile(temporaryFile(file));
    }
    written_.clear();
    writtenTexts_.clear();
    failed_ = false;
}

bool replaceFile(HostApplication& files, const HostFilename& file, const std::string& bytes,
                 std::string* error) {
    FileReplacement replacement(files);
    if (replacement.write(file, bytes) && replacement.commit()) {
        return true;
    }
    // error is written only on failure; the replacement's destructor then removes whatever
    // temporaries remain.
    if (error != nullptr) {
        *error = replacement.error();
    }
    return false;
}

bool replaceFile(const HostFilename& file, const std::string& bytes, std::string* error) {
    return replaceFile(host(), file, bytes, error);
}

bool replaceFile(const HostFilename& file, const std::vector<std::string_view>& pieces,
                 std::string* error) {
    FileReplacement replacement(host());
    if (replacement.write(file, pieces) && replacement.commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = replacement.error();
    }
    return false;
}
