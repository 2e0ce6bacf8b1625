// The help viewer on the headless display: what HELP_CONTEXT shows and where, what closes it,
// where help files are found, what makes it fail, and the viewer under a modal dialog's loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/help_screen.h"
#include "support/message_log.h"
#include "support/window_lookup.h"

using namespace morvelle::testing;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(WinHelpTest, ContextShowsTheTopicInATopLevelWindowOfItsOwn) {
    HelpScreen s;
    HWND viewer = s.open(2);
    ASSERT_NE(viewer, 0);
    EXPECT_TRUE(IsWindowVisible(viewer));
    const DWORD style = static_cast<DWORD>(GetWindowLong(viewer, GWL_STYLE));
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CHILD),
              WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(GetParent(viewer), 0) << "owned by no window, it outlives its caller";
    EXPECT_THAT(window_text(viewer), HasSubstr("Long Topic"));
    EXPECT_EQ(GetActiveWindow(), viewer);

    const RECT frame = window_rect(viewer);
    EXPECT_GE(frame.left, 0);
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.right, 640);
    EXPECT_LE(frame.bottom, 480);
    HWND close = s.close_button(viewer);
    ASSERT_NE(close, 0);
    EXPECT_EQ(window_text(close), "Close");
    EXPECT_TRUE(IsWindowVisible(close));
    const RECT client = client_on_screen(viewer);
    const RECT button = window_rect(close);
    EXPECT_TRUE(button.left >= client.left && button.right <= client.right &&
                button.top >= client.top && button.bottom <= client.bottom);

    EXPECT_TRUE(s.shows_button(close));

    // The title, the long paragraph wrapped onto several lines, and the last paragraph after a
    // blank line: the widest gap between lines is the one before the last.
    const auto lines = s.text_lines(viewer);
    ASSERT_GE(lines.size(), 6u);
    const int gap_in_paragraph = lines[2].first - lines[1].second;
    const int gap_before_last = lines.back().first - lines[lines.size() - 2].second;
    EXPECT_GT(gap_before_last, gap_in_paragraph + 5);
    EXPECT_EQ(s.changed_outside(frame), 0) << "nothing is drawn outside the viewer";
}

// On two monitors the viewer (404 pixels wide) opens beside its caller on the caller's
// monitor, never across the seam: the primary on the right, as X11 may report it.
TEST(WinHelpTest, TheViewerStaysOnTheMonitorOfItsCaller) {
    struct MonitorCase {
        const char* what;
        RECT caller;
        RECT monitor;  // where the viewer must lie
        bool beside;   // there is room beside the caller on that monitor
    } cases[] = {
        // The right of it would cross the seam: the left has room.
        {"near the seam on the left monitor", {420, 100, 620, 300}, {0, 0, 640, 480}, true},
        // No room either side on its monitor: the left of it would cross the seam.
        {"in the middle of the right monitor", {900, 100, 1100, 300}, {640, 0, 1280, 480}, false},
        {"across the seam, mostly on the right", {600, 50, 820, 250}, {640, 0, 1280, 480}, true},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.what);
        HelpScreen s(1280, 480);
        s.run().display().set_monitors({{640, 0, 1280, 480}, {0, 0, 640, 480}});
        HWND caller = CreateWindowEx(0, "static", "Caller", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                     c.caller.left, c.caller.top, c.caller.right - c.caller.left,
                                     c.caller.bottom - c.caller.top, 0, 0, 0, nullptr);
        ASSERT_NE(caller, 0);
        HWND viewer = s.open(2, caller);
        ASSERT_NE(viewer, 0);
        const RECT frame = window_rect(viewer);
        EXPECT_TRUE(frame.left >= c.monitor.left && frame.right <= c.monitor.right &&
                    frame.top >= c.monitor.top && frame.bottom <= c.monitor.bottom)
            << "the viewer lies at " << frame.left << ".." << frame.right;
        if (c.beside) {
            EXPECT_FALSE(intersect(frame, c.caller)) << "the viewer covers its caller";
        }
        DestroyWindow(viewer);
        DestroyWindow(caller);
    }
}

