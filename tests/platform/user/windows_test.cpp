// Windows: creation before showing, activation and its refusal, destruction, classes.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/message_log.h"

using namespace morvelle::testing;

namespace {

// The class must be registered beforehand. Only the style has to be given; the extended style
// comes last because few callers need it.
HWND MakeWindow(DWORD style, int x = 0, int y = 0, int w = 20, int h = 10, DWORD ex = 0) {
    return CreateWindowEx(ex, "Recorder", "title", style, x, y, w, h, 0, 0, 0, nullptr);
}

TEST(WindowsTest, CreateSendsCreateBeforeTheWindowIsShownAndActivated) {
    HeadlessRun run;
    // Starts as true so that the test fails if the handler never sees WM_CREATE.
    bool visible_during_create = true;
    // An empty optional leaves the message to the recorder's usual handling, while a value becomes
    // the answer to it.
    register_recorder([&](const LoggedMessage& m) -> std::optional<LRESULT> {
        if (m.message == WM_CREATE)
            visible_during_create = (GetWindowLong(m.window, GWL_STYLE) & WS_VISIBLE) != 0;
        return std::nullopt;
    });
    HWND window = MakeWindow(WS_POPUP | WS_VISIBLE);
    ASSERT_NE(window, 0);
    EXPECT_FALSE(visible_during_create);
    // WM_ACTIVATEAPP appears because no window of the program was active before. The caption, the
    // activation and the focus then follow in that order.
    EXPECT_SEQUENCE(messages_of(window), {{WM_CREATE},
                                          {WM_SHOWWINDOW, 1},
                                          {WM_ACTIVATEAPP, 1},
                                          {WM_NCACTIVATE, 1},
                                          {WM_ACTIVATE, WA_ACTIVE},
                                          {WM_SETFOCUS}});
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
}

TEST(WindowsTest, CreateAnsweredWithMinusOneFailsAndDestroysTheWindow) {
    HeadlessRun run;
    register_recorder([](const LoggedMessage& m) -> std::optional<LRESULT> {
        if (m.message == WM_CREATE)
            return -1;
        return std::nullopt;
    });
    EXPECT_EQ(MakeWindow(WS_POPUP | WS_VISIBLE), 0);
    // The whole log is read because the failed call returns no handle to filter by. There is no
    // WM_SHOWWINDOW: creation stops before the window is shown.
    EXPECT_SEQUENCE(message_log(), {{WM_CREATE}, {WM_DESTROY}, {WM_NCDESTROY}});
    EXPECT_TRUE(run.platform().windows().stacking().empty());
}

TEST(WindowsTest, UnknownClassGivesNoWindow) {
    HeadlessRun run;
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
}

TEST(WindowsTest, ClassNamesAreTakenOnceWithoutRegardToCase) {
    HeadlessRun run;
    register_recorder();
    WNDCLASS again{};
    again.lpfnWndProc = DefWindowProc;
    again.lpszClassName = "RECORDER";
    // The recorder class already holds this name in other letter case, so the second registration
    // is refused.
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_NE(MakeWindow(WS_POPUP), 0) << "found without regard to case";
}

TEST(WindowsTest, ClassNamesAndRegisteredMessagesMatchLetterCaseAsLstrcmpi) {
    // Code page 1252 texts: the accented capitals and the letters at 0x8A-0x9F fold to their
    // small forms; the multiplication and division signs are not letters.
    struct Case {
        const char* registered;
        const char* asked;
        bool same;
    } cases[] = {
        {"\xC9t\xE9", "\xE9T\xC9", true},  // Été, éTÉ
        {"\x8Cuvre", "\x9CUVRE", true},    // Œuvre, œUVRE
        {"\x9F", "\xFF", true},            // Ÿ, ÿ
        {"\xD7", "\xF7", false},           // ×, ÷
        {"\xC0", "\xE1", false},           // À, á
    };
    // A fresh run for each pair, so that classes registered for one cannot be found by the next.
    for (const Case& c : cases) {
        HeadlessRun run;
        // Settles first that lstrcmpi gives the expected answer; the class and message lookups
        // below are then held to the same one. A fixed offset would not do for folding: 0xC9 and
        // 0xE9 lie 0x20 apart, 0x8C and 0x9C only 0x10, while 0xD7 and 0xF7 are 0x20 apart and
        // still must not match.
        ASSERT_EQ(lstrcmpi(c.registered, c.asked) == 0, c.same) << c.asked;
        WNDCLASS window_class{};
        window_class.lpfnWndProc = DefWindowProc;
        window_class.lpszClassName = c.registered;
        ASSERT_NE(RegisterClass(&window_class), 0);
        EXPECT_EQ(CreateWindowEx(0, c.asked, "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr) != 0,
                  c.same)
            << c.asked;
        window_class.lpszClassName = c.asked;
        // Registration fails exactly when the two names count as one, so a result of 0 is expected
        // for the matching pairs.
        EXPECT_EQ(RegisterClass(&window_class) == 0, c.same) << c.asked;
        EXPECT_EQ(RegisterWindowMessage(c.registered) == RegisterWindowMessage(c.asked), c.same)
            << c.asked;
    }
}

TEST(WindowsTest, WindowAnsweringZeroToLosingItsCaptionKeepsTheActivation) {
    HeadlessRun run;
    // Stays 0 until the first window has been created, so the handler refuses nothing during that
    // creation. It is captured by reference and takes effect with the assignment below.
    HWND stubborn = 0;
    register_recorder([&](const LoggedMessage& m) -> std::optional<LRESULT> {
        if (m.window == stubborn && m.message == WM_NCACTIVATE && m.wParam == 0)
            return 0;
        return std::nullopt;
    });
    stubborn = MakeWindow(WS_POPUP | WS_VISIBLE);
    HWND other = MakeWindow(WS_POPUP | WS_VISIBLE, 5, 5);
    EXPECT_EQ(GetActiveWindow(), stubborn);
    // The refusal stops the activation before the new window hears of it: it is created and shown
    // but gets no WM_NCACTIVATE, WM_ACTIVATE or WM_SETFOCUS.
    EXPECT_SEQUENCE(messages_of(other), {{WM_CREATE}, {WM_SHOWWINDOW, 1}});
}

TEST(WindowsTest, ActivationMovesWithTheMessagesInOrder) {
    HeadlessRun run;
    register_recorder();
    HWND first = MakeWindow(WS_POPUP | WS_VISIBLE);
    // The first window's own creation and activation are not of interest; only what the second one
    // causes is checked.
    message_log().clear();
    HWND second = MakeWindow(WS_POPUP | WS_VISIBLE, 5, 5);
    // The losing window is told in full before the gaining one is activated, and each message
    // names the other window: in the low word of lParam for WM_ACTIVATE, in wParam for the focus.
    // No WM_ACTIVATEAPP comes, as the activation stays within the program.
    EXPECT_SEQUENCE(messages_of(first), {{WM_NCACTIVATE, 0},
                                         {WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(second, 0)},
                                         {WM_KILLFOCUS, second}});
    EXPECT_SEQUENCE(messages_of(second), {{WM_CREATE},
                                          {WM_SHOWWINDOW, 1},
                                          {WM_NCACTIVATE, 1},
                                          {WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(first, 0)},
                                          {WM_SETFOCUS, first}});
}

TEST(WindowsTest, DestroyKillsTheTimersAndTheHandle) {
    HeadlessRun run;
    register_recorder();
    HWND window = MakeWindow(WS_POPUP | WS_VISIBLE);
    // With a window given, the timer keeps the id asked for, so 7 comes back.
    ASSERT_EQ(SetTimer(window, 7, 100, nullptr), 7);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(run.platform().timers().size(), 0u);
    // No other window is left to take over the activation.
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_FALSE(DestroyWindow(window));
    // A dead handle is refused at once instead of leaving a message in the queue that nobody could
    // receive.
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
}

// An instance for the window to belong to; its resources are not read.
const RESOURCEMODULE kNoResources = {nullptr, 0, nullptr, 0, nullptr, 0};

TEST(WindowsTest, WindowWordsAndLongsDescribeTheWindow) {
    HeadlessRun run;
    register_recorder();
    HINSTANCE instance = run.platform().modules().add_instance(kNoResources);
    HWND owner = MakeWindow(WS_POPUP | WS_VISIBLE);
    // For a WS_POPUP window the parent argument names its owner, which GWW_HWNDPARENT gives back
    // below.
    HWND owned = CreateWindowEx(WS_EX_TOPMOST, "Recorder", "", WS_POPUP, 1, 2, 3, 4, owner, 0,
                                instance, nullptr);
    EXPECT_EQ(GetWindowWord(owned, GWW_HINSTANCE), instance);
    EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), owner);
    // GetWindowLong returns a signed value and WS_POPUP is the top bit, so the cast keeps the
    // comparison unsigned.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(owned, GWL_STYLE)), WS_POPUP);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(owned, GWL_EXSTYLE)), WS_EX_TOPMOST);
    RECT rect;
    GetWindowRect(owned, &rect);
    EXPECT_EQ(rect.left, 1);
    // Screen coordinates with the bottom edge exclusive: top 2 plus height 4 gives 6.
    EXPECT_EQ(rect.bottom, 6);
    GetClientRect(owned, &rect);
    // Client coordinates start at 0, and a window without border or caption is all client area, so
    // right and bottom are the plain width 3 and height 4.
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned)) << "owned windows go with their owner";
}

}  // namespace

