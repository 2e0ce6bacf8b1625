// Configuration mode as the user meets it: the command lines that open the dialog, what it
// shows from control.ini, the check box and the Set Password button, the minutes field with any
// text in it, OK writing all three options, Cancel and closing writing nothing, the Change
// Password dialog opened from it, and the window it needs on the real screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "password/password.h"
#include "platform.h"
#include "program/settings/config_run.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/message_box_seen.h"
#include "support/message_log.h"

using namespace morvelle::testing;

namespace {

constexpr char kOptions[] = "[ScreenSaver.Morvelle]\nPWProtected=1\nReset=0\nRestart=15\n";

HWND ConfigDialog() {
    return find_top_level("Morvelle");
}

struct CommandLineCase {
    const char* command_line;
    bool owned;
};

class ConfigurationCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// Every command line that is not the saver's opens the dialog, owned by the active window
// only for the configure switches, and ends with 1.
TEST_P(ConfigurationCommandLineTest, OpensTheDialogAndEndsWithOne) {
    const CommandLineCase& c = GetParam();
    ConfigRun config;
    register_recorder();
    HWND active = CreateWindowEx(0, "Recorder", "Settings", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0,
                                 0, 0, nullptr);
    ASSERT_EQ(GetActiveWindow(), active);
    saverWindow = 0x1234;
    HWND dialog = 0;
    config.probe([&] {
        dialog = ConfigDialog();
        ASSERT_NE(dialog, 0);
        EXPECT_EQ(GetActiveWindow(), dialog);
        EXPECT_EQ(GetParent(dialog), c.owned ? active : 0);
        EXPECT_EQ(IsWindowEnabled(active) == 0, c.owned) << "a modal dialog disables its owner";
        EXPECT_EQ(saverWindow, 0);
    });
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(c.command_line), 1);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(active));
    EXPECT_EQ(config.run.platform().modules().live_proc_instances(), 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ConfigurationCommandLineTest,
                         ::testing::Values(CommandLineCase{"/c", true}, CommandLineCase{"-c", true},
                                           CommandLineCase{"c", true}, CommandLineCase{"/C", true},
                                           CommandLineCase{"", false},
                                           CommandLineCase{"/c ", false},
                                           CommandLineCase{"/s /c", false},
                                           CommandLineCase{"/p 1234", false},
                                           CommandLineCase{"configure", false}));

TEST(ConfigureDialogTest, ShowsTheOptionsOfControlIni) {
    struct Case {
        const char* file;
        bool protectedChecked, resetChecked, setPasswordEnabled;
        const char* minutes;
    };
    const Case cases[] = {
        {"", false, true, false, "1"},  // no file: the defaults
        {kOptions, true, false, true, "15"},
        {"[ScreenSaver.Morvelle]\nRestart=0\n", false, true, false, "0"},
        {"[ScreenSaver.Morvelle]\nRestart=65535\n", false, true, false, "65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ConfigRun config;
        if (*c.file)
            config.run.write_control_ini(c.file);
        config.probe([&] {
            HWND dialog = ConfigDialog();
            ASSERT_NE(dialog, 0);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_PW_PROTECTED) != 0, c.protectedChecked);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RESET_SCREEN) != 0, c.resetChecked);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_SET_PASSWORD)) != 0,
                      c.setPasswordEnabled);
            EXPECT_EQ(ItemText(dialog, IDC_RESTART_MINUTES), c.minutes);
            EXPECT_EQ(FocusId(), IDOK) << "the first tab stop has the focus";
        });
        config.key(VK_ESCAPE);
        EXPECT_EQ(config.start(), 1);
        // Each case runs on a platform of its own.
    }
}

