// The unlock prompt and its notice in whole saver runs on the headless display: where the prompt
// appears and what it shows, the right password in any letter case, a wrong one and the notice,
// the 20-character field, and every way the platform knows of trying to get past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "password/password.h"
#include "program/password/password_scenario.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/shell.h"

using namespace morvelle::testing;

namespace {

// A run that reaches this many drawing ticks (30 s) was not ended by its input.
constexpr long kTickLimit = 3000;
// "12" encodes to "1M", worked by hand in the encoding's tests.
constexpr char kProtectedWith12[] =
    "[ScreenSaver.Morvelle]\nPWProtected=1\n[ScreenSaver]\nPassword=1M\n";

// Builds a control.ini with protection on for any password. EncodePassword works in place on the
// string's own buffer, so the string keeps the length of the plain password and the encoded form
// has to fit in as many characters.
std::string ProtectedWith(const std::string& password) {
    std::string stored = password;
    EncodePassword(stored.data());
    return "[ScreenSaver.Morvelle]\nPWProtected=1\n[ScreenSaver]\nPassword=" + stored + "\n";
}

// The exit code and the last drawing tick that was seen. A run stopped by the limit has ticks
// equal to kTickLimit, 3000, and so does not count as ended; one that closed by itself stops at a
// lower tick.
struct Outcome {
    int code;
    long ticks;
    bool ended() const { return ticks < kTickLimit; }
};

// Checks run after given drawing ticks (tick n comes at n * 10 ms).
struct SaverRun {
    // The ini file is in place before the saver starts, and the cursor stands in the middle of the
    // whole display. With a 1664 by 768 display that is 832, 384.
    explicit SaverRun(const std::string& ini, HeadlessRun::Options options = ScreenOptions())
        : run(options) {
        run.write_control_ini(ini);
        run.platform().queue().set_cursor_pos(options.width / 2, options.height / 2);
    }
    // Only stores the check; go() calls it when that exact tick comes. Register all checks before
    // go(), since go() walks this vector while it calls them and a push_back from inside a check
    // would invalidate the walk. Checks for the same tick run in the order they were added. Input
    // is timed in milliseconds and checks in ticks, so a key at 100 is seen by a check at 15, not
    // at 5.
    void after(long tick, std::function<void()> check) {
        checks.push_back({tick, std::move(check)});
    }
    // Runs everything queued so far, input and checks, and returns when the saver ends or the tick
    // limit is reached. A check whose tick lies after the end of the run is not called, so tests
    // that need proof of the end look at the Outcome as well.
    Outcome go() {
        long last = 0;
        int code = run.run_saver_ticks(kTickLimit, [&](long tick) {
            // Noted before the checks run, so the outcome carries the tick at which the run
            // stopped.
            last = tick;
            for (auto& [at, check] : checks)
                if (at == tick)
                    check();
        });
        return {code, last};
    }
    HeadlessRun run;
    std::vector<std::pair<long, std::function<void()>>> checks;
};

// 64 bytes leave ample room for the 20 characters the field accepts and the terminating zero.
std::string FieldText(HWND prompt) {
    char text[64];
    GetDlgItemText(prompt, IDC_PASSWORD, text, sizeof text);
    return text;
}

// The id comes back as an unsigned word; the cast to a signed 16-bit value lets it compare with
// the resource ids, negative ones included.
int16_t FocusId() {
    return static_cast<int16_t>(GetWindowWord(GetFocus(), GWW_ID));
}

// Right and bottom are outside, as in the rectangles GetWindowRect fills: for left 10 and right
// 20, x from 10 to 19 is inside.
bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The key at 100 ms, tick 10, raises the prompt. Tick 30 examines it and keeps a copy of the
// screen, tick 200 compares the screen with that copy, and the password typed from 2100 ms then
// ends the run. The variables filled by the checks are declared outside them because the checks
// run later, inside go().
TEST(UnlockPromptTest, AppearsCentredOverTheRunningEffectWithCloseGreyed) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, 'A', 'a');
    HWND prompt = 0;
    RECT rect{};
    // A placeholder of one pixel; the check at tick 30 replaces it with a copy of the screen.
    Surface before(1, 1);
    s.after(30, [&] {
        prompt = Prompt();
        // A failed ASSERT inside a check leaves that lambda, not the test: go() and the
        // expectations after it still run.
        ASSERT_NE(prompt, 0);
        GetWindowRect(prompt, &rect);
        EXPECT_EQ(window_text(prompt), "Morvelle");
        EXPECT_EQ(GetWindowWord(prompt, GWW_HWNDPARENT), saverWindow) << "owned by the saver";
        EXPECT_EQ(GetActiveWindow(), prompt);
        EXPECT_EQ(FocusId(), IDC_PASSWORD);
        EXPECT_EQ(FieldText(prompt), "");
        EXPECT_EQ(SendDlgItemMessage(prompt, IDC_PASSWORD_ICON, STM_GETICON, 0, 0),
                  LoadIcon(0, IDI_EXCLAMATION));
        EXPECT_FALSE(s.run.platform().menus().command_enabled(prompt, SC_CLOSE));
        // FALSE asks for the menu the window has now; TRUE would put the standard menu back and
        // undo the greying that is checked here.
        const auto* menu = s.run.platform().menus().find(GetSystemMenu(prompt, FALSE));
        ASSERT_NE(menu, nullptr);
        for (const auto& item : menu->items) {
            if (item.id == SC_CLOSE) {
                EXPECT_EQ(item.flags, MF_DISABLED | MF_GRAYED);
            }
        }
        // Taken last, with the prompt already drawn, so that the copy holds both the prompt and
        // the effect around it.
        before = s.run.screen().clone();
    });
    s.after(200, [&] {
        EXPECT_EQ(Prompt(), prompt);
        int changed_outside = 0, changed_inside = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                // A bool adds 0 or 1, and the conditional picks which of the two counters gets it,
                // so each pixel is counted on one side of the prompt's edge.
                const bool differs = s.run.screen().pixel(x, y) != before.pixel(x, y);
                (Inside(rect, x, y) ? changed_inside : changed_outside) += differs;
            }
        EXPECT_GT(changed_outside, 0) << "the effect goes on behind the prompt";
        EXPECT_EQ(changed_inside, 0) << "and never draws over it";
    });
    // 2100 ms is tick 210, after the comparison at tick 200: typed characters would change pixels
    // inside the prompt and spoil the count there.
    Type(s.run, 2100, "12");
    s.run.press(2200, VK_RETURN);
    const Outcome outcome = s.go();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.ended());
    // Half the screen less half the prompt, each half cut toward zero.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    EXPECT_EQ(rect.left, kScreenWidth / 2 - width / 2);
    EXPECT_EQ(rect.top, kScreenHeight / 2 - height / 2);
}

