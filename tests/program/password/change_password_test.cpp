// The Change Password dialog in configuration-mode runs of the whole program: its two modes, the
// field rules, the states after each error, the stored value and the unlock prompt that takes
// it, the 20-character fields, and help from the Help button and from F1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

#include "password/password.h"
#include "program/password/change_password_configuration.h"
#include "program/password/password_scenario.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/shell.h"

using namespace morvelle::testing;

namespace {

constexpr char kSetTo12[] = "[ScreenSaver]\nPassword=1M\n";  // "12", worked by hand

// What the user sees of the dialog.
struct Look {
    std::string old_text, new_text, retype_text;
    bool old_enabled, new_enabled, retype_enabled;
    bool old_label, new_label, retype_label;
    bool ok_enabled;
    int default_id;
    int focus_id;
    bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Look& l) {
    return out << "{old '" << l.old_text << "' " << l.old_enabled << l.old_label << ", new '"
               << l.new_text << "' " << l.new_enabled << l.new_label << ", retype '"
               << l.retype_text << "' " << l.retype_enabled << l.retype_label << ", OK "
               << l.ok_enabled << ", default " << l.default_id << ", focus " << l.focus_id << "}";
}

std::string Text(HWND dialog, int id) {
    char text[64];
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

Look LookOf(HWND dialog) {
    return Look{Text(dialog, IDC_OLD_PASSWORD),
                Text(dialog, IDC_NEW_PASSWORD),
                Text(dialog, IDC_RETYPE_PASSWORD),
                Enabled(dialog, IDC_OLD_PASSWORD),
                Enabled(dialog, IDC_NEW_PASSWORD),
                Enabled(dialog, IDC_RETYPE_PASSWORD),
                Enabled(dialog, IDC_OLD_PASSWORD_LABEL),
                Enabled(dialog, IDC_NEW_PASSWORD_LABEL),
                Enabled(dialog, IDC_RETYPE_PASSWORD_LABEL),
                Enabled(dialog, IDOK),
                LOWORD(static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0))),
                static_cast<int16_t>(GetWindowWord(GetFocus(), GWW_ID))};
}

// The texts of the message boxes, as the string table has them.
constexpr char kMismatch[] =
    "The values for New Password and Retype New Password do not match.\n\nTry again.";
constexpr char kOldPasswordWrong[] =
    "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then "
    "try again.";
constexpr char kNoHelp[] =
    "Not enough memory to start Help.\n\nQuit one or more applications to increase available "
    "memory, and then try again.";

// The dialog as it opens.
const Look kSetModeOpen{"",    "",   "",   false, true,     true,
                        false, true, true, false, IDCANCEL, IDC_NEW_PASSWORD};
const Look kChangeModeOpen{"",   "",    "",    true, false, false,
                           true, false, false, true, IDOK,  IDC_OLD_PASSWORD};
// After each error, once its message box is gone.
const Look kAfterOldPasswordError{"",   "",    "",    true, false, false,
                                  true, false, false, true, IDOK,  IDC_OLD_PASSWORD};
const Look kAfterSetModeMismatch{"",    "",   "",   false, true,     true,
                                 false, true, true, false, IDCANCEL, IDC_NEW_PASSWORD};
Look AfterChangeModeMismatch(const std::string& old_typed) {
    return Look{old_typed, "",   "",   true, true, true,
                true,      true, true, true, IDOK, IDC_NEW_PASSWORD};
}

