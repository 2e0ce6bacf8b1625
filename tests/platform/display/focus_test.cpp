// The focus going to another application and coming back, as the platform turns it into
// activation messages; and the first cursor position taken from the display.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/message_log.h"

using namespace morvelle::testing;
using win16::detail::InputEvent;

namespace {

HWND MakeWindow() {
    return CreateWindowEx(0, "Recorder", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 10, 0, 0, 0, nullptr);
}

void Pump() {
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

void Focus(HeadlessRun& run, InputEvent::Kind kind) {
    InputEvent event;
    event.kind = kind;
    run.display().schedule(0, event);
    Pump();
}

TEST(FocusTest, LosingTheFocusDeactivatesAndRegainingItActivatesAgain) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);
    register_recorder();
    HWND window = MakeWindow();
    Pump();
    ASSERT_EQ(GetActiveWindow(), window);
    message_log().clear();
    Focus(run, InputEvent::Kind::FocusLost);
    EXPECT_SEQUENCE(messages_of(window),
                    {{WM_NCACTIVATE, 0}, {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, 0}});
    EXPECT_EQ(GetActiveWindow(), 0);
    message_log().clear();
    Focus(run, InputEvent::Kind::FocusGained);
    EXPECT_SEQUENCE(messages_of(window, {WM_GETTEXT}),
                    {{WM_ACTIVATEAPP, 1}, {WM_NCACTIVATE, 1}, {WM_ACTIVATE, WA_ACTIVE}});
    EXPECT_EQ(GetActiveWindow(), window);
}

TEST(FocusTest, AWindowThatRefusesToLoseItsCaptionStaysActive) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);
    register_recorder([](const LoggedMessage& m) -> std::optional<LRESULT> {
        if (m.message == WM_NCACTIVATE && m.wParam == 0)
            return 0;
        return std::nullopt;
    });
    HWND window = MakeWindow();
    Pump();
    message_log().clear();
    Focus(run, InputEvent::Kind::FocusLost);
    EXPECT_SEQUENCE(messages_of(window), {{WM_NCACTIVATE, 0}});
    EXPECT_EQ(GetActiveWindow(), window);
    // Nothing was lost, so nothing comes back.
    message_log().clear();
    Focus(run, InputEvent::Kind::FocusGained);
    EXPECT_SEQUENCE(messages_of(window), {});
}

class PointerDisplay final : public win16::detail::Display {
  public:
    explicit PointerDisplay(win16::detail::ScreenPoint where) : m_screen(100, 80), m_where(where) {}
    Surface& screen() override { return m_screen; }
    void present(const std::vector<win16::detail::Rect>&) override {}
    std::optional<InputEvent> poll_input(win16::detail::Clock&) override { return std::nullopt; }
    void wait_for_input(win16::detail::Clock&, std::optional<uint32_t>) override {}
    win16::detail::ScreenPoint pointer_position() override { return m_where; }

  private:
    Surface m_screen;
    win16::detail::ScreenPoint m_where;
};

TEST(FocusTest, TheCursorStartsWhereTheDisplaysPointerIs) {
    struct Case {
        win16::detail::ScreenPoint where;
        int16_t x, y;
    } cases[] = {{{30, 40}, 30, 40}, {{-5, 200}, 0, 79}, {{150, 0}, 99, 0}};
    for (const Case& c : cases) {
        win16::detail::Platform platform(std::make_unique<PointerDisplay>(c.where),
                                         std::make_unique<win16::detail::VirtualClock>());
        POINT point{};
        GetCursorPos(&point);
        EXPECT_EQ(point.x, c.x);
        EXPECT_EQ(point.y, c.y);
    }
}

}  // namespace
