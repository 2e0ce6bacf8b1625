// Menus and the popup menu's modal loop.
#include "user/menus.h"

#include <algorithm>
#include <cctype>

#include "user/hooks.h"
#include "user/message_queue.h"
#include "user/window_manager.h"

namespace win16::detail {

namespace {
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kMenuMinWidth = 120;
constexpr char kMenuClass[] = "#Menu";

// An id of 0 marks a separator. Painting, hit testing and the popup's height all take their row
// heights from here, so that a click lands on the row that was drawn.
int item_height(const MenuItem& item) {
    return item.id ? kItemHeight : kSeparatorHeight;
}

// The letter after the '&' of an item's text, in lower case, or 0.
char mnemonic_of(const std::string& text) {
    // Comparing i + 1 with the size keeps the look-ahead inside the text and lets an empty text
    // fall through to 0. "Mi&nimize" gives 'n'.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&' && text[i + 1] != '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    return 0;
}

// The state of the one menu on the screen.
struct OpenMenu {
    Menu* menu = nullptr;
    // An index into the menu's items, or -1 while no row is highlighted.
    int selected = -1;
};
// Points at a local of track_system_menu while its loop runs and is null otherwise. It gives the
// window procedure access to the menu and keeps a second menu from opening.
OpenMenu* g_open = nullptr;

void paint_menu(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &client, face);
    DeleteObject(face);
    SetBkMode(dc, TRANSPARENT);
    int y = 0;
    // Without an open menu only the background is painted.
    for (size_t i = 0; g_open && i < g_open->menu->items.size(); ++i) {
        const MenuItem& item = g_open->menu->items[i];
        RECT row{0, static_cast<int16_t>(y), client.right,
                 static_cast<int16_t>(y + item_height(item))};
        y += item_height(item);
        if (!item.id) {
            HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_MENUTEXT));
            HGDIOBJ old = SelectObject(dc, line);
            MoveTo(dc, 0, row.top + kSeparatorHeight / 2);
            LineTo(dc, client.right, row.top + kSeparatorHeight / 2);
            // The old pen goes back first, because a GDI object must not be deleted while it is
            // selected into a device context.
            SelectObject(dc, old);
            DeleteObject(line);
            continue;
        }
        bool selected = static_cast<int>(i) == g_open->selected;
        if (selected) {
            HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &row, highlight);
            DeleteObject(highlight);
        }
        // Disabled wins over selected: a greyed row can carry the highlight bar but keeps its grey
        // text.
        COLORREF colour = !item.enabled() ? GetSysColor(COLOR_GRAYTEXT)
                          : selected      ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                          : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(dc, colour);
        std::string label = item.text, shortcut;
        // "&Close\tAlt+F4" splits into the label "&Close", drawn at the left, and the shortcut
        // "Alt+F4", drawn at the right of the same rectangle.
        if (auto tab = label.find('\t'); tab != std::string::npos) {
            shortcut = label.substr(tab + 1);
            label.resize(tab);
        }
        RECT text = row;
        text.left = static_cast<int16_t>(text.left + 16);
        text.right = static_cast<int16_t>(text.right - 8);
        DrawText(dc, label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!shortcut.empty())
            DrawText(dc, shortcut.c_str(), -1, &text,
                     DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(window, &paint);
}

LRESULT MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        paint_menu(window);
        return 0;
    }
    // Reports the background as erased, since paint_menu fills the whole client area itself.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(window, message, wParam, lParam);
}

void register_menu_class(const WindowManager& windows) {
    static bool registered = false;
    // The flag alone is not enough: it lasts as long as the process, so the class is also looked
    // up in `windows` and registered again when it is not there.
    if (registered && windows.find_class(kMenuClass))
        return;
    WNDCLASS menu_class{};
    menu_class.style = CS_SAVEBITS;
    menu_class.lpfnWndProc = MenuWindowProc;
    menu_class.lpszClassName = kMenuClass;
    RegisterClass(&menu_class);
    registered = true;
}

