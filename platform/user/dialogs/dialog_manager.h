// The dialog manager: dialogs made from templates, their modal loop, the default dialog
// procedure and the dialog keyboard (Tab, arrows within a group, Enter, Esc, mnemonics).
//
// Flow of a modal dialog: create_dialog makes the window and its controls in template order
// (which is the tab order), sends WM_INITDIALOG and gives the first tab stop the focus when the
// procedure asks for it; run_modal disables the owner, shows the dialog and takes messages,
// each through the message-filter hooks and then IsDialogMessage, until EndDialog; then the
// owner is enabled again and the dialog destroyed.
#pragma once

#include <win16.h>

#include <map>

namespace win16::detail {

struct DialogState {
    DLGPROC procedure = nullptr;
    HFONT font = 0;
    int base_x = 4;  // pixels per 4 dialog units across
    int base_y = 8;  // pixels per 8 dialog units down
    UINT default_id = IDOK;
    HWND saved_focus = 0;
    bool ended = false;
    int result = 0;
};

class MessageFilterHooks;
class WindowManager;

// The class of every dialog window.
constexpr char kDialogClass[] = "#32770";

class DialogManager {
  public:
    // Dialogs are windows of `windows`; their modal loop passes each message through `hooks`.
    DialogManager(WindowManager& windows, MessageFilterHooks& hooks)
        : m_windows(windows), m_hooks(hooks) {}
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    DialogState* find(HWND dialog);

    // Makes the dialog of a template, sends WM_INITDIALOG; 0 when it cannot be made.
    HWND create_dialog(HINSTANCE instance, const DIALOGRESOURCE& resource, HWND owner,
                       DLGPROC procedure);
    // Runs a dialog made by create_dialog modally and returns what EndDialog was given.
    int run_modal(HWND dialog, HWND owner);

    // IsDialogMessage: the dialog keyboard for a message of the dialog or its controls.
    BOOL is_dialog_message(HWND dialog, MSG* msg);
    // DefDlgProc: what a dialog does with the messages its procedure leaves to the system.
    LRESULT default_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // Focus moves of the dialog keyboard.
    HWND next_tab_stop(HWND dialog, HWND from, bool backwards);
    void focus_control(HWND dialog, HWND control);

    // The window manager's focus rule for a top-level window not shown yet: a dialog during its
    // initialisation takes the focus when it is activated, after the window it comes from has
    // given up the activation and kept its own focus. True when `top_level` is a dialog, which
    // then keeps `control` for that.
    bool keep_focus_until_activated(HWND top_level, HWND control);

  private:
    DialogState& add(HWND dialog) { return m_dialogs[dialog]; }
    void remove(HWND dialog) { m_dialogs.erase(dialog); }
    void register_dialog_class();
    void update_default_look(HWND dialog, HWND focus);
    bool handle_mnemonic(HWND dialog, char typed);

    WindowManager& m_windows;
    MessageFilterHooks& m_hooks;
    std::map<HWND, DialogState> m_dialogs;
};

}  // namespace win16::detail
