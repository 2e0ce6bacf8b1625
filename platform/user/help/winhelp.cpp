// WinHelp: our own help viewer. HELP_CONTEXT shows a topic of a help file (help_file.h) in a
// top-level window of its own, HELP_QUIT closes it.
//
// The viewer is an ordinary window, not a dialog: it runs under whatever loop takes messages,
// a modal dialog's included, since every loop dispatches to every window. There is at most one;
// a second HELP_CONTEXT shows its topic in the same window. The window is sized to its topic:
// a fixed width, and the height of the title, the text wrapped to that width and the Close
// button, up to the height of the screen (the text is cut below that).
//
// Sections: where help files are; the viewer window; WinHelp.
#include <win16.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "user/controls/controls.h"
#include "user/help/help_file.h"
#include "user/help/winhelp.h"
#include "user/window_manager.h"

#ifndef MORVELLE_INSTALLED_HELP_DIR
#error "MORVELLE_INSTALLED_HELP_DIR must name the installed data folder"
#endif
#ifndef MORVELLE_SOURCE_HELP_DIR
#error "MORVELLE_SOURCE_HELP_DIR must name the source tree's program/resources/help"
#endif

using namespace win16::detail;

namespace {

// --- Where help files are --------------------------------------------------------------------

// A name with a folder is used as it is. Otherwise the file is in $MORVELLE_HELP_DIR when that is
// set; else in the installed data folder when it is there; else in the source tree, so that a
// build that was never installed finds its help.
std::filesystem::path locate_help_file(std::string_view name) {
    if (name.find('/') != std::string_view::npos)
        return std::filesystem::path(name);
    if (const char* folder = std::getenv("MORVELLE_HELP_DIR"); folder && *folder)
        return std::filesystem::path(folder) / name;
    std::filesystem::path installed = std::filesystem::path(MORVELLE_INSTALLED_HELP_DIR) / name;
    std::error_code ignored;
    if (std::filesystem::exists(installed, ignored))
        return installed;
    return std::filesystem::path(MORVELLE_SOURCE_HELP_DIR) / name;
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

struct Viewer {
    HelpTopic topic;
    std::string text;  // the topic's paragraphs as DrawText takes them
    HFONT title_font = 0;
    HFONT text_font = 0;
    HWND close_button = 0;
    WindowManager* windows = nullptr;  // the window manager the viewer was shown by
    RECT title_rect{0, 0, 0, 0};  // client coordinates
    RECT text_rect{0, 0, 0, 0};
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

// Places the title, the text and the Close button for the viewer's topic, and returns the
// client height that holds them, at most `max_height`.
int lay_out(Viewer& viewer, int max_height) {
    HDC screen = GetDC(0);
    HGDIOBJ old_font = SelectObject(screen, viewer.title_font);
    const int right = kClientWidth - kMargin;
    RECT measured{kMargin, kMargin, to16(right), kMargin};
    // The heights are DrawText's answers: ints, where the rectangle's bottom is 16 bits.
    const int title_height =
        DrawText(screen, viewer.topic.title.c_str(), -1, &measured, DT_CALCRECT | kTextFormat);
    SelectObject(screen, viewer.text_font);
    measured = RECT{kMargin, 0, to16(right), 0};
    const int text_height = viewer.text.empty() ? 0
                                                : DrawText(screen, viewer.text.c_str(), -1,
                                                           &measured, DT_CALCRECT | kTextFormat);
    SelectObject(screen, old_font);
    ReleaseDC(0, screen);

    const int text_top = kMargin + title_height + kTitleGap;
    const int wanted = text_top + text_height + kMargin + kButtonHeight + kMargin;
    const int height = std::max(std::min(wanted, max_height), 0);
    const int button_top = height - kMargin - kButtonHeight;
    const int text_bottom =
        std::max(std::min(text_top + text_height, button_top - kMargin), text_top);
    viewer.title_rect =
        RECT{kMargin, kMargin, to16(right), to16(std::min(kMargin + title_height, text_bottom))};
    viewer.text_rect = RECT{kMargin, to16(text_top), to16(right), to16(text_bottom)};
    MoveWindow(viewer.close_button, kClientWidth - kMargin - kButtonWidth, button_top, kButtonWidth,
               kButtonHeight, TRUE);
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
    SelectObject(dc, viewer.text_font);
    place = viewer.text_rect;
    DrawText(dc, viewer.text.c_str(), -1, &place, kTextFormat);
    SelectObject(dc, old_font);
    EndPaint(window, &paint);
}

LRESULT CloseButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN))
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
        if (!viewer.close_button) {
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

// Beside the caller's window, on the right when there is room, else on the left; centred on the
// screen when there is no caller or no room. Always on the screen where it fits.
POINT place_for(const WindowManager& windows, HWND caller, int width, int height) {
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    int x = (screen_width - width) / 2, y = (screen_height - height) / 2;
    const HWND top = windows.exists(caller) ? windows.top_level_of(caller) : 0;
    if (const Window* beside = windows.find(top); beside && beside->visible) {
        if (beside->rect.right + kBesideGap + width <= screen_width)
            x = beside->rect.right + kBesideGap;
        else if (beside->rect.left - kBesideGap - width >= 0)
            x = beside->rect.left - kBesideGap - width;
        y = beside->rect.top;
    }
    x = std::max(std::min(x, screen_width - width), 0);
    y = std::max(std::min(y, screen_height - height), 0);
    return POINT{to16(x), to16(y)};
}

// The topic of a help file, or why there is none, said once on stderr.
bool read_topic(LPCSTR help_file, DWORD number, HelpTopic& topic) {
    if (!help_file || !*help_file) {
        std::fprintf(stderr, "WinHelp: no help file named\n");
        return false;
    }
    try {
        const std::filesystem::path path = locate_help_file(help_file);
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
