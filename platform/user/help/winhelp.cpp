// WinHelp: our own help viewer. HELP_CONTEXT shows a topic of a help file (help_file.h) in a
// top-level window of its own, HELP_QUIT closes it.
//
// The viewer is an ordinary window, not a dialog: it runs under whatever loop takes messages,
// a modal dialog's included, since every loop dispatches to every window. There is at most one;
// a second HELP_CONTEXT shows its topic in the same window. The window is sized to its topic:
// a fixed width, and the height of the title, the text wrapped to that width and the Close
// button, up to the height of the screen. Text taller than that scrolls by lines: a scroll bar
// beside it, the arrow keys, PgUp and PgDn, Home and End, and the mouse wheel.
//
// Sections: where help files are; the viewer window; WinHelp.
#include "user/help/winhelp.h"

#include <win16.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "platform.h"
#include "user/controls/controls.h"
#include "user/help/help_file.h"
#include "user/window_manager.h"

#ifndef MORVELLE_INSTALLED_HELP_DIR
#error "MORVELLE_INSTALLED_HELP_DIR must name the installed data folder"
#endif

using namespace win16::detail;

namespace {

// --- Where help files are --------------------------------------------------------------------

// The folders a help file named without a folder is looked for in, in order. An explicit
// $MORVELLE_HELP_DIR is the only one while it is set, as a user who sets it expects. Otherwise the
// data folder beside the executable: share/morvelle in the executable's folder or the nearest one
// above it, which is <exe>/../share/morvelle once installed anywhere and the build's own copy in a
// build tree (the build puts it at <build>/share/morvelle); then the data folder of the prefix the
// program was built for.
std::vector<std::filesystem::path> help_folders() {
    if (const char* folder = std::getenv("MORVELLE_HELP_DIR"); folder && *folder)
        return {std::filesystem::path(folder)};
    std::vector<std::filesystem::path> folders;
    std::error_code failed;
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed)
        for (std::filesystem::path above = executable.parent_path();; above = above.parent_path()) {
            folders.push_back(above / "share" / "morvelle");
            if (above == above.parent_path())
                break;
        }
    folders.emplace_back(MORVELLE_INSTALLED_HELP_DIR);
    return folders;
}

// The file to read, or none, with `looked_in` naming the places tried. A name with a folder is
// used as it is.
std::optional<std::filesystem::path> locate_help_file(std::string_view name,
                                                      std::string& looked_in) {
    if (name.find('/') != std::string_view::npos)
        return std::filesystem::path(name);
    for (const std::filesystem::path& folder : help_folders()) {
        std::filesystem::path candidate = folder / name;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(candidate, ignored))
            return candidate;
        looked_in += (looked_in.empty() ? "" : ", ") + folder.string();
    }
    return std::nullopt;
}

// --- The viewer window -----------------------------------------------------------------------

constexpr char kViewerClass[] = "MorvelleHelp";
// The Close button: a push button that hands Esc and Enter to the viewer, as the viewer has no
// dialog manager to turn them into commands.
constexpr char kCloseClass[] = "MorvelleHelpClose";
constexpr int16_t kCloseId = IDCANCEL;
constexpr char kCaptionEnd[] = " - Help";
constexpr DWORD kViewerStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

constexpr int kClientWidth = 400;
constexpr int kMargin = 10;   // around the client area's contents
constexpr int kTitleGap = 8;  // between the title and the text
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 24;
constexpr int kBesideGap = 8;  // between the caller's window and the viewer placed beside it
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
// The era's help text: a normal 8-point face, and a larger bold one for the title.
constexpr int kTextHeight = -11;
constexpr int kTitleHeight = -16;
constexpr char kFaceName[] = "MS Sans Serif";
constexpr int kScrollBarWidth = 17;  // the system's scroll bar, its black lines included
constexpr int kScrollBarGap = 4;     // between the text and its scroll bar

struct Viewer {
    HelpTopic topic;
    std::string text;  // the topic's paragraphs as DrawText takes them
    HFONT title_font = 0;
    HFONT text_font = 0;
    HWND close_button = 0;
    HWND scroll_bar = 0;
    WindowManager* windows = nullptr;  // the window manager the viewer was shown by
    RECT title_rect{0, 0, 0, 0};       // client coordinates
    RECT text_rect{0, 0, 0, 0};
    // Scrolling, in lines of the text font: the whole text, what the text area shows, and the
    // first line it shows. The text scrolls when it has more lines than show.
    int line_height = 1;
    int lines = 0;
    int lines_shown = 0;
    int top_line = 0;

