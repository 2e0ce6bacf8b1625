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

class DialogTable {
public:
    DialogState* find(HWND dialog);
    DialogState& add(HWND dialog) { return m_dialogs[dialog]; }
    void remove(HWND dialog) { m_dialogs.erase(dialog); }
    // The window manager's focus rule for a top-level window not shown yet: a dialog during its
    // initialisation takes the focus when it is activated, after the window it comes from has
    // given up the activation and kept its own focus. True when `top_level` is a dialog, which
    // then keeps `control` for that.
    bool keep_focus_until_activated(HWND top_level, HWND control);

private:
    std::map<HWND, DialogState> m_dialogs;
};

// The class of every dialog window.
constexpr char kDialogClass[] = "#32770";
void register_dialog_class();

// Makes the dialog of a template, sends WM_INITDIALOG; 0 when it cannot be made.
HWND create_dialog(HINSTANCE instance, const DIALOGRESOURCE& resource, HWND owner, DLGPROC procedure);
// Runs a dialog made by create_dialog modally and returns what EndDialog was given.
int run_modal(HWND dialog, HWND owner);

// Focus moves of the dialog keyboard.
HWND next_tab_stop(HWND dialog, HWND from, bool backwards);
void focus_control(HWND dialog, HWND control);

}  // namespace win16::detail
