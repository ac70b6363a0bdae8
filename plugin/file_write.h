// Replacing a user's files so that a reader, a crash or a full disk never meets a part of one.
//
// Every file written for the user (scenes, mesh files, material files, settings, documents)
// goes through here. Part of the host interface library, so that the plug-in and the headless
// host replace files the same way; each goes through the file access of the host it is given.
#pragma once

#include "plugin/host/filename.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class HostApplication;
class HostFileStream;

// Files replaced together. Each file's bytes go to the file + ".tmp" beside it; only when all of
// them are written does commit() make them durable and rename them over their targets, in the
// order written. A replacement that fails, or is dropped without commit(), removes its temporary
// files and leaves every target as it was. Never throws except std::bad_alloc.
class FileReplacement {
public:
    // `files` must outlive the replacement.
    explicit FileReplacement(HostApplication& files) : files_(files) {}
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Writes `bytes` beside `file`. False when that failed; error() then says why. A file given
    // twice is replaced by its last bytes.
    bool write(const HostFilename& file, const std::string& bytes);
    // The same with the bytes of `pieces`, one after the other (a file held in several parts).
    // A file being written piece by piece (begin()) is not disturbed.
    bool write(const HostFilename& file, const std::vector<std::string_view>& pieces);
    // The temporary file that write() fills for `file`, for a writer elsewhere (such as a
    // HostFileWriter on another thread) that then reports it with written().
    static HostFilename temporaryFile(const HostFilename& file);
    // Takes `file` as written() by another writer: with `ok` its temporary file holds the bytes
    // and joins the replacement as after write(); without, the replacement fails with `reason`
    // (the system's text) and the temporary file is removed. Returns `ok`.
    bool written(const HostFilename& file, bool ok, const std::string& reason);
    // A file too large to hold whole, written piece by piece: begin() creates file + ".tmp",
    // append() adds bytes to it, finish() closes it, and it counts as written then (renamed by
    // commit() after the files written before it). One such file at a time; begin() drops one
    // left unfinished. Each is false when it failed (error() says why; append and finish fail
    // then too, and commit() renames nothing). discard() and the destructor drop an unfinished
    // file with its temporary file.
    bool begin(const HostFilename& file);
    bool append(const char* data, std::size_t size);
    bool finish();
    // Drops the file being written piece by piece with its temporary file, without a failure:
    // its target stays as it is (for a target that already holds these bytes).
    void dropStreamed() { dropStream(); }
    // Waits until every written file is on the disk (HostApplication::syncFiles), then renames
    // each over its target. False when a write had failed or the files could not be made durable
    // (nothing is renamed then) or a rename failed (the files before it are replaced, the rest
    // are not); error() says why. Afterwards the replacement holds no files.
    bool commit();
    // Drops every written file; the targets stay as they were.
    void discard();
    // Whether a write failed since the last commit() or discard().
    bool failed() const { return failed_; }
    // The most recent failure: the file's path text, ": " and the system's reason; empty when
    // none failed yet.
    const std::string& error() const { return error_; }

private:
    bool fail(const HostFilename& file);
    bool fail(const HostFilename& file, const std::string& reason);
    void forget(const HostFilename& file);

    void dropStream();

    HostApplication& files_;
    std::vector<HostFilename> written_;
    // The texts of written_, so that a run of many files finds a repeated one at once.
    std::unordered_set<std::string> writtenTexts_;
    // The file being written piece by piece, and its target.
    std::unique_ptr<HostFileStream> stream_;
    HostFilename streamFile_;
    bool failed_ = false;
    std::string error_;
};

// Replaces `file` with exactly `bytes` through the file access of `files`, as a replacement of
// one file. Returns true when `file` holds `bytes`. On false the previous `file` (if any) is
// untouched, the temporary file is removed and, when `error` is given, *error is set to the
// path and the system's reason. Never throws except std::bad_alloc.
bool replaceFile(HostApplication& files, const HostFilename& file, const std::string& bytes,
                 std::string* error = nullptr);

// The same through the plug-in's host. Needs the host.
bool replaceFile(const HostFilename& file, const std::string& bytes, std::string* error = nullptr);
// The same with the bytes of `pieces`, one after the other. Needs the host.
bool replaceFile(const HostFilename& file, const std::vector<std::string_view>& pieces,
                 std::string* error = nullptr);
