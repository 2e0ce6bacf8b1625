// Configuration mode on X11: each top-level window of the program (the dialogs, the message
// boxes, the help viewer) is an X window of exactly its size at its place on the root window,
// so that around them is the user's own desktop. The platform's screen is the root window's
// size, and a window's pixels are the part of the screen under it.
//
// What it does:
//  - draws the windows' own captions and asks the window manager for no decoration of its own
//    (Motif hints), which looks the same with a window manager and without one;
//  - marks an owned window transient for its owner's X window, so it stays in front of it;
//  - puts a dialog shown for the first time in the middle of the monitor that holds the
//    pointer (RandR or Xinerama monitors);
//  - leaves a caption drag to the window manager (_NET_WM_MOVERESIZE) when one supports it,
//    and follows where the window manager puts a window; without one the platform moves the
//    window and the X window follows;
//  - gives the keyboard focus to the X window of the platform's active window, delivers keys
//    from whichever of its windows has it, and tells the platform when another application
//    takes the keyboard and when it comes back;
//  - delivers the mouse at root-window coordinates, and the window manager's close as input;
//  - ends the run on a stop signal (DisplayStopped) and turns an X error into a DisplayFault.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"

struct _XDisplay;
struct _XIM;
struct _XIC;
union _XEvent;
struct _XImage;
struct _XGC;

namespace win16::detail {

class X11DialogDisplay final : public Display {
  public:
    // Opens $DISPLAY; `desktop(width, height)` gives the screen's first picture, which no one
    // sees but the windows drawn on it. Throws std::runtime_error when there is no display or
    // its pixels are not 32-bit true colour.
    explicit X11DialogDisplay(const std::function<Surface(int width, int height)>& desktop);
    ~X11DialogDisplay() override;
    X11DialogDisplay(const X11DialogDisplay&) = delete;
    X11DialogDisplay& operator=(const X11DialogDisplay&) = delete;

    Surface& screen() override { return m_screen; }
    void present(const std::vector<Rect>& changed) override;
    std::optional<InputEvent> poll_input(Clock& clock) override;
    void wait_for_input(Clock& clock, std::optional<uint32_t> deadline) override;
    ScreenPoint pointer_position() override;
    void move_pointer(int x, int y) override;
    void beep() override;
    void show_pointer(bool visible) override;
    std::vector<Rect> monitors() override;

    bool shows_top_levels() const override { return true; }
    void top_levels_changed(const std::vector<TopLevelWindow>& windows) override;
    std::optional<Rect> monitor_for_new_window() override;
    bool begin_window_move(uint16_t window, ScreenPoint at) override;

  private:
    struct NativeWindow {
        uint16_t handle = 0;
        unsigned long id = 0;  // the X window
        Rect rect;             // the platform's rectangle, which the pixels come from
        Rect placed;           // where the X window is, as last asked for or heard of
        std::string title;
        bool mapped = false;
    };

    void check_run();
    NativeWindow& create_window(const TopLevelWindow& window);
    void set_title(const NativeWindow& window, const std::string& title);
    void put(const NativeWindow& window, const Rect& area);
    void focus(NativeWindow& window);
    NativeWindow* find_by_id(unsigned long id);
    std::optional<InputEvent> translate(_XEvent& event);
    std::optional<InputEvent> key(_XEvent& event);
    std::optional<InputEvent> moved(NativeWindow& window);
    std::optional<InputEvent> focus_changed();
    bool window_manager_moves() const;
    unsigned long atom(const char* name) const;

    _XDisplay* m_display = nullptr;
    unsigned long m_root = 0;
    _XIM* m_input_method = nullptr;
    std::map<unsigned long, _XIC*> m_input_contexts;  // by X window
    Surface m_screen;
    _XImage* m_image = nullptr;  // over the screen's pixels
    _XGC* m_gc = nullptr;
    unsigned long m_blank_cursor = 0;
    std::vector<NativeWindow> m_windows;  // from the top of the stack down
    uint16_t m_active = 0;
    uint16_t m_focus_wanted = 0;        // the active window, focused once it is mapped
    std::optional<bool> m_have_focus;   // whether one of ours has the keyboard, once known
    std::deque<InputEvent> m_pending;   // input made up by the display itself
    std::optional<ScreenPoint> m_warp;  // where the pointer was moved to, until it comes back
    bool m_pointer_visible = true;
};

}  // namespace win16::detail
