// Menus: the system menu of each window, and the modal loop of a popup menu on the screen.
#pragma once

#include <win16.h>

#include <map>
#include <string>
#include <vector>

namespace win16::detail {

class MessageFilterHooks;
class MessageQueue;
class WindowManager;

struct MenuItem {
    UINT id = 0;       // 0 for a separator
    std::string text;  // with '&' before the mnemonic and '\t' before the shortcut
    UINT flags = MF_ENABLED;
    bool enabled() const { return (flags & (MF_GRAYED | MF_DISABLED)) == 0; }
};

struct Menu {
    std::vector<MenuItem> items;
};

class MenuTable {
  public:
    // A popup menu is a window of `windows`, follows the cursor of `queue` and runs its loop
    // through `hooks`.
    MenuTable(WindowManager& windows, const MessageQueue& queue, MessageFilterHooks& hooks)
        : m_windows(windows), m_queue(queue), m_hooks(hooks) {}
    MenuTable(const MenuTable&) = delete;
    MenuTable& operator=(const MenuTable&) = delete;

    // The system menu of a window, made on first use from its styles.
    HMENU system_menu(HWND window);
    Menu* find(HMENU handle);
    // Returns the previous flags of the item, -1 when there is no such item.
    int enable_item(HMENU menu, UINT id, UINT flags);
    // Whether the window's system menu lets the command run (true when it has no such item).
    bool command_enabled(HWND window, UINT id);
    void forget_window(HWND window);

    // Shows the window's system menu below its system-menu box and runs it until the user
    // chooses or leaves; a chosen enabled item is posted to the window as WM_SYSCOMMAND.
    void track_system_menu(HWND window);

  private:
    WindowManager& m_windows;
    const MessageQueue& m_queue;
    MessageFilterHooks& m_hooks;
    std::map<HMENU, Menu> m_menus;
    std::map<HWND, HMENU> m_system_menus;
    HMENU m_next = 0x6000;
};

}  // namespace win16::detail
