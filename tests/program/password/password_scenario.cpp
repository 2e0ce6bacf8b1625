// Helpers for the password scenarios.
#include "program/password/password_scenario.h"

#include <cctype>

#include "resources/resource_ids.h"

namespace morvelle::testing {

namespace {

// The platform is looked up on each call and not kept, so the helpers work on whichever one is
// current.
Platform& P() {
    return Platform::current();
}

// Both are set by RecordDialog, which must come before the first message to RecordingDialogProc,
// as that calls g_recorded without a null check. An empty g_keep logs everything.
DialogProc g_recorded = nullptr;
std::function<bool(UINT, WPARAM, LPARAM)> g_keep;

}  // namespace

uint32_t Type(HeadlessRun& run, uint32_t at, const std::string& text) {
    for (char c : text) {
        // The character functions need a value in the unsigned range, which a plain char such as
        // 0xE9 may not give. Thus 'a' gets key 0x41 and '7' gets 0x37, while '!' and accented
        // letters share 0xBA and differ only in the character passed along.
        const auto byte = static_cast<unsigned char>(c);
        // The virtual key of a letter is its capital; other characters need one of their own.
        WPARAM key = std::isalpha(byte) && byte < 0x80 ? static_cast<WPARAM>(std::toupper(byte))
                     : std::isdigit(byte)              ? static_cast<WPARAM>(byte)
                                                       : static_cast<WPARAM>(0xBA);
        at = run.press(at, key, c);
    }
    return at;
}

// With one held key and a start at 100, the events fall at 100, 101, 102 and 103, and 114 is
// returned.
uint32_t Chord(HeadlessRun& run, uint32_t at, const std::vector<WPARAM>& held, WPARAM key) {
    for (WPARAM k : held) run.key_down(at++, k);
    run.key_down(at++, key);
    run.key_up(at++, key);
    for (WPARAM k : held) run.key_up(at++, k);
    return at + 10;
}

void FocusLost(HeadlessRun& run, uint32_t at) {
    run.display().schedule(at, InputEvent{InputEvent::Kind::FocusLost});
}

void FocusGained(HeadlessRun& run, uint32_t at) {
    run.display().schedule(at, InputEvent{InputEvent::Kind::FocusGained});
}

HWND DialogWithControl(int id) {
    for (HWND handle : P().windows().stacking()) {
        const auto* window = P().windows().find(handle);
        if (!window || window->is_child() || !window->visible || !P().dialogs().find(handle))
            continue;
        if (GetDlgItem(handle, id))
            return handle;
    }
    return 0;
}

HWND Prompt() {
    return DialogWithControl(IDC_PASSWORD);
}
HWND ChangePassword() {
    return DialogWithControl(IDC_OLD_PASSWORD);
}
// The icon alone does not settle it: a dialog that also has the password field is left to
// Prompt().
HWND Notice() {
    for (HWND handle : P().windows().stacking()) {
        const auto* window = P().windows().find(handle);
        if (window && window->visible && P().dialogs().find(handle) &&
            GetDlgItem(handle, IDC_PASSWORD_ICON) && !GetDlgItem(handle, IDC_PASSWORD))
            return handle;
    }
    return 0;
}

// Found by exclusion, so any further dialog of the program would be taken for a message box until
// it is ruled out here too.
HWND MessageBoxWindow() {
    for (HWND handle : P().windows().stacking()) {
        const auto* window = P().windows().find(handle);
        if (window && window->visible && !window->is_child() && P().dialogs().find(handle) &&
            handle != Prompt() && handle != Notice() && handle != ChangePassword())
            return handle;
    }
    return 0;
}

HWND HelpViewer() {
    for (HWND handle : P().windows().stacking()) {
        const auto* window = P().windows().find(handle);
        if (window && window->visible && window->window_class->name == "MorvelleHelp")
            return handle;
    }
    return 0;
}

void RecordDialog(DialogProc real, std::function<bool(UINT, WPARAM, LPARAM)> keep) {
    g_recorded = real;
    g_keep = std::move(keep);
}

BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool kept = !g_keep || g_keep(message, wParam, lParam);
    // The entry is remembered by index because nested messages append to the log and may move its
    // storage. If four entries exist, this one is number 4, nested ones follow from 5, and the
    // answer still lands in 4. The log must not be cleared in between.
    size_t at = message_log().size();
    // Logged on the way in, so that the messages sent while handling it come after it.
    if (kept)
        message_log().push_back({dialog, message, wParam, 0});
    const BOOL answer = g_recorded(dialog, message, wParam, lParam);
    if (kept)
        message_log()[at].lParam = answer;
    return answer;
}

}  // namespace morvelle::testing