// Configuration mode, whose stand-in opens the Change Password dialog at once.
struct ChangeRun {
    explicit ChangeRun(const std::string& ini = "") : run(ScreenOptions()) {
        if (!ini.empty())
            run.write_control_ini(ini);
        InstallActionHook();
    }
    // Runs the dialog; its DialogBox result. Every check must have run inside it.
    int Go() {
        EXPECT_EQ(run.run("/c"), 1);
        EXPECT_EQ(checks_run, checks_planned) << "the dialog ended before every check";
        return changePasswordResult;
    }
    // A focus id of 0 leaves the focus out of the comparison.
    void Check(uint32_t at, const Look& want, int line) {
        ++checks_planned;
        At(run, at, [this, want, line] {
            ++checks_run;
            HWND dialog = ChangePassword();
            ASSERT_NE(dialog, 0) << "line " << line;
            Look seen = LookOf(dialog);
            if (want.focus_id == 0)
                seen.focus_id = 0;
            EXPECT_EQ(seen, want) << "line " << line;
        });
    }
    // Checks the message box on the screen and presses its OK.
    // `icon` names the system's icon it shows; null for none.
    void ExpectBox(uint32_t at, std::string text, std::string caption, LPCSTR icon, int line) {
        ++checks_planned;
        At(run, at, [this, text, caption, icon, line] {
            ++checks_run;
            HWND box = MessageBoxWindow();
            ASSERT_NE(box, 0) << "line " << line;
            const MessageBoxSeen seen = SeenMessageBox(box);
            EXPECT_EQ(seen.text, text) << "line " << line;
            EXPECT_EQ(seen.caption, caption) << "line " << line;
            EXPECT_EQ(seen.icon, icon ? LoadIcon(0, icon) : 0) << "line " << line;
        });
        run.press(at + 10, VK_RETURN);
    }
    std::string StoredPassword() {
        char stored[64];
        GetPrivateProfileString("ScreenSaver", "Password", "(none)", stored, sizeof stored,
                                "control.ini");
        return stored;
    }
    HeadlessRun run;
    int checks_planned = 0;
    int checks_run = 0;
};

// A protected saver run after the dialog, in the same process and folder: whether `typed`
// unlocks it.
bool SaverAccepts(HeadlessRun& run, const std::string& typed) {
    WritePrivateProfileString("ScreenSaver.Morvelle", "PWProtected", "1", "control.ini");
    const uint32_t start = run.platform().clock().now();
    run.key_down(start + 100, 'A', 'a');
    Type(run, start + 200, typed);
    run.press(start + 500, VK_RETURN);
    long ticks = 0;
    run.run_saver_ticks(200, [&](long tick) { ticks = tick; });
    return ticks < 200;
}

// --- Set mode --------------------------------------------------------------------------------

TEST(ChangePasswordTest, SetModeOpensWithOkDisabledAndCancelAsDefaultSoEnterCancels) {
    ChangeRun c;
    c.Check(50, kSetModeOpen, __LINE__);
    c.run.press(100, VK_RETURN);
    EXPECT_EQ(c.Go(), 0);
    EXPECT_EQ(c.StoredPassword(), "(none)") << "nothing was written";
}

