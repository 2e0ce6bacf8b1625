// The message queue: what GetMessage gives in which order, timers that coalesce, and the calls
// around messages.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/message_log.h"

using namespace morvelle::testing;

namespace {

// Needs register_recorder() to have run, since the class is looked up by name. The window covers x
// 0 to 19 and y 0 to 9 and is visible from the start, so a WM_PAINT is pending for it as soon as
// this returns.
HWND MakeWindow() {
    return CreateWindowEx(0, "Recorder", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 10, 0, 0, 0, nullptr);
}

// Takes the next message the way a program's loop does, without dispatching it.
MSG Next() {
    // GetMessage's result is dropped, so a WM_QUIT would come back as an ordinary message. Tests
    // that care about the end of the loop call GetMessage themselves.
    MSG msg{};
    GetMessage(&msg, 0, 0, 0);
    return msg;
}

TEST(MessagesTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);  // away from the window: no movement message
    register_recorder();
    HWND window = MakeWindow();
    SetTimer(window, 1, 10, nullptr);
    // Moves time past the 10 ms period before anything is read. The tick is then already due when
    // the posts are made, so the order below shows rank and not merely arrival.
    static_cast<win16::detail::VirtualClock&>(run.platform().clock()).advance(15);
    PostMessage(window, WM_USER, 1, 2);
    PostMessage(window, WM_USER + 1, 3, 4);
    EXPECT_EQ(Next().message, WM_USER);
    EXPECT_EQ(Next().message, WM_USER + 1);
    MSG paint = Next();
    EXPECT_EQ(paint.message, WM_PAINT);
    // The paint has to be dispatched before the timer can be seen: while the window stays invalid,
    // GetMessage would give WM_PAINT again.
    DispatchMessage(&paint);  // the recorder hands it to DefWindowProc, which validates
    MSG timer = Next();
    EXPECT_EQ(timer.message, WM_TIMER);
    EXPECT_EQ(timer.wParam, 1);
}

TEST(MessagesTest, PaintingErasesWithTheClassBrushOnce) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);
    register_recorder();
    HWND window = MakeWindow();
    MSG paint = Next();
    ASSERT_EQ(paint.message, WM_PAINT);
    // Drops what creation and activation logged, so that the sequence below holds the painting
    // alone.
    message_log().clear();
    DispatchMessage(&paint);
    // The erase follows WM_PAINT because it is sent from within the painting, when BeginPaint
    // runs, and not queued ahead of it.
    EXPECT_SEQUENCE(messages_of(window), {{WM_PAINT}, {WM_ERASEBKGND}});
    // The class brush is white; the screen under the window is white now.
    EXPECT_EQ(run.screen().pixel(0, 0), 0xFFFFFFu);
    // The last pixel inside the 20 by 10 window; (20, 10) below is the first one diagonally
    // outside, so the brush must stop at the edge.
    EXPECT_EQ(run.screen().pixel(19, 9), 0xFFFFFFu);
    EXPECT_NE(run.screen().pixel(20, 10), 0xFFFFFFu);
}

TEST(MessagesTest, LateTimerTicksCoalesceIntoOne) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);
    register_recorder();
    HWND window = MakeWindow();
    SetTimer(window, 5, 10, nullptr);
    auto& clock = static_cast<win16::detail::VirtualClock&>(run.platform().clock());
    // With a period of 10, ticks fell due at 10, 20 and so on up to 90, and none has been taken
    // yet.
    clock.advance(95);  // nine periods late
    MSG paint = Next();
    DispatchMessage(&paint);
    EXPECT_EQ(Next().message, WM_TIMER);
    // The next tick is one period on, not the eight that were missed.
    MSG msg = Next();
    EXPECT_EQ(msg.message, WM_TIMER);
    // The late tick is taken at 95, and the next is counted from there: 95 + 10 = 105. The clock
    // gets there by itself, as nothing else is waiting.
    EXPECT_EQ(msg.time, 105u);
}