TEST(UnlockPromptTest, OnTwoMonitorsThePromptAndItsNoticeAreOnThePrimaryOne) {
    // The primary monitor on the right of a wider secondary one: the middle of the screen is
    // on the secondary, near the seam.
    const win16::detail::Rect primary{1024, 0, 1664, 480}, secondary{0, 0, 1024, 768};
    // SaverRun puts the cursor at 832, 384, which is left of 1024 and so on the secondary monitor.
    // Neither the cursor nor the middle of the screen can therefore lead to the primary one by
    // accident.
    SaverRun s(kProtectedWith12, {1664, 768, 0});
    s.run.display().set_monitors({primary, secondary});
    s.run.key_down(100, 'A', 'a');
    Type(s.run, 200, "13");
    s.run.press(300, VK_RETURN);
    RECT prompt{}, notice{};
    // Checks and input meet by time, not by their order in the source: prompt at 250 ms, Enter at
    // 300, notice at 400, its OK at 500, a second prompt from the key at 700, and the right
    // password at 900.
    s.after(25, [&] { GetWindowRect(Prompt(), &prompt); });
    s.after(40, [&] { GetWindowRect(Notice(), &notice); });
    s.run.press(500, VK_RETURN);
    s.run.key_down(700, 'B', 'b');
    Type(s.run, 900, "12");
    s.run.press(1000, VK_RETURN);
    EXPECT_TRUE(s.go().ended());
    const int width = prompt.right - prompt.left, height = prompt.bottom - prompt.top;
    ASSERT_GT(width, 0);
    // The primary monitor is 640 by 480 from x 1024, so its middle is 1344, 240. A prompt 200 wide
    // would start at 1344 - 100 = 1244.
    EXPECT_EQ(prompt.left, 1024 + 640 / 2 - width / 2);
    EXPECT_EQ(prompt.top, 480 / 2 - height / 2);
    // Guards the loop below: a notice that never appeared would leave the rectangle all zero, and
    // this says so plainly.
    ASSERT_GT(notice.right, notice.left);
    for (const RECT& r : {prompt, notice}) {
        EXPECT_GE(r.left, primary.left);
        EXPECT_LE(r.right, primary.right);
        EXPECT_LE(r.bottom, primary.bottom);
    }
}

// The parameter is what gets typed; the stored password is "Secret" in each case.
class RightPasswordTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RightPasswordTest, InAnyLetterCaseEndsTheSaverWithCodeZero) {
    SaverRun s(ProtectedWith("Secret"));
    s.run.key_down(100, 'A', 'a');
    Type(s.run, 200, GetParam());
    s.run.press(400, VK_RETURN);
    const Outcome outcome = s.go();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.ended()) << GetParam();
    // Enter comes at 400 ms, tick 40, so fewer than 45 ticks ties the end of the run to that key.
    EXPECT_LT(outcome.ticks, 45);
}

INSTANTIATE_TEST_SUITE_P(Cases, RightPasswordTest,
                         ::testing::Values("Secret", "SECRET", "secret", "sEcReT"));

// The stored value is the literal 1M rather than the output of EncodePassword, so an error in the
// encoding cannot hide by being made on both sides. The space bar serves as the waking key here.
TEST(UnlockPromptTest, HandWorkedStoredValueIsAccepted) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, VK_SPACE, ' ');
    Type(s.run, 200, "12");
    s.run.press(300, VK_RETURN);
    EXPECT_TRUE(s.go().ended());
}

