// The size and modification time of many files of one directory, looked at by a thread of its
// own ahead of the walk that asks for them, in the order it will ask. A static frame keeps
// nearly every mesh file it knows, and each look is a call into the file system that the walk
// need not wait for.
#pragma once

#include "plugin/host/application.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

class FileInfoLookahead {
public:
    // Starts looking at `names` (bare names in `directory`), one after the other; an empty name
    // is passed over. The texts `names` views must stay unchanged until this is destroyed.
    // `directory` must not be null. Throws std::system_error when no thread can be started, and
    // std::bad_alloc.
    FileInfoLookahead(std::unique_ptr<HostDirectory> directory,
                      std::vector<std::string_view> names);
    // Stops looking and waits for the look under way.
    ~FileInfoLookahead();
    FileInfoLookahead(const FileInfoLookahead&) = delete;
    FileInfoLookahead& operator=(const FileInfoLookahead&) = delete;

    // True when names[at] is looked at (given and not empty).
    bool covers(std::size_t at) const { return at < names_.size() && !names_[at].empty(); }
    // What the directory's fileInfo gave for names[at], waiting until it was looked at: false
    // when it gave false. Precondition: covers(at).
    bool info(std::size_t at, HostFileInfo& info);

private:
    void look();

    std::unique_ptr<HostDirectory> directory_;
    std::vector<std::string_view> names_;
    std::vector<HostFileInfo> infos_;
    std::vector<char> found_;
    // How many of names_ were looked at; infos_ and found_ below it are final.
    std::atomic<std::size_t> looked_{0};
    std::atomic<bool> stopping_{false};
    // Set while info() waits for the thread, which then wakes it after each look.
    std::atomic<bool> waiting_{false};
    std::mutex mutex_;
    std::condition_variable advanced_;
    std::thread thread_;
};
