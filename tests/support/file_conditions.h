// Conditions a test sets for the files its process makes: a full disk, a umask.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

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

// While it lives, the process's umask is `mask`.
class Umask {
  public:
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t m_saved;
};

}  // namespace morvelle_test
