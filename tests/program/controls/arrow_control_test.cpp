// The spin-arrow control in a dialog of the test suite, driven by the mouse on the headless
// display and the virtual clock: the halves, the notifications and their timing, the highlight,
// Shift, other buttons, double clicks, painting, and the cases it settles for itself (a press
// on the dividing row, the capture lost, the control destroyed while it tracks).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "platform.h"
#include "settings/settings.h"
#include "support/headless_run.h"
#include "support/scripted_checks.h"

using namespace morvelle::testing;
using win16::detail::Pixel;
using win16::detail::rgb_pixel;

namespace {

constexpr UINT kSpinDialog = 600;
constexpr int16_t kSpinId = 300;

const DIALOGITEM kItems[] = {
    {"cpArrow", "", kSpinId, 10, 10, 8, 16, WS_VISIBLE},
    {"button", "OK", IDOK, 40, 50, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
const DIALOGRESOURCE kDialog = {kSpinDialog,
                                WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME,
                                0,
                                0,
                                120,
                                80,
                                "Spin",
                                "MS Sans Serif",
                                8,
                                kItems,
                                2};
const DIALOGRESOURCE* const kDialogs[] = {&kDialog};
const RESOURCEMODULE kResources = {nullptr, 0, kDialogs, 1};

struct Note {
    uint32_t time;
    WPARAM code;
    LPARAM lParam;
};

const Pixel kFace = rgb_pixel(192, 192, 192);
const Pixel kBlackPixel = rgb_pixel(0, 0, 0);

// One run of the test dialog: the control placed at a known size, the input scripted from its
// screen rectangle, every WM_VSCROLL the dialog receives noted with the time.
class SpinRun {
  public:
    explicit SpinRun(int width = 15, int height = 15)
        : run(HeadlessRun::Options{160, 120, 0}), m_width(width), m_height(height), m_probes(run) {
        current = this;
        saverInstance = run.platform().modules().add_instance(kResources);
        EXPECT_NE(InstallSpinArrowClass(saverInstance), 0);
    }
    ~SpinRun() { current = nullptr; }

    // The script, made once the control's place is known.
    std::function<void(const RECT&)> script;
    // What the dialog does on each notification, after noting it.
    std::function<void(WPARAM)> on_scroll;

    // A check that runs when the virtual clock reaches `at`.
    void probe(uint32_t at, std::function<void()> check) { m_probes.add(at, std::move(check)); }
    void press(uint32_t at, int x, int y, int button = 0) { run.button_down(at, x, y, button); }
    void release(uint32_t at, int x, int y, int button = 0) { run.button_up(at, x, y, button); }
    // Ends the dialog with Escape.
    void end(uint32_t at) { run.key_down(at, VK_ESCAPE); }

    void start() {
        DialogBox(saverInstance, MAKEINTRESOURCE(kSpinDialog), 0,
                  reinterpret_cast<FARPROC>(SpinDialogProc));
    }

    std::vector<WPARAM> codes() const {
        std::vector<WPARAM> result;
        for (const Note& n : notes) result.push_back(n.code);
        return result;
    }
    // A pixel of the control, in its client coordinates.
    Pixel at(int x, int y) { return run.screen().pixel(rect.left + x, rect.top + y); }

    HeadlessRun run;
    HWND spin = 0;
    HWND dialog = 0;
    RECT rect{};
    std::vector<Note> notes;

  private:
    static inline SpinRun* current = nullptr;

    static BOOL SpinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        SpinRun& self = *current;
        switch (message) {
            case WM_INITDIALOG:
                self.dialog = dialog;
                self.spin = GetDlgItem(dialog, kSpinId);
                MoveWindow(self.spin, 20, 20, self.m_width, self.m_height, FALSE);
                GetWindowRect(self.spin, &self.rect);
                if (self.script)
                    self.script(self.rect);
                return TRUE;
            case WM_VSCROLL:
                self.notes.push_back({GetTickCount(), wParam, lParam});
                if (self.on_scroll)
                    self.on_scroll(wParam);
                return TRUE;
            case WM_COMMAND:
                if (wParam == IDCANCEL || wParam == IDOK)
                    EndDialog(dialog, wParam);
                return TRUE;
            default:
                return FALSE;
        }
    }

    int m_width, m_height;
    Probes m_probes;
};

// The face as painted, by an independent model of the two triangles and the dividing row of
// a 15 x 15 control.
Pixel PaintedPixel(int x, int y) {
    if (y == 7)
        return kBlackPixel;
    int k = 0;  // the arrow's row counted from its tip, 1 to 5
    if (y >= 1 && y <= 5)
        k = y;
    if (y >= 9 && y <= 13)
        k = 14 - y;
    return k && x >= 8 - k && x <= 6 + k ? kBlackPixel : kFace;
}

int MismatchesWithModel(SpinRun& s, int invertedFrom = -1, int invertedTo = -1) {
    int wrong = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            Pixel want = PaintedPixel(x, y);
            if (y >= invertedFrom && y <= invertedTo)
                want ^= 0xFFFFFF;
            if (s.at(x, y) != want)
                ++wrong;
        }
    return wrong;
}

TEST(SpinArrowTest, PaintsTheFaceTheDividingRowAndBothArrows) {
    SpinRun s;
    int wrong = -1;
    s.probe(500, [&] { wrong = MismatchesWithModel(s); });
    s.end(600);
    s.start();
    EXPECT_EQ(wrong, 0);
}

// The drawing space stretches over any size: on a 30 x 30 control the line lies on row 14 and
// the arrows are twice as large.
TEST(SpinArrowTest, ThePictureStretchesOverTheClientArea) {
    SpinRun s(30, 30);
    s.probe(500, [&] {
        int black_on_14 = 0, black_on_13 = 0;
        for (int x = 0; x < 30; ++x) {
            black_on_14 += s.at(x, 14) == kBlackPixel;
            black_on_13 += s.at(x, 13) == kBlackPixel;
        }
        EXPECT_EQ(black_on_14, 30);
        EXPECT_EQ(black_on_13, 0);
        EXPECT_EQ(s.at(14, 2), kBlackPixel) << "the up arrow's tip";
        EXPECT_EQ(s.at(14, 6), kBlackPixel) << "inside the up arrow";
        EXPECT_EQ(s.at(6, 10), kBlackPixel) << "its left corner";
        EXPECT_EQ(s.at(22, 10), kBlackPixel) << "its right corner";
        EXPECT_EQ(s.at(14, 26), kBlackPixel) << "the down arrow's tip";
        EXPECT_EQ(s.at(14, 1), kFace);
        EXPECT_EQ(s.at(5, 10), kFace);
        EXPECT_EQ(s.at(0, 0), kFace);
        EXPECT_EQ(s.at(29, 29), kFace);
    });
    s.end(600);
    s.start();
}

// A 15-pixel control: rows 0 to 6 are the upper half, row 7 divides, rows 8 to 14 are the
// lower half; each press reports its half's code, with the control in lParam.
TEST(SpinArrowTest, HalvesSplitAtTheMiddleRow) {
    struct Case {
        int row;
        std::vector<WPARAM> codes;
    };
    const Case cases[] = {{0, {SB_LINEUP, SB_ENDSCROLL}},
                          {6, {SB_LINEUP, SB_ENDSCROLL}},
                          {7, {SB_ENDSCROLL}},
                          {8, {SB_LINEDOWN, SB_ENDSCROLL}},
                          {14, {SB_LINEDOWN, SB_ENDSCROLL}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SpinRun s;
        s.script = [&](const RECT& r) {
            s.press(1000, r.left + 3, r.top + c.row);
            s.release(1100, r.left + 3, r.top + c.row);
            s.end(1200);
        };
        s.start();
        EXPECT_EQ(s.codes(), c.codes);
        for (const Note& n : s.notes) EXPECT_EQ(n.lParam, MAKELPARAM(kSpinId, s.spin));
    }
}

// Held down, the press repeats 200 ms after it and then every 50 ms; the release ends it.
TEST(SpinArrowTest, HeldPressRepeatsAfter200MsThenEvery50Ms) {
    SpinRun s;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3);
        s.release(1330, r.left + 7, r.top + 3);
        s.end(1500);
    };
    s.start();
    std::vector<std::pair<uint32_t, WPARAM>> got;
    for (const Note& n : s.notes) got.push_back({n.time, n.code});
    const std::vector<std::pair<uint32_t, WPARAM>> want = {{1000, SB_LINEUP},
                                                           {1200, SB_LINEUP},
                                                           {1250, SB_LINEUP},
                                                           {1300, SB_LINEUP},
                                                           {1330, SB_ENDSCROLL}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(s.run.platform().timers().find(s.spin, kSpinId), nullptr) << "the timer runs on";
    EXPECT_EQ(s.run.platform().modules().live_proc_instances(), 0);
    EXPECT_EQ(GetCapture(), 0);
}

TEST(SpinArrowTest, QuickReleaseSendsThePressAndTheEndOnly) {
    SpinRun s;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 10);
        s.release(1199, r.left + 7, r.top + 10);
        s.end(1600);
    };
    s.start();
    EXPECT_EQ(s.codes(), (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
}

// The half under the pointer is shown inverted while the button is held; off the control the
// highlight goes and the ticks send nothing; back on the other half it follows and the ticks
// send that half's code; the release leaves the plain face.
TEST(SpinArrowTest, HighlightAndTicksFollowThePointer) {
    SpinRun s;
    std::vector<int> mismatches;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 2);
        s.probe(1010, [&] { mismatches.push_back(MismatchesWithModel(s, 0, 6)); });
        s.run.mouse_move(1220, r.left + 40, r.top + 2);  // off the control
        s.probe(1230, [&] { mismatches.push_back(MismatchesWithModel(s)); });
        s.run.mouse_move(1320, r.left + 7, r.top + 12);  // back, on the lower half
        s.probe(1330, [&] { mismatches.push_back(MismatchesWithModel(s, 8, 14)); });
        s.run.mouse_move(1340, r.left + 7, r.top + 1);  // straight across to the upper half
        s.probe(1345, [&] { mismatches.push_back(MismatchesWithModel(s, 0, 6)); });
        s.release(1390, r.left + 7, r.top + 1);
        s.probe(1400, [&] { mismatches.push_back(MismatchesWithModel(s)); });
        s.end(1500);
    };
    s.start();
    EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0, 0, 0}));
    std::vector<std::pair<uint32_t, WPARAM>> got;
    for (const Note& n : s.notes) got.push_back({n.time, n.code});
    // Off the control at 1250, 1300: nothing; on the lower half at 1330 (the tick of 1350 came
    // after the pointer crossed back up).
    const std::vector<std::pair<uint32_t, WPARAM>> want = {
        {1000, SB_LINEUP}, {1200, SB_LINEUP}, {1350, SB_LINEUP}, {1390, SB_ENDSCROLL}};
    EXPECT_EQ(got, want);
}

