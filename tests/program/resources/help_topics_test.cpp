// The program's own help file: it holds what the program asks for, the viewer shows each of
// its topics whole on the smallest screen, and every line of each can be scrolled into view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/help_screen.h"
#include "user/help/help_file.h"

using namespace morvelle::testing;
using ::testing::HasSubstr;
using win16::detail::HelpFile;
using win16::detail::HelpTopic;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(ProgramHelpFileTest, ExplainsTheSaverPassword) {
    const HelpFile file =
        HelpFile::load(std::filesystem::path(MORVELLE_SOURCE_HELP_DIR) / "control.hlp");
    const HelpTopic* topic = file.find(9000);
    ASSERT_NE(topic, nullptr) << "the Change Password dialog asks for topic 9000";
    EXPECT_THAT(lower(topic->title), HasSubstr("password"));
    const std::string text = topic->text();
    for (const char* words : {"Old Password", "New Password", "Retype New Password", "OK",
                              "20 characters", "control.ini", "not encrypted", "session lock"})
        EXPECT_THAT(text, HasSubstr(words));
}

TEST(ProgramHelpFileTest, EachTopicShowsWholeOnTheSmallestScreen) {
    HelpScreen s(640, 480);
    setenv("MORVELLE_HELP_DIR", MORVELLE_SOURCE_HELP_DIR, 1);
    // Each topic shows its title and at least a line for each of its paragraphs.
    for (auto [topic, lines] : {std::pair<DWORD, size_t>{9000, 1 + 5}, {9001, 1 + 4}}) {
        ASSERT_NE(WinHelp(0, "control.hlp", HELP_CONTEXT, topic), 0) << topic;
        s.pump();
        ASSERT_EQ(s.top_levels().size(), 1u);
        const RECT frame = window_rect(s.top_levels()[0]);
        // Shorter than the screen: the window was not cut to fit, so the whole text shows.
        EXPECT_LT(frame.bottom - frame.top, 480) << topic;
        EXPECT_GE(s.text_lines(s.top_levels()[0]).size(), lines) << topic;
    }
}