    int last_top_line() const { return std::max(lines - lines_shown, 0); }
};

// The state of each viewer window, from WM_CREATE to WM_NCDESTROY.
std::map<HWND, Viewer> g_viewers;

Viewer* viewer_of(HWND window) {
    auto found = g_viewers.find(window);
    return found == g_viewers.end() ? nullptr : &found->second;
}

HWND find_viewer(const WindowManager& windows) {
    const WindowClass* viewer_class = windows.find_class(kViewerClass);
    if (!viewer_class)
        return 0;
    for (HWND handle : windows.stacking()) {
        const Window* window = windows.find(handle);
        if (window && window->window_class == viewer_class && !window->destroying &&
            viewer_of(handle))
            return handle;
    }
    return 0;
}

HFONT make_font(int height, int weight) {
    LOGFONT request{};
    request.lfHeight = static_cast<int16_t>(height);
    request.lfWeight = static_cast<int16_t>(weight);
    std::snprintf(request.lfFaceName, LF_FACESIZE, "%s", kFaceName);
    return CreateFontIndirect(&request);
}

int16_t to16(int value) {
    return static_cast<int16_t>(
        std::clamp(value, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

// Windows below the viewer that lay under `area` paint again: what CS_SAVEBITS puts back is
// how they looked when the viewer came, and they may have changed since.
void refresh_below(WindowManager& windows, HWND viewer, const Rect& area) {
    for (HWND handle : windows.stacking()) {
        const Window* window = windows.find(handle);
        if (handle == viewer || !window || !window->visible || window->destroying)
            continue;
        if (!window->rect.intersect(area).empty())
            windows.invalidate_tree(handle, true);
    }
}

// The height of `text` wrapped to `width` in the context's font.
int text_height_at(HDC dc, const std::string& text, int width) {
    if (text.empty())
        return 0;
    RECT measured{kMargin, 0, to16(kMargin + width), 0};
    return DrawText(dc, text.c_str(), -1, &measured, DT_CALCRECT | kTextFormat);
}

// Places the title, the text, its scroll bar when it needs one and the Close button for the
// viewer's topic, and returns the client height that holds them, at most `max_height`.
int lay_out(Viewer& viewer, int max_height) {
    HDC screen = GetDC(0);
    HGDIOBJ old_font = SelectObject(screen, viewer.title_font);
    const int right = kClientWidth - kMargin;
    RECT measured{kMargin, kMargin, to16(right), kMargin};
    // The heights are DrawText's answers: ints, where the rectangle's bottom is 16 bits.
    const int title_height =
        DrawText(screen, viewer.topic.title.c_str(), -1, &measured, DT_CALCRECT | kTextFormat);
    SelectObject(screen, viewer.text_font);
    TEXTMETRIC metrics{};
    GetTextMetrics(screen, &metrics);
    viewer.line_height = std::max<int>(metrics.tmHeight, 1);
    const int text_top = kMargin + title_height + kTitleGap;
    const int room = std::max(max_height - text_top - kMargin - kButtonHeight - kMargin, 0);
    int text_right = right;
    int text_height = text_height_at(screen, viewer.text, text_right - kMargin);
    const bool scrolls = text_height > room;
    if (scrolls) {
        // Narrower for the scroll bar, so wrapped again; the area shows whole lines.
        text_right = right - kScrollBarWidth - kScrollBarGap;
        text_height = text_height_at(screen, viewer.text, text_right - kMargin);
    }
    SelectObject(screen, old_font);
    ReleaseDC(0, screen);

    viewer.lines = (text_height + viewer.line_height - 1) / viewer.line_height;
    viewer.lines_shown = scrolls ? room / viewer.line_height : viewer.lines;
    viewer.top_line = std::min(viewer.top_line, viewer.last_top_line());
    const int shown_height = scrolls ? viewer.lines_shown * viewer.line_height : text_height;
    const int wanted = text_top + shown_height + kMargin + kButtonHeight + kMargin;
    const int height = std::max(std::min(wanted, max_height), 0);
    const int button_top = height - kMargin - kButtonHeight;
    const int text_bottom =
        std::max(std::min(text_top + shown_height, button_top - kMargin), text_top);
    viewer.title_rect =
        RECT{kMargin, kMargin, to16(right), to16(std::min(kMargin + title_height, text_bottom))};
    viewer.text_rect = RECT{kMargin, to16(text_top), to16(text_right), to16(text_bottom)};
    MoveWindow(viewer.close_button, kClientWidth - kMargin - kButtonWidth, button_top, kButtonWidth,
               kButtonHeight, TRUE);
    if (scrolls) {
        MoveWindow(viewer.scroll_bar, right - kScrollBarWidth, text_top, kScrollBarWidth,
                   text_bottom - text_top, FALSE);
        SetScrollRange(viewer.scroll_bar, SB_CTL, 0, viewer.last_top_line(), FALSE);
        SetScrollPos(viewer.scroll_bar, SB_CTL, viewer.top_line, FALSE);
    }
    ShowWindow(viewer.scroll_bar, scrolls ? SW_SHOWNORMAL : SW_HIDE);
    return height;
}

void paint(HWND window, const Viewer& viewer) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old_font = SelectObject(dc, viewer.title_font);
    RECT place = viewer.title_rect;
    DrawText(dc, viewer.topic.title.c_str(), -1, &place, kTextFormat);
    SelectObject(dc, old_font);
    // The text is drawn whole into a bitmap of the text area, moved up by the lines scrolled
    // past, so that nothing of it lands above the area.
    const int width = viewer.text_rect.right - viewer.text_rect.left;
    const int height = viewer.text_rect.bottom - viewer.text_rect.top;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1));
    if (memory && bitmap) {
        HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
        RECT area{0, 0, to16(width), to16(height)};
        HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FillRect(memory, &area, background);
        DeleteObject(background);
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ old_text_font = SelectObject(memory, viewer.text_font);
        RECT text{0, to16(-viewer.top_line * viewer.line_height), to16(width), to16(height)};
        DrawText(memory, viewer.text.c_str(), -1, &text, kTextFormat);
        SelectObject(memory, old_text_font);
        BitBlt(dc, viewer.text_rect.left, viewer.text_rect.top, width, height, memory, 0, 0,
               SRCCOPY);
        SelectObject(memory, old_bitmap);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    EndPaint(window, &paint);
}

// Shows the text from `line` on, within what there is to show.
void scroll_to(HWND window, Viewer& viewer, int line) {
    line = std::clamp(line, 0, viewer.last_top_line());
    if (line == viewer.top_line)
        return;
    viewer.top_line = line;
    SetScrollPos(viewer.scroll_bar, SB_CTL, line, TRUE);
    InvalidateRect(window, &viewer.text_rect, FALSE);
}

// Where a scroll code takes the text; `thumb` is the scroll bar's position for its codes.
int line_for(const Viewer& viewer, WPARAM code, int thumb) {
    switch (code) {
        case SB_LINEUP:
            return viewer.top_line - 1;
        case SB_LINEDOWN:
            return viewer.top_line + 1;
        case SB_PAGEUP:
            return viewer.top_line - std::max(viewer.lines_shown - 1, 1);
        case SB_PAGEDOWN:
            return viewer.top_line + std::max(viewer.lines_shown - 1, 1);
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            return viewer.last_top_line();
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            return thumb;
        default:
            return viewer.top_line;
    }
}

// The keys that scroll the text, as the scroll codes they stand for; -1 for any other key.
int scroll_code_of_key(WPARAM key) {
    switch (key) {
        case VK_UP:
            return static_cast<int>(SB_LINEUP);
        case VK_DOWN:
            return static_cast<int>(SB_LINEDOWN);
        case VK_PRIOR:
            return static_cast<int>(SB_PAGEUP);
        case VK_NEXT:
            return static_cast<int>(SB_PAGEDOWN);
        case VK_HOME:
            return static_cast<int>(SB_TOP);
        case VK_END:
            return static_cast<int>(SB_BOTTOM);
        default:
            return -1;
    }
}

LRESULT CloseButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN &&
        (wParam == VK_ESCAPE || wParam == VK_RETURN || scroll_code_of_key(wParam) >= 0))
        return SendMessage(GetParent(button), message, wParam, lParam);
    return controls::ButtonProc(button, message, wParam, lParam);
}