namespace {
// Dispatches whatever is waiting, not paints alone, and returns once the queue is empty.
// PeekMessage does not wait as GetMessage would. It ends because dispatching a paint validates the
// window.
void PumpPaints() {
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}
}  // namespace

// A window of a CS_SAVEBITS class that covers the whole screen keeps no picture of what it
// covers, and the screen is made good without one: the desktop shows again and the window below
// paints again, as they were.
TEST(WindowsTest, FullScreenWindowThatSavesBitsLeavesTheScreenAsItWas) {
    HeadlessRun run;
    run.platform().queue().set_cursor_pos(50, 50);
    register_recorder();
    register_saving_class();
    MakeWindow(WS_POPUP | WS_VISIBLE, 5, 5, 20, 10);
    PumpPaints();
    // A copy is needed because run.screen() is the live picture, which the covering window is
    // about to change.
    const Surface before = run.screen().clone();
    const int width = run.screen().width(), height = run.screen().height();
    HWND cover = CreateWindowEx(0, "SavesBits", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0,
                                0, 0, nullptr);
    ASSERT_NE(cover, 0);
    PumpPaints();
    // Makes sure the cover really altered the screen; otherwise the final comparison would prove
    // nothing.
    ASSERT_FALSE(run.screen() == before);
    DestroyWindow(cover);
    // Destroying the cover only marks the window below for painting; its pixels return once its
    // WM_PAINT has been dispatched.
    PumpPaints();
    EXPECT_TRUE(run.screen() == before);
}

namespace {

TEST(SystemParametersTest, ScreenSaverRunningHoldsTheSessionAndTellsThePreviousSetting) {
    HeadlessRun run;
    // Neither TRUE nor FALSE, so the check below shows that the call really wrote the earlier
    // setting.
    BOOL previous = -1;
    EXPECT_TRUE(SystemParametersInfo(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0));
    EXPECT_EQ(previous, FALSE);
    EXPECT_TRUE(run.display().session_held());
    EXPECT_TRUE(SystemParametersInfo(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0));
    EXPECT_EQ(previous, TRUE);
    // Callers that do not want the earlier setting may pass null. The setting is a switch and not
    // a count: it was turned on twice, yet turning it off once releases the session.
    EXPECT_TRUE(SystemParametersInfo(SPI_SCREENSAVERRUNNING, FALSE, nullptr, 0));
    EXPECT_FALSE(run.display().session_held());
    // An action the platform does not know fails and changes nothing.
    EXPECT_FALSE(SystemParametersInfo(SPI_SCREENSAVERRUNNING + 1, TRUE, &previous, 0));
    EXPECT_FALSE(run.display().session_held());
}

}  // namespace
