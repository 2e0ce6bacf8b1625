// The command line of morvelle-render: what it asks for, and the parser that reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace render_tool {

// The effects by the names --effect takes, in the program's numbering.
inline constexpr std::string_view kEffectOptionNames[] = {"scroll", "drip", "smear", "crumble",
                                                          "bands",  "peel", "pinch"};

struct Options {
    int width = 640;
    int height = 480;
    std::optional<std::filesystem::path> desktop;
    uint32_t clock = 0;
    // The first effect wanted, 0 to 6; the clock that draws it is found by the caller.
    std::optional<int> effect;
    long ticks = 600;
    long minute_every = 6000;
    std::optional<std::filesystem::path> config_dir;
    std::optional<std::filesystem::path> out;
    std::optional<std::filesystem::path> frames;
    std::optional<std::filesystem::path> gif;
    long every = 10;
};

// A command line that cannot be run; the message says which argument and why.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// --help or -h was given.
struct HelpWanted {};
// --version was given.
struct VersionWanted {};

// Reads argv[1] to argv[argc - 1] with getopt_long, which may reorder argv. Options may be
// abbreviated while they stay unambiguous, and take their value as the next argument or after
// "=". Throws UsageError, HelpWanted or VersionWanted.
Options parse(int argc, char** argv);

}  // namespace render_tool