LRESULT ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        Viewer viewer;
        viewer.title_font = make_font(kTitleHeight, FW_BOLD);
        viewer.text_font = make_font(kTextHeight, FW_NORMAL);
        viewer.close_button = CreateWindowEx(
            0, kCloseClass, "Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0,
            kButtonWidth, kButtonHeight, window, static_cast<HMENU>(kCloseId), 0, nullptr);
        viewer.scroll_bar = CreateWindowEx(0, "scrollbar", "", WS_CHILD | SBS_VERT, 0, 0,
                                           kScrollBarWidth, 0, window, 0, 0, nullptr);
        if (!viewer.close_button || !viewer.scroll_bar) {
            DeleteObject(viewer.title_font);
            DeleteObject(viewer.text_font);
            return -1;
        }
        SendMessage(viewer.close_button, WM_SETFONT, viewer.text_font, 0);
        g_viewers[window] = std::move(viewer);
        return 0;
    }
    Viewer* viewer = viewer_of(window);
    if (!viewer)
        return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            paint(window, *viewer);
            return 0;
        case WM_ACTIVATE:
            // The keyboard goes to the Close button, which shows it has it.
            if (wParam != WA_INACTIVE)
                SetFocus(viewer->close_button);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_RETURN)
                PostMessage(window, WM_CLOSE, 0, 0);
            else if (const int code = scroll_code_of_key(wParam); code >= 0)
                scroll_to(window, *viewer, line_for(*viewer, static_cast<WPARAM>(code), 0));
            return 0;
        case WM_VSCROLL:
            scroll_to(window, *viewer,
                      line_for(*viewer, wParam, LOWORD(static_cast<DWORD>(lParam))));
            return 0;
        case WM_COMMAND:
            // Closing waits for the loop, so the button is not destroyed inside its own click.
            if (wParam == kCloseId && HIWORD(static_cast<DWORD>(lParam)) == BN_CLICKED)
                PostMessage(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_DESTROY:
            if (viewer->windows)
                if (const Window* self = viewer->windows->find(window))
                    refresh_below(*viewer->windows, window, self->rect);
            return 0;
        case WM_NCDESTROY:
            DeleteObject(viewer->title_font);
            DeleteObject(viewer->text_font);
            g_viewers.erase(window);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

bool register_classes(const WindowManager& windows) {
    if (windows.find_class(kViewerClass))
        return true;
    WNDCLASS close_class{};
    close_class.lpfnWndProc = CloseButtonProc;
    close_class.lpszClassName = kCloseClass;
    if (!windows.find_class(kCloseClass) && !RegisterClass(&close_class))
        return false;
    WNDCLASS viewer_class{};
    // The screen under the viewer is put back when it goes, as the desktop may have no window
    // to paint it again.
    viewer_class.style = CS_SAVEBITS;
    viewer_class.lpfnWndProc = ViewerProc;
    viewer_class.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    viewer_class.lpszClassName = kViewerClass;
    return RegisterClass(&viewer_class) != 0;
}

// The monitor that shows the most of `area`; the primary (the first) when none shows any.
Rect monitor_showing(const std::vector<Rect>& monitors, const Rect& area) {
    const Rect* best = &monitors.front();
    int64_t most = 0;
    for (const Rect& monitor : monitors) {
        const int64_t shown = monitor.intersect(area).area();
        if (shown > most) {
            most = shown;
            best = &monitor;
        }
    }
    return *best;
}

// Beside the caller's window on the monitor that shows it, on the right when there is room,
// else on the left; centred on that monitor when there is no room, and on the one dialogs open
// on (else the screen) when there is no caller. Always on that monitor where it fits, so that
// on two monitors it never straddles their seam.
POINT place_for(const WindowManager& windows, HWND caller, int width, int height) {
    Display& display = Platform::current().display();
    const HWND top = windows.exists(caller) ? windows.top_level_of(caller) : 0;
    const Window* beside = windows.find(top);
    if (beside && !beside->visible)
        beside = nullptr;
    const std::vector<Rect> monitors = display.monitors();
    const Rect monitor = beside && !monitors.empty()
                             ? monitor_showing(monitors, beside->rect)
                             : display.monitor_for_new_window().value_or(display.screen().bounds());
    int x = monitor.left + (monitor.width() - width) / 2;
    int y = monitor.top + (monitor.height() - height) / 2;
    if (beside) {
        if (beside->rect.right + kBesideGap + width <= monitor.right)
            x = beside->rect.right + kBesideGap;
        else if (beside->rect.left - kBesideGap - width >= monitor.left)
            x = beside->rect.left - kBesideGap - width;
        y = beside->rect.top;
    }
    x = std::max(std::min(x, monitor.right - width), monitor.left);
    y = std::max(std::min(y, monitor.bottom - height), monitor.top);
    return POINT{to16(x), to16(y)};
}

// The topic of a help file, or why there is none, said once on stderr.
bool read_topic(LPCSTR help_file, DWORD number, HelpTopic& topic) {
    if (!help_file || !*help_file) {
        std::fprintf(stderr, "WinHelp: no help file named\n");
        return false;
    }
    try {
        std::string looked_in;
        const std::optional<std::filesystem::path> located = locate_help_file(help_file, looked_in);
        if (!located) {
            std::fprintf(stderr, "WinHelp: help file \"%s\" not found; looked in %s\n", help_file,
                         looked_in.c_str());
            return false;
        }
        const std::filesystem::path& path = *located;
        const HelpFile file = HelpFile::load(path);
        const HelpTopic* found = file.find(number);
        if (!found) {
            std::fprintf(stderr, "WinHelp: help file \"%s\" has no topic %lu\n",
                         path.string().c_str(), static_cast<unsigned long>(number));
            return false;
        }
        topic = *found;
        return true;
    } catch (const HelpFileError& error) {
        std::fprintf(stderr, "WinHelp: %s\n", error.what());
        return false;
    }
}

bool show_topic(WindowManager& windows, HWND caller, LPCSTR help_file, DWORD number) {
    HelpTopic topic;
    if (!read_topic(help_file, number, topic))
        return false;

    HWND window = find_viewer(windows);
    const bool fresh = window == 0;
    if (fresh) {
        if (!register_classes(windows))
            return false;
        window = CreateWindowEx(0, kViewerClass, "", kViewerStyle, 0, 0, 0, 0, 0, 0, 0, nullptr);
        if (!window)
            return false;
    }
    Viewer* viewer = viewer_of(window);
    if (!viewer)
        return false;
    viewer->windows = &windows;
    viewer->topic = std::move(topic);
    viewer->top_line = 0;
    viewer->text = viewer->topic.text();
    SetWindowText(window, (viewer->topic.title + kCaptionEnd).c_str());

    // The frame and caption go around the client area the topic needs.
    const Window* self = windows.find(window);
    const int frame = self->frame_width();
    const int caption = self->has_caption() ? kCaptionHeight : 0;
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    const int client_height = lay_out(*viewer, screen_height - 2 * frame - caption);
    const int width = kClientWidth + 2 * frame;
    const int height = client_height + 2 * frame + caption;

    // The button takes the focus before the viewer paints: a button repaints itself at once
    // when it gains the focus, and the viewer's background would cover that.
    if (fresh) {
        const POINT at = place_for(windows, caller, width, height);
        MoveWindow(window, at.x, at.y, width, height, FALSE);
        SetFocus(viewer->close_button);
        ShowWindow(window, SW_SHOWNORMAL);
    } else {
        // It stays where the user left it, moved up only as far as its new height needs.
        const Rect before = self->rect;
        const int y = std::max(std::min<int>(before.top, screen_height - height), 0);
        MoveWindow(window, before.left, y, width, height, TRUE);
        refresh_below(windows, window, before);
        SetFocus(viewer->close_button);
        InvalidateRect(window, nullptr, TRUE);
        InvalidateRect(viewer->close_button, nullptr, TRUE);
    }
    return IsWindow(window) && IsWindowVisible(window);
}

}  // namespace

// --- WinHelp ---------------------------------------------------------------------------------

namespace win16::detail {

BOOL win_help(WindowManager& windows, HWND window, LPCSTR helpFile, UINT command, DWORD data) {
    switch (command) {
        case HELP_CONTEXT:
            return show_topic(windows, window, helpFile, data) ? TRUE : FALSE;
        case HELP_QUIT:
            if (HWND viewer = find_viewer(windows))
                DestroyWindow(viewer);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace win16::detail
