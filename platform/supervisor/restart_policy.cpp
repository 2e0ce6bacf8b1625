// The supervisor's reading of a saver's end, and its restart policy.
#include "supervisor/restart_policy.h"

#include <sys/wait.h>

#include <cstring>

namespace win16::detail {

SaverEnding saver_ending(int wait_status) {
    SaverEnding ending;
    if (WIFEXITED(wait_status)) {
        ending.clean = WEXITSTATUS(wait_status) == 0;
        ending.why = "exit code " + std::to_string(WEXITSTATUS(wait_status));
    } else if (WIFSIGNALED(wait_status)) {
        const int number = WTERMSIG(wait_status);
        const char* name = strsignal(number);
        ending.why =
            "signal " + std::to_string(number) + (name ? std::string(" (") + name + ")" : "");
    } else {
        ending.why = "wait status " + std::to_string(wait_status);
    }
    return ending;
}

bool RestartPolicy::give_up_after_failure(uint64_t now_ms) {
    while (!m_failures.empty() && now_ms - m_failures.front() >= kWindowMs) m_failures.pop_front();
    m_failures.push_back(now_ms);
    return static_cast<int>(m_failures.size()) >= kGiveUpFailures;
}

}  // namespace win16::detail