TEST(WinHelpTest, ASecondContextShowsItsTopicInTheSameWindow) {
    HelpScreen s;
    HWND viewer = s.open(1);
    ASSERT_NE(viewer, 0);
    const RECT short_frame = window_rect(viewer);
    const size_t short_lines = s.text_lines(viewer).size();
    EXPECT_EQ(short_lines, 2u) << "the title and one line of text";

    // Another window has the activation when the next topic comes; the viewer takes it back.
    register_recorder();
    HWND other =
        CreateWindowEx(0, "Recorder", "Other", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, 0, 0, 0, nullptr);
    ASSERT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(s.open(2), 0) << "no second window";
    EXPECT_EQ(GetActiveWindow(), viewer);
    EXPECT_TRUE(IsWindowVisible(viewer));
    EXPECT_THAT(window_text(viewer), HasSubstr("Long Topic"));
    EXPECT_THAT(window_text(viewer), Not(HasSubstr("Short Topic")));
    const RECT long_frame = window_rect(viewer);
    EXPECT_GT(long_frame.bottom - long_frame.top, short_frame.bottom - short_frame.top)
        << "the window grows to fit its topic";
    EXPECT_GE(s.text_lines(viewer).size(), short_lines + 4);
    EXPECT_TRUE(s.shows_button(s.close_button(viewer)));

    // Back to the short topic: the window shrinks and the desktop shows where it was.
    EXPECT_EQ(s.open(1), 0);
    EXPECT_THAT(window_text(viewer), HasSubstr("Short Topic"));
    EXPECT_EQ(s.text_lines(viewer).size(), short_lines);
    const RECT frame = window_rect(viewer);
    EXPECT_EQ(frame.bottom - frame.top, short_frame.bottom - short_frame.top);
    EXPECT_EQ(s.changed_outside(frame), s.changed_from_desktop(window_rect(other)));
}

struct CloseCase {
    const char* name;
    void (*script)(HelpScreen&, HWND viewer);
};

const CloseCase kCloses[] = {
    {"Esc", [](HelpScreen& s, HWND) { s.run().press(100, VK_ESCAPE); }},
    {"Enter", [](HelpScreen& s, HWND) { s.run().press(100, VK_RETURN, '\r'); }},
    {"Space on the Close button", [](HelpScreen& s, HWND) { s.run().press(100, VK_SPACE, ' '); }},
    {"a click on Close",
     [](HelpScreen& s, HWND viewer) {
         const RECT button = window_rect(s.close_button(viewer));
         s.click(100, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
     }},
    {"Alt+F4",
     [](HelpScreen& s, HWND) {
         s.run().key_down(100, VK_MENU);
         s.run().press(110, VK_F4);
         s.run().key_up(130, VK_MENU);
     }},
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class WinHelpCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WinHelpCloseTest, ClosesTheViewerAndPutsBackTheScreen) {
    HelpScreen s;
    HWND viewer = s.open(2);
    ASSERT_NE(viewer, 0);
    const RECT frame = window_rect(viewer);
    ASSERT_GT(s.changed_from_desktop(frame), 0);
    GetParam().script(s, viewer);
    s.pump();
    EXPECT_FALSE(IsWindow(viewer)) << GetParam().name;
    EXPECT_TRUE(s.top_levels().empty());
    EXPECT_EQ(s.changed_from_desktop(frame), 0);
}

INSTANTIATE_TEST_SUITE_P(WinHelp, WinHelpCloseTest, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WinHelpTest, QuitClosesTheViewer) {
    HelpScreen s;
    EXPECT_NE(WinHelp(0, "test.hlp", HELP_QUIT, 0), 0) << "nothing to close is no failure";
    HWND viewer = s.open(1);
    ASSERT_NE(viewer, 0);
    const RECT frame = window_rect(viewer);
    EXPECT_NE(WinHelp(0, "test.hlp", HELP_QUIT, 0), 0);
    EXPECT_FALSE(IsWindow(viewer));
    s.pump();
    EXPECT_EQ(s.changed_from_desktop(frame), 0);
    // And help can start again.
    EXPECT_NE(s.open(2), 0);
}

TEST(WinHelpTest, FailsAndShowsNothingWhenTheTopicCannotBeShown) {
    HelpScreen s;
    s.write("bad.hlp", "#1 A\n#1 B\n");
    s.write("empty.hlp", "");
    const struct {
        const char* file;
        UINT command;
        DWORD topic;
    } failures[] = {
        {"missing.hlp", HELP_CONTEXT, 1},
        {"test.hlp", HELP_CONTEXT, 3},
        {"bad.hlp", HELP_CONTEXT, 1},
        {"empty.hlp", HELP_CONTEXT, 1},
        {"", HELP_CONTEXT, 1},
        {nullptr, HELP_CONTEXT, 1},
        {"test.hlp", 0x0003, 1},  // a command the viewer does not know
    };
    for (const auto& f : failures) {
        EXPECT_EQ(WinHelp(0, f.file, f.command, f.topic), 0) << (f.file ? f.file : "null");
        s.pump();
        EXPECT_TRUE(s.top_levels().empty()) << (f.file ? f.file : "null");
    }
    // An open viewer keeps its topic when the next one cannot be shown.
    HWND viewer = s.open(1);
    ASSERT_NE(viewer, 0);
    for (const auto& f : failures) {
        EXPECT_EQ(WinHelp(0, f.file, f.command, f.topic), 0) << (f.file ? f.file : "null");
        s.pump();
        EXPECT_EQ(s.top_levels(), std::vector<HWND>{viewer});
        EXPECT_THAT(window_text(viewer), HasSubstr("Short Topic"));
    }
}

TEST(WinHelpTest, FindsHelpFilesByFolderThenEnvironmentThenBesideTheExecutable) {
    HelpScreen s;
    // A name with a folder is used as it is.
    const std::filesystem::path elsewhere = s.run().config_dir() / "elsewhere.hlp";
    std::ofstream(elsewhere, std::ios::binary) << "#4 Elsewhere\ntext\n";
    EXPECT_NE(WinHelp(0, elsewhere.c_str(), HELP_CONTEXT, 4), 0);
    ASSERT_EQ(s.top_levels().size(), 1u);
    EXPECT_THAT(window_text(s.top_levels()[0]), HasSubstr("Elsewhere"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(WinHelp(0, "elsewhere.hlp", HELP_CONTEXT, 4), 0) << "not in $MORVELLE_HELP_DIR";
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "WinHelp: help file \"elsewhere.hlp\" not found; looked in " + s.folder().string() + "\n");

    // $MORVELLE_HELP_DIR is the only place looked in while it is set.
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), 0);
    // Without it, the data folder beside the executable: the build's own copy, as no source
    // folder is compiled in.
    unsetenv("MORVELLE_HELP_DIR");
    EXPECT_NE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), 0);
    EXPECT_THAT(window_text(s.top_levels()[0]), HasSubstr("Password"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(WinHelp(0, "elsewhere.hlp", HELP_CONTEXT, 4), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string beside =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "share/morvelle").string();
    EXPECT_THAT(said, HasSubstr("looked in " + beside + ", ")) << said;
    EXPECT_THAT(said, HasSubstr(", /share/morvelle, ")) << said;
}

TEST(WinHelpTest, ATopicTallerThanTheScreenKeepsTheViewerAndItsButtonOnIt) {
    HelpScreen s(480, 160);
    HWND viewer = s.open(2);
    ASSERT_NE(viewer, 0);
    const RECT frame = window_rect(viewer);
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.bottom, 160);
    const RECT client = client_on_screen(viewer);
    const RECT button = window_rect(s.close_button(viewer));
    EXPECT_GE(button.top, client.top);
    EXPECT_LE(button.bottom, client.bottom);
    EXPECT_GE(s.text_lines(viewer).size(), 2u) << "the title and what text has room";
}

