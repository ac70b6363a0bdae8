/*
 * Writes mesh files on one worker thread while the host's thread keeps exporting. submit queues a
 * job and blocks while the queue is full. The worker writes the oldest unfinished job and records
 * its result and timing. Finished jobs are reported from the front, in submission order, on
 * whichever thread calls submit, report or finish. print holds console lines back until the jobs
 * queued before them have been reported.
 */
#include "export/mesh_writer.h"

#include <chrono>
#include <utility>

// A depth of 0 is raised to 1, so depth_ - 1 in submit cannot wrap around.
MeshFileQueue::MeshFileQueue(std::unique_ptr<HostFileWriter> writer,
                             std::function<void(const std::string&)> console, std::size_t depth,
                             std::size_t maxBytes)
    : writer_(std::move(writer)), console_(std::move(console)), depth_(depth > 0 ? depth : 1),
      maxBytes_(maxBytes), worker_([this] { work(); }) {}

// The worker stops after its current write. Jobs it has not started are never written, and their
// done is never called, unless finish() ran first.
MeshFileQueue::~MeshFileQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void MeshFileQueue::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Job* job = nullptr;
        changed_.wait(lock, [&] {
            if (stopping_) {
                return true;
            }
            for (const std::unique_ptr<Job>& j : jobs_) {
                if (!j->finished) {
                    job = j.get();
                    return true;
                }
            }
            return false;
        });
        if (job == nullptr) {
            return;
        }
        // Jobs are only removed once finished, so this one stays while it is written.
        lock.unlock();
        Result result;
        const auto start = std::chrono::steady_clock::now();
        try {
            // Only bad_alloc is turned into a failed result.
            result.ok = writer_->write(job->nativePath, job->pieces, result.error, result.info);
        } catch (const std::bad_alloc&) {
            result.ok = false;
            result.error = "out of memory";
        }
        result.writeMs = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
        // A mesh's memory goes back here, away from the host's thread.
        job->pieces.clear();
        job->owner.reset();
        lock.lock();
        job->result = std::move(result);
        job->finished = true;
        // Bytes leave the bound when a job is written, not when it is reported.
        queuedBytes_ -= job->size;
        changed_.notify_all();
    }
}

// Pops finished jobs from the front until at most `keep` remain and no more than `bytesKept` bytes
// are unwritten. The lock is released around callbacks so the worker keeps writing meanwhile.
void MeshFileQueue::reportWhile(std::unique_lock<std::mutex>& lock, std::size_t keep,
                                std::size_t bytesKept) {
    for (;;) {
        if (!jobs_.empty() && jobs_.front()->finished) {
            std::unique_ptr<Job> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job->done(job->result);
            for (const std::string& line : job->after) {
                console_(line);
            }
            lock.lock();
            continue;
        }
        if (jobs_.size() <= keep && queuedBytes_ <= bytesKept) {
            return;
        }
        changed_.wait(lock);
    }
}

void MeshFileQueue::submit(std::string nativePath, std::string bytes, Done done) {
    // The shared string keeps the single view valid until the worker drops owner.
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    std::vector<std::string_view> pieces{std::string_view(*owned)};
    submit(std::move(nativePath), std::move(pieces), std::move(owned), std::move(done));
}

void MeshFileQueue::submit(std::string nativePath, std::vector<std::string_view> pieces,
                           std::shared_ptr<const void> owner, Done done) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Room for this one: fewer than depth_ files, and its bytes within the bound unless the
    // queue is empty.
    const std::size_t bytesKept = size >= maxBytes_ ? 0 : maxBytes_ - size;
    reportWhile(lock, depth_ - 1, bytesKept);
    auto job = std::make_unique<Job>();
    job->nativePath = std::move(nativePath);
    job->pieces = std::move(pieces);
    job->owner = std::move(owner);
    job->size = size;
    job->done = std::move(done);
    jobs_.push_back(std::move(job));
    queuedBytes_ += size;
    changed_.notify_all();
}

void MeshFileQueue::print(const std::string& line) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!jobs_.empty()) {
        // Attached to the newest job, so the line prints after that job's report.
        jobs_.back()->after.push_back(line);
        return;
    }
    lock.unlock();
    console_(line);
}

void MeshFileQueue::report() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Limits are today's size and bytes, so this reports what is already finished and never waits.
    reportWhile(lock, jobs_.size(), queuedBytes_);
}

void MeshFileQueue::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for every job to be written and reported.
    reportWhile(lock, 0, 0);
}