// One refused try from start to finish and then a good one: prompt at tick 25, notice at tick 40,
// both gone at tick 60, a new prompt at tick 80, and the right password entered at 1000 ms. The
// saver has to outlive the refusal and still end with code 0.
TEST(UnlockPromptTest, WrongPasswordBringsTheNoticeThenAFreshPromptAtTheNextInput) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, 'A', 'a');
    Type(s.run, 200, "13");
    s.run.press(300, VK_RETURN);
    HWND first_prompt = 0;
    s.after(25, [&] { first_prompt = Prompt(); });
    s.after(40, [&] {
        HWND notice = Notice();
        ASSERT_NE(notice, 0) << "the notice is up";
        EXPECT_EQ(Prompt(), first_prompt) << "over the prompt, which waits for it";
        EXPECT_EQ(GetWindowWord(notice, GWW_HWNDPARENT), first_prompt);
        EXPECT_EQ(window_text(notice), "Morvelle");
        EXPECT_EQ(GetActiveWindow(), notice);
        // The prompt's procedure reads this flag to let the activation pass to its notice; it has
        // to be 0 again once the notice is gone, as the check at tick 60 expects.
        EXPECT_EQ(noticeShowing, 1);
        EXPECT_EQ(SendDlgItemMessage(notice, IDC_PASSWORD_ICON, STM_GETICON, 0, 0),
                  LoadIcon(0, IDI_HAND));
        EXPECT_EQ(static_cast<int16_t>(GetWindowWord(GetFocus(), GWW_ID)), IDOK);
        // It stands at 8, 16 dialog units from the prompt's client area, not centred.
        RECT prompt_rect, notice_rect;
        GetWindowRect(first_prompt, &prompt_rect);
        GetWindowRect(notice, &notice_rect);
        EXPECT_GT(notice_rect.left, prompt_rect.left);
        EXPECT_GT(notice_rect.top, prompt_rect.top);
    });
    s.run.press(500, VK_RETURN);  // the notice's OK
    s.after(60, [&] {
        EXPECT_EQ(Notice(), 0);
        EXPECT_EQ(Prompt(), 0) << "a prompt gives one try";
        EXPECT_EQ(noticeShowing, 0);
        // This is 1 while a prompt is up, as the test of every way out checks, and a refused try
        // has to bring it back to 0.
        EXPECT_EQ(closing, 0);
        EXPECT_TRUE(IsWindow(saverWindow));
    });
    s.run.key_down(700, 'B', 'b');
    s.after(80, [&] {
        ASSERT_NE(Prompt(), 0) << "the next input opens a fresh prompt";
        EXPECT_EQ(FieldText(Prompt()), "");
    });
    Type(s.run, 900, "12");
    s.run.press(1000, VK_RETURN);
    const Outcome outcome = s.go();
    EXPECT_TRUE(outcome.ended());
    EXPECT_EQ(outcome.code, 0);
}

// The password is exactly 20 characters long and 23 are typed. The run can end only if the first
// twenty stay in the field and the rest are dropped rather than replacing them.
TEST(UnlockPromptTest, FieldTakesAtMostTwentyCharacters) {
    const std::string password = "abcdefghij0123456789";
    SaverRun s(ProtectedWith(password));
    s.run.key_down(100, 'A', 'a');
    const uint32_t typed = Type(s.run, 200, password + "xyz");
    // Turns the time Type returns into a tick and adds 5 ticks, which puts the check before the
    // Enter below. If typing ends at 430 ms, the check is at tick 48 and Enter at 530 ms.
    s.after(static_cast<long>(typed / 10 + 5), [&] {
        EXPECT_EQ(FieldText(Prompt()), password) << "the three after the twentieth are refused";
    });
    s.run.press(typed + 100, VK_RETURN);
    EXPECT_TRUE(s.go().ended());
}

// Protection is on in each of these cases but there is no password to match. An empty
// stored_section means that the file has no [ScreenSaver] section at all, as opposed to one with
// an empty Password.
struct EmptyCase {
    const char* stored_section;  // what control.ini holds of the shared section
    const char* typed;
    bool accepted;
};

// Found by GoogleTest through the type's namespace and used to name the parameter in its output.
// The first character tells the cases apart: an empty string starts with its terminating zero.
void PrintTo(const EmptyCase& c, std::ostream* out) {
    *out << (*c.stored_section ? "an empty value" : "no value") << ", typed '" << c.typed << "'";
}

class NoPasswordTest : public ::testing::TestWithParam<EmptyCase> {};

