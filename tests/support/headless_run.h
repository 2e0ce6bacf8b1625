// A whole run of the program on the headless display and a virtual clock, for scenario tests:
// a screen of any size showing a desktop picture, a fresh configuration folder, scripted input,
// and checks of the screen, the windows and control.ini. The program is whichever the test
// links, found by its programDefinition as the host finds it: the saver for the program's
// tests, tests/support/test_program.cpp for the platform's.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "display/headless/headless_display.h"
#include "display/headless/tick_driver.h"
#include "platform.h"

namespace morvelle::testing {

using win16::detail::HeadlessDisplay;
using win16::detail::InputEvent;
using win16::detail::Pixel;
using win16::detail::Platform;
using win16::detail::Surface;

// A desktop picture that no effect could leave unchanged by chance: every pixel differs from
// its neighbours and none is black.
Surface patterned_desktop(int width, int height);
// A desktop of one colour.
Surface plain_desktop(int width, int height, Pixel colour);

class HeadlessRun {
  public:
    struct Options {
        int width = 64;
        int height = 48;
        uint32_t clock = 0;  // what GetTickCount reads at the start
    };

    HeadlessRun();
    explicit HeadlessRun(Options options);
    HeadlessRun(Options options, Surface desktop);
    ~HeadlessRun();

    Platform& platform() { return *m_platform; }
    HeadlessDisplay& display() { return *m_display; }
    Surface& screen() { return m_display->screen(); }
    const Surface& desktop() const { return m_desktop; }

    const std::filesystem::path& config_dir() const { return m_config_dir; }
    void write_control_ini(const std::string& text);
    std::string read_control_ini() const;

    // Input arriving at a time on the virtual clock.
    void key_down(uint32_t at, uint16_t virtual_key, char character = 0);
    void key_up(uint32_t at, uint16_t virtual_key);
    // A key pressed at `at` and released 5 ms later; returns the time 10 ms after the press.
    uint32_t press(uint32_t at, uint16_t virtual_key, char character = 0);
    void mouse_move(uint32_t at, int x, int y);
    void button_down(uint32_t at, int x, int y, int button = 0);
    void button_up(uint32_t at, int x, int y, int button = 0);
    // The mouse wheel turned at (x, y) by `notches`, positive away from the user.
    void wheel(uint32_t at, int x, int y, int notches);

    // Runs the program's entry with this command line and returns its exit code.
    int run(const std::string& command_line, bool previous_instance = false);
    // Runs the program as a screen saver (its first saver command line) for `ticks` ticks of
    // its drawing timer; `after_tick` sees the screen after each one.
    int run_saver_ticks(long ticks, std::function<void(long)> after_tick = {},
                        long minute_every = 6000, std::function<void()> after_minute = {});

  private:
    Options m_options;
    Surface m_desktop;
    HeadlessDisplay* m_display = nullptr;
    std::unique_ptr<Platform> m_platform;
    std::filesystem::path m_config_dir;
};

}  // namespace morvelle::testing
