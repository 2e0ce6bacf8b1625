// A parent window on the headless screen for the control tests: a white Recorder popup at the
// top-left corner, controls as its children, scripted input and a message loop, and a few
// readings of the screen.
#pragma once

#include <win16.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/message_log.h"
#include "support/window_lookup.h"

namespace morvelle::testing {

// Where the ink of something drawn lies: the smallest rectangle holding every pixel that is
// not the background, empty when there is none.
struct Ink {
    int left = 0, top = 0, right = 0, bottom = 0;
    int count = 0;
    bool empty() const { return count == 0; }
    // Takes in one more pixel.
    void add(int x, int y) {
        if (count == 0) {
            left = x, top = y, right = x + 1, bottom = y + 1;
        } else {
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
        }
        ++count;
    }
};

class ControlScreen {
  public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 120;

    ControlScreen();

    HeadlessRun& run() { return m_run; }
    HWND parent() const { return m_parent; }

    // A child control, in the parent's client coordinates (the screen's, as the parent is at
    // the origin with no frame), painted before this returns.
    HWND add(const char* class_name, const char* text, DWORD style, int id, int x, int y, int width,
             int height);

    // Runs the message loop until the script is done and nothing waits to be taken.
    void pump();
    // Runs the message loop until the clock reads `time`.
    void run_until(uint32_t time);

    // Input at times on the virtual clock.
    void click(uint32_t at, int x, int y);
    // Types `keys` one key every 10 ms from `at`: characters, or [Left], [Right], [Up], [Down],
    // [Home], [End], [Back], [Del], [Space], each of them also as [Shift+...]. Returns the time
    // after the last key.
    uint32_t type(uint32_t at, const std::string& keys);

    // The WM_COMMAND messages the parent received, in order.
    std::vector<LoggedMessage> commands() const;

    Pixel pixel(int x, int y) const;
    // The ink inside a screen rectangle: the pixels that differ from `background`.
    Ink ink(int left, int top, int right, int bottom, Pixel background) const;
    // How many pixels of a screen rectangle are of exactly this colour.
    int count(int left, int top, int right, int bottom, Pixel colour) const;

  private:
    mutable HeadlessRun m_run;  // reading the screen changes nothing
    HWND m_parent = 0;
};

// The selection of an edit control.
struct Selection {
    int start;
    int end;
    bool operator==(const Selection&) const = default;
};
Selection selection_of(HWND edit);

}  // namespace morvelle::testing