// Enter on an empty field has to end the run, while any character, even a single space, is a wrong
// password. In the refused cases no one answers the notice, so the run goes on to the tick limit.
TEST_P(NoPasswordTest, OnlyAnEmptyEntryIsAccepted) {
    const EmptyCase& c = GetParam();
    SaverRun s(std::string("[ScreenSaver.Morvelle]\nPWProtected=1\n") + c.stored_section);
    s.run.key_down(100, 'A', 'a');
    Type(s.run, 200, c.typed);
    s.run.press(400, VK_RETURN);
    // Stays false when the run is over before tick 45, which is the expected result for an
    // accepted entry.
    bool notice_seen = false;
    s.after(45, [&] { notice_seen = Notice() != 0; });
    const Outcome outcome = s.go();
    EXPECT_EQ(outcome.ended(), c.accepted) << c.stored_section << " typed " << c.typed;
    EXPECT_EQ(notice_seen, !c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoPasswordTest,
                         ::testing::Values(EmptyCase{"", "", true},
                                           EmptyCase{"[ScreenSaver]\nPassword=\n", "", true},
                                           EmptyCase{"", "x", false},
                                           EmptyCase{"[ScreenSaver]\nPassword=\n", " ", false}));

class ProtectionOffTest : public ::testing::TestWithParam<const char*> {};

// Covers a 0 beside a stored password, a missing PWProtected and a value that is not a number.
// Each of them counts as protection off, whatever Password holds.
TEST_P(ProtectionOffTest, FirstKeyEndsTheSaverWithoutAPrompt) {
    SaverRun s(GetParam());
    bool prompt_seen = false;
    s.run.key_down(100, 'A', 'a');
    // Looks at every tick from 1 to 14, around the key at tick 10, so that a prompt shown for a
    // moment is noticed too.
    for (long tick = 1; tick < 15; ++tick)
        s.after(tick, [&] { prompt_seen = prompt_seen || Prompt(); });
    const Outcome outcome = s.go();
    EXPECT_TRUE(outcome.ended());
    // The key comes at tick 10, so the saver has to be gone within five ticks of it.
    EXPECT_LT(outcome.ticks, 15);
    EXPECT_FALSE(prompt_seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectionOffTest,
    ::testing::Values("[ScreenSaver.Morvelle]\nPWProtected=0\n[ScreenSaver]\nPassword=1M\n",
                      "[ScreenSaver]\nPassword=1M\n", "[ScreenSaver.Morvelle]\nPWProtected=x\n"));

// Two refusals, by Esc on the first prompt and by a mouse click on Cancel in the second. Neither
// may end the saver, so the run is expected to reach the tick limit.
TEST(UnlockPromptTest, EscAndCancelRefuseAndTheSaverRunsOn) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, 'A', 'a');
    // The right password is in the field when Esc comes, which shows that Esc refuses without
    // regard to what was typed.
    Type(s.run, 200, "12");
    s.run.press(300, VK_ESCAPE);
    s.after(40, [&] {
        EXPECT_EQ(Prompt(), 0);
        EXPECT_EQ(closing, 0);
        EXPECT_EQ(GetFocus(), saverWindow) << "the saver has the focus back";
    });
    s.run.key_down(500, 'A', 'a');
    // A click on the Cancel button of the second prompt, wherever it is.
    s.after(60, [&] {
        RECT cancel;
        ASSERT_NE(Prompt(), 0);
        GetWindowRect(GetDlgItem(Prompt(), IDCANCEL), &cancel);
        const int x = (cancel.left + cancel.right) / 2, y = (cancel.top + cancel.bottom) / 2;
        // Input can be queued from inside a check as long as its time is still ahead: this runs at
        // tick 60, 600 ms, and the click comes at 700. It has to wait until then because the
        // button's place is known only once the prompt is up.
        s.run.button_down(700, x, y);
        s.run.button_up(710, x, y);
    });
    s.after(80, [&] { EXPECT_EQ(Prompt(), 0); });
    const Outcome outcome = s.go();
    EXPECT_FALSE(outcome.ended());
}

// The prompt opens at 100 ms with "first" stored, and the file changes at 300 ms while it is up.
// Accepting "second" shows that the stored value is read when the entry is judged, not when the
// prompt opens.
TEST(UnlockPromptTest, StoredValueIsReadAtEachTry) {
    SaverRun s(ProtectedWith("first"));
    s.run.key_down(100, 'A', 'a');
    s.after(30, [&] { s.run.write_control_ini(ProtectedWith("second")); });
    Type(s.run, 400, "second");
    s.run.press(500, VK_RETURN);
    EXPECT_TRUE(s.go().ended());
}

// Every key combination and mouse action of the platform that could switch away from, close or
// get behind the prompt; none of them may end a protected saver.
uint32_t TryEveryWayOut(HeadlessRun& run, uint32_t at) {
    // Each call returns the time at which the next input may start, so handing it on keeps the
    // combinations from overlapping. Nothing happens yet: the input is only queued, and go() plays
    // it.
    at = Chord(run, at, {VK_MENU}, VK_F4);
    at = Chord(run, at, {VK_MENU}, VK_TAB);
    at = Chord(run, at, {VK_MENU, VK_SHIFT}, VK_TAB);
    at = Chord(run, at, {VK_MENU}, VK_ESCAPE);
    at = Chord(run, at, {VK_MENU, VK_SHIFT}, VK_ESCAPE);
    at = Chord(run, at, {VK_CONTROL}, VK_ESCAPE);
    at = Chord(run, at, {VK_CONTROL, VK_MENU}, VK_DELETE);
    // The system menu by the keyboard: its Close is greyed, so its letter does nothing.
    at = Chord(run, at, {VK_MENU}, VK_SPACE);
    at = run.press(at, 'C', 'c');
    at = run.press(at, VK_ESCAPE);  // leaves the menu, which took the key
    at = Chord(run, at, {VK_MENU}, VK_SPACE);
    at = run.press(at, VK_DOWN);
    at = run.press(at, VK_DOWN);
    at = run.press(at, VK_RETURN);  // on Close, which is greyed, so nothing is chosen
    at = run.press(at, VK_ESCAPE);
    // Every button on the saver around the prompt, a double click and a drag far away.
    for (int button = 0; button < 3; ++button) {
        run.button_down(at, 5, 5, button);
        run.button_up(at + 2, 5, 5, button);
        at += 10;
    }
    // Two clicks at one spot, 2 ms apart, make the double click.
    run.button_down(at, 630, 470);
    run.button_up(at + 1, 630, 470);
    run.button_down(at + 2, 630, 470);
    run.button_up(at + 3, 630, 470);
    run.mouse_move(at + 5, 0, 0);
    run.mouse_move(at + 6, 639, 479);
    at += 20;
    // Another application takes the keyboard, and gives it back.
    FocusLost(run, at);
    FocusGained(run, at + 10);
    // Leaves 20 ms after the focus returns before the caller's next input.
    return at + 30;
}

