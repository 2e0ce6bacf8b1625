// Helpers for the password scenarios: typing on the headless display, finding the password
// dialogs and the help viewer among the windows, and running checks inside a modal loop at a
// time of the script.
#pragma once

#include <win16.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/message_box_seen.h"
#include "support/message_log.h"
#include "support/scripted_checks.h"
#include "support/window_lookup.h"

namespace morvelle::testing {

// Large enough for every password dialog.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
inline HeadlessRun::Options ScreenOptions() {
    return {kScreenWidth, kScreenHeight, 0};
}

// Each character of the text as a key press, 10 ms apart; returns the time after the last.
uint32_t Type(HeadlessRun& run, uint32_t at, const std::string& text);
// Alt, Ctrl or Shift held around one key.
uint32_t Chord(HeadlessRun& run, uint32_t at, const std::vector<WPARAM>& held, WPARAM key);
void FocusLost(HeadlessRun& run, uint32_t at);
void FocusGained(HeadlessRun& run, uint32_t at);

// The shown top-level dialog that holds a control of this id, or 0.
HWND DialogWithControl(int id);
// The dialog of the unlock prompt, of the notice, of Change Password; 0 when none is up.
HWND Prompt();
HWND Notice();
HWND ChangePassword();
// The message box on the screen (a dialog with no control of the password dialogs), or 0.
HWND MessageBoxWindow();
// The help viewer window, or 0.
HWND HelpViewer();

// Dialog procedures that log every message they get, as message, wParam and the answer of the
// real procedure (in the lParam column), and then give that answer. Only the messages for
// which `keep` says yes are logged.
using DialogProc = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
void RecordDialog(DialogProc real, std::function<bool(UINT, WPARAM, LPARAM)> keep);
BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace morvelle::testing
