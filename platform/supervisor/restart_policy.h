// What the supervisor makes of its saver's end: how a wait status reads (a clean end, or a
// death to recover from), and when the deaths come too fast to go on restarting.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace win16::detail {

// How a saver process ended, from its wait status.
struct SaverEnding {
    // Exit code 0: the user ended the saver (input, or the right password). Anything else is a
    // death: a signal, or an exit code the saver gives only when it fails.
    bool clean = false;
    std::string why;  // for the user: "exit code 3", "signal 9 (Killed)"
};

SaverEnding saver_ending(int wait_status);

// Restarts a saver that died, until kGiveUpFailures deaths fall within kWindowMs: a saver that
// cannot start at all must not leave the user before a frozen screen for ever.
class RestartPolicy {
  public:
    static constexpr int kGiveUpFailures = 5;
    static constexpr uint64_t kWindowMs = 10000;

    // Notes a death at `now_ms` (a steady clock); true when the supervisor should give up.
    bool give_up_after_failure(uint64_t now_ms);

  private:
    std::deque<uint64_t> m_failures;  // within the window, oldest first
};

}  // namespace win16::detail