// After all the attempts the very same prompt must still be up and active with an empty field.
// Then the focus is lost once more, and the password typed afterwards still works.
TEST(UnlockPromptTest, NothingButTheRightPasswordGetsPastThePrompt) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, 'A', 'a');
    HWND prompt = 0;
    s.after(15, [&] { prompt = Prompt(); });
    const uint32_t tried = TryEveryWayOut(s.run, 200);
    // 100 ms after the last attempt and 100 ms before the next loss of focus. If the attempts end
    // at 600 ms, the check is at tick 70 and the focus goes at 800 ms.
    const long checked = static_cast<long>(tried / 10 + 10);
    s.after(checked, [&] {
        ASSERT_NE(prompt, 0);
        EXPECT_EQ(Prompt(), prompt) << "the same prompt is still up";
        EXPECT_EQ(GetActiveWindow(), prompt);
        EXPECT_EQ(Notice(), 0);
        // The attempts include a letter and the space bar, so this also shows that those keys went
        // to the system menu and not to the field.
        EXPECT_EQ(FieldText(prompt), "") << "nothing was typed into it";
        EXPECT_TRUE(IsWindow(saverWindow));
        EXPECT_EQ(closing, 1);
    });
    // Focus lost while no one answers for a long time still ends nothing.
    FocusLost(s.run, tried + 200);
    Type(s.run, tried + 400, "12");
    s.run.press(tried + 500, VK_RETURN);
    const Outcome outcome = s.go();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.ended());
    EXPECT_GT(outcome.ticks, checked) << "and only the password ended it";
}

// The same idea one window further on: "99" is wrong, and the notice it brings has to keep the
// activation with the prompt still beneath it. Alt+F4 then dismisses it, which ends the try but
// not the saver.
TEST(UnlockPromptTest, NothingGetsPastTheNoticeEither) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, 'A', 'a');
    Type(s.run, 200, "99");
    s.run.press(300, VK_RETURN);
    HWND notice = 0;
    s.after(40, [&] { notice = Notice(); });
    // Alt+F4 and the system menu's Close are the notice's own way to close: they dismiss it
    // as OK does, so they are left out here and tried below.
    uint32_t at = 500;
    at = Chord(s.run, at, {VK_MENU}, VK_TAB);
    at = Chord(s.run, at, {VK_MENU}, VK_ESCAPE);
    at = Chord(s.run, at, {VK_CONTROL}, VK_ESCAPE);
    s.run.button_down(at, 5, 5);
    s.run.button_up(at + 2, 5, 5);
    FocusLost(s.run, at + 10);
    FocusGained(s.run, at + 20);
    // 20 ms after the focus comes back and 60 ms before the Alt+F4 below. If the last chord leaves
    // at at 560, this is tick 60, the Alt+F4 comes at 660 ms and the second check at tick 90.
    const long checked = static_cast<long>((at + 40) / 10);
    s.after(checked, [&] {
        ASSERT_NE(notice, 0);
        EXPECT_EQ(Notice(), notice);
        EXPECT_EQ(GetActiveWindow(), notice);
        EXPECT_NE(Prompt(), 0);
    });
    Chord(s.run, at + 100, {VK_MENU}, VK_F4);
    s.after(checked + 30, [&] {
        EXPECT_EQ(Notice(), 0);
        EXPECT_EQ(Prompt(), 0) << "the try is over, refused";
        EXPECT_TRUE(IsWindow(saverWindow));
    });
    const Outcome outcome = s.go();
    EXPECT_FALSE(outcome.ended());
}

