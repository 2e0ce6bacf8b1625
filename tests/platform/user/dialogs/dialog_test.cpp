// The dialog manager, driven by scripted input on the headless display: creation from a
// template, the dialog keyboard, the default handling, the owner, the hooks, the system menu
// and its shortcuts, moving by the caption, and the message box.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/headless_run.h"
#include "support/message_log.h"
#include "support/scripted_checks.h"

using namespace morvelle::testing;
using win16::detail::Rect;

namespace {

// Ids are 16-bit, as GetDlgItem and GWW_ID use them. The label has -1 because nothing looks it up.
constexpr int16_t kNameEdit = 101, kSecretEdit = 102, kCheck = 103, kGroup = 104, kDisabled = 105;
constexpr UINT kTestDialog = 500;

// The order matters to the tests. Tab walks kNameEdit, kSecretEdit, kCheck, IDOK and IDCANCEL and
// then wraps; kGroup is no tab stop and kDisabled is one but cannot take the focus. The label
// stands right before kNameEdit because its mnemonic leads to the control that follows it.
const DIALOGITEM kItems[] = {
    {"static", "&Name:", -1, 4, 6, 30, 10, WS_VISIBLE | SS_LEFT | WS_GROUP},
    {"edit", "", kNameEdit, 36, 4, 80, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"edit", "", kSecretEdit, 36, 20, 80, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD},
    {"button", "&Check", kCheck, 4, 36, 60, 12,
     WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | WS_GROUP},
    {"button", "Group", kGroup, 2, 50, 150, 20, WS_VISIBLE | BS_GROUPBOX},
    {"button", "OK", IDOK, 10, 76, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP},
    {"button", "Cancel", IDCANCEL, 60, 76, 40, 14, WS_VISIBLE | WS_TABSTOP},
    {"button", "&Disabled", kDisabled, 110, 76, 40, 14, WS_VISIBLE | WS_TABSTOP | WS_DISABLED},
};
// The style has no WS_VISIBLE: the dialog manager shows the window itself, after WM_INITDIALOG.
const DIALOGRESOURCE kDialog = {kTestDialog,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                20,
                                20,
                                160,
                                96,
                                "Test Dialog",
                                "MS Sans Serif",
                                8,
                                kItems,
                                sizeof kItems / sizeof kItems[0]};
const DIALOGRESOURCE* const kDialogs[] = {&kDialog};
const RESOURCEMODULE kResources = {nullptr, 0, kDialogs, 1};

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Received> g_received;
// What the test procedure does with a command: end the dialog with its id, unless told not to.
bool g_end_on_command = true;
// The field the procedure focuses itself during WM_INITDIALOG, answering FALSE; 0 for none.
int16_t g_init_focus = 0;
// Each time a field of the dialog gained the focus, and how the dialog stood then.
struct FocusArrival {
    int16_t id;
    bool dialog_shown;
    bool dialog_active;
};
std::vector<FocusArrival> g_focus_arrivals;

// Each message is recorded before it is acted on, so the log also holds the command that ends the
// dialog. FALSE leaves a message to the dialog manager's default handling.
BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back({message, wParam, lParam});
    if (message == WM_INITDIALOG && g_init_focus) {
        // Answering FALSE tells the dialog manager that the focus has been chosen here. TRUE, in
        // the next case, lets it focus the first tab stop.
        SetFocus(GetDlgItem(dialog, g_init_focus));
        return FALSE;
    }
    if (message == WM_INITDIALOG)
        return TRUE;
    // EN_SETFOCUS is sent by edit controls only, so the arrivals cover the two edit fields and not
    // the buttons. The state of the dialog has to be read now, as it changes again right after.
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(lParam)) == EN_SETFOCUS)
        g_focus_arrivals.push_back({static_cast<int16_t>(wParam), IsWindowVisible(dialog) != 0,
                                    GetActiveWindow() == dialog});
    // The id becomes the result of DialogBox, which is how the tests tell OK from Cancel. Other
    // commands, such as the check box's click, leave the dialog open.
    if (message == WM_COMMAND && g_end_on_command && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(dialog, wParam);
        return TRUE;
    }
    return FALSE;
}