// Tab walks the controls in template order, Set Password only while it is enabled.
TEST(ConfigureDialogTest, TabOrderFollowsTheTemplate) {
    ConfigRun config;
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        config.probe([&] { seen.push_back(FocusId()); });
        config.key(VK_TAB, '\t');
    }
    config.alt('p');  // protection on: Set Password joins the tab order
    for (int i = 0; i < 8; ++i) {
        config.probe([&] { seen.push_back(FocusId()); });
        config.key(VK_TAB, '\t');
    }
    config.key(VK_ESCAPE);
    config.start();
    const std::vector<int> want = {
        IDOK, IDCANCEL, IDC_PW_PROTECTED, IDC_ABOUT, IDC_RESTART_MINUTES, IDC_RESET_SCREEN, IDOK,
        // after Alt+P the focus is on the check box
        IDC_PW_PROTECTED, IDC_ABOUT, IDC_RESTART_MINUTES, IDC_RESET_SCREEN, IDOK, IDCANCEL,
        IDC_SET_PASSWORD, IDC_PW_PROTECTED};
    EXPECT_EQ(seen, want);
}

// The check box enables and disables Set Password at once, by its letter, by Space and by the
// mouse alike; OK then stores what the box shows.
TEST(ConfigureDialogTest, PasswordProtectedTogglesSetPassword) {
    ConfigRun config;
    std::vector<std::pair<bool, bool>> states;  // checked, Set Password enabled
    auto record = [&] {
        HWND dialog = ConfigDialog();
        states.push_back({IsDlgButtonChecked(dialog, IDC_PW_PROTECTED) != 0,
                          IsWindowEnabled(GetDlgItem(dialog, IDC_SET_PASSWORD)) != 0});
    };
    config.probe(record);
    config.alt('p');
    config.probe(record);
    config.key(VK_SPACE, ' ');  // the focus is on the box now
    config.probe(record);
    config.key(VK_SPACE, ' ');
    config.probe(record);
    config.key(VK_RETURN, '\r');
    EXPECT_EQ(config.start(), 1);
    const std::vector<std::pair<bool, bool>> want = {
        {false, false}, {true, true}, {false, false}, {true, true}};
    EXPECT_EQ(states, want);
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Morvelle", "PWProtected", 7, "control.ini"), 1);
}

TEST(ConfigureDialogTest, ClickingTheCheckBoxTogglesToo) {
    ConfigRun config;
    bool enabled = false;
    config.probe([&] {
        HWND box = GetDlgItem(ConfigDialog(), IDC_PW_PROTECTED);
        RECT rect;
        GetWindowRect(box, &rect);
        config.run.button_down(GetTickCount(), rect.left + 4, rect.top + 4);
        config.run.button_up(GetTickCount() + 10, rect.left + 4, rect.top + 4);
    });
    config.wait(40);
    config.probe([&] { enabled = IsWindowEnabled(GetDlgItem(ConfigDialog(), IDC_SET_PASSWORD)); });
    config.key(VK_ESCAPE);
    config.start();
    EXPECT_TRUE(enabled);
}

// OK writes all three options, changed or not, as unsigned decimal text; the next start shows
// them.
TEST(ConfigureDialogTest, OkWritesAllThreeOptionsAndTheNextStartShowsThem) {
    {
        ConfigRun config;
        config.run.write_control_ini("; mine\n[ScreenSaver]\nPassword=KEEP\n");
        config.key(VK_RETURN, '\r');
        EXPECT_EQ(config.start(), 1);
        EXPECT_EQ(config.run.read_control_ini(),
                  "; mine\n[ScreenSaver]\nPassword=KEEP\n"
                  "[ScreenSaver.Morvelle]\nPWProtected=0\nReset=1\nRestart=1\n");
    }
    std::string written;
    {
        ConfigRun config;
        config.run.write_control_ini(kOptions);
        config.alt('r');  // Reset on
        config.alt('p');  // protection off, the focus on the box
        for (int i = 0; i < 2; ++i) config.key(VK_TAB, '\t');  // About, then the minutes
        config.type("42");
        config.key(VK_RETURN, '\r');
        EXPECT_EQ(config.start(), 1);
        written = config.run.read_control_ini();
        EXPECT_EQ(written, "[ScreenSaver.Morvelle]\nPWProtected=0\nReset=1\nRestart=42\n");
    }
    ConfigRun again;
    again.run.write_control_ini(written);
    std::string minutes;
    bool reset = false, protection = true;
    again.probe([&] {
        minutes = ItemText(ConfigDialog(), IDC_RESTART_MINUTES);
        reset = IsDlgButtonChecked(ConfigDialog(), IDC_RESET_SCREEN);
        protection = IsDlgButtonChecked(ConfigDialog(), IDC_PW_PROTECTED);
    });
    again.key(VK_ESCAPE);
    again.start();
    EXPECT_EQ(minutes, "42");
    EXPECT_TRUE(reset);
    EXPECT_FALSE(protection);
}