// F1 and Shift+F1 are pressed in the prompt, then F1 in the notice that the wrong "7" brings.
// Neither may start the help viewer. The notice is left unanswered, so the run reaches the tick
// limit.
TEST(UnlockPromptTest, F1DoesNothingInThePromptOrTheNotice) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, 'A', 'a');
    s.run.press(200, VK_F1);
    Chord(s.run, 220, {VK_SHIFT}, VK_F1);
    s.after(30, [&] {
        EXPECT_NE(Prompt(), 0);
        EXPECT_EQ(HelpViewer(), 0);
        EXPECT_EQ(FieldText(Prompt()), "");
    });
    Type(s.run, 400, "7");
    s.run.press(420, VK_RETURN);
    s.run.press(500, VK_F1);
    s.after(55, [&] {
        EXPECT_NE(Notice(), 0);
        EXPECT_EQ(HelpViewer(), 0);
        EXPECT_EQ(helpStarted, 0);
    });
    const Outcome outcome = s.go();
    EXPECT_FALSE(outcome.ended());
}

// --- The procedures' answers -----------------------------------------------------------------

// Each procedure called directly while its dialog is up, with the flag it reads set for the row:
// the prompt reads whether its notice is showing, the notice whether it has been dismissed.
enum class Asked { Prompt, Notice };

// One direct call and the answer it must give. From a dialog procedure, nonzero means that the
// message was dealt with and the dialog's default handling is skipped; 0 lets that handling go on.
struct AnswerCase {
    Asked dialog;
    UINT message;
    WPARAM wParam;
    int16_t flag;  // noticeShowing for the prompt, noticeDismissed for the notice
    int answer;    // -1: the dialog's own handle
};

// The rows come in pairs where the flag matters. A prompt losing the activation answers 1 while no
// notice shows, and so keeps it, but 0 while its notice is up, which has to be able to take it.
// The notice refuses in the same way until it is dismissed. Gaining the activation is answered 0
// by both. Only the notice lets SC_CLOSE through.
const AnswerCase kAnswers[] = {
    {Asked::Prompt, WM_ACTIVATE, WA_INACTIVE, 0, 1},
    {Asked::Prompt, WM_ACTIVATE, WA_INACTIVE, 1, 0},
    {Asked::Prompt, WM_ACTIVATE, WA_ACTIVE, 0, 0},
    {Asked::Prompt, WM_ACTIVATE, WA_CLICKACTIVE, 0, 0},
    {Asked::Prompt, WM_ACTIVATEAPP, 0, 0, 1},
    {Asked::Prompt, WM_ACTIVATEAPP, 0, 1, 0},
    {Asked::Prompt, WM_ACTIVATEAPP, 1, 0, 0},
    {Asked::Prompt, WM_NCACTIVATE, 0, 0, 1},
    {Asked::Prompt, WM_NCACTIVATE, 0, 1, 0},
    {Asked::Prompt, WM_NCACTIVATE, 1, 0, 0},
    {Asked::Prompt, WM_SYSCOMMAND, SC_NEXTWINDOW, 0, -1},
    {Asked::Prompt, WM_SYSCOMMAND, SC_PREVWINDOW, 0, -1},
    {Asked::Prompt, WM_SYSCOMMAND, SC_NEXTWINDOW, 1, 0},
    {Asked::Prompt, WM_SYSCOMMAND, SC_PREVWINDOW, 1, 0},
    {Asked::Prompt, WM_SYSCOMMAND, SC_CLOSE, 0, 1},
    {Asked::Prompt, WM_SYSCOMMAND, SC_CLOSE, 1, 1},
    {Asked::Prompt, WM_SYSCOMMAND, SC_TASKLIST, 0, 1},
    {Asked::Prompt, WM_SYSCOMMAND, SC_HOTKEY, 0, 1},
    {Asked::Prompt, WM_SYSCOMMAND, SC_CLOSE + 2, 0, 0},  // the low bits are not masked off
    {Asked::Prompt, WM_SYSCOMMAND, SC_MOVE, 0, 0},
    {Asked::Prompt, WM_SYSCOMMAND, SC_KEYMENU, 0, 0},
    {Asked::Prompt, WM_SYSCOMMAND, SC_SCREENSAVE, 0, 0},
    {Asked::Prompt, WM_COMMAND, 1234, 0, 0},
    {Asked::Prompt, WM_KEYDOWN, VK_F1, 0, 0},
    {Asked::Prompt, WM_CLOSE, 0, 0, 0},
    {Asked::Notice, WM_NCACTIVATE, 0, 0, 1},
    {Asked::Notice, WM_NCACTIVATE, 0, 1, 0},
    {Asked::Notice, WM_NCACTIVATE, 1, 0, 0},
    {Asked::Notice, WM_ACTIVATE, WA_INACTIVE, 0, 0},
    {Asked::Notice, WM_ACTIVATEAPP, 0, 0, 0},
    {Asked::Notice, WM_SYSCOMMAND, SC_NEXTWINDOW, 0, -1},
    {Asked::Notice, WM_SYSCOMMAND, SC_PREVWINDOW, 0, -1},
    {Asked::Notice, WM_SYSCOMMAND, SC_TASKLIST, 0, 1},
    {Asked::Notice, WM_SYSCOMMAND, SC_HOTKEY, 0, 1},
    {Asked::Notice, WM_SYSCOMMAND, SC_CLOSE, 0, 0},
    {Asked::Notice, WM_SYSCOMMAND, SC_MOVE, 0, 0},
    {Asked::Notice, WM_KEYDOWN, VK_F1, 0, 0},
};

