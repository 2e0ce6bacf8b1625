// The F1 hook on its own: which messages it takes, where it posts the help message, what it
// hands on to the hook installed before it, and its installation by the entry.
#include <gtest/gtest.h>

#include <vector>

#include "program/password/password_scenario.h"
#include "shell/shell.h"

using namespace morvelle::testing;

namespace {

// What the hook installed before the F1 hook saw.
std::vector<int> g_codes_passed_on;
// The answer 77 differs from the 0 and 1 the F1 hook gives by itself, so a result of 77 shows that
// the call came through here. The list of codes is global and outlives a Windows object.
LRESULT EarlierHook(int code, WPARAM, LPARAM) {
    g_codes_passed_on.push_back(code);
    return 77;
}

// A dialog-like window with a control inside a group inside it.
struct Windows {
    // The windows form a chain of control, group and top, so from the control the hook has to
    // climb two parents to reach the window that gets the help message. The hook's globals are set
    // by hand here, because these tests call it directly and no program entry has run to fill them
    // in.
    Windows() : run(ScreenOptions()) {
        register_recorder();
        top = CreateWindowEx(0, "Recorder", "top", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0,
                             nullptr);
        group = CreateWindowEx(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 50, top, 0, 0,
                               nullptr);
        control = CreateWindowEx(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, group, 0,
                                 0, nullptr);
        helpMessage = RegisterWindowMessage("ScreenSaver.Morvelle");
        hookPrevious = reinterpret_cast<FARPROC>(EarlierHook);
        // Emptying the queue here means that a later Posted() returns only what the hook calls of
        // the test have posted.
        Posted();  // what the windows' creation made
    }
    LRESULT Call(int code, HWND window, UINT message, WPARAM wParam) {
        MSG msg{window, message, wParam, 0, 0, {0, 0}};
        // A message filter hook receives its MSG through a far pointer in lParam, so the local msg
        // is packed the same way. It only has to live until the call returns.
        return HELPMESSAGEFILTERHOOKFUNCTION(code, 0, PointerToLParam(&msg));
    }
    // The help messages posted so far, each by the window it went to.
    std::vector<HWND> Posted() {
        std::vector<HWND> to;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // A help message with a nonzero parameter is not counted but dispatched like the rest,
            // so a wrong parameter shows up as a missing entry in the list.
            if (msg.message == helpMessage && msg.wParam == 0 && msg.lParam == 0)
                to.push_back(msg.hwnd);
            else
                DispatchMessage(&msg);  // paints, which would otherwise come again and again
        }
        return to;
    }
    // The run is constructed before the constructor body creates windows on it, and each Windows
    // object brings its own.
    HeadlessRun run;
    HWND top = 0, group = 0, control = 0;
};

// The three calls start two, one and no levels below the top window, and all three must post to
// that same window.
TEST(HelpHookTest, F1KeyDownInADialogIsTakenAndPostedToTheDialogItself) {
    Windows w;
    EXPECT_EQ(w.Call(MSGF_DIALOGBOX, w.control, WM_KEYDOWN, VK_F1), 1);
    EXPECT_EQ(w.Call(MSGF_DIALOGBOX, w.group, WM_KEYDOWN, VK_F1), 1);
    EXPECT_EQ(w.Call(MSGF_DIALOGBOX, w.top, WM_KEYDOWN, VK_F1), 1);
    EXPECT_EQ(w.Posted(), (std::vector<HWND>{w.top, w.top, w.top}));
    EXPECT_TRUE(g_codes_passed_on.empty()) << "a taken key goes no further";
}

struct PassCase {
    int code;
    UINT message;
    WPARAM wParam;
    LRESULT result;  // 77: what the earlier hook answers
    bool passed_on;
    const char* what;
};

