// What a message box on the headless screen shows: its text, its caption and its icon.
#pragma once

#include <win16.h>

#include <string>

namespace morvelle::testing {

struct MessageBoxSeen {
    std::string text;
    std::string caption;
    HICON icon = 0;  // compare with LoadIcon(0, IDI_HAND) and the like; 0 for none
};
MessageBoxSeen SeenMessageBox(HWND box);

}  // namespace morvelle::testing