struct MinutesCase {
    const char* typed;  // replaces the field's text; empty clears it
    int stored;
};

class MinutesFieldTest : public ::testing::TestWithParam<MinutesCase> {};

// Whatever the user types, what GetDlgItemInt makes of it is stored, text it cannot read as an
// unsigned 16-bit number as 0, and the next start shows that number.
TEST_P(MinutesFieldTest, StoresWhatTheFieldReadsAs) {
    const MinutesCase& c = GetParam();
    std::string file;
    {
        ConfigRun config;
        config.run.write_control_ini(kOptions);
        for (int i = 0; i < 5; ++i) config.key(VK_TAB, '\t');  // to the minutes, all selected
        if (*c.typed)
            config.type(c.typed);
        else
            config.key(VK_DELETE);
        config.key(VK_RETURN, '\r');
        EXPECT_EQ(config.start(), 1);
        file = config.run.read_control_ini();
        EXPECT_NE(file.find("\nRestart=" + std::to_string(c.stored) + "\n"), std::string::npos)
            << file;
        LoadSaverOptions();
        EXPECT_EQ(static_cast<uint16_t>(Restart), c.stored);
    }

    ConfigRun again;
    again.run.write_control_ini(file);
    std::string shown;
    again.probe([&] { shown = ItemText(ConfigDialog(), IDC_RESTART_MINUTES); });
    again.key(VK_ESCAPE);
    again.start();
    EXPECT_EQ(shown, std::to_string(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Typed, MinutesFieldTest,
                         ::testing::Values(MinutesCase{"", 0}, MinutesCase{"abc", 0},
                                           MinutesCase{"99999", 0}, MinutesCase{"-5", 0},
                                           MinutesCase{"   ", 0}, MinutesCase{"12x", 0},
                                           MinutesCase{" 7 ", 7}, MinutesCase{"007", 7},
                                           MinutesCase{"0", 0}, MinutesCase{"65535", 65535},
                                           MinutesCase{"65536", 0}, MinutesCase{"30", 30}));

// Escape, the Cancel button and the window's close button change nothing in control.ini.
TEST(ConfigureDialogTest, CancelAndCloseWriteNothing) {
    enum class Way { Escape, CancelButton, CloseRequest, SystemMenuClose };
    for (Way way : {Way::Escape, Way::CancelButton, Way::CloseRequest, Way::SystemMenuClose}) {
        SCOPED_TRACE(static_cast<int>(way));
        ConfigRun config;
        const std::string before = std::string(kOptions) + "[ScreenSaver]\nPassword=XYZ\n";
        config.run.write_control_ini(before);
        config.alt('r');
        config.alt('p');
        for (int i = 0; i < 2; ++i) config.key(VK_TAB, '\t');
        config.type("3");
        switch (way) {
            case Way::Escape:
                config.key(VK_ESCAPE);
                break;
            case Way::CancelButton:
                config.click(ConfigDialog, IDCANCEL);
                break;
            case Way::CloseRequest:
                config.run.display().schedule(config.now(),
                                              InputEvent{InputEvent::Kind::CloseRequest});
                break;
            case Way::SystemMenuClose:
                config.run.key_down(config.now(), VK_MENU);
                config.run.key_down(config.now() + 5, VK_F4);
                config.run.key_up(config.now() + 10, VK_F4);
                config.run.key_up(config.now() + 15, VK_MENU);
                break;
        }
        EXPECT_EQ(config.start(), 1);
        EXPECT_EQ(config.run.read_control_ini(), before);
    }
}

// The close button of the display's window reaches the window that lost the activation to
// another application too.
TEST(ConfigureDialogTest, CloseRequestAfterFocusLossStillCancels) {
    ConfigRun config;
    config.run.display().schedule(config.now(), InputEvent{InputEvent::Kind::FocusLost});
    config.wait(20);
    config.run.display().schedule(config.now(), InputEvent{InputEvent::Kind::CloseRequest});
    EXPECT_EQ(config.start(), 1);
    EXPECT_EQ(config.run.read_control_ini(), "");
}

// Set Password opens Change Password (dialog 2000) owned by the configuration dialog; the
// password it stores stays when the configuration dialog is then cancelled, and OK has the
// focus again when it closes.
TEST(ConfigureDialogTest, PasswordSetHereSurvivesCancel) {
    ConfigRun config;
    config.alt('p');
    int focusAfter = 0;
    config.probe([&] { EXPECT_EQ(FocusId(), IDC_PW_PROTECTED); });
    config.alt('s');
    config.probe([&] {
        HWND change = find_top_level("Change Password");
        ASSERT_NE(change, 0) << "Set Password did not open the Change Password dialog";
        EXPECT_EQ(GetActiveWindow(), change);
        EXPECT_EQ(GetParent(change), ConfigDialog());
        EXPECT_FALSE(IsWindowEnabled(ConfigDialog()));
    });
    config.type("melt");  // New Password has the focus in set mode
    config.key(VK_TAB, '\t');
    config.type("MELT");
    config.key(VK_RETURN, '\r');
    config.probe([&] {
        EXPECT_EQ(find_top_level("Change Password"), 0);
        focusAfter = FocusId();
    });
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(), 1);
    EXPECT_EQ(focusAfter, IDOK);

    char expected[kPasswordBufferSize] = "melt";
    EncodePassword(expected);
    char stored[64];
    GetPrivateProfileString("ScreenSaver", "Password", "", stored, sizeof stored, "control.ini");
    EXPECT_STREQ(stored, expected);
    EXPECT_EQ(config.run.read_control_ini().find("ScreenSaver.Morvelle"), std::string::npos)
        << "Cancel wrote the options";
}

// Cancelling Change Password gives the focus back to OK too, and stores nothing.
TEST(ConfigureDialogTest, FocusReturnsToOkAfterChangePasswordIsCancelled) {
    ConfigRun config;
    config.run.write_control_ini(kOptions);
    int focusAfter = 0;
    config.key(VK_TAB, '\t');
    config.key(VK_TAB, '\t');  // Set Password
    config.key(VK_SPACE, ' ');
    config.probe([&] { EXPECT_NE(find_top_level("Change Password"), 0); });
    config.key(VK_ESCAPE);
    config.probe([&] { focusAfter = FocusId(); });
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(), 1);
    EXPECT_EQ(focusAfter, IDOK);
    EXPECT_EQ(config.run.read_control_ini(), kOptions);
}