// Ticks that each cost more than their period keep a timer always due; what they draw is still
// shown at least every 20 ms, and the ticks still come one at a time, without catching up.
TEST(MessagesTest, TicksSlowerThanTheirPeriodDoNotWithholdFrames) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);
    register_recorder();
    HWND window = MakeWindow();
    MSG paint = Next();
    DispatchMessage(&paint);
    // The timer callback is a plain function pointer, so its lambda can capture nothing; the
    // window reaches it through a static.
    static HWND drawn = 0;
    drawn = window;
    // Without a window the given id is ignored and the system picks one, returned here. The
    // callback advances the clock by 15 against a period of 10, so the next tick is due before the
    // current one has finished.
    UINT id = SetTimer(0, 0, 10, [](HWND, UINT, UINT, DWORD) {
        static_cast<win16::detail::VirtualClock&>(win16::detail::Platform::current().clock())
            .advance(15);
        HDC dc = GetDC(drawn);
        // Inverting changes the pixels on each tick, so there is something new to present each
        // time.
        PatBlt(dc, 0, 0, 4, 4, DSTINVERT);
        ReleaseDC(drawn, dc);
    });
    ASSERT_NE(id, 0);
    MSG first = Next();
    ASSERT_EQ(first.message, WM_TIMER);
    // One tick is run before the counts are read, so the measured stretch starts with a timer that
    // is already overdue.
    DispatchMessage(&first);
    const int presented_before = run.display().frames_presented();
    const uint32_t start = GetTickCount();
    for (int tick = 0; tick < 40; ++tick) {
        MSG msg = Next();
        ASSERT_EQ(msg.message, WM_TIMER);
        DispatchMessage(&msg);
    }
    const uint32_t spent = GetTickCount() - start;
    // Exactly 40 callbacks of 15 ms, 600 in all: had the loop waited for a tick even once, the sum
    // would be larger. At one frame per 20 ms that asks for at least 30 frames below.
    EXPECT_EQ(spent, 40u * 15);
    EXPECT_GE(run.display().frames_presented() - presented_before, static_cast<int>(spent / 20));
}

TEST(MessagesTest, VirtualClockJumpsToTheNextTimer) {
    HeadlessRun run;
    register_recorder();
    HWND window = MakeWindow();
    SetTimer(window, 1, 250, nullptr);
    MSG msg{};
    // The paint must be dispatched or it would keep coming back; other messages ahead of the timer
    // are simply passed over.
    do {
        msg = Next();
        if (msg.message == WM_PAINT) DispatchMessage(&msg);
    } while (msg.message != WM_TIMER);
    // The clock began at 0 and nobody advanced it here, so waiting in GetMessage itself moved it
    // to the due time.
    EXPECT_EQ(GetTickCount(), 250u);
}

TEST(MessagesTest, HostCanFireATimerEarly) {
    HeadlessRun run;
    register_recorder();
    HWND window = MakeWindow();
    SetTimer(window, 201, 60000, nullptr);
    SetTimer(window, 200, 10, nullptr);
    // Left alone, timer 200 would come first, at 10 ms. Firing 201 puts it ahead, and the tick
    // count of 0 below shows that no time had to pass for it.
    run.platform().timers().fire_now(201);
    MSG msg{};
    do {
        msg = Next();
        if (msg.message == WM_PAINT) DispatchMessage(&msg);
    } while (msg.message != WM_TIMER);
    EXPECT_EQ(msg.wParam, 201);
    EXPECT_EQ(GetTickCount(), 0u);
}

TEST(MessagesTest, TimerCallbackTakesTheTick) {
    HeadlessRun run;
    static int calls = 0;
    UINT id = SetTimer(0, 0, 10, [](HWND, UINT message, UINT, DWORD) {
        // Static for the same reason as any state used by a captureless callback; the message
        // check makes sure the callback is given WM_TIMER.
        if (message == WM_TIMER) ++calls;
    });
    ASSERT_NE(id, 0);
    MSG msg = Next();
    ASSERT_EQ(msg.message, WM_TIMER);
    DispatchMessage(&msg);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(KillTimer(0, id));
    // The first call removed the timer, so the same id no longer names one.
    EXPECT_FALSE(KillTimer(0, id));
}

TEST(MessagesTest, QuitComesAfterThePostedMessagesAndEndsTheLoop) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);
    register_recorder();
    HWND window = MakeWindow();
    PostMessage(window, WM_USER, 0, 0);
    // The window has not been painted yet, so a WM_PAINT is also pending; the quit still comes
    // ahead of it, right after the posted message.
    PostQuitMessage(7);
    EXPECT_EQ(Next().message, WM_USER);
    MSG msg{};
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    // The exit code given to PostQuitMessage travels in wParam.
    EXPECT_EQ(msg.wParam, 7);
}