void ExpectAnswers(Asked dialog, HWND window) {
    const bool prompt = dialog == Asked::Prompt;
    // A reference to the program's own flag, so each row changes what the procedure really reads.
    int16_t& flag = prompt ? noticeShowing : noticeDismissed;
    DialogProc procedure = prompt ? DLGGETPASSWORD : DLGINVALIDPASSWORD;
    for (const AnswerCase& c : kAnswers) {
        if (c.dialog != dialog)
            continue;
        // Set just before the call and cleared right after it, because the dialog is live: a value
        // left behind would change how it treats the real messages that follow.
        flag = c.flag;
        const BOOL answer = procedure(window, c.message, c.wParam, 0);
        flag = 0;
        // The handle differs from run to run, so the table writes -1 for it and the real value is
        // filled in here.
        const BOOL expected = c.answer == -1 ? static_cast<BOOL>(window) : c.answer;
        EXPECT_EQ(answer, expected)
            << (prompt ? "prompt" : "notice") << ", message 0x" << std::hex << c.message
            << " wParam 0x" << c.wParam << (prompt ? " notice " : " dismissed ") << c.flag;
    }
}

// The tables need live windows, so each is tried from a check while its dialog is up. Afterwards
// the same handle must still be there, since none of the rows may close a dialog.
TEST(UnlockPromptTest, PromptAndNoticeAnswerAsTheirTableSays) {
    SaverRun s(kProtectedWith12);
    s.run.key_down(100, 'A', 'a');
    s.after(20, [&] {
        HWND prompt = Prompt();
        ASSERT_NE(prompt, 0);
        ExpectAnswers(Asked::Prompt, prompt);
        EXPECT_EQ(Prompt(), prompt) << "none of them ended it";
    });
    s.run.press(200, VK_RETURN);  // an empty entry is wrong here
    s.after(30, [&] {
        HWND notice = Notice();
        ASSERT_NE(notice, 0);
        // The notice has to start out undismissed; the command further down then sets the flag
        // through the procedure itself.
        EXPECT_EQ(noticeDismissed, 0);
        ExpectAnswers(Asked::Notice, notice);
        EXPECT_EQ(Notice(), notice);
        // Any command dismisses it.
        EXPECT_EQ(DLGINVALIDPASSWORD(notice, WM_COMMAND, 4321, 0), 1);
        EXPECT_EQ(noticeDismissed, 1);
    });
    // Dismissing the notice also ends the prompt beneath it, as a refused try.
    s.after(40, [&] {
        EXPECT_EQ(Notice(), 0);
        EXPECT_EQ(Prompt(), 0);
    });
    EXPECT_FALSE(s.go().ended());
}

// --- Message sequences -------------------------------------------------------------------------

// A dialog run on its own, owned by a recording window, with the saver's resources and strings.
struct DialogRun {
    // Does by hand the setup the dialogs need when no saver runs: the instance comes first because
    // the strings and the owner window use it. The owner is visible and covers the screen, so
    // there is a real window for the activation to go back to.
    DialogRun() : run(ScreenOptions()) {
        saverInstance = run.platform().modules().add_instance(*programDefinition.resources);
        LoadString(saverInstance, IDS_SAVER_SECTION, saverSection, kSaverSectionSize);
        LoadSaverStrings();
        register_recorder();
        owner = CreateWindowEx(0, "Recorder", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, kScreenWidth,
                               kScreenHeight, 0, 0, saverInstance, nullptr);
        run.write_control_ini(kProtectedWith12);
    }
    // Shows the dialog with the recorder's procedure in front of the real one and returns the
    // dialog's result. DialogBox is modal and comes back once the dialog has ended, so all input
    // has to be queued before this call.
    int Run(UINT id, DialogProc real) {
        RecordDialog(real, [](UINT message, WPARAM, LPARAM lParam) {
            switch (message) {
                case WM_INITDIALOG:
                case WM_ACTIVATE:
                case WM_ACTIVATEAPP:
                case WM_NCACTIVATE:
                case WM_SYSCOMMAND:
                    return true;
                case WM_COMMAND:  // of buttons only, not the notifications of the field
                    // In a 16-bit WM_COMMAND the high word of lParam is the notification code.
                    // BN_CLICKED is 0, which also fits the commands that Enter and Esc produce
                    // with no notification, while the edit field's codes are nonzero and are left
                    // out.
                    return HIWORD(static_cast<DWORD>(lParam)) == BN_CLICKED;
                default:
                    return false;
            }
        });
        return DialogBox(saverInstance, MAKEINTRESOURCE(id), owner,
                         reinterpret_cast<FARPROC>(RecordingDialogProc));
    }
    HeadlessRun run;
    HWND owner = 0;
};

// The dialog of the recording procedure: the window that was initialised.
HWND RecordedDialog() {
    // The log is in order of arrival, so the first WM_INITDIALOG names the dialog that was opened;
    // 0 means none was initialised.
    for (const LoggedMessage& m : message_log())
        if (m.message == WM_INITDIALOG)
            return m.window;
    return 0;
}