// The messages the procedure received, of the kinds asked for; of the commands only those of
// buttons, not the edit fields' notifications.
std::vector<LoggedMessage> received(std::initializer_list<UINT> only) {
    std::vector<LoggedMessage> result;
    for (const Received& r : g_received) {
        // Messages the dialog got besides the kinds asked for are left out, so an expected
        // sequence states the order of those kinds only.
        if (std::find(only.begin(), only.end(), r.message) == only.end())
            continue;
        // BN_CLICKED is 0, so a command that carries no control and no code, with lParam 0, passes
        // here as well as a button's click.
        if (r.message == WM_COMMAND && HIWORD(static_cast<DWORD>(r.lParam)) != BN_CLICKED)
            continue;
        result.push_back({0, r.message, r.wParam, r.lParam});
    }
    return result;
}

struct DialogRun {
    explicit DialogRun(int width = 400, int height = 300)
        : run(HeadlessRun::Options{width, height, 0}) {
        // The instance comes first, since both the owner window and DialogBox are given it.
        instance = run.platform().modules().add_instance(kResources);
        // Registers the window class "Recorder", which the next call creates the owner from.
        register_recorder();
        owner = CreateWindowEx(0, "Recorder", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                               0, 0, instance, nullptr);
        // Leaves the pointer in the bottom-right corner, at (399, 299) by default. In the test
        // with two monitors this is what puts it on the right-hand one.
        run.platform().queue().set_cursor_pos(width - 1, height - 1);
    }
    // Keys typed one after another, 10 ms apart, from `at`.
    uint32_t type(uint32_t at, std::initializer_list<std::pair<WPARAM, char>> keys) {
        // press() returns the time for the next key, so the keys follow one another and the caller
        // can go on from the result.
        for (auto [vk, ch] : keys) at = run.press(at, static_cast<uint16_t>(vk), ch);
        return at;
    }
    // Does not return until the dialog has ended, so all input and every At() step must be
    // scripted before it is called, or from within a step that runs meanwhile. The template is
    // named by its number, passed in the pointer argument as Windows does it.
    int run_dialog() {
        return DialogBox(instance, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kTestDialog)),
                         owner, reinterpret_cast<FARPROC>(TestDialogProc));
    }
    HeadlessRun run;
    HINSTANCE instance = 0;
    HWND owner = 0;
};

// Returns the first dialog in stacking order, which with nested dialogs is the inner one, and 0
// when none is open. A message box is found too, as it is a dialog itself.
HWND Dialog() {
    for (HWND handle : win16::detail::Platform::current().windows().stacking())
        if (win16::detail::Platform::current().dialogs().find(handle))
            return handle;
    return 0;
}

// Watches the focus as each key is handled: the id of the focused control after each key-up.
std::vector<int> g_focus_ids;
// The hook sees each message of the dialog's loop before the dialog does. At a key-up the key-down
// has already been handled, so the focus shows what the key did. Returning 0 lets the message go
// on.
LRESULT WatchFocus(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = static_cast<MSG*>(LParamToPointer(lParam));
    // While Alt is held, releases arrive as WM_SYSKEYUP, so both kinds are needed for the
    // mnemonics.
    if (code == MSGF_DIALOGBOX && msg && (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP))
        g_focus_ids.push_back(static_cast<int16_t>(GetWindowWord(GetFocus(), GWW_ID)));
    (void)wParam;
    return 0;
}

TEST(DialogTest, CreationInitialisesThenShowsAndActivates) {
    DialogRun d;
    // Scripted before the dialog exists; the clock reaches 100 inside the dialog's own message
    // loop.
    d.run.key_down(100, VK_ESCAPE);
    EXPECT_EQ(d.run_dialog(), IDCANCEL);
    // The procedure hears WM_INITDIALOG while the dialog is still hidden, then that it is shown,
    // then that it is active. Escape arrives as the command IDCANCEL, and ending the dialog takes
    // the activation away again.
    EXPECT_SEQUENCE(received({WM_INITDIALOG, WM_SHOWWINDOW, WM_ACTIVATE, WM_COMMAND}),
                    {{WM_INITDIALOG},
                     {WM_SHOWWINDOW, 1},
                     {WM_ACTIVATE, WA_ACTIVE},
                     {WM_COMMAND, IDCANCEL},
                     {WM_ACTIVATE, WA_INACTIVE}});
    EXPECT_NE(g_received[0].wParam, 0) << "WM_INITDIALOG names the first tab stop";
}