// The focus goes to OK after either sub-dialog, even when the dialog would give it back to
// another control: here the minutes field, which had it when the application last lost the
// keyboard.
TEST(ConfigureDialogTest, FocusReturnsToOkWhateverHadItBefore) {
    for (char letter : {'a', 's'}) {
        SCOPED_TRACE(letter);
        ConfigRun config;
        config.run.write_control_ini(kOptions);
        for (int i = 0; i < 5; ++i) config.key(VK_TAB, '\t');
        config.probe([] { EXPECT_EQ(FocusId(), IDC_RESTART_MINUTES); });
        config.run.display().schedule(config.now(), InputEvent{InputEvent::Kind::FocusLost});
        config.run.display().schedule(config.now() + 10, InputEvent{InputEvent::Kind::FocusGained});
        config.wait(20);
        config.alt(letter);
        config.probe([&] { EXPECT_NE(GetActiveWindow(), find_top_level("Morvelle")); });
        // Change Password closes on Escape, the About box on Enter only.
        if (letter == 's')
            config.key(VK_ESCAPE);
        else
            config.key(VK_RETURN, '\r');
        int focus = 0;
        config.probe([&] {
            EXPECT_EQ(GetActiveWindow(), find_top_level("Morvelle"));
            focus = FocusId();
        });
        config.key(VK_ESCAPE);
        EXPECT_EQ(config.start(), 1);
        EXPECT_EQ(focus, IDOK);
    }
}