// Shows both answers to a loss of activation in one run: 0 when it goes to the notice, followed by
// WM_ACTIVATE, and 1 at the end when it would go to the owner, with no WM_ACTIVATE after it. The
// Alt+Tab is missing from the prompt's list because the notice gets it.
TEST(UnlockPromptSequenceTest, WrongPasswordKeepsTheActivationButLetsTheNoticeHaveIt) {
    DialogRun d;
    Type(d.run, 100, "13");
    d.run.press(200, VK_RETURN);
    Chord(d.run, 300, {VK_MENU}, VK_TAB);  // reaches the notice, which swallows it
    d.run.press(400, VK_RETURN);           // the notice's OK
    EXPECT_EQ(d.Run(IDD_GET_PASSWORD, DLGGETPASSWORD), 0);
    HWND prompt = RecordedDialog();
    // The answer of the prompt's procedure stands in the lParam column.
    EXPECT_SEQUENCE(messages_of(prompt), {
                                             {WM_INITDIALOG, std::nullopt, 1},
                                             {WM_NCACTIVATE, 1, 0},  // shown by its own hand
                                             {WM_ACTIVATE, WA_ACTIVE, 0},
                                             {WM_COMMAND, IDOK, 0},
                                             {WM_NCACTIVATE, 0, 0},  // to its notice
                                             {WM_ACTIVATE, WA_INACTIVE, 0},
                                             {WM_NCACTIVATE, 1, 0},  // back from it
                                             {WM_ACTIVATE, WA_ACTIVE, 0},
                                             {WM_NCACTIVATE, 0, 1},  // refused to its owner
                                         });
}

// The three key combinations and the loss of focus each reach the prompt and are swallowed, and
// the password then ends it with 1, where the refused try above gives 0.
TEST(UnlockPromptSequenceTest, RightPasswordEndsWithOneAndSwallowsTheWayOut) {
    DialogRun d;
    Chord(d.run, 100, {VK_MENU}, VK_F4);
    Chord(d.run, 150, {VK_MENU}, VK_ESCAPE);
    Chord(d.run, 200, {VK_CONTROL}, VK_ESCAPE);
    FocusLost(d.run, 250);
    Type(d.run, 300, "12");
    d.run.press(400, VK_RETURN);
    EXPECT_EQ(d.Run(IDD_GET_PASSWORD, DLGGETPASSWORD), 1);
    HWND prompt = RecordedDialog();
    const std::vector<LoggedMessage> got = messages_of(prompt);
    EXPECT_SEQUENCE(got, {
                             {WM_INITDIALOG, std::nullopt, 1},
                             {WM_NCACTIVATE, 1, 0},
                             {WM_ACTIVATE, WA_ACTIVE, 0},
                             {WM_SYSCOMMAND, SC_CLOSE, 1},
                             {WM_SYSCOMMAND, SC_NEXTWINDOW, std::nullopt},
                             {WM_SYSCOMMAND, SC_TASKLIST, 1},
                             {WM_NCACTIVATE, 0, 1},  // the focus lost, and refused
                             {WM_COMMAND, IDOK, 1},
                             {WM_NCACTIVATE, 0, 1},
                         });
    // Stops before the index below if the log is shorter than expected. Entry 4 is the
    // SC_NEXTWINDOW, whose answer is left open in the list because the handle is not known
    // beforehand.
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[4].lParam, static_cast<BOOL>(prompt)) << "SC_NEXTWINDOW answers with the handle";
}

// The notice on its own, closed by Esc. It ends with 1 even for IDCANCEL, since it offers nothing
// to choose. Before that command it refuses to lose the activation; after it the answer is 0 and
// WM_ACTIVATE follows.
TEST(UnlockPromptSequenceTest, NoticeKeepsTheActivationUntilItsCommand) {
    DialogRun d;
    Chord(d.run, 100, {VK_MENU}, VK_TAB);
    Chord(d.run, 150, {VK_CONTROL}, VK_ESCAPE);
    FocusLost(d.run, 200);
    d.run.press(300, VK_ESCAPE);
    EXPECT_EQ(d.Run(IDD_INVALID_PASSWORD, DLGINVALIDPASSWORD), 1);
    HWND notice = RecordedDialog();
    const std::vector<LoggedMessage> got = messages_of(notice);
    EXPECT_SEQUENCE(got, {
                             {WM_INITDIALOG, std::nullopt, 1},
                             {WM_NCACTIVATE, 1, 0},
                             {WM_ACTIVATE, WA_ACTIVE, 0},
                             {WM_SYSCOMMAND, SC_NEXTWINDOW, std::nullopt},
                             {WM_SYSCOMMAND, SC_TASKLIST, 1},
                             {WM_NCACTIVATE, 0, 1},  // the focus lost, and refused
                             {WM_COMMAND, IDCANCEL, 1},
                             {WM_NCACTIVATE, 0, 0},  // dismissed: it lets go
                             {WM_ACTIVATE, WA_INACTIVE, 0},
                         });
    ASSERT_EQ(got.size(), 9u);
    // As for the prompt, the answer to SC_NEXTWINDOW is the dialog's own handle, here in entry 3
    // because no SC_CLOSE was sent first.
    EXPECT_EQ(got[3].lParam, static_cast<BOOL>(notice));
}

}  // namespace