// 999 names no template in a module that exists, 0x7777 no module at all. Both fail before any
// window is made, so the procedure is never called.
TEST(DialogTest, UnknownTemplateOrInstanceGivesMinusOne) {
    DialogRun d;
    EXPECT_EQ(DialogBox(d.instance, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(999)), d.owner,
                        reinterpret_cast<FARPROC>(TestDialogProc)),
              -1);
    EXPECT_EQ(DialogBox(0x7777, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kTestDialog)),
                        d.owner, reinterpret_cast<FARPROC>(TestDialogProc)),
              -1);
    EXPECT_TRUE(g_received.empty());
}

TEST(DialogTest, TabAndShiftTabWalkTheEnabledTabStopsInTemplateOrder) {
    DialogRun d;
    SetWindowsHook(WH_MSGFILTER, reinterpret_cast<FARPROC>(WatchFocus));
    // The focus starts on kNameEdit. Five Tabs give kSecretEdit, kCheck, IDOK, IDCANCEL and, past
    // the disabled button, kNameEdit again; two with Shift go back over the same wrap to IDCANCEL
    // and IDOK.
    uint32_t at = d.type(
        100, {{VK_TAB, '\t'}, {VK_TAB, '\t'}, {VK_TAB, '\t'}, {VK_TAB, '\t'}, {VK_TAB, '\t'}});
    d.run.key_down(at, VK_SHIFT);
    at = d.type(at + 5, {{VK_TAB, '\t'}, {VK_TAB, '\t'}});
    d.run.key_up(at, VK_SHIFT);
    // Escape is pressed but never released, so it adds no entry to g_focus_ids.
    d.run.key_down(at + 10, VK_ESCAPE);
    d.run_dialog();
    EXPECT_EQ(g_focus_ids, (std::vector<int>{kSecretEdit, kCheck, IDOK, IDCANCEL, kNameEdit,
                                             IDCANCEL, IDOK, IDOK /* Shift's release */}));
}

TEST(DialogTest, EnterPressesTheDefaultButton) {
    DialogRun d;
    // The focus is on the first edit field, which has no use for Enter, so the key goes to the
    // button marked BS_DEFPUSHBUTTON.
    d.run.key_down(100, VK_RETURN, '\r');
    EXPECT_EQ(d.run_dialog(), IDOK);
}

TEST(DialogTest, EnterOnAFocusedPushButtonPressesThatButton) {
    DialogRun d;
    // Four Tabs from kNameEdit end on Cancel. The focused push button must win over OK, the
    // default of the template.
    uint32_t at = d.type(100, {{VK_TAB, '\t'}, {VK_TAB, '\t'}, {VK_TAB, '\t'}, {VK_TAB, '\t'}});
    d.run.key_down(at, VK_RETURN, '\r');
    EXPECT_EQ(d.run_dialog(), IDCANCEL);
}

TEST(DialogTest, EscapeAndCloseBecomeCancel) {
    DialogRun d;
    // Keeps the dialog open after a command, so that one run can take both Escape and WM_CLOSE.
    // Only the EndDialog at 300 closes it, with a result that no button gives.
    g_end_on_command = false;
    d.run.key_down(100, VK_ESCAPE);
    At(d.run, 200, [] { SendMessage(Dialog(), WM_CLOSE, 0, 0); });
    At(d.run, 300, [] { EndDialog(Dialog(), 77); });
    EXPECT_EQ(d.run_dialog(), 77);
    EXPECT_SEQUENCE(received({WM_COMMAND}), {{WM_COMMAND, IDCANCEL}, {WM_COMMAND, IDCANCEL}});
}

TEST(DialogTest, MnemonicsMoveTheFocusOrPressTheButton) {
    DialogRun d;
    SetWindowsHook(WH_MSGFILTER, reinterpret_cast<FARPROC>(WatchFocus));
    // Alt+C toggles the check box; Alt+N puts the focus in the field after the label; Alt+D
    // names a disabled button and does nothing.
    d.run.key_down(100, VK_MENU);
    // These keys fall between Alt's press at 100 and its release, so they act as mnemonics and
    // type nothing into the focused edit.
    uint32_t at = d.type(105, {{'C', 'c'}, {'N', 'n'}, {'D', 'd'}});
    d.run.key_up(at, VK_MENU);
    d.run.key_down(at + 10, VK_ESCAPE);
    d.run_dialog();
    // After each key's release: C, N, D, and Alt's own.
    EXPECT_EQ(g_focus_ids, (std::vector<int>{kCheck, kNameEdit, kNameEdit, kNameEdit}));
    auto commands = received({WM_COMMAND});
    ASSERT_GE(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, kCheck);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(commands[0].lParam)), BN_CLICKED);
}