// Dragging from the up arrow to the down arrow switches the ticks' code, for either button.
TEST(SpinArrowTest, DragBetweenHalvesSwitchesTheCode) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        SpinRun s;
        s.script = [&](const RECT& r) {
            s.press(1000, r.left + 7, r.top + 3, button);
            s.run.mouse_move(1210, r.left + 7, r.top + 11);
            s.release(1260, r.left + 7, r.top + 11, button);
            s.end(1400);
        };
        s.start();
        const WPARAM up = button ? SB_PAGEUP : SB_LINEUP;
        const WPARAM down = button ? SB_PAGEDOWN : SB_LINEDOWN;
        EXPECT_EQ(s.codes(), (std::vector<WPARAM>{up, up, down, SB_ENDSCROLL}));
    }
}

// With Shift a press sends its preset or limit code and SB_ENDSCROLL at once, repeats nothing
// and its release sends nothing.
TEST(SpinArrowTest, ShiftPressSendsTwoCodesAndNothingMore) {
    struct Case {
        int button, row;
        WPARAM code;
    };
    const Case cases[] = {
        {0, 11, SB_BOTTOM}, {0, 2, SB_TOP}, {1, 2, SB_THUMBPOSITION}, {1, 11, SB_THUMBTRACK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SpinRun s;
        bool highlighted = false;
        int after_release = -1;
        s.script = [&](const RECT& r) {
            s.run.key_down(900, VK_SHIFT);
            s.press(1000, r.left + 7, r.top + c.row, c.button);
            s.probe(1010, [&] {
                highlighted = MismatchesWithModel(s, c.row < 7 ? 0 : 8, c.row < 7 ? 6 : 14) == 0;
            });
            s.release(1500, r.left + 7, r.top + c.row, c.button);
            s.run.key_up(1510, VK_SHIFT);
            s.probe(1520, [&] { after_release = MismatchesWithModel(s); });
            s.end(1600);
        };
        s.start();
        EXPECT_EQ(s.codes(), (std::vector<WPARAM>{c.code, SB_ENDSCROLL}));
        EXPECT_TRUE(highlighted);
        EXPECT_EQ(spinTrackButton, 0u) << "the release ended the tracking";
        EXPECT_EQ(after_release, 0);
    }
}

// Another button pressed or released while one tracks changes nothing; only the release of
// the starting button ends the tracking.
TEST(SpinArrowTest, OtherButtonsDoNothingWhileTracking) {
    SpinRun s;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3, 0);
        s.press(1050, r.left + 7, r.top + 11, 1);
        s.release(1100, r.left + 7, r.top + 11, 1);
        s.press(1120, r.left + 7, r.top + 11, 2);
        s.release(1130, r.left + 7, r.top + 11, 2);
        s.release(1150, r.left + 7, r.top + 3, 0);
        s.end(1300);
    };
    s.start();
    EXPECT_EQ(s.codes(), (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL}));
    EXPECT_EQ(s.notes.back().time, 1150u);
}