TEST(ChangePasswordTest, SetModeTypingANewPasswordEnablesOkAndMakesItTheDefault) {
    ChangeRun c;
    Type(c.run, 100, "a");
    Look typed = kSetModeOpen;
    typed.new_text = "a";
    typed.ok_enabled = true;
    typed.default_id = IDOK;
    c.Check(150, typed, __LINE__);
    c.run.press(200, VK_BACK, '\b');
    c.Check(250, kSetModeOpen, __LINE__);
    c.run.press(300, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
}

TEST(ChangePasswordTest, SetModeMismatchIsReportedAndTheNewFieldsCleared) {
    ChangeRun c;
    Type(c.run, 100, "abc");
    c.run.press(150, VK_TAB);
    Type(c.run, 200, "abd");
    c.run.press(250, VK_RETURN);
    c.ExpectBox(300, kMismatch, "Change Password", IDI_HAND, __LINE__);
    c.Check(400, kAfterSetModeMismatch, __LINE__);
    Type(c.run, 500, "abc");
    c.run.press(550, VK_TAB);
    Type(c.run, 600, "ABC");  // letter case does not matter
    c.run.press(650, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
}

TEST(ChangePasswordTest, SetModeStoresAnEncodedValueThatThePromptThenAccepts) {
    ChangeRun c;
    Type(c.run, 100, "Secret");
    c.run.press(150, VK_TAB);
    Type(c.run, 200, "sECRET");
    c.run.press(300, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
    const std::string stored = c.StoredPassword();
    EXPECT_EQ(stored.size(), 6u);
    EXPECT_NE(stored, "Secret") << "never the password as typed";
    EXPECT_NE(stored, "SECRET");
    EXPECT_EQ(std::string(storedPassword), "") << "the dialog was in set mode";
    EXPECT_TRUE(SaverAccepts(c.run, "secret"));
}

TEST(ChangePasswordTest, SetModeWithTheHandWorkedValueStoresIt) {
    ChangeRun c;
    Type(c.run, 100, "12");
    c.run.press(150, VK_TAB);
    Type(c.run, 200, "12");
    c.run.press(300, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
    EXPECT_EQ(c.StoredPassword(), "1M");
}

// --- Change mode -----------------------------------------------------------------------------

TEST(ChangePasswordTest, ChangeModeOpensTheNewFieldsOnlyWhileAnOldPasswordIsTyped) {
    ChangeRun c(kSetTo12);
    c.Check(50, kChangeModeOpen, __LINE__);
    Type(c.run, 100, "1");
    Look typed{"1", "", "", true, true, true, true, true, true, true, IDOK, IDC_OLD_PASSWORD};
    c.Check(150, typed, __LINE__);
    c.run.press(200, VK_BACK, '\b');
    c.Check(250, kChangeModeOpen, __LINE__);
    c.run.press(300, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
    EXPECT_EQ(c.StoredPassword(), "1M");
}

TEST(ChangePasswordTest, WrongOldPasswordIsTheOnlyErrorReportedEvenWhenTheNewOnesDiffer) {
    ChangeRun c(kSetTo12);
    Type(c.run, 100, "13");
    c.run.press(150, VK_TAB);
    Type(c.run, 200, "new");
    c.run.press(250, VK_TAB);
    Type(c.run, 300, "other");
    c.run.press(400, VK_RETURN);
    c.ExpectBox(500, kOldPasswordWrong, "Change Password", IDI_HAND, __LINE__);
    c.Check(600, kAfterOldPasswordError, __LINE__);
    At(c.run, 610, [] { EXPECT_EQ(MessageBoxWindow(), 0) << "one message box only"; });
    c.run.press(700, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
    EXPECT_EQ(c.StoredPassword(), "1M");
}

TEST(ChangePasswordTest, EmptyOldPasswordIsWrongInChangeMode) {
    ChangeRun c(kSetTo12);
    c.run.press(100, VK_RETURN);
    c.ExpectBox(200, kOldPasswordWrong, "Change Password", IDI_HAND, __LINE__);
    c.Check(300, kAfterOldPasswordError, __LINE__);
    c.run.press(400, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
}

TEST(ChangePasswordTest, ChangeModeMismatchKeepsTheOldPasswordAndClearsTheNewOnes) {
    ChangeRun c(kSetTo12);
    Type(c.run, 100, "12");
    c.run.press(150, VK_TAB);
    Type(c.run, 200, "new");
    c.run.press(250, VK_TAB);
    Type(c.run, 300, "neW2");
    c.run.press(400, VK_RETURN);
    c.ExpectBox(500, kMismatch, "Change Password", IDI_HAND, __LINE__);
    c.Check(600, AfterChangeModeMismatch("12"), __LINE__);
    Type(c.run, 700, "Next");
    c.run.press(750, VK_TAB);
    Type(c.run, 800, "nEXT");
    c.run.press(900, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
    EXPECT_STREQ(storedPassword, "1M") << "read when the dialog started";
    EXPECT_NE(c.StoredPassword(), "1M");
    EXPECT_TRUE(SaverAccepts(c.run, "NEXT"));
}

TEST(ChangePasswordTest, RightOldPasswordWithEmptyNewOnesRemovesThePassword) {
    ChangeRun c(kSetTo12);
    Type(c.run, 100, "12");
    c.run.press(200, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
    EXPECT_EQ(c.StoredPassword(), "") << "the empty value: no password is set";
    // The next opening is in set mode.
    c.Check(c.run.platform().clock().now() + 50, kSetModeOpen, __LINE__);
    c.run.press(c.run.platform().clock().now() + 100, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
    EXPECT_TRUE(SaverAccepts(c.run, ""));
}

TEST(ChangePasswordTest, EveryFieldTakesAtMostTwentyCharacters) {
    const std::string twenty = "abcdefghij0123456789";
    ChangeRun c(kSetTo12);
    Type(c.run, 100, "12" + twenty);
    c.run.press(400, VK_TAB);
    Type(c.run, 500, twenty + "xyz");
    c.run.press(800, VK_TAB);
    Type(c.run, 900, twenty + "XYZ");
    At(c.run, 1200, [&] {
        EXPECT_EQ(Text(ChangePassword(), IDC_OLD_PASSWORD), "12" + twenty.substr(0, 18));
        EXPECT_EQ(Text(ChangePassword(), IDC_NEW_PASSWORD), twenty);
        EXPECT_EQ(Text(ChangePassword(), IDC_RETYPE_PASSWORD), twenty);
    });
    c.run.press(1300, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
}

// --- A password that cannot be stored -------------------------------------------------------

// The message of a failed write, with the file's place and the system's reason filled in.
std::string NotSaved(const std::string& place, int error) {
    return "The password could not be saved in " + place + ":\n" + std::strerror(error) +
           ".\n\nThe password has not been changed. Correct the problem, and then try again.";
}

TEST(ChangePasswordTest, WhenTheWriteFailsItSaysWhereAndWhyAndKeepsTheDialogAsItWas) {
    ChangeRun c;
    // The configuration folder's path runs through a file, which stops root as well.
    const std::filesystem::path plain = c.run.config_dir() / "plain";
    std::ofstream(plain) << "not a folder";
    const std::filesystem::path blocked = plain / "morvelle";
    setenv("MORVELLE_CONFIG_DIR", blocked.c_str(), 1);
    Type(c.run, 100, "Secret");
    c.run.press(150, VK_TAB);
    Type(c.run, 200, "Secret");
    c.run.press(300, VK_RETURN);
    c.ExpectBox(400, NotSaved((blocked / "control.ini").string(), ENOTDIR), "Change Password",
                IDI_EXCLAMATION, __LINE__);
    // Where the focus goes back to after a message box is the dialog manager's affair.
    const Look typed{"", "Secret", "Secret", false, true, true, false, true, true, true, IDOK, 0};
    c.Check(500, typed, __LINE__);
    // Once the folder can be made, OK stores the password as typed.
    At(c.run, 600, [&] { setenv("MORVELLE_CONFIG_DIR", c.run.config_dir().c_str(), 1); });
    c.run.press(700, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
    EXPECT_TRUE(SaverAccepts(c.run, "secret"));
}

TEST(ChangePasswordTest, OnAFullDiskTheOldPasswordStaysAndSoDoTheFields) {
    ChangeRun c(kSetTo12);
    // A file size limit fails the write as a full disk would, without filling one.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    Type(c.run, 100, "12");
    c.run.press(150, VK_TAB);
    Type(c.run, 200, "new");
    c.run.press(250, VK_TAB);
    Type(c.run, 300, "NEW");
    At(c.run, 350, [&] {
        rlimit small = saved;
        small.rlim_cur = 4;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    });
    c.run.press(400, VK_RETURN);
    c.ExpectBox(500, NotSaved((c.run.config_dir() / "control.ini").string(), EFBIG),
                "Change Password", IDI_EXCLAMATION, __LINE__);
    At(c.run, 550, [&] { ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0); });
    const Look typed{"12", "new", "NEW", true, true, true, true, true, true, true, IDOK, 0};
    c.Check(600, typed, __LINE__);
    At(c.run, 650, [&] { EXPECT_EQ(c.StoredPassword(), "1M") << "the password is not changed"; });
    c.run.press(700, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_TRUE(SaverAccepts(c.run, "new"));
}

// --- Characters a field does not take ------------------------------------------------------------

// A field refuses aloud what it does not take, so the user who hears no beep has the password
// they typed. A long one is the first 20 characters of it in every field, the unlock prompt's
// too, so typing it whole unlocks.
TEST(ChangePasswordTest, ThirtyCharactersBeepTenTimesInEachFieldAndTheWholeStillUnlocks) {
    const std::string thirty = "abcdefghij0123456789klmnopqrst";
    ChangeRun c;
    bool checked = false;
    uint32_t at = Type(c.run, 100, thirty);
    At(c.run, at + 10, [&] {
        checked = true;
        EXPECT_EQ(c.run.display().beeps(), 10);
        EXPECT_EQ(Text(ChangePassword(), IDC_NEW_PASSWORD), thirty.substr(0, 20));
    });
    at = c.run.press(at + 20, VK_TAB);
    at = Type(c.run, at, thirty);
    c.run.press(at + 10, VK_RETURN);
    EXPECT_EQ(c.Go(), 1);
    EXPECT_TRUE(checked);
    EXPECT_EQ(c.run.display().beeps(), 20);
    EXPECT_TRUE(SaverAccepts(c.run, thirty));
    EXPECT_EQ(c.run.display().beeps(), 30) << "the prompt refuses the same ten";
}

// A character that code page 1252 does not have reaches the field as the display's substitute,
// which it refuses with a beep: "ł" typed between two "t"s leaves "tt" and one beep, not
// silence.
TEST(ChangePasswordTest, ACharacterOutsideTheCodePageBeeps) {
    ChangeRun c;
    constexpr WPARAM kTextWithoutKey = 0xE7;  // how the display delivers committed text
    uint32_t at = Type(c.run, 100, "t");
    at = c.run.press(at, kTextWithoutKey, win16::detail::kUntypableCharacter);
    at = Type(c.run, at, "t");
    bool checked = false;
    At(c.run, at + 10, [&] {
        checked = true;
        EXPECT_EQ(Text(ChangePassword(), IDC_NEW_PASSWORD), "tt");
        EXPECT_EQ(c.run.display().beeps(), 1);
    });
    c.run.press(at + 20, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
    EXPECT_TRUE(checked);
}

// --- Help --------------------------------------------------------------------------------------

// Clicks a control of the Change Password dialog, wherever it is when the clock reaches `at`.
void ClickAt(HeadlessRun& run, uint32_t at, int id) {
    At(run, at, [&run, at, id] {
        RECT r;
        GetWindowRect(GetDlgItem(ChangePassword(), id), &r);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        run.button_down(at + 5, x, y);
        run.button_up(at + 8, x, y);
    });
}

TEST(ChangePasswordTest, HelpButtonOpensTheTopicAndCancelClosesIt) {
    ChangeRun c(kSetTo12);
    ClickAt(c.run, 100, IDC_PASSWORD_HELP);
    At(c.run, 200, [] {
        ASSERT_NE(HelpViewer(), 0);
        EXPECT_EQ(window_text(HelpViewer()), "Screen Saver Password - Help");
        EXPECT_NE(ChangePassword(), 0) << "the dialog stays open";
        EXPECT_NE(helpStarted, 0);
    });
    // The viewer has the focus: a click on the dialog's first label, which the viewer leaves
    // uncovered, brings the dialog back, and Esc cancels it.
    ClickAt(c.run, 300, IDC_OLD_PASSWORD_LABEL);
    c.run.press(400, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
    EXPECT_EQ(HelpViewer(), 0) << "Cancel quits help";
}

struct F1Case {
    std::vector<WPARAM> held;
    bool opens_help;
    const char* what;
};

void PrintTo(const F1Case& c, std::ostream* out) {
    *out << c.what;
}

class F1Test : public ::testing::TestWithParam<F1Case> {};

TEST_P(F1Test, F1InAnyFieldActsAsTheHelpButton) {
    const F1Case& f = GetParam();
    ChangeRun c(kSetTo12);
    Type(c.run, 100, "1");  // the focus is in Old Password, and New Password is open
    c.run.press(150, VK_TAB);
    Chord(c.run, 200, f.held, VK_F1);
    At(c.run, 300, [&] {
        EXPECT_EQ(HelpViewer() != 0, f.opens_help) << f.what;
        EXPECT_EQ(helpStarted != 0, f.opens_help) << f.what;
        EXPECT_NE(ChangePassword(), 0);
    });
    At(c.run, 310, [] { SendMessage(ChangePassword(), WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(c.Go(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, F1Test,
                         ::testing::Values(F1Case{{}, true, "F1"},
                                           F1Case{{VK_SHIFT}, true, "Shift+F1"},
                                           F1Case{{VK_CONTROL}, true, "Ctrl+F1"},
                                           F1Case{{VK_MENU}, false, "Alt+F1, a system key"}));

// Counts the help requests that reach the dialog, and keeps them from opening help, so that
// the focus stays where the keys go.
int g_help_requests = 0;
BOOL CountingHelpRequests(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == helpMessage) {
        ++g_help_requests;
        EXPECT_EQ(GetWindowLong(dialog, GWL_STYLE) & WS_CHILD, 0) << "posted to the dialog";
        EXPECT_EQ(wParam, 0);
        EXPECT_EQ(lParam, 0);
        return 0;
    }
    return DLGCHANGEPASSWORD(dialog, message, wParam, lParam);
}

TEST(ChangePasswordTest, HeldF1AsksForHelpAtEveryRepeatAndItsReleaseIsLeftAlone) {
    ChangeRun c;
    changePasswordProcedure = reinterpret_cast<FARPROC>(CountingHelpRequests);
    c.run.key_down(100, VK_F1);
    c.run.key_down(130, VK_F1);
    c.run.key_down(160, VK_F1);
    c.run.key_up(190, VK_F1);
    c.run.press(300, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
    EXPECT_EQ(g_help_requests, 3);
}

TEST(ChangePasswordTest, WhenHelpCannotStartItSaysSoAndTheDialogStaysOpen) {
    ChangeRun c;
    const std::string empty = c.run.config_dir().string();  // holds no help file
    setenv("MORVELLE_HELP_DIR", empty.c_str(), 1);
    c.run.press(100, VK_F1);
    c.ExpectBox(200, kNoHelp, "Morvelle", nullptr, __LINE__);
    At(c.run, 300, [] {
        EXPECT_NE(ChangePassword(), 0);
        EXPECT_EQ(helpStarted, 0);
        EXPECT_EQ(HelpViewer(), 0);
    });
    c.run.press(400, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
}

TEST(ChangePasswordTest, F1InItsMessageBoxHasNoVisibleEffect) {
    ChangeRun c(kSetTo12);
    c.run.press(100, VK_RETURN);  // an empty old password: the message box
    c.run.press(200, VK_F1);
    At(c.run, 300, [] {
        EXPECT_NE(MessageBoxWindow(), 0);
        EXPECT_EQ(HelpViewer(), 0);
    });
    c.run.press(400, VK_RETURN);
    c.run.press(500, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
}

TEST(ChangePasswordTest, WithoutTheHelpMessageNothingElseOpensHelp) {
    ChangeRun c;
    At(c.run, 100, [] {
        // A message numbered 0 is no help request, even if the registration had given 0.
        const UINT registered = helpMessage;
        helpMessage = 0;
        DLGCHANGEPASSWORD(ChangePassword(), WM_NULL, 0, 0);
        helpMessage = registered;
        EXPECT_EQ(HelpViewer(), 0);
    });
    c.run.press(200, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
}

// --- Message sequence -------------------------------------------------------------------------

TEST(ChangePasswordSequenceTest, SetModeRulesFollowEveryNotificationOfNewPassword) {
    ChangeRun c;
    changePasswordProcedure = reinterpret_cast<FARPROC>(RecordingDialogProc);
    RecordDialog(DLGCHANGEPASSWORD, [](UINT message, WPARAM, LPARAM) {
        return message == WM_INITDIALOG || message == WM_COMMAND || message == DM_SETDEFID;
    });
    std::vector<std::pair<int, WPARAM>> limits;  // the field's id and the limit
    c.run.platform().queue().set_dispatch_observer([&](const MSG& msg) {
        if (msg.message == EM_LIMITTEXT)
            limits.push_back({static_cast<int16_t>(GetWindowWord(msg.hwnd, GWW_ID)), msg.wParam});
    });
    Type(c.run, 100, "a");
    c.run.press(200, VK_BACK, '\b');
    c.run.press(300, VK_ESCAPE);
    EXPECT_EQ(c.Go(), 0);
    HWND dialog = 0;
    for (const LoggedMessage& m : message_log())
        if (m.message == WM_INITDIALOG && !dialog)
            dialog = m.window;
    // The procedure's answer stands in the lParam column.
    EXPECT_SEQUENCE(messages_of(dialog), {
                                             {WM_INITDIALOG, std::nullopt, 0},
                                             {DM_SETDEFID, IDCANCEL, 0},
                                             {WM_COMMAND, IDC_NEW_PASSWORD, 0},  // its focus
                                             {DM_SETDEFID, IDCANCEL, 0},
                                             {WM_COMMAND, IDC_NEW_PASSWORD, 0},  // "a": update
                                             {DM_SETDEFID, IDOK, 0},
                                             {WM_COMMAND, IDC_NEW_PASSWORD, 0},  // and change
                                             {DM_SETDEFID, IDOK, 0},
                                             {WM_COMMAND, IDC_NEW_PASSWORD, 0},  // Backspace
                                             {DM_SETDEFID, IDCANCEL, 0},
                                             {WM_COMMAND, IDC_NEW_PASSWORD, 0},
                                             {DM_SETDEFID, IDCANCEL, 0},
                                             {WM_COMMAND, IDCANCEL, 0},
                                         });
    ASSERT_EQ(limits.size(), 3u) << "each field is limited, by posted messages";
    EXPECT_EQ(limits,
              (std::vector<std::pair<int, WPARAM>>{
                  {IDC_OLD_PASSWORD, 20}, {IDC_NEW_PASSWORD, 20}, {IDC_RETYPE_PASSWORD, 20}}));
}

TEST(ChangePasswordSequenceTest, OkEndsWithOneOnlyWhenThePasswordIsStored) {
    ChangeRun c(kSetTo12);
    changePasswordProcedure = reinterpret_cast<FARPROC>(RecordingDialogProc);
    RecordDialog(DLGCHANGEPASSWORD, [](UINT message, WPARAM wParam, LPARAM) {
        return message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL);
    });
    c.run.press(100, VK_RETURN);  // wrong old password
    c.run.press(200, VK_RETURN);  // its message box
    Type(c.run, 300, "12");
    c.run.press(400, VK_RETURN);  // stored
    EXPECT_EQ(c.Go(), 1);
    EXPECT_SEQUENCE(message_log(), {{WM_COMMAND, IDOK, 0}, {WM_COMMAND, IDOK, 1}});
}

}  // namespace