TEST(DialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndActiveAgainAfter) {
    DialogRun d;
    bool owner_enabled_during = true;
    // The step runs inside the dialog's message loop, the one time when the owner is meant to be
    // disabled. The result 5 proves that it ran.
    At(d.run, 100, [&] {
        owner_enabled_during = IsWindowEnabled(d.owner);
        EndDialog(Dialog(), 5);
    });
    EXPECT_EQ(d.run_dialog(), 5);
    EXPECT_FALSE(owner_enabled_during);
    EXPECT_TRUE(IsWindowEnabled(d.owner));
    // The owner has to be enabled again before the dialog goes away, as a disabled window would
    // not be given the activation.
    EXPECT_EQ(GetActiveWindow(), d.owner);
    EXPECT_EQ(Dialog(), 0);
}

// A dialog opened over another dialog: when it ends, the outer dialog's focus is back on the
// field it was on, not on its first field.
TEST(DialogTest, TheOuterDialogsFocusComesBackAfterANestedDialog) {
    DialogRun d;
    HWND outer = 0;
    int focus_before = 0, focus_after = 0;
    int nested_result = 0;
    // Tab moves the focus to kSecretEdit, so that coming back to the field it was on differs from
    // starting again at the first one.
    uint32_t at = d.type(100, {{VK_TAB, 0}});
    // This step stays inside the nested DialogBox until that ends, and only then reads
    // focus_after. The step at +50 therefore runs in the nested loop, where Dialog() finds the
    // inner dialog.
    At(d.run, at + 10, [&] {
        outer = Dialog();
        focus_before = GetWindowWord(GetFocus(), GWW_ID);
        nested_result =
            DialogBox(d.instance, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kTestDialog)),
                      outer, reinterpret_cast<FARPROC>(TestDialogProc));
        focus_after = GetWindowWord(GetFocus(), GWW_ID);
    });
    At(d.run, at + 50, [&] { EndDialog(Dialog(), 7); });
    // Uses the handle saved by the first step and not Dialog(), so it ends the outer dialog
    // whatever is on top.
    At(d.run, at + 100, [&] { EndDialog(outer, 5); });
    EXPECT_EQ(d.run_dialog(), 5);
    EXPECT_EQ(nested_result, 7);
    EXPECT_EQ(focus_before, kSecretEdit);
    EXPECT_EQ(focus_after, kSecretEdit);
}

// A dialog that places its own focus while it is initialised, still hidden: its field gains the
// focus only once the dialog is on screen and has taken the activation from its owner, whether
// the platform focuses the first tab stop or the procedure a field of its own choosing.
struct InitialFocusCase {
    const char* name;
    int16_t set_by_procedure;  // 0: the procedure answers TRUE and the platform chooses
    int16_t focused;
};

class InitialFocusTest : public ::testing::TestWithParam<InitialFocusCase> {};

TEST_P(InitialFocusTest, TheFocusEntersTheDialogWhenItIsActivated) {
    const InitialFocusCase& c = GetParam();
    // Set before the dialog is created, because the procedure reads it during WM_INITDIALOG.
    g_init_focus = c.set_by_procedure;
    DialogRun d;
    // Gives the owner the focus, so that the dialog really has to take it over.
    SetFocus(d.owner);
    int16_t focused_when_up = 0;
    At(d.run, 100, [&] {
        focused_when_up = static_cast<int16_t>(GetWindowWord(GetFocus(), GWW_ID));
        EndDialog(Dialog(), 1);
    });
    d.run_dialog();
    EXPECT_EQ(focused_when_up, c.focused);
    ASSERT_FALSE(g_focus_arrivals.empty());
    // The first arrival counts, not the last. If a SetFocus on the hidden dialog took effect at
    // once, the field would be recorded here with the dialog neither shown nor active, even though
    // the focus ends up right.
    EXPECT_EQ(g_focus_arrivals[0].id, c.focused);
    EXPECT_TRUE(g_focus_arrivals[0].dialog_shown) << "a hidden dialog took the keyboard";
    EXPECT_TRUE(g_focus_arrivals[0].dialog_active) << "before its owner gave up the activation";
}

