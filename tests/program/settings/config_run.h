// A run of configuration mode on the headless display: keys typed one after another on the
// virtual clock, and probes that look at the dialogs at a point of the script.
#pragma once

#include <gtest/gtest.h>
#include <win16.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/scripted_checks.h"
#include "support/window_lookup.h"

namespace morvelle::testing {

class ConfigRun {
  public:
    ConfigRun()
        : run(HeadlessRun::Options{programDefinition.windowWidth, programDefinition.windowHeight,
                                   0}),
          m_probes(run) {}

    // A key pressed and released; the character is what it types.
    void key(WPARAM virtual_key, char character = 0) {
        run.press(m_at, static_cast<uint16_t>(virtual_key), character);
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
        m_probes.add(m_at, std::move(check));
        m_at += 20;
    }
    // A click on a button of the dialog that `dialog` finds when the script comes this far,
    // then the time for it to be handled.
    void click(std::function<HWND()> dialog, int id) {
        probe([this, dialog, id] {
            RECT rect;
            GetWindowRect(GetDlgItem(dialog(), id), &rect);
            run.button_down(GetTickCount(), rect.left + 5, rect.top + 5);
            run.button_up(GetTickCount() + 10, rect.left + 5, rect.top + 5);
        });
        wait(40);
    }
    // Lets this much virtual time pass before the next key.
    void wait(uint32_t ms) { m_at += ms; }
    uint32_t now() const { return m_at; }

    // Runs the program; every probe must have run.
    int start(const std::string& command_line = "/c") {
        int code = run.run(command_line);
        EXPECT_EQ(m_probes.run(), m_probes.added()) << "the run ended before every probe";
        return code;
    }

    HeadlessRun run;

  private:
    uint32_t m_at = 100;
    Probes m_probes;
};

// The id of the control that has the focus.
int FocusId();
// The window text of a control.
std::string ItemText(HWND dialog, int id);

}  // namespace morvelle::testing
