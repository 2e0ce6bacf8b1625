// The control tests' parent window and script.
#include "control_fixture.h"

#include <cctype>
#include <map>
#include <stdexcept>

namespace morvelle::testing {

namespace {

// A key that neither the edit nor the button acts on, for typed punctuation.
constexpr uint16_t kVkPunctuation = 0xBA;

uint16_t key_of(char typed) {
    auto byte = static_cast<unsigned char>(typed);
    if (std::isalpha(byte) && byte < 0x80)
        return static_cast<uint16_t>(std::toupper(byte));
    if (std::isdigit(byte))
        return byte;
    if (typed == ' ')
        return VK_SPACE;
    return kVkPunctuation;
}

}  // namespace

ControlScreen::ControlScreen() : m_run(HeadlessRun::Options{kWidth, kHeight, 0}) {
    // Keeps the cursor away from the controls, so no movement lands on them by chance.
    m_run.platform().queue().set_cursor_pos(kWidth - 1, kHeight - 1);
    register_recorder();
    message_log().clear();
    m_parent = CreateWindowEx(0, "Recorder", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0,
                              0, nullptr);
    quit_when_idle(m_run);
    pump();
}

HWND ControlScreen::add(const char* class_name, const char* text, DWORD style, int id, int x, int y,
                        int width, int height) {
    HWND control = CreateWindowEx(0, class_name, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                                  height, m_parent, static_cast<HMENU>(id), 0, nullptr);
    pump();
    return control;
}

void ControlScreen::pump() {
    morvelle::testing::pump(m_run);
}

void ControlScreen::run_until(uint32_t time) {
    // A movement of the mouse where it is wakes the loop at that time, whatever timers run.
    POINT cursor;
    GetCursorPos(&cursor);
    m_run.mouse_move(time, cursor.x, cursor.y);
    MSG msg{};
    while (win16::detail::tick_before(GetTickCount(), time)) {
        if (!GetMessage(&msg, 0, 0, 0))
            return;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    pump();
}

void ControlScreen::click(uint32_t at, int x, int y) {
    m_run.button_down(at, x, y);
    m_run.button_up(at + 5, x, y);
}

uint32_t ControlScreen::type(uint32_t at, const std::string& keys) {
    static const std::map<std::string, uint16_t> kNamed = {
        {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},
        {"Down", VK_DOWN}, {"Home", VK_HOME},   {"End", VK_END},
        {"Back", VK_BACK}, {"Del", VK_DELETE},  {"Space", VK_SPACE},
    };
    for (size_t i = 0; i < keys.size(); ++i, at += 10) {
        if (keys[i] != '[') {
            m_run.press(at, key_of(keys[i]), keys[i]);
            continue;
        }
        size_t close = keys.find(']', i);
        if (close == std::string::npos)
            throw std::invalid_argument("unclosed key name: " + keys);
        std::string name = keys.substr(i + 1, close - i - 1);
        i = close;
        const bool shift = name.rfind("Shift+", 0) == 0;
        if (shift)
            name = name.substr(6);
        auto found = kNamed.find(name);
        if (found == kNamed.end())
            throw std::invalid_argument("unknown key: " + name);
        // Backspace and Space type their characters, as a real keyboard's do.
        const char typed = found->second == VK_BACK ? '\b' : found->second == VK_SPACE ? ' ' : 0;
        if (shift)
            m_run.key_down(at, VK_SHIFT);
        m_run.key_down(at + 1, found->second, typed);
        m_run.key_up(at + 2, found->second);
        if (shift)
            m_run.key_up(at + 3, VK_SHIFT);
    }
    return at;
}

std::vector<LoggedMessage> ControlScreen::commands() const {
    std::vector<LoggedMessage> found;
    for (const LoggedMessage& m : message_log())
        if (m.window == m_parent && m.message == WM_COMMAND)
            found.push_back(m);
    return found;
}

Pixel ControlScreen::pixel(int x, int y) const {
    return m_run.screen().pixel(x, y);
}

Ink ControlScreen::ink(int left, int top, int right, int bottom, Pixel background) const {
    Ink result;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (pixel(x, y) != background)
                result.add(x, y);
        }
    return result;
}

int ControlScreen::count(int left, int top, int right, int bottom, Pixel colour) const {
    int found = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) found += pixel(x, y) == colour ? 1 : 0;
    return found;
}

Selection selection_of(HWND edit) {
    auto packed = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    return Selection{LOWORD(packed), HIWORD(packed)};
}

}  // namespace morvelle::testing