// The class asks for no double clicks: a quick second click is a second press.
TEST(SpinArrowTest, QuickSecondClickIsASecondPress) {
    SpinRun s;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3);
        s.release(1020, r.left + 7, r.top + 3);
        s.press(1040, r.left + 7, r.top + 3);
        s.release(1060, r.left + 7, r.top + 3);
        s.end(1300);
    };
    s.start();
    EXPECT_EQ(s.codes(), (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL}));
}

// Double-click messages, were they sent, report the limits or the presets of the half under
// the pointer and leave the tracking alone; on the dividing row they report nothing.
TEST(SpinArrowTest, DoubleClickMessagesReportLimitsAndPresets) {
    SpinRun s;
    std::vector<WPARAM> codes;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3);
        s.release(1010, r.left + 7, r.top + 3);
        // The halves are those of the last press.
        s.probe(1100, [&, r] {
            s.notes.clear();
            auto click = [&](UINT message, int row) {
                SetCursorPos(r.left + 7, r.top + row);
                PostMessage(s.spin, message, 0, MAKELPARAM(7, row));
            };
            click(WM_LBUTTONDBLCLK, 2);
            click(WM_LBUTTONDBLCLK, 12);
            click(WM_RBUTTONDBLCLK, 2);
            click(WM_RBUTTONDBLCLK, 12);
            click(WM_LBUTTONDBLCLK, 7);
        });
        s.probe(1200, [&] { codes = s.codes(); });
        s.end(1300);
    };
    s.start();
    EXPECT_EQ(codes,
              (std::vector<WPARAM>{SB_TOP, SB_ENDSCROLL, SB_BOTTOM, SB_ENDSCROLL, SB_THUMBPOSITION,
                                   SB_ENDSCROLL, SB_THUMBTRACK, SB_ENDSCROLL}));
    EXPECT_EQ(spinTrackButton, 0u);
}

