// A run of configuration mode on the headless display: keys typed one after another on the
// virtual clock, and probes that look at the dialogs at a point of the script.
#pragma once

#include <gtest/gtest.h>
#include <win16.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace morvelle::testing {

class ConfigRun {
  public:
    ConfigRun()
        : run(HeadlessRun::Options{programDefinition.windowWidth, programDefinition.windowHeight,
                                   0}) {
        run.platform().queue().set_dispatch_observer([this](const MSG& msg) { take_probe(msg); });
    }

    // A key pressed and released; the character is what it types.
    void key(WPARAM virtual_key, char character = 0) {
        run.key_down(m_at, virtual_key, character);
        run.key_up(m_at + 5, virtual_key);
        m_at += 20;
    }
    // Alt and a letter, as for a mnemonic.
    void alt(char letter) {
        run.key_down(m_at, VK_MENU);
        key(static_cast<WPARAM>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter),
            letter);
        run.key_up(m_at, VK_MENU);
        m_at += 20;
    }
    // Characters typed, each with a key of its own.
    void type(const std::string& text) {
        for (char c : text) {
            WPARAM vk = static_cast<unsigned char>(c);
            if (c >= 'a' && c <= 'z')
                vk = static_cast<WPARAM>(c - 'a' + 'A');
            if (c == '-')
                vk = 0xBD;  // the minus key
            key(vk, c);
        }
    }
    // Runs `check` when the script has come this far: a key that nothing answers is released
    // and the check runs as it is dispatched.
    void probe(std::function<void()> check) {
        WPARAM vk = static_cast<WPARAM>(kFirstProbeKey + m_probes.size());
        m_probes.push_back(std::move(check));
        run.key_up(m_at, vk);
        m_at += 20;
    }
    // Lets this much virtual time pass before the next key.
    void wait(uint32_t ms) { m_at += ms; }
    uint32_t now() const { return m_at; }

    // Runs the program; every probe must have run.
    int start(const std::string& command_line = "/c") {
        int code = run.run(command_line);
        EXPECT_EQ(m_probes_run, m_probes.size()) << "the run ended before every probe";
        return code;
    }

    HeadlessRun run;

  private:
    static constexpr WPARAM kFirstProbeKey = 0x88;  // virtual keys with no key behind them

    void take_probe(const MSG& msg) {
        if (msg.message != WM_KEYUP || msg.wParam < kFirstProbeKey)
            return;
        size_t index = msg.wParam - kFirstProbeKey;
        if (index < m_probes.size() && index == m_probes_run) {
            ++m_probes_run;
            m_probes[index]();
        }
    }

    uint32_t m_at = 100;
    std::vector<std::function<void()>> m_probes;
    size_t m_probes_run = 0;
};

// The shown top-level window with this caption, 0 when there is none.
HWND FindTopLevel(const char* caption);
// The id of the control that has the focus.
int FocusId();
// The window text of a control.
std::string ItemText(HWND dialog, int id);

}  // namespace morvelle::testing
