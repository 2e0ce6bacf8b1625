// A few threads kept for splitting large copies: the caller's thread and up to three more,
// started once, so that a copy of many MiB draws on more than one core's share of memory
// bandwidth. A job returns when every part of it is done; to its caller it is one call.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace win16::detail {

class CopyCrew {
  public:
    // The crew of this process, started when first asked for: one thread for each core the
    // process may run on, at most four with the caller's; none of its own on one core.
    static CopyCrew& shared();

    explicit CopyCrew(size_t helpers);
    ~CopyCrew();
    CopyCrew(const CopyCrew&) = delete;
    CopyCrew& operator=(const CopyCrew&) = delete;

    // How many parts a job is split into: the helpers and the caller.
    size_t parts() const { return m_helpers.size() + 1; }

    // Runs part(0) .. part(parts() - 1) at once, part 0 on the calling thread; returns when all
    // have returned. The parts must not throw. One job at a time: the platform runs on one
    // thread.
    void run(const std::function<void(size_t part)>& part);

  private:
    void help(size_t index);

    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_job_posted;
    std::condition_variable m_part_done;
    const std::function<void(size_t)>* m_job = nullptr;
    unsigned long m_generation = 0;  // counts jobs, so that a helper runs each once
    size_t m_unfinished = 0;         // helpers' parts of the current job not yet done
    bool m_stopping = false;
};

}  // namespace win16::detail