// The lambda makes the names part of the test names, where Google Test allows only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Initialisation, InitialFocusTest,
                         ::testing::Values(InitialFocusCase{"FirstTabStop", 0, kNameEdit},
                                           InitialFocusCase{"ChosenByTheProcedure", kSecretEdit,
                                                            kSecretEdit}),
                         [](const auto& info) { return std::string(info.param.name); });

LRESULT SwallowEscape(int code, WPARAM, LPARAM lParam) {
    auto* msg = static_cast<MSG*>(LParamToPointer(lParam));
    // A nonzero answer from the hook consumes the message; here that is the press of Escape alone,
    // and everything else gets 0.
    return code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE;
}

TEST(DialogTest, AHookThatConsumesAMessageKeepsItFromTheDialog) {
    DialogRun d;
    SetWindowsHook(WH_MSGFILTER, reinterpret_cast<FARPROC>(SwallowEscape));
    d.run.key_down(100, VK_ESCAPE);
    d.run.key_down(200, VK_RETURN, '\r');
    // Escape at 100 would have given IDCANCEL. IDOK shows that the dialog was still open for Enter
    // at 200.
    EXPECT_EQ(d.run_dialog(), IDOK);
}

// The held keys go down in the order listed and stay down while `key` is pressed and released.
struct ShortcutCase {
    std::vector<WPARAM> held;
    WPARAM key;
    WPARAM command;
};

class SystemShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(SystemShortcutTest, ShortcutsReachTheDialogAsSystemCommands) {
    const ShortcutCase& c = GetParam();
    DialogRun d;
    // For Alt and Shift with Escape: Alt down at 100, Shift at 101, Escape down at 102 and up at
    // 103, Alt up at 104, Shift up at 105, and the closing Escape at 156.
    uint32_t at = 100;
    for (WPARAM held : c.held) d.run.key_down(at++, held);
    d.run.key_down(at++, c.key);
    d.run.key_up(at++, c.key);
    for (WPARAM held : c.held) d.run.key_up(at++, held);
    // Ends the dialog for the shortcuts that do not. The held keys are up by then, or this Escape
    // would be another shortcut. After Alt+F4 the dialog is already closed and the key is not
    // needed.
    d.run.key_down(at + 50, VK_ESCAPE);
    d.run_dialog();
    auto commands = received({WM_SYSCOMMAND});
    ASSERT_FALSE(commands.empty());
    // Only the first system command is compared, as one may lead to others.
    EXPECT_EQ(commands[0].wParam, c.command);
}

INSTANTIATE_TEST_SUITE_P(Keys, SystemShortcutTest,
                         ::testing::Values(ShortcutCase{{VK_MENU}, VK_F4, SC_CLOSE},
                                           ShortcutCase{{VK_CONTROL}, VK_ESCAPE, SC_TASKLIST},
                                           ShortcutCase{{VK_MENU}, VK_ESCAPE, SC_NEXTWINDOW},
                                           ShortcutCase{
                                               {VK_MENU, VK_SHIFT}, VK_ESCAPE, SC_PREVWINDOW},
                                           ShortcutCase{{VK_MENU}, VK_TAB, SC_NEXTWINDOW}));

TEST(DialogTest, AltF4Closes) {
    DialogRun d;
    d.run.key_down(100, VK_MENU);
    d.run.key_down(105, VK_F4);
    EXPECT_EQ(d.run_dialog(), IDCANCEL) << "SC_CLOSE became WM_CLOSE, then Cancel";
}

