// The "edit" class, single line: editing keys and typed text, what the parent is told, the
// limit, scrolling, the beeps for what it refuses, the mouse, and how the text and a password
// are drawn.
#include <gtest/gtest.h>

#include <string>

#include "control_fixture.h"

using namespace morvelle::testing;

namespace {

// The id given to edits that are the only control on their screen. It comes back as wParam of each
// WM_COMMAND the edit sends, which is what the expected sequences below compare.
constexpr int kId = 9;
// The edit covers x 10 to 170 and y 10 to 32, right and bottom excluded. The parent sits at the
// screen's origin without a frame, so the same numbers serve for creating the edit, for clicking
// on it and for reading its pixels.
constexpr int kX = 10, kY = 10, kW = 160, kH = 22;

const Pixel kWhite = screen_pixel(RGB(255, 255, 255));
const Pixel kHighlight = screen_pixel(GetSysColor(COLOR_HIGHLIGHT));

// Builds the lParam of a 16-bit WM_COMMAND notification: the control's handle in the low word, the
// code in the high word. Comparing the whole value checks the sender and the code at once.
LPARAM Note(HWND edit, UINT code) {
    return MAKELPARAM(edit, static_cast<WORD>(code));
}

TEST(EditControlTest, KeysEditTheTextAndTheSelection) {
    // The keys start from a fresh edit, whose caret is at 0: [Del] on "abc" takes the 'a' and
    // [Back] takes nothing.
    struct Case {
        const char* text;
        const char* keys;
        const char* result;
        Selection selection;
        int beeps = 0;  // one for each character refused
    };
    // Shift moves one end and leaves the other where the selection began: in "hello",
    // [Right][Shift+End] selects 1 to 5 and two [Shift+Left] bring the end back to 3, giving {1,
    // 3}. Without Shift, [Left] and [Right] collapse a selection to its own left or right end.
    // Typing replaces it: "ab" selected in "abcd", then Z, gives "Zcd" with the caret at 1. Only
    // refused characters beep; [Back] and [Del] with nothing to delete stay silent. The literal
    // ending in \x7F is split because the 'b' would otherwise be read as a hex digit.
    const Case cases[] = {
        {"", "abc", "abc", {3, 3}},
        {"abc", "[End][Left][Left]X", "aXbc", {2, 2}},
        {"abcd", "[Shift+Right][Shift+Right]Z", "Zcd", {1, 1}},
        {"abc", "[End][Back]", "ab", {2, 2}},
        {"abc", "[Del]", "bc", {0, 0}},
        {"abc", "[Back]", "abc", {0, 0}},
        {"abc", "[End][Del]", "abc", {3, 3}},
        {"ab", "[Home][Left][End][Right]", "ab", {2, 2}},
        {"hello", "[End][Shift+Home]", "hello", {0, 5}},
        {"hello", "[End][Shift+Home][Back]", "", {0, 0}},
        {"hello", "[Shift+End]x", "x", {1, 1}},
        {"hello", "[Shift+End][Left]", "hello", {0, 0}},
        {"hello", "[Shift+End][Right]", "hello", {5, 5}},
        {"hello", "[Shift+End][Del]", "", {0, 0}},
        {"hello", "[Right][Shift+End][Shift+Left][Shift+Left]", "hello", {1, 3}},
        {"hello", "[End][Shift+Left][Shift+Left][Shift+Right]", "hello", {4, 5}},
        {"hello", "[Right][Right][Shift+Left][Shift+Left][Shift+Left]", "hello", {0, 2}},
        {"hello", "[Right][Shift+End][Shift+Home]", "hello", {0, 1}},
        {"ab", "[End][Shift+Left]xy", "axy", {3, 3}},
        {"x", "[End][Space]y", "x y", {3, 3}},
        {"",
         "a\x01\x1b\t\r\x7F"
         "b",
         "ab",
         {2, 2},
         5},                                     // control characters type nothing
        {"", "\x1At\x1A", "t", {1, 1}, 2},       // the display's stand-in for what the page lacks
        {"", "\xE9t\xE9", "\xE9t\xE9", {3, 3}},  // code page 1252 letters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.keys);
        // Each case has its own ControlScreen, and with it its own HeadlessRun, so the beeps
        // counted at the end belong to this case's keys alone.
        ControlScreen screen;
        HWND edit = screen.add("edit", c.text, ES_LEFT | ES_AUTOHSCROLL, kId, kX, kY, kW, kH);
        // Keys go to the window with the focus, so the edit must have it before pump() delivers
        // them; type() only puts them in the script.
        SetFocus(edit);
        screen.type(10, c.keys);
        screen.pump();
        EXPECT_EQ(window_text(edit), c.result);
        EXPECT_EQ(selection_of(edit), c.selection);
        EXPECT_EQ(screen.run().display().beeps(), c.beeps);
    }
}

TEST(EditControlTest, TellsTheParentOfTheFocusAndOfEveryChange) {
    ControlScreen screen;
    std::vector<std::string> seen;  // the text as each EN_CHANGE arrives
    // The text is read while the notification is being delivered, which shows that EN_CHANGE comes
    // after the change and not before it.
    register_recorder([&](const LoggedMessage& m) -> std::optional<LRESULT> {
        if (m.message == WM_COMMAND && HIWORD(static_cast<DWORD>(m.lParam)) == EN_CHANGE)
            seen.push_back(window_text(LOWORD(static_cast<DWORD>(m.lParam))));
        return std::nullopt;
    });
    HWND edit = screen.add("edit", "", ES_LEFT, kId, kX, kY, kW, kH);
    // Drops what creating the edit logged, so that the sequence below starts with the focus.
    message_log().clear();
    SetFocus(edit);
    // A typed letter changes the text; moving, and deleting where there is nothing, do not.
    uint32_t at = screen.type(10, "a[Left][Back][Home][End][Shift+Left][Del]");
    screen.pump();
    // Setting the text from the program is reported like typing: the third EN_UPDATE and EN_CHANGE
    // pair comes from here.
    SetWindowText(edit, "new");
    // Taking the focus away comes before the "z", so that key no longer reaches the edit: nothing
    // follows EN_KILLFOCUS and no fourth text is seen.
    SetFocus(screen.parent());
    at = screen.type(at, "z");
    screen.pump();
    // EN_UPDATE comes before EN_CHANGE for each change. The first pair is the 'a'. [Left] puts the
    // caret at 0, so [Back] has nothing to take and stays silent; [End][Shift+Left] then selects
    // the 'a' and [Del] removes it, which is the second pair.
    EXPECT_SEQUENCE(screen.commands(), {
                                           {WM_COMMAND, kId, Note(edit, EN_SETFOCUS)},
                                           {WM_COMMAND, kId, Note(edit, EN_UPDATE)},
                                           {WM_COMMAND, kId, Note(edit, EN_CHANGE)},
                                           {WM_COMMAND, kId, Note(edit, EN_UPDATE)},
                                           {WM_COMMAND, kId, Note(edit, EN_CHANGE)},
                                           {WM_COMMAND, kId, Note(edit, EN_UPDATE)},
                                           {WM_COMMAND, kId, Note(edit, EN_CHANGE)},
                                           {WM_COMMAND, kId, Note(edit, EN_KILLFOCUS)},
                                       });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "", "new"}));
}