// F1 is the hook's: it posts the help message to the dialog, which does nothing with it.
TEST(ConfigureDialogTest, F1ChangesNothing) {
    ConfigRun config;
    size_t windows = 0;
    config.key(VK_F1);
    config.probe([&] {
        windows = config.run.platform().windows().stacking().size();
        EXPECT_EQ(GetActiveWindow(), ConfigDialog());
    });
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(), 1);
    EXPECT_EQ(windows, 1u) << "F1 opened a window";
}

// A control.ini that cannot be written keeps what it held. A message box says where it is and
// why it was not written, and the dialog stays as it was for another try; stderr hears of it
// once a process, however many options and tries fail.
TEST(ConfigureDialogTest, FailedSaveSaysWhereAndWhyAndTheDialogStays) {
    enum class Block { LockInTheWay, FolderInItsPlace, ReadOnlyFolder };
    struct Case {
        Block block;
        int error;
        const char* stored_after;  // once the write is possible again
    };
    const Case cases[] = {
        // A folder where the writer's lock file goes: no user, root included, can write.
        {Block::LockInTheWay, EISDIR,
         "[ScreenSaver.Morvelle]\nPWProtected=1\nReset=0\nRestart=9\n"},
        {Block::FolderInItsPlace, EISDIR,
         "[ScreenSaver.Morvelle]\r\nPWProtected=0\r\nReset=1\r\nRestart=9\r\n"},
        {Block::ReadOnlyFolder, EACCES,
         "[ScreenSaver.Morvelle]\nPWProtected=1\nReset=0\nRestart=9\n"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.block));
        if (c.block == Block::ReadOnlyFolder && geteuid() == 0)
            continue;  // root writes into any folder
        ConfigRun config;
        const std::filesystem::path folder = config.run.config_dir();
        const std::filesystem::path file = folder / "control.ini";
        if (c.block == Block::FolderInItsPlace) {
            std::filesystem::create_directory(file);
        } else {
            config.run.write_control_ini(kOptions);
            // Kept to its owner, so that nothing else is said about it.
            std::filesystem::permissions(
                file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        if (c.block == Block::LockInTheWay)
            std::filesystem::create_directory(folder / "control.ini.lock");
        if (c.block == Block::ReadOnlyFolder)
            std::filesystem::permissions(
                folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

        // The message box has the dialog's caption too.
        HWND dialog = 0;
        config.probe([&] { dialog = ConfigDialog(); });
        // To the minutes, all selected; Set Password is a tab stop only with protection on.
        const int tabs = c.block == Block::FolderInItsPlace ? 4 : 5;
        for (int i = 0; i < tabs; ++i) config.key(VK_TAB, '\t');
        config.type("9");
        config.key(VK_RETURN, '\r');
        bool box_shown = false;
        config.probe([&] {
            HWND box = GetActiveWindow();
            ASSERT_NE(box, dialog) << "no message box";
            EXPECT_EQ(GetParent(box), dialog);
            const MessageBoxSeen seen = SeenMessageBox(box);
            EXPECT_EQ(seen.caption, "Morvelle");
            EXPECT_EQ(seen.icon, LoadIcon(0, IDI_EXCLAMATION));
            EXPECT_EQ(seen.text, "The settings could not be saved in " + file.string() + ":\n" +
                                     std::strerror(c.error) +
                                     ".\n\nCorrect the problem, and then try again.");
            RECT rect;
            GetWindowRect(box, &rect);
            const win16::detail::Rect screen = config.run.screen().bounds();
            EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= screen.right &&
                        rect.bottom <= screen.bottom)
                << "the box fits the configuration window";
            box_shown = true;
        });
        config.key(VK_RETURN, '\r');
        config.probe([&] {
            ASSERT_TRUE(IsWindow(dialog)) << "the dialog stays";
            EXPECT_EQ(GetActiveWindow(), dialog) << "the box is gone";
            EXPECT_EQ(ItemText(dialog, IDC_RESTART_MINUTES), "9");
            if (c.block != Block::FolderInItsPlace) {
                EXPECT_EQ(config.run.read_control_ini(), kOptions);
            }
            // The user puts it right.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            if (c.block == Block::LockInTheWay)
                std::filesystem::remove(folder / "control.ini.lock");
            if (c.block == Block::FolderInItsPlace)
                std::filesystem::remove(file);
        });
        config.key(VK_RETURN, '\r');  // OK again
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(config.start(), 1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_TRUE(box_shown);
        EXPECT_EQ(config.run.read_control_ini(), c.stored_after);
        if (first) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
            EXPECT_NE(said.find("control.ini"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "") << "said twice in one process";
        }
        first = false;
    }
}

TEST(RunConfigurationTest, NoDialogWithoutAProcedureInstance) {
    ConfigRun config;
    saverWindow = 0x1234;
    // An instance the platform does not know makes no procedure instance.
    EXPECT_EQ(RunConfiguration(0x7777, TRUE), 0);
    EXPECT_EQ(saverWindow, 0x1234);
    EXPECT_TRUE(config.run.platform().windows().stacking().empty());
}

// On the real screen configuration mode has a window of its own size: the dialog at its place
// and every dialog it opens, a message box of Change Password among them, lie inside it.
TEST(ConfigurationWindowTest, EveryDialogFitsTheWindow) {
    ConfigRun config;
    const win16::detail::Rect screen = config.run.screen().bounds();
    int checked = 0;
    auto fits = [&](HWND window) {
        ASSERT_NE(window, 0);
        ++checked;
        RECT rect;
        GetWindowRect(window, &rect);
        SCOPED_TRACE(testing::Message() << "window " << checked << " at " << rect.left << ","
                                        << rect.top << " to " << rect.right << "," << rect.bottom);
        EXPECT_GE(rect.left, 0);
        EXPECT_GE(rect.top, 0);
        EXPECT_LE(rect.right, screen.right);
        EXPECT_LE(rect.bottom, screen.bottom);
    };
    config.probe([&] { fits(find_top_level("Morvelle")); });
    config.alt('a');
    config.probe([&] { fits(find_top_level("About Morvelle")); });
    config.key(VK_RETURN, '\r');
    config.alt('p');
    config.alt('s');
    HWND change = 0;
    config.probe([&] { fits(change = find_top_level("Change Password")); });
    config.type("a");
    config.key(VK_TAB, '\t');
    config.type("b");
    config.key(VK_RETURN, '\r');  // the entries differ: a message box
    config.probe([&] {
        HWND box = GetActiveWindow();
        ASSERT_NE(box, change) << "no message box";
        EXPECT_EQ(GetParent(box), change);
        fits(box);
    });
    config.key(VK_RETURN, '\r');
    config.key(VK_ESCAPE);
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(), 1);
    EXPECT_EQ(checked, 4);
}

// The other message box of Change Password: a wrong old password, in change mode.
TEST(ConfigurationWindowTest, TheOldPasswordMessageFitsTheWindow) {
    ConfigRun config;
    config.run.write_control_ini(std::string(kOptions) + "[ScreenSaver]\nPassword=QQQ\n");
    const win16::detail::Rect screen = config.run.screen().bounds();
    config.key(VK_TAB, '\t');
    config.key(VK_TAB, '\t');
    config.key(VK_SPACE, ' ');  // Set Password
    config.type("wrong");
    config.key(VK_RETURN, '\r');
    bool shown = false;
    config.probe([&] {
        HWND box = GetActiveWindow();
        // The box is owned by Change Password, which the configuration dialog owns.
        ASSERT_EQ(GetParent(GetParent(box)), find_top_level("Morvelle"));
        shown = true;
        RECT rect;
        GetWindowRect(box, &rect);
        EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= screen.right &&
                    rect.bottom <= screen.bottom)
            << rect.left << "," << rect.top << " to " << rect.right << "," << rect.bottom;
    });
    config.key(VK_RETURN, '\r');
    config.key(VK_ESCAPE);
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(), 1);
    EXPECT_TRUE(shown);
}

}  // namespace