TEST(DialogTest, GreyedCloseDoesNothing) {
    DialogRun d;
    d.run.key_down(100, VK_MENU);
    d.run.key_down(105, VK_F4);
    d.run.key_up(106, VK_F4);
    d.run.key_up(107, VK_MENU);
    d.run.key_down(300, VK_RETURN, '\r');
    // The hook runs before the dialog handles a message, so Close is grey at the latest when F4
    // itself comes through. FALSE asks for the window's own menu to change; TRUE would reset it.
    // The '+' turns the lambda into a plain function pointer, which the cast to FARPROC needs.
    SetWindowsHook(WH_MSGFILTER, reinterpret_cast<FARPROC>(+[](int, WPARAM, LPARAM) -> LRESULT {
                       if (HWND dialog = Dialog())
                           EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE,
                                          MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
                       return 0;
                   }));
    EXPECT_EQ(d.run_dialog(), IDOK) << "Alt+F4 did not close it; Enter did";
}

TEST(DialogTest, AltSpaceOpensTheSystemMenuAndItsCloseItemCloses) {
    DialogRun d;
    std::vector<int> codes;
    // A hook is a plain function and cannot capture, so it reaches this test's vector through a
    // static pointer, set before the hook is installed.
    static std::vector<int>* seen = nullptr;
    seen = &codes;
    SetWindowsHook(WH_MSGFILTER,
                   reinterpret_cast<FARPROC>(+[](int code, WPARAM, LPARAM) -> LRESULT {
                       seen->push_back(code);
                       return 0;
                   }));
    d.run.key_down(100, VK_MENU);
    d.run.key_down(105, VK_SPACE, ' ');
    d.run.key_up(110, VK_SPACE);
    d.run.key_up(115, VK_MENU);
    // Alt and Space are released before these keys, so they move in the open menu as plain keys:
    // two Downs to Close, then Enter to choose it.
    d.type(200, {{VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, '\r'}});
    EXPECT_EQ(d.run_dialog(), IDCANCEL);
    // MSGF_MENU is passed only from a menu's own loop, so it shows that the menu really opened and
    // the dialog was not closed by some other way.
    EXPECT_NE(std::find(codes.begin(), codes.end(), MSGF_MENU), codes.end());
    auto commands = received({WM_SYSCOMMAND});
    ASSERT_FALSE(commands.empty());
    // The last command, not the first, because opening the menu by key is a system command too.
    EXPECT_EQ(commands.back().wParam, SC_CLOSE);
}

// A caption drag moves the dialog: the platform moves it on one screen, and on a display that
// shows each top-level window on its own too, unless the display says the window system moves
// its windows, which then tells where they went.
struct CaptionDragCase {
    bool windows_apart;
    bool window_system_moves;
    int moved_x, moved_y;
};
class CaptionDragTest : public ::testing::TestWithParam<CaptionDragCase> {};

TEST_P(CaptionDragTest, DraggingTheCaptionMovesTheDialogUnlessTheWindowSystemDoes) {
    DialogRun d;
    if (GetParam().windows_apart)
        d.run.display().show_top_levels_apart({0, 0, 400, 300}, GetParam().window_system_moves);
    RECT before{}, after{};
    HWND dialog = 0;
    // Where the caption lies is known only once the dialog is up, so the drag is scripted from
    // within this step, at times still to come.
    At(d.run, 100, [&] {
        dialog = Dialog();
        GetWindowRect(dialog, &before);
        // The middle of the caption, 10 pixels below the top edge, which keeps clear of the system
        // menu box at its left end.
        int x = (before.left + before.right) / 2, y = before.top + 10;
        d.run.mouse_move(200, x, y);
        d.run.button_down(210, x, y);
        d.run.mouse_move(220, x + 30, y + 20);
        d.run.button_up(230, x + 30, y + 20);
    });
    At(d.run, 300, [&] {
        GetWindowRect(dialog, &after);
        EndDialog(dialog, 1);
    });
    d.run_dialog();
    // The display is told of the drag in all three cases, once and with the dialog's handle; the
    // cases differ only in who moves the window.
    EXPECT_EQ(d.run.display().moves_begun(), std::vector<uint16_t>{dialog});
    EXPECT_EQ(after.left - before.left, GetParam().moved_x);
    EXPECT_EQ(after.top - before.top, GetParam().moved_y);
}

// The pointer travels by (30, 20). The platform moves the dialog by just that, except where the
// window system is in charge: there the rectangle stays until the display reports a move, and this
// script reports none.
INSTANTIATE_TEST_SUITE_P(Cases, CaptionDragTest,
                         ::testing::Values(CaptionDragCase{false, false, 30, 20},
                                           CaptionDragCase{true, true, 0, 0},
                                           CaptionDragCase{true, false, 30, 20}));

