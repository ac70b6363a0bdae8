/*
 * The constructor starts a thread running look(), which fills infos_ and found_ in name order and
 * advances looked_ after each entry. info() returns an entry once looked_ has passed it, sleeping
 * on advanced_ until then. The destructor sets stopping_, so the loop ends after its current look,
 * and then joins.
 */
#include "export/file_lookahead.h"

#include <utility>

FileInfoLookahead::FileInfoLookahead(std::unique_ptr<HostDirectory> directory,
                                     std::vector<std::string_view> names)
    : directory_(std::move(directory)), names_(std::move(names)), infos_(names_.size()),
      found_(names_.size(), 0) {
    thread_ = std::thread([this] { look(); });
}

FileInfoLookahead::~FileInfoLookahead() {
    stopping_ = true;
    thread_.join();
}

void FileInfoLookahead::look() {
    for (std::size_t at = 0; at < names_.size() && !stopping_; ++at) {
        if (!names_[at].empty()) {
            found_[at] = directory_->fileInfo(names_[at], infos_[at]) ? 1 : 0;
        }
        // Published only after the entry is written, so info() never reads a half-filled one.
        looked_ = at + 1;
        if (waiting_) {
            // Taken so that the wake cannot fall between the waiter's test and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            advanced_.notify_one();
        }
    }
}

bool FileInfoLookahead::info(std::size_t at, HostFileInfo& info) {
    if (looked_ <= at) {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        advanced_.wait(lock, [&] { return looked_ > at; });
        waiting_ = false;
    }
    if (found_[at] == 0) {
        return false;
    }
    info = infos_[at];
    return true;
}
