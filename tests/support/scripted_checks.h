// Checks that run when a scripted run has come so far: each is marked by a key that nothing
// answers, scheduled on the virtual clock.
//   Probes: the key's release runs the check as it is dispatched, in whatever loop dispatches it.
//   At: a message-filter hook takes the key inside a modal loop, where the dialog would
//       otherwise handle it, and runs the action in its place.
#pragma once

#include <win16.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/headless_run.h"

namespace morvelle::testing {

class Probes {
  public:
    // Watches what `run` dispatches from now on.
    explicit Probes(HeadlessRun& run);
    // A check to run when the clock reaches `at`; checks run once each, in the order added.
    void add(uint32_t at, std::function<void()> check);
    size_t added() const { return m_checks.size(); }
    size_t run() const { return m_run; }

  private:
    static constexpr WPARAM kFirstKey = 0x88;  // virtual keys with no key behind them

    HeadlessRun& m_headless;
    std::vector<std::function<void()>> m_checks;
    size_t m_run = 0;
};

// Installs the hook that runs the actions of At. Install it before any hook of the program's
// own, which passes the messages it leaves on to it; At installs it when nothing did yet.
void InstallActionHook();
// Runs `action` inside whatever modal loop is running when the clock reaches `at`.
void At(HeadlessRun& run, uint32_t at, std::function<void()> action);

}  // namespace morvelle::testing