TEST(DialogTest, OnADisplayOfOwnWindowsDialogsAppearCentredOnItsMonitorAndFollowItsMoves) {
    // Two monitors side by side; new windows go to the right-hand one, where the pointer is.
    DialogRun d(1280, 480);
    // DialogRun left the pointer at (1279, 479), which is inside this rectangle.
    const Rect right_monitor{640, 0, 1280, 480};
    d.run.display().show_top_levels_apart(right_monitor, false);
    RECT placed{}, moved{}, box{};
    HWND dialog = 0;
    std::vector<win16::detail::TopLevelWindow> reported;
    At(d.run, 100, [&] {
        dialog = Dialog();
        GetWindowRect(dialog, &placed);
        reported = d.run.display().top_levels();
        // Plays the window system moving the dialog: the event comes from the display at 150 and
        // has taken effect when the next step reads the rectangle at 200.
        InputEvent moved_by_window_manager{InputEvent::Kind::WindowMoved};
        moved_by_window_manager.window = dialog;
        moved_by_window_manager.x = 700;
        moved_by_window_manager.y = 50;
        d.run.display().schedule(150, moved_by_window_manager);
    });
    At(d.run, 200, [&] {
        GetWindowRect(dialog, &moved);
        // A message box of the dialog's is a dialog too: centred on the monitor, not on the
        // seam in the middle of the screen.
        d.run.key_down(300, VK_RETURN, '\r');
        MessageBox(dialog, "Text.", "Morvelle", MB_OK);
        EndDialog(dialog, 1);
    });
    // MessageBox returns only when its window is gone, so its rectangle is taken while messages
    // are dispatched. Once the dialog's handle is known, an active window that is neither the
    // dialog nor the owner is the message box, and the last reading stands.
    d.run.platform().queue().set_dispatch_observer([&](const MSG&) {
        HWND top = GetActiveWindow();
        if (top && top != dialog && top != d.owner)
            GetWindowRect(top, &box);
    });
    d.run_dialog();

    const int width = placed.right - placed.left, height = placed.bottom - placed.top;
    // Centred on the right-hand monitor: a dialog 320 pixels wide would start at 640 + 160 = 800.
    // Centred on the whole screen it would lie across the seam at 640.
    EXPECT_EQ(placed.left, 640 + (640 - width) / 2);
    EXPECT_EQ(placed.top, (480 - height) / 2);
    // Stops the test here if the count is wrong, since both entries are indexed below.
    ASSERT_EQ(reported.size(), 2u) << "the dialog and its owner";
    EXPECT_EQ(reported[0].handle, dialog) << "top of the stack first";
    EXPECT_EQ(reported[0].owner, d.owner);
    EXPECT_TRUE(reported[0].active);
    EXPECT_EQ(reported[0].title, "Test Dialog");
    EXPECT_EQ(reported[0].rect, (Rect{placed.left, placed.top, placed.right, placed.bottom}));
    EXPECT_EQ(reported[1].handle, d.owner);
    EXPECT_EQ(reported[1].rect, (Rect{0, 0, 1280, 480})) << "a window of no dialog stays put";
    EXPECT_EQ(moved.left, 700);
    EXPECT_EQ(moved.top, 50);
    // The reported move carries only a position, so the size must stay as it was.
    EXPECT_EQ(moved.right - moved.left, width);
    ASSERT_GT(box.right, box.left);
    // 960 is the middle of 640 to 1280. The dialog stands at (700, 50) by now, so this also shows
    // that the box follows the monitor and not its owner. One pixel is allowed for an odd width.
    EXPECT_LE(std::abs((box.left + box.right) / 2 - 960), 1);
    EXPECT_LE(std::abs((box.top + box.bottom) / 2 - 240), 1);
}