TEST(EditControlTest, TextMessagesCarryTheRealText) {
    ControlScreen screen;
    // ES_PASSWORD affects only the drawing: the calls below must return the characters themselves,
    // not asterisks.
    HWND edit = screen.add("edit", "first", ES_LEFT | ES_PASSWORD, kId, kX, kY, kW, kH);
    EXPECT_EQ(window_text(edit), "first");
    SetFocus(edit);
    screen.type(10, "[End]2");
    screen.pump();
    EXPECT_EQ(window_text(edit), "first2");
    SetWindowText(edit, "secret");
    EXPECT_EQ(GetWindowTextLength(edit), 6);
    // The caret stood at 6 after the typed '2', so this shows that new text puts the selection
    // back at the start.
    EXPECT_EQ(selection_of(edit), (Selection{0, 0}));
    char small[4] = {'x', 'x', 'x', 'x'};
    // A buffer of four holds three characters and the terminating null. The result counts the
    // characters alone, so it is 3 although the text has 6.
    EXPECT_EQ(GetWindowText(edit, small, sizeof small), 3);
    EXPECT_EQ(std::string(small), "sec");
    // The dialog manager asks this to learn which keys to leave to the control. Without the arrows
    // and characters here, it would use them itself to move between controls.
    EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    // The dialog manager selects everything with 0 and -1; ends come out in order.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    EXPECT_EQ(selection_of(edit), (Selection{0, 6}));
    // In 16-bit Windows both ends travel in lParam, the start in the low word and the end in the
    // high word. 4 and 1 arrive the wrong way round and are stored as {1, 4}.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(4, 1));
    EXPECT_EQ(selection_of(edit), (Selection{1, 4}));
    // An end beyond the text is cut to its length, so 99 becomes 6.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(2, 99));
    EXPECT_EQ(selection_of(edit), (Selection{2, 6}));
}