TEST(WinHelpTest, DraggingTheThumbScrollsAndATopicThatFitsHasNoBar) {
    HelpScreen s(480, 200);
    HWND viewer = s.open(2);
    ASSERT_NE(viewer, 0);
    HWND bar = s.scroll_bar(viewer);
    ASSERT_TRUE(IsWindowVisible(bar));
    int minimum = 0, maximum = 0;
    GetScrollRange(bar, SB_CTL, &minimum, &maximum);
    ASSERT_GT(maximum, 1);
    // The thumb is the square below the up arrow; dragged to the bottom, the end shows.
    const RECT rect = window_rect(bar);
    const int thumb_y = rect.top + 17 + 8;
    s.run().mouse_move(100, rect.left + 8, thumb_y);
    s.run().button_down(110, rect.left + 8, thumb_y);
    s.run().mouse_move(120, rect.left + 8, rect.bottom - 10);
    s.run().button_up(130, rect.left + 8, rect.bottom - 10);
    s.pump();
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), maximum);
    EXPECT_EQ(GetCapture(), 0);
    // The short topic in the same viewer needs no bar, and its text starts at its top again.
    ASSERT_NE(WinHelp(0, "test.hlp", HELP_CONTEXT, 1), 0);
    s.pump();
    EXPECT_FALSE(IsWindowVisible(bar));
}

// --- Under a modal dialog ----------------------------------------------------------------------