// A press on the dividing row tracks without a half: nothing is highlighted or reported until
// the pointer is on a half, and the release ends it with SB_ENDSCROLL.
TEST(SpinArrowTest, PressOnTheDividingRowWaitsForAHalf) {
    SpinRun s;
    int mismatch = -1, after_release = -1;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 7);
        s.probe(1010, [&] { mismatch = MismatchesWithModel(s); });
        s.run.mouse_move(1220, r.left + 7, r.top + 3);
        s.release(1280, r.left + 7, r.top + 3);
        s.probe(1290, [&] { after_release = MismatchesWithModel(s); });
        s.end(1400);
    };
    s.start();
    EXPECT_EQ(mismatch, 0) << "a half was highlighted";
    std::vector<std::pair<uint32_t, WPARAM>> got;
    for (const Note& n : s.notes) got.push_back({n.time, n.code});
    // Ticks at 1200 (on the dividing row still) and 1250 (on the upper half).
    EXPECT_EQ(got,
              (std::vector<std::pair<uint32_t, WPARAM>>{{1250, SB_LINEUP}, {1280, SB_ENDSCROLL}}));
    EXPECT_EQ(after_release, 0);
}

// A parent that takes the mouse capture in its notification ends the tracking at the next
// tick: the highlight goes, SB_ENDSCROLL is sent, nothing repeats, and the control takes a new
// press afterwards.
TEST(SpinArrowTest, LosingTheCaptureEndsTheTracking) {
    SpinRun s;
    int seen = 0;
    s.on_scroll = [&](WPARAM code) {
        if (++seen == 2 && code == SB_LINEUP)
            SetCapture(s.dialog);
    };
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3);
        s.probe(1400, [&] {
            ReleaseCapture();
            EXPECT_EQ(MismatchesWithModel(s), 0);
        });
        s.release(1450, r.left + 7, r.top + 3);  // ends nothing any more
        s.press(1500, r.left + 7, r.top + 11);
        s.release(1520, r.left + 7, r.top + 11);
        s.end(1600);
    };
    s.start();
    std::vector<std::pair<uint32_t, WPARAM>> got;
    for (const Note& n : s.notes) got.push_back({n.time, n.code});
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, WPARAM>>{{1000, SB_LINEUP},
                                                             {1200, SB_LINEUP},
                                                             {1250, SB_ENDSCROLL},
                                                             {1500, SB_LINEDOWN},
                                                             {1520, SB_ENDSCROLL}}));
    EXPECT_EQ(s.run.platform().modules().live_proc_instances(), 0);
}