// Turns a height within the client area into an item index by adding up the rows, or -1 below the
// last one. In the nine-item menu the first separator covers 90 to 97, so y = 95 gives 5;
// separators are returned too, and the caller must refuse them.
int item_at(const Menu& menu, int y) {
    int top = 0;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        int bottom = top + item_height(menu.items[i]);
        if (y >= top && y < bottom)
            return static_cast<int>(i);
        top = bottom;
    }
    return -1;
}

// Moves to the next item that is not a separator, wrapping at both ends; greyed items are still
// visited. With nine items, going down from 4 skips the separator at 5 and returns 6. Adding
// `count` keeps the remainder from going negative. After `count` tries without a hit, or for an
// empty menu, `from` comes back.
int step(const Menu& menu, int from, int direction) {
    int count = static_cast<int>(menu.items.size());
    for (int tries = 0, i = from; tries < count; ++tries) {
        i = (i + direction + count) % count;
        if (menu.items[i].id)
            return i;
    }
    return from;
}

}  // namespace

HMENU MenuTable::system_menu(HWND window) {
    auto found = m_system_menus.find(window);
    if (found != m_system_menus.end())
        return found->second;
    const Window* w = m_windows.find(window);
    if (!w)
        return 0;
    Menu menu;
    // A window with a modal dialog frame gets only Move and Close.
    if (w->style & DS_MODALFRAME) {
        menu.items = {{SC_MOVE, "&Move", MF_ENABLED}, {SC_CLOSE, "&Close\tAlt+F4", MF_ENABLED}};
    } else {
        menu.items = {{SC_RESTORE, "&Restore", MF_GRAYED},
                      {SC_MOVE, "&Move", MF_ENABLED},
                      {SC_SIZE, "&Size", MF_GRAYED},
                      {SC_MINIMIZE, "Mi&nimize", MF_GRAYED},
                      {SC_MAXIMIZE, "Ma&ximize", MF_GRAYED},
                      {0, "", MF_ENABLED},
                      {SC_CLOSE, "&Close\tAlt+F4", MF_ENABLED},
                      {0, "", MF_ENABLED},
                      {SC_TASKLIST, "S&witch To...\tCtrl+Esc", MF_ENABLED}};
    }
    HMENU handle = m_next;
    m_next = static_cast<HMENU>(m_next + 2);
    m_menus.emplace(handle, std::move(menu));
    // Both maps gain their entries together here and lose them together in forget_window, so a
    // handle found through the window has its menu.
    m_system_menus.emplace(window, handle);
    return handle;
}

Menu* MenuTable::find(HMENU handle) {
    auto found = m_menus.find(handle);
    return found == m_menus.end() ? nullptr : &found->second;
}

int MenuTable::enable_item(HMENU handle, UINT id, UINT flags) {
    Menu* menu = find(handle);
    if (!menu)
        return -1;
    for (MenuItem& item : menu->items) {
        // Separators share the id 0, so a request for 0 matches nothing.
        if (item.id != id || !id)
            continue;
        int previous = static_cast<int>(item.flags & (MF_GRAYED | MF_DISABLED));
        // Only the two disabling bits are kept; flags without either of them enable the item.
        item.flags = flags & (MF_GRAYED | MF_DISABLED);
        return previous;
    }
    return -1;
}

// This does not create the menu: a window whose system menu has not been asked for yet gets true.
bool MenuTable::command_enabled(HWND window, UINT id) {
    auto found = m_system_menus.find(window);
    if (found == m_system_menus.end())
        return true;
    for (const MenuItem& item : m_menus[found->second].items)
        if (item.id == id)
            return item.enabled();
    return true;
}

void MenuTable::forget_window(HWND window) {
    auto found = m_system_menus.find(window);
    if (found == m_system_menus.end())
        return;
    m_menus.erase(found->second);
    m_system_menus.erase(found);
}

