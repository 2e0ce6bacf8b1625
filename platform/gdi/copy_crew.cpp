// The threads that share large copies.
#include "gdi/copy_crew.h"

#include <sched.h>

#include <algorithm>

namespace win16::detail {

namespace {

// Splits one job between the calling thread and a fixed set of helper threads that sleep between
// jobs. A call to run publishes a pointer to its function and a new generation number under the
// mutex. The woken helpers run their numbered parts unlocked, and the last one to finish wakes the
// caller.
constexpr size_t kMostParts = 4;  // beyond this, more threads found no more bandwidth

size_t usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<size_t>(std::max(CPU_COUNT(&set), 1));
    return std::max<size_t>(std::thread::hardware_concurrency(), 1);
}

}  // namespace

CopyCrew& CopyCrew::shared() {
    // The caller takes part 0 itself, hence the minus one: 8 cores give min(8, 4) - 1 = 3 helpers.
    static CopyCrew crew(std::min(usable_cores(), kMostParts) - 1);
    return crew;
}

CopyCrew::CopyCrew(size_t helpers) {
    m_helpers.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) m_helpers.emplace_back([this, i] { help(i + 1); });
}

CopyCrew::~CopyCrew() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_job_posted.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
}

void CopyCrew::run(const std::function<void(size_t)>& part) {
    if (m_helpers.empty()) {
        part(0);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_job = &part;
        m_unfinished = m_helpers.size();
        ++m_generation;
    }
    m_job_posted.notify_all();
    part(0);
    std::unique_lock lock(m_mutex);
    // The helpers use the caller's function by pointer, so returning earlier could leave them
    // calling a dead object.
    m_part_done.wait(lock, [this] { return m_unfinished == 0; });
    m_job = nullptr;
}

void CopyCrew::help(size_t index) {
    // A helper that starts after the first job was posted still sees 1 != 0 and takes its part.
    unsigned long done = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_job_posted.wait(lock, [&] { return m_stopping || m_generation != done; });
        if (m_stopping)
            return;
        done = m_generation;
        const std::function<void(size_t)>& job = *m_job;
        lock.unlock();
        job(index);
        lock.lock();
        if (--m_unfinished == 0)
            m_part_done.notify_one();
    }
}

}  // namespace win16::detail