TEST(EditControlTest, LimitRefusesWhatGoesBeyondIt) {
    // Two characters short of the default limit of 30000: of "abc" typed at the end, 'a' and 'b'
    // fit and 'c' is refused with one beep.
    const std::string long_text(29998, 'i');
    struct Case {
        const char* name;
        int limit;  // -1: none set
        std::string text;
        const char* keys;
        size_t length;
        const char* tail;
        int beeps;  // one for each character refused
    };
    // The limit binds typing, not SetWindowText. With limit 2, the text "abc" stays whole, 'd' is
    // refused, [Back] leaves "ab", which is exactly at the limit, and 'e' is refused too: two
    // beeps. A selection makes room for its replacement: with 'c' selected at limit 3, 'x' takes
    // its place and only 'y' is refused.
    const Case cases[] = {
        {"typed up to the limit", 3, "", "abcde", 3, "abc", 2},
        {"replacing at the limit", 3, "abc", "[End][Shift+Left]xy", 3, "abx", 1},
        {"room made by deleting", 3, "abc", "[End][Back]de", 3, "abd", 1},
        {"longer text kept, not grown", 2, "abc", "[End]d[Back]e", 2, "ab", 2},
        {"the default limit", -1, long_text, "[End]abc", 30000, "ab", 1},
        {"limit 0 is the default", 0, long_text, "[End]abc", 30000, "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScreen screen;
        HWND edit = screen.add("edit", "", ES_LEFT | ES_AUTOHSCROLL, kId, kX, kY, kW, kH);
        // -1 sends no message and leaves the built-in limit in force, while 0 is sent and must
        // lead to the same limit. The limit is set before the text, so the longer text case really
        // meets it.
        if (c.limit >= 0)
            SendMessage(edit, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        SetWindowText(edit, c.text.c_str());
        SetFocus(edit);
        message_log().clear();
        screen.type(10, c.keys);
        screen.pump();
        const int length = GetWindowTextLength(edit);
        EXPECT_EQ(static_cast<size_t>(length), c.length);
        // GetWindowText needs room for the terminating null, hence one character more, which the
        // resize takes off again.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        GetWindowText(edit, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        // The text can be 30000 characters long, so only its length and its last characters are
        // compared.
        const std::string tail = c.tail;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_EQ(screen.run().display().beeps(), c.beeps);
    }
}

TEST(EditControlTest, ScrollsToTheCaretOrStopsAtTheEdge) {
    constexpr int kNarrow = 40;
    // Twenty wide letters are far more than 40 pixels hold, so both modes run out of room: one
    // must scroll, the other must refuse.
    const std::string many(20, 'W');
    for (bool scrolls : {false, true}) {
        SCOPED_TRACE(scrolls ? "ES_AUTOHSCROLL" : "no scrolling");
        ControlScreen screen;
        HWND edit = screen.add("edit", "", ES_LEFT | (scrolls ? ES_AUTOHSCROLL : 0), kId, kX, kY,
                               kNarrow, kH);
        SetFocus(edit);
        screen.type(10, many);
        screen.pump();
        const size_t typed = window_text(edit).size();
        // Typed and refused characters add up to 20 in either mode; with ES_AUTOHSCROLL none is
        // refused, so no beep is expected.
        EXPECT_EQ(static_cast<size_t>(screen.run().display().beeps()), many.size() - typed)
            << "each character that does not fit is refused aloud";
        EXPECT_TRUE(
            screen.ink(kX + kNarrow, 0, ControlScreen::kWidth, ControlScreen::kHeight, kWhite)
                .empty())
            << "nothing is drawn beyond the edit";
        // A click at the left edge lands on the first character shown.
        screen.click(1000, kX + 1, kY + kH / 2);
        screen.pump();
        // The twenty keys start at 10 and are 10 ms apart, so the click at 1000 comes well after
        // the last of them. A start above 0 means that the first characters have moved out of
        // view.
        const Selection at_left = selection_of(edit);
        if (scrolls) {
            EXPECT_EQ(typed, many.size());
            EXPECT_GT(at_left.start, 0) << "the view scrolled with the caret";
            screen.type(2000, "[Home]");
            screen.click(3000, kX + 1, kY + kH / 2);
            screen.pump();
            EXPECT_EQ(selection_of(edit), (Selection{0, 0})) << "and back with Home";
        } else {
            // At least two letters must have fitted, so that the refusals come from a full edit
            // and not from one that takes nothing.
            EXPECT_GT(typed, 1u);
            EXPECT_LT(typed, many.size());
            EXPECT_EQ(at_left, (Selection{0, 0}));
            // What is already typed is visible to its last character.
            EXPECT_FALSE(screen.ink(kX + kNarrow / 2, kY, kX + kNarrow, kY + kH, kWhite).empty());
        }
    }
}

TEST(EditControlTest, MousePlacesTheCaretAndDragsASelection) {
    ControlScreen screen;
    HWND edit = screen.add("edit", "abcdef", ES_LEFT, kId, kX, kY, kW, kH);
    const int middle = kY + kH / 2;
    // A click to the right of the text puts the caret after its last character, at 6. The test
    // never calls SetFocus, so the focus checked below comes from the click itself.
    screen.click(10, kX + kW - 2, middle);
    screen.pump();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(selection_of(edit), (Selection{6, 6}));
    screen.click(100, kX + 1, middle);
    screen.pump();
    EXPECT_EQ(selection_of(edit), (Selection{0, 0}));
    // Every place between the characters is reached, from left to right in order.
    int last = 0;
    // Six characters have seven places for the caret, 0 to 6.
    std::vector<bool> reached(7, false);
    // Steps of 2 pixels from x 11 to x 169 make 80 clicks at times 200 to 1780, before the drag at
    // 20000. Each click is pumped before the selection is read, so every x is judged by itself.
    for (int x = kX + 1, t = 200; x < kX + kW; x += 2, t += 20) {
        screen.click(static_cast<uint32_t>(t), x, middle);
        screen.pump();
        const Selection at = selection_of(edit);
        EXPECT_EQ(at.start, at.end);
        EXPECT_GE(at.start, last) << "at x " << x;
        last = at.start;
        reached[static_cast<size_t>(at.start)] = true;
    }
    EXPECT_EQ(reached, std::vector<bool>(7, true));
    // A drag selects; Shift with a click moves only the caret end.
    screen.run().button_down(20000, kX + 1, middle);
    // The first move ends in the middle of the edit and the second beyond the text, so the
    // selection must follow each move while the button is held and stop at 6.
    screen.run().mouse_move(20010, kX + kW / 2, middle);
    screen.run().mouse_move(20020, kX + kW - 2, middle);
    screen.run().button_up(20030, kX + kW - 2, middle);
    screen.pump();
    EXPECT_EQ(selection_of(edit), (Selection{0, 6}));
    // A capture kept after the button is released would send later mouse input to the edit
    // wherever the pointer is.
    EXPECT_EQ(GetCapture(), 0);
    // This click collapses the selection to {6, 6}, so the {0, 6} expected again below can only
    // come from the click with Shift held, which keeps 6 as the fixed end.
    screen.click(21000, kX + kW - 2, middle);
    screen.run().key_down(21100, VK_SHIFT);
    screen.click(21110, kX + 1, middle);
    screen.run().key_up(21200, VK_SHIFT);
    screen.pump();
    EXPECT_EQ(selection_of(edit), (Selection{0, 6}));
    EXPECT_EQ(screen.commands().front().lParam, Note(edit, EN_SETFOCUS));
}

TEST(EditControlTest, SelectionIsDrawnInTheHighlightColours) {
    ControlScreen screen;
    HWND edit = screen.add("edit", "abc", ES_LEFT, kId, kX, kY, kW, kH);
    // Measured before the edit has the focus or a selection, as the reference for both comparisons
    // below.
    const Ink plain = screen.ink(kX, kY, kX + kW, kY + kH, kWhite);
    EXPECT_EQ(screen.count(kX, kY, kX + kW, kY + kH, kHighlight), 0);
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    // The text's box is filled with the highlight, the letters left in the highlight's text
    // colour (white): as many highlight pixels as the box has, less the letters.
    const int highlighted = screen.count(kX, kY, kX + kW, kY + kH, kHighlight);
    // White letters on the highlight do not count as ink, but the rectangle around the ink still
    // spans the whole filled box. The plain letters must therefore lie within its left and right
    // edges, and highlight pixels plus letter pixels can be no more than its area.
    const Ink box = screen.ink(kX, kY, kX + kW, kY + kH, kWhite);
    EXPECT_GT(highlighted, 0);
    EXPECT_LE(box.left, plain.left);
    EXPECT_GE(box.right, plain.right);
    EXPECT_LE(highlighted + plain.count, (box.right - box.left) * (box.bottom - box.top));
    // Without the focus the selection is not shown.
    SetFocus(screen.parent());
    screen.pump();
    EXPECT_EQ(screen.count(kX, kY, kX + kW, kY + kH, kHighlight), 0);
    EXPECT_EQ(screen.ink(kX, kY, kX + kW, kY + kH, kWhite).count, plain.count);
}

TEST(EditControlTest, PasswordShowsAnAsteriskForEveryCharacter) {
    ControlScreen screen;
    constexpr int kSecondY = 50, kThirdY = 80;
    HWND password = screen.add("edit", "", ES_LEFT | ES_PASSWORD, 1, kX, kY, kW, kH);
    screen.add("edit", "*****", ES_LEFT, 2, kX, kSecondY, kW, kH);
    // The same letters in an ordinary edit. Narrow and wide ones alternate, so asterisks spaced by
    // the widths of the real characters would not match the row of plain asterisks.
    screen.add("edit", "lWlW!", ES_LEFT, 3, kX, kThirdY, kW, kH);
    SetFocus(password);
    screen.type(10, "lWlW!");
    screen.pump();
    // The other two edits never had the focus, so the password edit gives it up before they are
    // compared pixel by pixel.
    SetFocus(screen.parent());
    screen.pump();
    EXPECT_EQ(window_text(password), "lWlW!");
    // Drawn exactly as asterisks are, and not as its own characters.
    int unlike_asterisks = 0, unlike_text = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unlike_asterisks += screen.pixel(kX + x, kY + y) != screen.pixel(kX + x, kSecondY + y);
            unlike_text += screen.pixel(kX + x, kY + y) != screen.pixel(kX + x, kThirdY + y);
        }
    // Without this, two edits that both drew nothing would pass as equal.
    EXPECT_FALSE(screen.ink(kX, kY, kX + kW, kY + kH, kWhite).empty());
    EXPECT_EQ(unlike_asterisks, 0);
    EXPECT_GT(unlike_text, 0);
}

}  // namespace