// The system's cancel of the mouse mode ends the tracking at once, as a release does.
TEST(SpinArrowTest, CancelModeEndsTheTracking) {
    SpinRun s;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3);
        s.probe(1100, [&] {
            SendMessage(s.spin, WM_CANCELMODE, 0, 0);
            EXPECT_EQ(GetCapture(), 0);
            EXPECT_EQ(MismatchesWithModel(s), 0);
        });
        s.end(1600);
    };
    s.start();
    EXPECT_EQ(s.codes(), (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL}));
}

// A control destroyed while it tracks takes its timer and callable instance with it and
// notifies nobody; the dialog, closed while the button is still down, ends cleanly.
TEST(SpinArrowTest, DestroyedWhileTrackingLeavesNothingBehind) {
    SpinRun s;
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3);
        s.probe(1210, [&] { DestroyWindow(s.spin); });
        s.end(1400);
    };
    s.start();
    EXPECT_EQ(s.codes(), (std::vector<WPARAM>{SB_LINEUP, SB_LINEUP}));
    EXPECT_EQ(spinTrackButton, 0u);
    EXPECT_EQ(spinRepeatProc, nullptr);
    EXPECT_EQ(s.run.platform().modules().live_proc_instances(), 0);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(s.run.platform().timers().size(), 0u);
}

// A parent that destroys the control in its handling of the press leaves no repeat behind.
TEST(SpinArrowTest, DestroyedByTheParentAtThePressStartsNoRepeat) {
    SpinRun s;
    s.on_scroll = [&](WPARAM) { DestroyWindow(s.spin); };
    s.script = [&](const RECT& r) {
        s.press(1000, r.left + 7, r.top + 3);
        s.end(1400);
    };
    s.start();
    EXPECT_EQ(s.codes(), (std::vector<WPARAM>{SB_LINEUP}));
    EXPECT_EQ(spinTrackButton, 0u);
    EXPECT_EQ(s.run.platform().modules().live_proc_instances(), 0);
    EXPECT_EQ(s.run.platform().timers().size(), 0u);
}

TEST(SpinArrowTest, MakeSpinWidthOddWidensAnEvenControlOnly) {
    for (int width : {20, 21}) {
        SCOPED_TRACE(width);
        SpinRun s(width, 30);
        RECT before{}, after{};
        WORD result = 9;
        s.script = [&](const RECT& r) {
            before = r;
            result = MakeSpinWidthOdd(s.spin);
            GetWindowRect(s.spin, &after);
            s.end(500);
        };
        s.start();
        EXPECT_EQ(result, width == 21 ? 1 : 0);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.bottom, before.bottom);
        EXPECT_EQ(after.right - after.left, 21);
    }
}

TEST(SpinArrowTest, ClassHasNoDoubleClicksAndTheWindowBrush) {
    HeadlessRun run;
    HINSTANCE instance = run.platform().modules().add_instance(kResources);
    ASSERT_NE(InstallSpinArrowClass(instance), 0);
    const win16::detail::WindowClass* spinClass = run.platform().windows().find_class("cpArrow");
    ASSERT_NE(spinClass, nullptr);
    EXPECT_EQ(spinClass->style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(spinClass->background, COLOR_WINDOW + 1);
    EXPECT_EQ(spinClass->cursor, LoadCursor(0, IDC_ARROW));
    EXPECT_NE(spinClass->cursor, 0);
    EXPECT_EQ(InstallSpinArrowClass(instance), 0) << "a second registration fails";
}

// The platform gives a timer's call-back the pointer position of its own tick, which the
// repeat tick hit-tests with: here the pointer moved where no window gets the movement.
TEST(MessagePosTest, TimerCallbackSeesThePointerOfItsTick) {
    HeadlessRun run(HeadlessRun::Options{100, 100, 0});
    static DWORD seen = 0;
    SetTimer(0, 0, 50, [](HWND, UINT, UINT id, DWORD) {
        seen = GetMessagePos();
        KillTimer(0, id);
        PostQuitMessage(0);
    });
    run.mouse_move(10, 33, 44);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    EXPECT_EQ(seen, static_cast<DWORD>(MAKELONG(33, 44)));
}

}  // namespace
