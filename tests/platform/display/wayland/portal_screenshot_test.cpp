// The file a screenshot portal names by its URI.
#include "display/wayland/portal_screenshot.h"

#include <gtest/gtest.h>

using namespace win16::detail;

namespace {

TEST(PortalScreenshotTest, AFileUriGivesItsDecodedPathAndNothingElseGivesAny) {
    const struct {
        const char* uri;
        const char* path;
    } cases[] = {
        {"file:///home/u/Pictures/Screenshot.png", "/home/u/Pictures/Screenshot.png"},
        {"file:///tmp/portal%20shot/Screenshot%201.png", "/tmp/portal shot/Screenshot 1.png"},
        {"file:///tmp/%c3%a9t%C3%A9.png", "/tmp/\xc3\xa9t\xc3\xa9.png"},
        {"file:///tmp/a%2", ""},        // an escape cut short
        {"file:///tmp/a%zz.png", ""},   // not hexadecimal
        {"file:///tmp/a%00.png", ""},   // a NUL would cut the path short
        {"file://host/tmp/a.png", ""},  // another machine's file
        {"https://example.org/a.png", ""},
        {"file://", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(path_of_file_uri(c.uri), c.path) << c.uri;
}

}  // namespace
