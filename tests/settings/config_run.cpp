// Helpers of the configuration-mode runs.
#include "settings/config_run.h"

#include "platform.h"

namespace morvelle::testing {

HWND FindTopLevel(const char* caption) {
    Platform& p = Platform::current();
    for (HWND handle : p.windows().stacking()) {
        const win16::detail::Window* window = p.windows().find(handle);
        if (window && !window->is_child() && window->visible && window->text == caption)
            return handle;
    }
    return 0;
}

int FocusId() {
    return static_cast<int16_t>(GetWindowWord(GetFocus(), GWW_ID));
}

std::string ItemText(HWND dialog, int id) {
    char text[128];
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

}  // namespace morvelle::testing