TEST(MessagesTest, KeysGoToTheFocusAndTranslateIntoCharacters) {
    HeadlessRun run;
    register_recorder();
    HWND window = MakeWindow();
    run.key_down(0, 'Q', 'q');
    run.key_up(0, 'Q');
    // Alt is held from here on, which turns the X below into WM_SYSKEYDOWN and WM_SYSCHAR. Alt
    // itself gives a WM_SYSKEYDOWN but no character.
    run.key_down(0, VK_MENU);
    run.key_down(0, 'X', 'x');
    MSG msg{};
    std::vector<UINT> got;
    // The size is tested first, so no seventh message is asked for once the six expected ones are
    // in.
    while (got.size() < 6 && GetMessage(&msg, 0, 0, 0)) {
        if (msg.message == WM_PAINT || msg.message == WM_MOUSEMOVE) {
            DispatchMessage(&msg);
            continue;
        }
        EXPECT_EQ(msg.hwnd, window);
        got.push_back(msg.message);
        if (msg.message == WM_CHAR) {
            EXPECT_EQ(msg.wParam, 'q');
        }
        if (msg.message == WM_SYSCHAR) {
            EXPECT_EQ(msg.wParam, 'x');
        }
        // Queues the character message for a key press. It is read before the next key, which is
        // why WM_CHAR stands between WM_KEYDOWN and WM_KEYUP in the result.
        TranslateMessage(&msg);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYDOWN,
                                      WM_SYSCHAR}));
}

TEST(MessagesTest, SecondClickInTimeIsADoubleClickForClassesThatAskForIt) {
    HeadlessRun run;
    register_recorder();
    MakeWindow();
    run.button_down(0, 5, 5);
    run.button_up(10, 5, 5);
    // 100 ms after the first press and one pixel to the right: near enough in time and place to
    // pair with it.
    run.button_down(100, 6, 5);
    run.button_up(110, 6, 5);
    run.button_down(1000, 6, 5);  // too late for a double-click
    std::vector<UINT> got;
    MSG msg{};
    while (got.size() < 5 && GetMessage(&msg, 0, 0, 0)) {
        DispatchMessage(&msg);
        // The three left-button messages have consecutive numbers, down, up and double-click, so
        // the range leaves out mouse moves and paints.
        if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_LBUTTONDBLCLK)
            got.push_back(msg.message);
    }
    // The double-click takes the place of the second press rather than following it.
    EXPECT_EQ(got, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                      WM_LBUTTONUP, WM_LBUTTONDOWN}));
}

TEST(MessagesTest, RegisteredMessagesShareANumberPerTextWithoutRegardToCase) {
    HeadlessRun run;
    UINT first = RegisterWindowMessage("ScreenSaver.Morvelle");
    // Registered messages are numbered from 0xC000 up, clear of WM_USER and the numbers a program
    // picks itself.
    EXPECT_GE(first, 0xC000);
    EXPECT_EQ(RegisterWindowMessage("SCREENSAVER.MORVELLE"), first);
    EXPECT_NE(RegisterWindowMessage("Another"), first);
    EXPECT_EQ(RegisterWindowMessage(""), 0);
}

// A string that fills the buffer below to its last byte.
const STRINGRESOURCE kStrings[] = {{1001, "control"}};
const RESOURCEMODULE kResources = {kStrings, 1, nullptr, 0, nullptr, 0};

TEST(MessagesTest, StringsAndProcedureInstancesOfTheInstance) {
    HeadlessRun run;
    HINSTANCE instance = run.platform().modules().add_instance(kResources);
    char buffer[8];
    // The result leaves out the terminator: 7 characters plus the zero fill the 8 bytes.
    EXPECT_EQ(LoadString(instance, 1001, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "control");
    EXPECT_EQ(LoadString(instance, 4242, buffer, sizeof buffer), 0);
    // A missing string also empties the buffer, so the text of the earlier call does not linger.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(0x7777, 1001, buffer, sizeof buffer), 0);
    FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(&DefWindowProc), instance);
    EXPECT_NE(proc, nullptr);
    // Each MakeProcInstance is counted until its FreeProcInstance; the count must return to 0
    // below.
    EXPECT_EQ(run.platform().modules().live_proc_instances(), 1);
    FreeProcInstance(proc);
    EXPECT_EQ(run.platform().modules().live_proc_instances(), 0);
    EXPECT_EQ(MakeProcInstance(reinterpret_cast<FARPROC>(&DefWindowProc), 0x7777), nullptr);
    EXPECT_EQ(GetProcAddress(0, "RegisterPenApp"), nullptr);
}

}  // namespace