// The ink of `text` wrapped as the viewer wraps it at `width`, drawn whole: a row of booleans
// for each pixel row, true where the text colour is; and the height of a line.
struct TextInk {
    std::vector<std::vector<bool>> rows;
    int line_height = 0;
};
TextInk text_ink(const std::string& text, int width) {
    LOGFONT request{};
    request.lfHeight = -11;  // the viewer's text font
    std::snprintf(request.lfFaceName, LF_FACESIZE, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&request);
    HDC screen = GetDC(0);
    HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, font);
    RECT measured{0, 0, static_cast<int16_t>(width), 0};
    const UINT format = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
    const int height = DrawText(memory, text.c_str(), -1, &measured, DT_CALCRECT | format);
    TEXTMETRIC metrics{};
    GetTextMetrics(memory, &metrics);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    SelectObject(memory, bitmap);
    RECT area{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    FillRect(memory, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, RGB(0, 0, 0));
    DrawText(memory, text.c_str(), -1, &area, format);
    std::vector<std::vector<bool>> ink(static_cast<size_t>(height), std::vector<bool>(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ink[y][x] = GetPixel(memory, x, y) == RGB(0, 0, 0);
    DeleteDC(memory);
    DeleteObject(bitmap);
    DeleteObject(font);
    ReleaseDC(0, screen);
    return TextInk{ink, metrics.tmHeight};
}

// The rows of each line of text that has ink: one band of the line height each.
std::vector<std::pair<int, int>> inked_lines(const TextInk& ink) {
    std::vector<std::pair<int, int>> lines;
    for (int top = 0; top + ink.line_height <= static_cast<int>(ink.rows.size());
         top += ink.line_height) {
        bool inked = false;
        for (int y = top; y < top + ink.line_height; ++y)
            inked = inked ||
                    std::find(ink.rows[y].begin(), ink.rows[y].end(), true) != ink.rows[y].end();
        if (inked)
            lines.push_back({top, top + ink.line_height});
    }
    return lines;
}

TEST(ProgramHelpFileTest, EveryLineOfEachTopicCanBeBroughtIntoView) {
    // A screen so low that every topic scrolls.
    HelpScreen s(480, 200);
    setenv("MORVELLE_HELP_DIR", MORVELLE_SOURCE_HELP_DIR, 1);
    const auto help = win16::detail::HelpFile::load(
        std::filesystem::path(MORVELLE_SOURCE_HELP_DIR) / "control.hlp");
    const Pixel ink = screen_pixel(GetSysColor(COLOR_WINDOWTEXT));
    // Each way of moving through the text, from the top, as the keys or the bar's input.
    struct Way {
        const char* name;
        std::function<void(HelpScreen&, HWND viewer, uint32_t at)> step;
    };
    const Way ways[] = {
        {"Down", [](HelpScreen& s, HWND, uint32_t at) { s.run().press(at, VK_DOWN); }},
        {"PgDn", [](HelpScreen& s, HWND, uint32_t at) { s.run().press(at, VK_NEXT); }},
        {"wheel",
         [](HelpScreen& s, HWND viewer, uint32_t at) {
             const RECT client = client_on_screen(viewer);
             s.run().wheel(at, client.left + 20, client.top + 40, -1);
         }},
        {"arrow of the bar",
         [](HelpScreen& s, HWND viewer, uint32_t at) {
             const RECT bar = window_rect(s.scroll_bar(viewer));
             s.click(at, bar.left + 8, bar.bottom - 4);
         }},
        {"page of the bar",
         [](HelpScreen& s, HWND viewer, uint32_t at) {
             const RECT bar = window_rect(s.scroll_bar(viewer));
             s.click(at, bar.left + 8, bar.bottom - 20);
         }},
    };
    for (const auto& topic : help.topics())
        for (const Way& way : ways) {
            SCOPED_TRACE(topic.title + ", by " + way.name);
            ASSERT_NE(WinHelp(0, "control.hlp", HELP_CONTEXT, topic.number), 0);
            s.pump();
            HWND viewer = s.top_levels()[0];
            HWND bar = s.scroll_bar(viewer);
            ASSERT_TRUE(IsWindowVisible(bar)) << "the topic is taller than the screen";
            // The text's area: from the viewer's margin to the gap before its scroll bar.
            const RECT client = client_on_screen(viewer);
            const RECT bar_rect = window_rect(bar);
            const int left = client.left + 10, width = bar_rect.left - 4 - left;
            const TextInk text = text_ink(topic.text(), width);
            const auto& model = text.rows;
            const auto model_lines = inked_lines(text);
            ASSERT_FALSE(model_lines.empty());
            std::vector<bool> seen(model_lines.size(), false);
            // A model line is seen when rows of the screen beside the bar hold exactly its ink.
            auto look = [&] {
                for (size_t line = 0; line < model_lines.size(); ++line) {
                    const auto [top, bottom] = model_lines[line];
                    for (int y = bar_rect.top; !seen[line] && y + (bottom - top) <= bar_rect.bottom;
                         ++y) {
                        bool same = true;
                        for (int row = top; same && row < bottom; ++row)
                            for (int x = 0; same && x < width; ++x)
                                same = (s.run().screen().pixel(left + x, y + row - top) == ink) ==
                                       model[row][x];
                        seen[line] = same;
                    }
                }
            };
            look();
            EXPECT_FALSE(seen.back()) << "the end is out of view before scrolling";
            uint32_t at = 100;
            for (int step = 0; step < 200 && !seen.back(); ++step, at += 50) {
                way.step(s, viewer, at);
                s.pump();
                look();
            }
            for (size_t line = 0; line < seen.size(); ++line)
                EXPECT_TRUE(seen[line]) << "line " << line << " of " << seen.size();
            // Home goes back to the first line.
            s.run().press(at, VK_HOME);
            s.pump();
            EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
            int minimum = -1, maximum = -1;
            GetScrollRange(bar, SB_CTL, &minimum, &maximum);
            EXPECT_EQ(minimum, 0);
            EXPECT_GT(maximum, 0);
            s.run().press(at + 50, VK_END);
            s.pump();
            EXPECT_EQ(GetScrollPos(bar, SB_CTL), maximum);
            WinHelp(0, "control.hlp", HELP_QUIT, 0);
            s.pump();
        }
}

}  // namespace
