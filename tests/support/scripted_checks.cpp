// Checks that run when a scripted run has come so far.
#include "support/scripted_checks.h"

#include "platform.h"

namespace morvelle::testing {

// Runs test callbacks at set points of a scripted run by scheduling marker keys and catching them
// in the message loop. Probes gives each check a key code of its own and catches its release in
// the dispatch observer, which holds `this`, so the object must outlive the dispatching. At shares
// one key among its actions and keeps them in a list that a message-filter hook works through.
Probes::Probes(HeadlessRun& run) : m_headless(run) {
    run.platform().queue().set_dispatch_observer([this](const MSG& msg) {
        if (msg.message != WM_KEYUP || msg.wParam < kFirstKey)
            return;
        const size_t index = msg.wParam - kFirstKey;
        // m_run advances before the check is called, so a check that itself dispatches messages
        // can let the next one run.
        if (index < m_checks.size() && index == m_run) {
            ++m_run;
            m_checks[index]();
        }
    });
}

void Probes::add(uint32_t at, std::function<void()> check) {
    // The code comes from the count before the push: the first check gets 0x88, the second 0x89.
    m_headless.key_up(at, static_cast<uint16_t>(kFirstKey + m_checks.size()));
    m_checks.push_back(std::move(check));
}

namespace {

constexpr WPARAM kActionKey = 0xFE;
std::vector<std::function<void()>> g_actions;
bool g_hook_installed = false;

LRESULT RunActions(int code, WPARAM, LPARAM lParam) {
    auto* msg = static_cast<MSG*>(LParamToPointer(lParam));
    if (code < 0 || !msg || msg->message != WM_KEYDOWN || msg->wParam != kActionKey)
        return 0;
    if (!g_actions.empty()) {
        auto action = std::move(g_actions.front());
        // Taken off the list before it runs, so an action that opens another modal loop leaves the
        // next one at the front.
        g_actions.erase(g_actions.begin());
        action();
    }
    return 1;
}

}  // namespace

void InstallActionHook() {
    SetWindowsHook(WH_MSGFILTER, reinterpret_cast<FARPROC>(RunActions));
    g_hook_installed = true;
}

void At(HeadlessRun& run, uint32_t at, std::function<void()> action) {
    if (!g_hook_installed)
        InstallActionHook();
    // Actions are matched to key presses by the order of adding, not by time, so add them with
    // rising `at`.
    g_actions.push_back(std::move(action));
    run.key_down(at, kActionKey);
}

}  // namespace morvelle::testing