TEST(DialogTest, TheScreenUnderAClosedDialogComesBack) {
    DialogRun d;
    // Paints the owner now, so that the copy taken next shows the finished window and not one
    // still waiting for its first paint.
    UpdateWindow(d.owner);
    Surface before = d.run.screen().clone();
    d.run.key_down(100, VK_ESCAPE);
    bool changed_while_up = false;
    // Checks that the dialog really drew something; otherwise a screen that never changed would
    // pass the comparison at the end.
    d.run.platform().queue().set_dispatch_observer([&](const MSG&) {
        if (Dialog() && IsWindowVisible(Dialog()))
            changed_while_up = d.run.screen() != before;
    });
    d.run_dialog();
    EXPECT_TRUE(changed_while_up);
    // Every pixel must be back, including those under the dialog's frame and caption.
    EXPECT_EQ(d.run.screen(), before);
}

TEST(DialogTest, MessageBoxIsCentredAndEndsWithOk) {
    DialogRun d(640, 480);
    RECT box{};
    // The rectangle has to be read while the box is up, since the window no longer exists when
    // MessageBox returns.
    d.run.platform().queue().set_dispatch_observer([&](const MSG&) {
        if (Dialog() && IsWindowVisible(Dialog()))
            GetWindowRect(Dialog(), &box);
    });
    d.run.key_down(100, VK_RETURN, '\r');
    EXPECT_EQ(MessageBox(d.owner, "First line.\n\nA second, longer line of text.", "Morvelle",
                         MB_OK | MB_ICONHAND),
              IDOK);
    // Fails if the observer never saw the box, in which case the rectangle would still be all
    // zeros.
    ASSERT_GT(box.right, box.left);
    EXPECT_LE(std::abs((box.left + box.right) / 2 - 320), 1);
    EXPECT_LE(std::abs((box.top + box.bottom) / 2 - 240), 1);
    EXPECT_TRUE(IsWindowEnabled(d.owner));
}

TEST(DialogTest, ItemCallsReachTheControls) {
    DialogRun d;
    // The calls need live controls, so they run as a step inside the dialog's loop. The result 3
    // checked at the end proves that the step ran to its last line.
    At(d.run, 100, [&] {
        HWND dialog = Dialog();
        SetDlgItemText(dialog, kNameEdit, "hello");
        char text[16];
        EXPECT_EQ(GetDlgItemText(dialog, kNameEdit, text, sizeof text), 5);
        EXPECT_STREQ(text, "hello");
        // A size of 3 includes the terminating null, so two characters are copied and counted.
        EXPECT_EQ(GetDlgItemText(dialog, kNameEdit, text, 3), 2);
        EXPECT_STREQ(text, "he");
        BOOL translated = TRUE;
        struct IntCase {
            const char* text;
            UINT value;
            BOOL ok;
            BOOL is_signed;
        };
        // Blanks around the number are allowed, other characters after it are not. A text that is
        // no number, or one beyond 16 bits such as 99999, gives 0 with `translated` FALSE, which
        // tells it from a real 0. "-5" counts only when read as signed, and comes back in an
        // unsigned word: 65536 - 5 = 65531.
        for (IntCase c : {IntCase{"15", 15, TRUE, FALSE}, IntCase{"  42  ", 42, TRUE, FALSE},
                          IntCase{"", 0, FALSE, FALSE}, IntCase{"abc", 0, FALSE, FALSE},
                          IntCase{"12x", 0, FALSE, FALSE}, IntCase{"99999", 0, FALSE, FALSE},
                          IntCase{"65535", 65535, TRUE, FALSE}, IntCase{"-5", 0, FALSE, FALSE},
                          IntCase{"-5", 65531, TRUE, TRUE}}) {
            SetDlgItemText(dialog, kNameEdit, c.text);
            EXPECT_EQ(GetDlgItemInt(dialog, kNameEdit, &translated, c.is_signed), c.value)
                << c.text;
            EXPECT_EQ(translated, c.ok) << c.text;
        }
        SetDlgItemInt(dialog, kNameEdit, 65535, FALSE);
        // The pointer for `translated` may be null when the caller does not want the answer. 65535
        // survives the way through text because both calls treat it as unsigned.
        EXPECT_EQ(GetDlgItemInt(dialog, kNameEdit, nullptr, FALSE), 65535);
        CheckDlgButton(dialog, kCheck, 1);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), 1);
        EXPECT_EQ(GetDlgItem(dialog, 4242), 0);
        EXPECT_EQ(GetParent(GetDlgItem(dialog, kCheck)), dialog);
        EndDialog(dialog, 3);
    });
    EXPECT_EQ(d.run_dialog(), 3);
}

}  // namespace
