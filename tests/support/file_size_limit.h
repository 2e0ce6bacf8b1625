// Makes every write past a size fail as a full disk would, without filling one.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

namespace morvelle_test {

// While it lives, a write that would make any file larger than `bytes` fails with EFBIG
// (SIGXFSZ is ignored, so the process lives on to see the failure).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_old_handler = ::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            throw std::runtime_error("getrlimit failed");
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            throw std::runtime_error("setrlimit failed");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_old_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_saved{};
    sighandler_t m_old_handler = SIG_DFL;
};

}  // namespace morvelle_test