constexpr int16_t kHelpButton = 100;
constexpr UINT kHelpDialog = 600;
const DIALOGITEM kDialogItems[] = {
    {"button", "Help", kHelpButton, 8, 8, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"button", "Cancel", IDCANCEL, 52, 8, 40, 14, WS_VISIBLE | WS_TABSTOP},
};
const DIALOGRESOURCE kDialog = {kHelpDialog,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                8,
                                40,
                                100,
                                30,
                                "Asks for Help",
                                "MS Sans Serif",
                                8,
                                kDialogItems,
                                2};
const DIALOGRESOURCE* const kDialogs[] = {&kDialog};
const RESOURCEMODULE kResources = {nullptr, 0, kDialogs, 1};

struct DialogRecord {
    HelpScreen* screen = nullptr;
    bool click_cancel = false;  // the script: click Cancel with help open, else two Escs
    HWND dialog = 0;
    BOOL help_result = 0;
    HWND viewer = 0;
    bool viewer_beside = false;
    size_t viewer_lines = 0;  // what the viewer showed when the first Esc or click came
    uint32_t cancel_time = 0;
    bool viewer_open_at_cancel = false;
} g_record;

BOOL HelpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        g_record.dialog = dialog;
        HelpScreen& s = *g_record.screen;
        s.run().press(100, VK_RETURN, '\r');  // the default button: Help
        if (g_record.click_cancel) {
            const RECT cancel = window_rect(GetDlgItem(dialog, IDCANCEL));
            s.click(200, (cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2);
        } else {
            s.run().press(200, VK_ESCAPE);
            s.run().press(300, VK_ESCAPE);
        }
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == kHelpButton) {
        g_record.help_result = WinHelp(dialog, "test.hlp", HELP_CONTEXT, 2);
        g_record.viewer = GetActiveWindow();
        g_record.viewer_beside = !intersect(window_rect(g_record.viewer), window_rect(dialog));
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        g_record.cancel_time = GetTickCount();
        g_record.viewer_open_at_cancel = IsWindow(g_record.viewer);
        WinHelp(dialog, "test.hlp", HELP_QUIT, 0);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Reads the screen as the first Esc or click of the script arrives, before it is handled.
LRESULT WatchViewer(int code, WPARAM, LPARAM lParam) {
    const auto* msg = static_cast<const MSG*>(LParamToPointer(lParam));
    const bool first = msg && (msg->message == WM_KEYDOWN || msg->message == WM_LBUTTONDOWN) &&
                       msg->wParam != VK_RETURN && g_record.viewer_lines == 0;
    if (code == MSGF_DIALOGBOX && first && IsWindow(g_record.viewer))
        g_record.viewer_lines = g_record.screen->text_lines(g_record.viewer).size();
    return 0;
}

int run_help_dialog(HelpScreen& s, bool click_cancel) {
    g_record = DialogRecord{};
    g_record.screen = &s;
    g_record.click_cancel = click_cancel;
    HINSTANCE instance = s.run().platform().modules().add_instance(kResources);
    SetWindowsHook(WH_MSGFILTER, reinterpret_cast<FARPROC>(WatchViewer));
    return DialogBox(instance, MAKEINTRESOURCE(kHelpDialog), 0,
                     reinterpret_cast<FARPROC>(HelpDialogProc));
}

TEST(WinHelpModalTest, EscClosesTheViewerNotTheDialogUnderIt) {
    HelpScreen s;
    EXPECT_EQ(run_help_dialog(s, false), IDCANCEL);
    EXPECT_NE(g_record.help_result, 0);
    ASSERT_NE(g_record.viewer, 0);
    EXPECT_NE(g_record.viewer, g_record.dialog) << "the viewer takes the activation";
    EXPECT_TRUE(g_record.viewer_beside);
    EXPECT_GE(g_record.viewer_lines, 6u) << "the viewer painted while the dialog's loop ran";
    EXPECT_FALSE(g_record.viewer_open_at_cancel) << "the first Esc closed the viewer";
    EXPECT_GE(g_record.cancel_time, 300u) << "the second Esc closed the dialog";
}

TEST(WinHelpModalTest, TheDialogsQuitClosesTheViewer) {
    HelpScreen s;
    EXPECT_EQ(run_help_dialog(s, true), IDCANCEL);
    EXPECT_NE(g_record.help_result, 0);
    EXPECT_GE(g_record.viewer_lines, 6u);
    EXPECT_TRUE(g_record.viewer_open_at_cancel) << "Cancel was clicked with the viewer open";
    EXPECT_FALSE(IsWindow(g_record.viewer));
    s.pump();
    EXPECT_TRUE(s.top_levels().empty());
}

}  // namespace
