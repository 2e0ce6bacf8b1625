// The help viewer on the headless screen: a folder of help files that $MORVELLE_HELP_DIR names,
// holding test.hlp with a short and a long topic, and readings of the viewer's window and text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <win16.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/headless_run.h"
#include "support/window_lookup.h"

namespace morvelle::testing {

// Eighty words make a paragraph that no 400-pixel line holds.
inline std::string long_paragraph() {
    std::string text;
    for (int i = 0; i < 80; ++i) text += (i % 10 == 9 ? "password\n" : "words ");
    return text;
}

inline const std::string kTestHelp =
    "; the viewer's test topics\n"
    "#1 Short Topic\n"
    "A few words.\n"
    "\n"
    "#2 Long Topic\n" +
    long_paragraph() +
    "\n"
    "The last paragraph.\n";

inline RECT window_rect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

inline RECT client_on_screen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return RECT{origin.x, origin.y, static_cast<int16_t>(origin.x + client.right),
                static_cast<int16_t>(origin.y + client.bottom)};
}

inline bool intersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class HelpScreen {
  public:
    explicit HelpScreen(int width = 640, int height = 480)
        : m_run(HeadlessRun::Options{width, height, 0}) {
        // Keeps the cursor off the viewer, so no movement lands on it by chance.
        m_run.platform().queue().set_cursor_pos(width - 1, height - 1);
        quit_when_idle(m_run);
        m_folder = m_run.config_dir() / "help";
        std::filesystem::create_directory(m_folder);
        setenv("MORVELLE_HELP_DIR", m_folder.c_str(), 1);
        write("test.hlp", kTestHelp);
    }
    ~HelpScreen() { unsetenv("MORVELLE_HELP_DIR"); }

    HeadlessRun& run() { return m_run; }
    const std::filesystem::path& folder() const { return m_folder; }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }

    std::vector<HWND> top_levels() { return m_run.platform().windows().stacking(); }

    // HELP_CONTEXT for a topic of test.hlp, then the loop until all is painted; the window
    // that it added, 0 when it added none.
    HWND open(DWORD topic, HWND caller = 0) {
        const std::vector<HWND> before = top_levels();
        EXPECT_NE(WinHelp(caller, "test.hlp", HELP_CONTEXT, topic), 0) << "topic " << topic;
        pump();
        HWND added = 0;
        for (HWND handle : top_levels())
            if (std::find(before.begin(), before.end(), handle) == before.end()) {
                EXPECT_EQ(added, 0) << "more than one window was added";
                added = handle;
            }
        return added;
    }

    void pump() { morvelle::testing::pump(m_run); }

    void click(uint32_t at, int x, int y) {
        m_run.mouse_move(at, x, y);
        m_run.button_down(at + 1, x, y);
        m_run.button_up(at + 6, x, y);
    }

    // The viewer's one child.
    HWND close_button(HWND viewer) {
        const auto children = m_run.platform().windows().children_of(viewer);
        return children.size() == 1 ? children.front() : 0;
    }

    // The runs of rows of the viewer's client area, the Close button's rows left out, that
    // hold pixels of the text colour: one for each line of text shown.
    std::vector<std::pair<int, int>> text_lines(HWND viewer) {
        const RECT client = client_on_screen(viewer);
        const RECT button = window_rect(close_button(viewer));
        const Pixel ink = screen_pixel(GetSysColor(COLOR_WINDOWTEXT));
        std::vector<std::pair<int, int>> lines;
        bool in_line = false;
        for (int y = client.top; y < std::min<int>(client.bottom, button.top); ++y) {
            bool inked = false;
            for (int x = client.left; x < client.right && !inked; ++x)
                inked = m_run.screen().pixel(x, y) == ink;
            if (inked && !in_line)
                lines.push_back({y, y + 1});
            if (inked)
                lines.back().second = y + 1;
            in_line = inked;
        }
        return lines;
    }

    // Whether a push button is drawn there: mostly its face, with the ink of its label.
    bool shows_button(HWND button) {
        const RECT r = window_rect(button);
        const Pixel face = screen_pixel(GetSysColor(COLOR_BTNFACE));
        const Pixel ink = screen_pixel(GetSysColor(COLOR_BTNTEXT));
        int faces = 0, inks = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                faces += m_run.screen().pixel(x, y) == face;
                inks += m_run.screen().pixel(x, y) == ink;
            }
        return faces * 2 > (r.right - r.left) * (r.bottom - r.top) && inks > 10;
    }

    // How many pixels inside `area` differ from the desktop picture.
    int changed_from_desktop(const RECT& area) {
        int changed = 0;
        for (int y = std::max<int>(area.top, 0);
             y < std::min<int>(area.bottom, m_run.screen().height()); ++y)
            for (int x = std::max<int>(area.left, 0);
                 x < std::min<int>(area.right, m_run.screen().width()); ++x)
                changed += m_run.screen().pixel(x, y) != m_run.desktop().pixel(x, y);
        return changed;
    }
    // The same for everything outside `area`.
    int changed_outside(const RECT& area) {
        const int w = m_run.screen().width(), h = m_run.screen().height();
        int changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside =
                    x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                changed += !inside && m_run.screen().pixel(x, y) != m_run.desktop().pixel(x, y);
            }
        return changed;
    }

  private:
    HeadlessRun m_run;
    std::filesystem::path m_folder;
};

}  // namespace morvelle::testing
