// Helpers of the configuration-mode runs.
#include "program/settings/config_run.h"

#include "platform.h"

namespace morvelle::testing {

int FocusId() {
    return static_cast<int16_t>(GetWindowWord(GetFocus(), GWW_ID));
}

std::string ItemText(HWND dialog, int id) {
    char text[128];
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

}  // namespace morvelle::testing
