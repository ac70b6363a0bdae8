// The mesh files of an export run, written by one worker thread while the walk gathers the next
// objects.
//
// The walk stays on the host's thread and so does every host call: the queue's worker only
// writes bytes through a HostFileWriter. What a written file means for the run (its console
// line, a failure, its place among the run's files) is reported back on the host's thread, in
// the order the files were submitted, and console lines the walk prints meanwhile wait behind
// the lines of the files submitted before them: the console reads as a run that writes each
// file before it goes on.
#pragma once

#include "plugin/host/application.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class MeshFileQueue {
public:
    // What the worker did with one file.
    struct Result {
        bool ok = false;
        // The system's reason when not ok.
        std::string error;
        // Milliseconds the write took.
        int32_t writeMs = 0;
        // The written file's size and time, when ok.
        HostFileInfo info;
    };
    // Called on the host's thread with the result, in submission order.
    using Done = std::function<void(const Result&)>;

    // At most `depth` files, and as many bytes as `maxBytes` allows beyond the first, wait or are
    // being written at any time; the worker starts at once. `writer` must not be null; `console`
    // prints one line on the host's thread.
    MeshFileQueue(std::unique_ptr<HostFileWriter> writer,
                  std::function<void(const std::string&)> console, std::size_t depth = 4,
                  std::size_t maxBytes = std::size_t(64) << 20);
    // Waits for the file being written, drops the others unreported and ends the worker.
    ~MeshFileQueue();
    MeshFileQueue(const MeshFileQueue&) = delete;
    MeshFileQueue& operator=(const MeshFileQueue&) = delete;

    // Queues the bytes of `pieces`, one after the other, for the file at `nativePath`; `done`
    // follows once it is written. `owner` keeps the pieces' memory until then and is released on
    // the worker's thread. Reports the files finished so far, and first waits while the queue is
    // full.
    void submit(std::string nativePath, std::vector<std::string_view> pieces,
                std::shared_ptr<const void> owner, Done done);
    // The same for bytes in one string.
    void submit(std::string nativePath, std::string bytes, Done done);
    // A console line of the walk: printed now when nothing submitted is unreported, else after
    // the last submitted file's report.
    void print(const std::string& line);
    // Reports every file the worker has finished, in order, with the lines printed after it.
    void report();
    // Waits for every submitted file and reports it.
    void finish();

private:
    struct Job {
        std::string nativePath;
        // Released by the worker once written.
        std::vector<std::string_view> pieces;
        std::shared_ptr<const void> owner;
        std::size_t size = 0;
        Done done;
        Result result;
        bool finished = false;
        // Lines printed after the job was submitted, before the next one was.
        std::vector<std::string> after;
    };
    void work();
    // Reports the finished jobs at the front, waiting for the worker until at most `keep` jobs
    // and `bytesKept` unwritten bytes remain.
    void reportWhile(std::unique_lock<std::mutex>& lock, std::size_t keep, std::size_t bytesKept);

    std::unique_ptr<HostFileWriter> writer_;
    std::function<void(const std::string&)> console_;
    const std::size_t depth_;
    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Submitted and not yet reported, in order; the worker writes the first unfinished one.
    std::deque<std::unique_ptr<Job>> jobs_;
    // Bytes of the jobs not yet written.
    std::size_t queuedBytes_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};
