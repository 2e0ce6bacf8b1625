// Scenario runs on the headless display.
#include "support/headless_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kernel/startup.h"
#include "user/controls/controls.h"

namespace morvelle::testing {

// Builds a platform around a headless display and a virtual clock, and lets a test script input,
// start the linked program and read back its configuration. Construction keeps a separate copy of
// the desktop picture and makes a new configuration folder, which destruction removes. The input
// methods only schedule timed events on the display; they reach windows once a message loop runs,
// whether the program's own under run or one that the test drives.
Surface patterned_desktop(int width, int height) {
    Surface surface(width, height);
    // Each channel stays within 1 to 250, so none is 0 and none overflows a byte. Red is 250 at x
    // = 249 and wraps to 1 at x = 250, which still differs from its neighbour.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.set_pixel(
                x, y,
                win16::detail::rgb_pixel(static_cast<uint8_t>(1 + x % 250),
                                         static_cast<uint8_t>(1 + y % 250),
                                         static_cast<uint8_t>(1 + (x * 7 + y * 13) % 250)));
    return surface;
}

Surface plain_desktop(int width, int height, Pixel colour) {
    Surface surface(width, height);
    std::fill_n(surface.data(), surface.pixel_count(), colour);
    return surface;
}

HeadlessRun::HeadlessRun() : HeadlessRun(Options{}) {}

HeadlessRun::HeadlessRun(Options options)
    : HeadlessRun(options, patterned_desktop(options.width, options.height)) {}

// The clone is taken before the body moves `desktop` into the display, so m_desktop keeps the
// original picture while the program draws on the screen.
HeadlessRun::HeadlessRun(Options options, Surface desktop)
    : m_options(options), m_desktop(desktop.clone()) {
    auto display = std::make_unique<HeadlessDisplay>(std::move(desktop));
    // The pointer has to be taken here, because the move into the platform leaves `display` empty.
    // It does not own the display.
    m_display = display.get();
    m_platform = std::make_unique<Platform>(
        std::move(display), std::make_unique<win16::detail::VirtualClock>(options.clock));
    win16::detail::register_control_classes();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "morvelle-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name only after this
    // call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a test folder");
    m_config_dir = pattern;
    // The environment belongs to the whole process, so the run constructed last decides which
    // folder is named.
    setenv("MORVELLE_CONFIG_DIR", m_config_dir.c_str(), 1);
}

HeadlessRun::~HeadlessRun() {
    // The platform goes first, while its configuration folder still exists. The error_code
    // overload then keeps a failed removal from throwing out of the destructor.
    m_platform.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_config_dir, ignored);
}

void HeadlessRun::write_control_ini(const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the method returns. Earlier content is replaced.
    std::ofstream(m_config_dir / "control.ini", std::ios::binary) << text;
}

// A missing control.ini gives an empty string, the same as an empty file.
std::string HeadlessRun::read_control_ini() const {
    std::ifstream in(m_config_dir / "control.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void HeadlessRun::key_down(uint32_t at, uint16_t virtual_key, char character) {
    m_display->schedule(at, InputEvent{InputEvent::Kind::KeyDown, virtual_key, character});
}
void HeadlessRun::key_up(uint32_t at, uint16_t virtual_key) {
    m_display->schedule(at, InputEvent{InputEvent::Kind::KeyUp, virtual_key, 0});
}

// The returned time lets presses be chained: a press at 100 goes down at 100, up at 105 and
// returns 110 for the next one.
uint32_t HeadlessRun::press(uint32_t at, uint16_t virtual_key, char character) {
    key_down(at, virtual_key, character);
    key_up(at + 5, virtual_key);
    return at + 10;
}
void HeadlessRun::mouse_move(uint32_t at, int x, int y) {
    m_display->schedule(at, InputEvent{InputEvent::Kind::MouseMove, 0, 0, x, y});
}
void HeadlessRun::button_down(uint32_t at, int x, int y, int button) {
    m_display->schedule(at, InputEvent{InputEvent::Kind::ButtonDown, 0, 0, x, y, button});
}
void HeadlessRun::button_up(uint32_t at, int x, int y, int button) {
    m_display->schedule(at, InputEvent{InputEvent::Kind::ButtonUp, 0, 0, x, y, button});
}

void HeadlessRun::wheel(uint32_t at, int x, int y, int notches) {
    InputEvent event{InputEvent::Kind::Wheel, 0, 0, x, y, 0};
    event.wheel = notches;
    m_display->schedule(at, event);
}

int HeadlessRun::run(const std::string& command_line, bool previous_instance) {
    return win16::detail::run_program(*m_platform, command_line, previous_instance);
}

int HeadlessRun::run_saver_ticks(long ticks, std::function<void(long)> after_tick,
                                 long minute_every, std::function<void()> after_minute) {
    // Checked before saverSwitches[0] is read below, since a program without switches may have a
    // null table there.
    if (programDefinition.saverSwitchCount == 0)
        throw std::logic_error("the program linked in has no screen-saver command line");
    win16::detail::TickDriver driver(
        *m_platform,
        win16::detail::TickDriver::Options{programDefinition.drawTimer,
                                           programDefinition.minuteTimer, ticks, minute_every},
        std::move(after_tick), std::move(after_minute));
    return run(programDefinition.saverSwitches[0]);
}

}  // namespace morvelle::testing
