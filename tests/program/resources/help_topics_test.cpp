// The program's own help file: it holds what the program asks for, and the viewer shows each
// of its topics whole on the smallest screen.
#include "user/help/help_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>

#include "support/help_screen.h"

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

}  // namespace
