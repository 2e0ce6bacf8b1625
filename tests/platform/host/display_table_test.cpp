// The choice of display: a named one or none, the first that can start, and the table as the
// user sees it in messages.
#include "host/display_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace win16::detail;

namespace {

// Fills the table's start slot with an empty result. These tests only choose a display, so what it
// returns is not looked at.
StartedDisplay never_started(const DisplayStart&) {
    return {};
}

bool always(const DisplayStart&, bool, std::string&) {
    return true;
}
bool never(const DisplayStart&, bool, std::string& why_not) {
    why_not = "nothing to show it on";
    return false;
}
// Refuses and leaves the reason empty, which makes choose_display supply wording of its own.
bool never_quietly(const DisplayStart&, bool, std::string&) {
    return false;
}
// Stands for a display that must be asked for: it accepts only when the flag says it was named,
// and gives no reason when it refuses.
bool only_named(const DisplayStart&, bool named, std::string&) {
    return named;
}
bool only_saver(const DisplayStart& start, bool, std::string& why_not) {
    if (!start.saver)
        why_not = "saver mode only";
    return start.saver;
}

// The order is the order of preference. The two that refuse an unnamed choice come first, so
// reaching "saver" or "window" proves that they were passed over.
const DisplayBackend kTable[] = {
    {"tests", only_named, never_started},
    {"broken", never, never_started},
    {"saver", only_saver, never_started},
    {"window", always, never_started},
};
// References into the table and not copies, because the tests compare the address of the chosen
// entry.
const DisplayBackend& kTests = kTable[0];
const DisplayBackend& kBroken = kTable[1];
const DisplayBackend& kSaver = kTable[2];
const DisplayBackend& kWindow = kTable[3];

DisplayStart saver_mode(bool saver) {
    DisplayStart start;
    start.saver = saver;
    return start;
}

// Turns both outcomes into text. A choice that should have failed comes back as "chose " and a
// name, so the failed comparison says what was picked.
std::string failure_of(std::span<const DisplayBackend> table, const DisplayBackend* named,
                       const DisplayStart& start) {
    try {
        const DisplayBackend& chosen = choose_display(table, named, start);
        return std::string("chose ") + chosen.name;
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(DisplayTable, UnnamedTakesTheFirstThatCanStartAndNeverOneForTestsOnly) {
    // In saver mode "saver" comes before "window" and wins; outside it "saver" refuses and the
    // search goes on to "window".
    EXPECT_EQ(&choose_display(kTable, nullptr, saver_mode(true)), &kSaver);
    EXPECT_EQ(&choose_display(kTable, nullptr, saver_mode(false)), &kWindow);
}

TEST(DisplayTable, NamedIsTakenBeforeAnyEarlierOrLaterOne) {
    for (const DisplayBackend* named : {&kTests, &kWindow})
        EXPECT_EQ(&choose_display(kTable, named, saver_mode(true)), named) << named->name;
}

TEST(DisplayTable, NamedThatCannotStartFailsWithItsReasonInsteadOfFallingBack) {
    // Only the named display's reason is reported, although "window" further down the table could
    // have started.
    EXPECT_EQ(failure_of(kTable, &kBroken, saver_mode(true)), "nothing to show it on");
    EXPECT_EQ(failure_of(kTable, &kSaver, saver_mode(false)), "saver mode only");
    const DisplayBackend quiet[] = {{"quiet", never_quietly, never_started}};
    EXPECT_EQ(failure_of(quiet, &quiet[0], saver_mode(true)), "quiet cannot start here");
}

TEST(DisplayTable, NoneThatCanStartFailsWithEveryReasonGiven) {
    // The first three entries leave out "window", the one that accepts anything.
    const std::span<const DisplayBackend> without_window(kTable, 3);
    // Reasons are joined in table order. "tests" refuses without one and leaves no empty place in
    // the message.
    EXPECT_EQ(failure_of(without_window, nullptr, saver_mode(false)),
              "nothing to show it on; saver mode only");
    const DisplayBackend quiet[] = {{"tests", only_named, never_started}};
    EXPECT_EQ(failure_of(quiet, nullptr, saver_mode(true)), "no display can start here");
}

TEST(DisplayTable, NamesAreFoundExactlyAndListedForTheUser) {
    EXPECT_EQ(find_display(kTable, "window"), &kWindow);
    // Matching is exact: letter case, a trailing blank and the empty name all lead to a null
    // pointer.
    for (const char* name : {"", "Window", "window ", "none"})
        EXPECT_EQ(find_display(kTable, name), nullptr) << '"' << name << '"';
    // One, two and four names cover the forms of the list: no separator, "or" alone, and commas
    // with "or" before the last.
    EXPECT_EQ(display_names(std::span(kTable, 1)), "tests");
    EXPECT_EQ(display_names(std::span(kTable, 2)), "tests or broken");
    EXPECT_EQ(display_names(kTable), "tests, broken, saver or window");
}

// The real table: a window the saver was given, the compositor itself in a Wayland session,
// the screen, and no silent fall back to the headless display where there is no screen to
// reach.
TEST(DisplayTable, RealRunWithoutAScreenFailsRatherThanRunHeadless) {
    EXPECT_EQ(display_names(display_backends()), "x11window, wayland, sdl or headless");
    // The environment belongs to the whole process and is not restored afterwards, so each test
    // sets or clears the variables it depends on.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(failure_of(display_backends(), nullptr, saver_mode(true)),
              "no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    const DisplayBackend* headless = find_display(display_backends(), "headless");
    ASSERT_NE(headless, nullptr);
    // The headless display is still to be had without a screen, but only by naming it.
    EXPECT_EQ(&choose_display(display_backends(), headless, saver_mode(true)), headless);
    setenv("DISPLAY", ":0", 1);
    EXPECT_STREQ(choose_display(display_backends(), nullptr, saver_mode(true)).name, "sdl");
}

// A Wayland session's variable left behind where no compositor answers (an X session started
// from it, say) does not keep the saver from X11.
TEST(DisplayTable, AWaylandDisplayThatDoesNotAnswerFallsThroughToX11) {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char runtime[] = "/tmp/morvelle-no-compositor-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    // A relative display name is looked up in this directory. It is new and empty, so no
    // compositor's socket can be there.
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    setenv("DISPLAY", ":0", 1);
    EXPECT_STREQ(choose_display(display_backends(), nullptr, saver_mode(true)).name, "sdl");
    const DisplayBackend* wayland = find_display(display_backends(), "wayland");
    ASSERT_NE(wayland, nullptr);
    // Named outright, the same display no longer gives way to the next and reports why it failed.
    EXPECT_EQ(failure_of(display_backends(), wayland, saver_mode(true)),
              "cannot reach the Wayland compositor at wayland-0");
    // rmdir removes only an empty directory, which this one is if nothing was created in it.
    rmdir(runtime);
}

TEST(DisplayTable, WaylandNamedWithoutACompositorSaysWhy) {
    // With the variable gone the message is about the missing setting, not about a compositor that
    // fails to answer as in the test before.
    unsetenv("WAYLAND_DISPLAY");
    const DisplayBackend* wayland = find_display(display_backends(), "wayland");
    ASSERT_NE(wayland, nullptr);
    EXPECT_EQ(failure_of(display_backends(), wayland, saver_mode(true)),
              "no Wayland display: WAYLAND_DISPLAY is not set");
}

}  // namespace