TEST(HelpHookTest, EverythingElseIsHandedOnOrLeftAlone) {
    // Three rules are covered: other messages and keys in a dialog go to the earlier hook, a
    // negative code goes there even with an F1 key press, and the menu and move codes are answered
    // with 0 without calling it.
    const PassCase cases[] = {
        {MSGF_DIALOGBOX, WM_KEYUP, VK_F1, 77, true, "the release of F1"},
        {MSGF_DIALOGBOX, WM_SYSKEYDOWN, VK_F1, 77, true, "Alt+F1"},
        {MSGF_DIALOGBOX, WM_KEYDOWN, VK_F4, 77, true, "another key"},
        {MSGF_DIALOGBOX, WM_CHAR, VK_F1, 77, true, "a character of the same number"},
        {-1, WM_KEYDOWN, VK_F1, 77, true, "a negative code"},
        {MSGF_MENU, WM_KEYDOWN, VK_F1, 0, false, "F1 in a menu"},
        {MSGF_MOVE, WM_KEYDOWN, VK_ESCAPE, 0, false, "moving a window"},
    };
    for (const PassCase& c : cases) {
        Windows w;
        g_codes_passed_on.clear();
        EXPECT_EQ(w.Call(c.code, w.control, c.message, c.wParam), c.result) << c.what;
        EXPECT_EQ(g_codes_passed_on.size(), c.passed_on ? 1u : 0u) << c.what;
        // EXPECT_EQ does not stop the test on failure, so the check for an empty list keeps index
        // 0 from being read when nothing was handed on.
        if (c.passed_on && !g_codes_passed_on.empty()) {
            EXPECT_EQ(g_codes_passed_on[0], c.code);
        }
        EXPECT_TRUE(w.Posted().empty()) << c.what;
    }
}

TEST(HelpHookTest, WithoutAnEarlierHookTheRestGetsZero) {
    Windows w;
    // This has to follow the construction of w, whose constructor points hookPrevious at
    // EarlierHook.
    hookPrevious = nullptr;
    EXPECT_EQ(w.Call(MSGF_DIALOGBOX, w.control, WM_KEYUP, VK_F1), 0);
    EXPECT_EQ(w.Call(MSGF_DIALOGBOX, w.control, WM_KEYDOWN, VK_F1), 1);
}

TEST(HelpHookTest, TheEntryInstallsItOnTopAndRemovesItAtTheEnd) {
    HeadlessRun run(ScreenOptions());
    auto& hooks = run.platform().hooks();
    // Installed before the program runs, so that the program's own hook finds it as its
    // predecessor.
    SetWindowsHook(WH_MSGFILTER, reinterpret_cast<FARPROC>(EarlierHook));
    run.key_down(50, VK_SPACE, ' ');
    const auto help_hook = reinterpret_cast<FARPROC>(HELPMESSAGEFILTERHOOKFUNCTION);
    bool installed_after_earlier = false;
    // The chain can only be seen while the program is running, so it is sampled at each dispatched
    // message. The flag keeps its first true, since a later sample without the hook in place would
    // otherwise reset it.
    run.platform().queue().set_dispatch_observer([&](const MSG&) {
        installed_after_earlier =
            installed_after_earlier ||
            hooks.previous_of(help_hook) == reinterpret_cast<FARPROC>(EarlierHook);
    });
    EXPECT_EQ(run.run("/s"), 0);
    EXPECT_TRUE(installed_after_earlier);
    EXPECT_EQ(hookPrevious, reinterpret_cast<FARPROC>(EarlierHook));
    EXPECT_EQ(hookInstance, help_hook);
    // A false result means the hook was no longer in the chain. The next remove must succeed,
    // which also takes the test's own hook out again.
    EXPECT_FALSE(hooks.remove(reinterpret_cast<FARPROC>(HELPMESSAGEFILTERHOOKFUNCTION)))
        << "removed when the entry returned";
    EXPECT_TRUE(hooks.remove(reinterpret_cast<FARPROC>(EarlierHook))) << "the earlier one stays";
    EXPECT_EQ(run.platform().modules().live_proc_instances(), 0)
        << "every procedure instance was freed";
}

}  // namespace
