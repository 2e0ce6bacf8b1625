// Reading a message box back from its controls.
#include "support/message_box_seen.h"

#include "platform.h"

namespace morvelle::testing {

// Reads a message box back through its controls: the window text gives the caption, and the
// "static" children give the icon and the text.
MessageBoxSeen SeenMessageBox(HWND box) {
    win16::detail::Platform& p = win16::detail::Platform::current();
    MessageBoxSeen seen;
    char caption[256];
    GetWindowText(box, caption, sizeof caption);
    seen.caption = caption;
    for (HWND child : p.windows().children_of(box)) {
        const auto* window = p.windows().find(child);
        if (window->window_class->name != "static")
            continue;
        // A static with an icon is never read as text, and an empty one is passed over so that it
        // cannot wipe text already found.
        if (HICON icon = static_cast<HICON>(SendMessage(child, STM_GETICON, 0, 0)))
            seen.icon = icon;
        else if (!window->text.empty())
            seen.text = window->text;
    }
    return seen;
}

}  // namespace morvelle::testing