// Runs a nested message loop and returns once the menu has closed. The choice is only recorded
// during the loop and posted after the popup is gone.
void MenuTable::track_system_menu(HWND owner) {
    const Window* window = m_windows.find(owner);
    if (!window || g_open)
        return;
    Menu* menu = find(system_menu(owner));
    if (!menu)
        return;
    register_menu_class(m_windows);
    int height = 2;
    // The nine-item menu has seven rows of 18 and two separators of 8, which with the starting 2
    // makes 144.
    for (const MenuItem& item : menu->items) height += item_height(item);
    const int frame = window->frame_width();
    OpenMenu open{menu, -1};
    // Set before the popup exists, so that its first paint already finds the items.
    g_open = &open;
    HWND popup =
        CreateWindowEx(WS_EX_TOPMOST, kMenuClass, "", WS_POPUP | WS_BORDER,
                       window->rect.left + frame, window->rect.top + frame + kCaptionHeight,
                       kMenuMinWidth + 40, height, owner, 0, 0, nullptr);
    // The menu shows without taking the activation from its window.
    m_windows.show_window(popup, true, /*activate=*/false);
    UINT chosen = 0;
    bool done = false;
    // With the capture, mouse messages reach this loop even when the cursor is outside the popup,
    // which is how a click elsewhere closes it.
    HWND capture_before = m_windows.set_capture(popup);
    while (!done) {
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // This loop has taken WM_QUIT off the queue, so it is posted again with its exit code
            // for the outer loop to end on.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (m_hooks.filter(MSGF_MENU, msg))
            continue;
        // Ends the loop only for an enabled item with an id; on a separator, a greyed row or -1
        // the menu stays open.
        auto choose = [&](int index) {
            if (index < 0)
                return;
            const MenuItem& item = menu->items[index];
            if (item.id && item.enabled()) {
                chosen = item.id;
                done = true;
            }
        };
        switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (msg.wParam == VK_ESCAPE || msg.wParam == VK_MENU)
                    done = true;
                else if (msg.wParam == VK_DOWN)
                    open.selected = step(*menu, open.selected, 1);
                else if (msg.wParam == VK_UP)
                    open.selected = step(*menu, open.selected < 0 ? 0 : open.selected, -1);
                else if (msg.wParam == VK_RETURN)
                    choose(open.selected);
                else {
                    char letter =
                        static_cast<char>(std::tolower(static_cast<unsigned char>(msg.wParam)));
                    for (size_t i = 0; i < menu->items.size(); ++i)
                        if (menu->items[i].id && mnemonic_of(menu->items[i].text) == letter) {
                            open.selected = static_cast<int>(i);
                            choose(static_cast<int>(i));
                        }
                }
                InvalidateRect(popup, nullptr, TRUE);
                break;
            // Swallowed, so that keys released or typed while the menu is open do not reach the
            // window with the focus.
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
                break;
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP: {
                POINT at = m_queue.cursor();
                const Window* w = m_windows.find(popup);
                Rect client = w->client_rect();
                bool inside = client.contains(at.x, at.y);
                // Outside the popup the index is -1, which also clears the highlight.
                int index = inside ? item_at(*menu, at.y - client.top) : -1;
                if (open.selected != index) {
                    open.selected = index;
                    InvalidateRect(popup, nullptr, TRUE);
                }
                // Releasing the button over a row chooses it, while a release outside leaves the
                // menu open; only a press outside closes it.
                if (msg.message == WM_LBUTTONUP && inside)
                    choose(index);
                if (msg.message == WM_LBUTTONDOWN && !inside)
                    done = true;
                break;
            }
            default:
                // Other messages are dispatched as usual, so painting, the popup's own included,
                // goes on while the menu is open.
                TranslateMessage(&msg);
                DispatchMessage(&msg);
        }
    }
    // Cleared before `open` goes out of scope, and before the popup is destroyed, so no later
    // paint can follow a dead pointer.
    g_open = nullptr;
    m_windows.set_capture(capture_before);
    DestroyWindow(popup);
    // Messages dispatched in the loop may have destroyed the owner, so it is checked again.
    // Posting lets the command run after this function has cleaned up.
    if (chosen && IsWindow(owner))
        PostMessage(owner, WM_SYSCOMMAND, chosen, 0);
}

}  // namespace win16::detail
