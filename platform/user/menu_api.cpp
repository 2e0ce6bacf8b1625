// The menu calls of win16.h: a window's system menu and the state of its items.
#include <win16.h>

#include "platform.h"

using win16::detail::Platform;

HMENU GetSystemMenu(HWND window, BOOL /*revert*/) {
    return Platform::current().menus().system_menu(window);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    return static_cast<BOOL>(Platform::current().menus().enable_item(menu, item, flags));
}
