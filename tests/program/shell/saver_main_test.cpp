// The entry: run modes from the command line, the pen registration, the help message, the
// saver window it creates and the exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/shell/recording_configuration.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/headless_run.h"

using morvelle::testing::HeadlessRun;

namespace {

enum class Mode { Saver, Owned, Unowned };

struct ModeCase {
    const char* command_line;
    Mode mode;
};

const ModeCase kModeCases[] = {
    {"/s", Mode::Saver},        {"-s", Mode::Saver},      {"s", Mode::Saver},
    {"/S", Mode::Saver},        {"-S", Mode::Saver},      {"S", Mode::Saver},
    {"/c", Mode::Owned},        {"-c", Mode::Owned},      {"c", Mode::Owned},
    {"/C", Mode::Owned},        {"-C", Mode::Owned},      {"C", Mode::Owned},
    {"", Mode::Unowned},        {"/s ", Mode::Unowned},   {" /s", Mode::Unowned},
    {"/s /c", Mode::Unowned},   {"/c /s", Mode::Unowned}, {"/sc", Mode::Unowned},
    {"/p 1234", Mode::Unowned}, {"/a", Mode::Unowned},    {"--s", Mode::Unowned},
};

class RunModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RunModeTest, CommandLineChoosesTheMode) {
    const ModeCase& c = GetParam();
    HeadlessRun run;
    // A key press ends the saver, if one starts.
    run.key_down(50, VK_SPACE, ' ');
    int code = run.run(c.command_line);
    if (c.mode == Mode::Saver) {
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(configurationCalls.empty());
        EXPECT_NE(saverWindow, 0);
        EXPECT_FALSE(IsWindow(saverWindow)) << "the saver window is gone when the entry returns";
    } else {
        EXPECT_EQ(code, 1);
        ASSERT_EQ(configurationCalls.size(), 1u);
        EXPECT_EQ(configurationCalls[0].ownedByActiveWindow != 0, c.mode == Mode::Owned);
        EXPECT_EQ(configurationCalls[0].instance, saverInstance);
        EXPECT_EQ(saverWindow, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Entry, RunModeTest, ::testing::ValuesIn(kModeCases));

TEST(SaverMainTest, SecondCopyInSaverModeEndsAtOnceWithoutWindowOrClass) {
    HeadlessRun run;
    EXPECT_EQ(run.run("/s", /*previous_instance=*/true), 0);
    EXPECT_EQ(saverWindow, 0);
    EXPECT_TRUE(run.platform().windows().stacking().empty());
    EXPECT_EQ(run.platform().windows().find_class("WindowsScreenSaverClass"), nullptr);
    EXPECT_EQ(run.screen(), run.desktop());
}

TEST(SaverMainTest, SecondCopyInConfigurationModeStillConfigures) {
    HeadlessRun run;
    EXPECT_EQ(run.run("/c", /*previous_instance=*/true), 1);
    EXPECT_EQ(configurationCalls.size(), 1u);
}

std::vector<std::pair<WORD, BOOL>> penCalls;
void RecordPenCall(WORD flags, BOOL registering) {
    penCalls.push_back({flags, registering});
}

TEST(SaverMainTest, RegistersWithThePenExtensionAndUnregistersAtTheEnd) {
    HeadlessRun run;
    auto& platform = run.platform();
    platform.modules().set_pen_module(platform.modules().add_module(
        {{"RegisterPenApp", reinterpret_cast<FARPROC>(&RecordPenCall)}}));
    EXPECT_EQ(run.run("/c"), 1);
    ASSERT_EQ(penCalls.size(), 2u);
    EXPECT_EQ(penCalls[0], (std::pair<WORD, BOOL>{1, 1}));
    EXPECT_EQ(penCalls[1], (std::pair<WORD, BOOL>{1, 0}));
}

TEST(SaverMainTest, PenExtensionWithoutTheEntryGetsNoCalls) {
    HeadlessRun run;
    auto& platform = run.platform();
    platform.modules().set_pen_module(platform.modules().add_module(
        {{"SomethingElse", reinterpret_cast<FARPROC>(&RecordPenCall)}}));
    EXPECT_EQ(run.run("/c"), 1);
    EXPECT_TRUE(penCalls.empty());
}

TEST(SaverMainTest, RegistersTheHelpMessageUnderTheSaverSection) {
    HeadlessRun run;
    run.run("/c");
    EXPECT_STREQ(saverSection, "ScreenSaver.Morvelle");
    EXPECT_NE(helpMessage, 0);
    EXPECT_EQ(helpMessage, RegisterWindowMessage("screensaver.morvelle"));
}

TEST(SaverMainTest, SaverWindowIsATopmostVisiblePopupCoveringTheScreen) {
    HeadlessRun run(HeadlessRun::Options{37, 23, 0});
    DWORD style = 0, ex_style = 0;
    RECT rect{};
    HWND active = 0;
    run.platform().queue().set_dispatch_observer([&](const MSG& msg) {
        if (msg.message != WM_TIMER || style)
            return;
        style = static_cast<DWORD>(GetWindowLong(msg.hwnd, GWL_STYLE));
        ex_style = static_cast<DWORD>(GetWindowLong(msg.hwnd, GWL_EXSTYLE));
        GetWindowRect(msg.hwnd, &rect);
        active = GetActiveWindow();
        DestroyWindow(msg.hwnd);
    });
    EXPECT_EQ(run.run("/s"), 0);
    EXPECT_EQ(style, WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(ex_style, WS_EX_TOPMOST);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 37);
    EXPECT_EQ(rect.bottom, 23);
    EXPECT_EQ(active, saverWindow);
    const auto* saver_class = run.platform().windows().find_class("WindowsScreenSaverClass");
    ASSERT_NE(saver_class, nullptr);
    EXPECT_EQ(saver_class->style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS);
    EXPECT_EQ(saver_class->cursor, 0);
    EXPECT_EQ(saver_class->background, GetStockObject(BLACK_BRUSH));
}

TEST(SaverMainTest, FailedClassRegistrationEndsSaverModeWithCodeZero) {
    HeadlessRun run;
    WNDCLASS taken{};
    taken.lpfnWndProc = DefWindowProc;
    taken.lpszClassName = "windowsscreensaverclass";
    ASSERT_TRUE(RegisterClass(&taken));
    EXPECT_EQ(run.run("/s"), 0);
    EXPECT_EQ(saverWindow, 0);
    EXPECT_EQ(run.screen(), run.desktop());
}

struct SessionHoldCase {
    const char* control_ini;  // null: none
    bool held;
};

const SessionHoldCase kSessionHoldCases[] = {
    {nullptr, false},
    {"[ScreenSaver.Morvelle]\nPWProtected=0\n", false},
    {"[ScreenSaver.Morvelle]\nPWProtected=1\n", true},
    // The password's own section says nothing about protection.
    {"[ScreenSaver]\nPWProtected=1\n", false},
};

class SessionHoldTest : public ::testing::TestWithParam<SessionHoldCase> {};

TEST_P(SessionHoldTest, ProtectedSaverHoldsTheSessionUntilItsEntryReturns) {
    const SessionHoldCase& c = GetParam();
    HeadlessRun run;
    if (c.control_ini)
        run.write_control_ini(c.control_ini);
    bool held_while_running = false;
    bool seen = false;
    run.platform().queue().set_dispatch_observer([&](const MSG& msg) {
        if (msg.message != WM_TIMER || seen)
            return;
        seen = true;
        held_while_running = run.display().session_held();
        DestroyWindow(msg.hwnd);
    });
    EXPECT_EQ(run.run("/s"), 0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(held_while_running, c.held);
    EXPECT_FALSE(run.display().session_held()) << "an entry that returned gives the session back";
}

INSTANTIATE_TEST_SUITE_P(Entry, SessionHoldTest, ::testing::ValuesIn(kSessionHoldCases));

}  // namespace
