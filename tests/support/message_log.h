// Message-sequence checks: a recording window class and expected sequences kept as data.
// A mismatch reports the caller's line and the whole sequence that was received.
#pragma once

#include <gtest/gtest.h>
#include <win16.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvelle::testing {

struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One expected message; a parameter left unset matches any value.
struct Expected {
    UINT message;
    std::optional<WPARAM> wParam = std::nullopt;
    std::optional<LPARAM> lParam = std::nullopt;
};

std::vector<LoggedMessage>& message_log();
std::string message_name(UINT message);
std::string describe(const std::vector<LoggedMessage>& log);

// Registers "Recorder", whose procedure logs every message and then hands it to
// DefWindowProc, unless `answer` returns a result of its own.
void register_recorder(std::function<std::optional<LRESULT>(const LoggedMessage&)> answer = {});
// Registers "SavesBits": a CS_SAVEBITS class painted black, whose windows put back what they
// covered, as message boxes do.
void register_saving_class();

// The messages of one window in the log, in order, without those listed in `ignored`.
std::vector<LoggedMessage> messages_of(HWND window, std::initializer_list<UINT> ignored = {});

void expect_sequence(const std::vector<LoggedMessage>& got, const std::vector<Expected>& want,
                     const char* file, int line);
#define EXPECT_SEQUENCE(got, ...) \
    ::morvelle::testing::expect_sequence(got, __VA_ARGS__, __FILE__, __LINE__)

}  // namespace morvelle::testing
