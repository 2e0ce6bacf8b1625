// The command line of morvelle-render: what it asks for, and the parser that reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace render_tool {

struct Options {
    int width = 640;
    int height = 480;
    std::optional<std::filesystem::path> desktop;
    uint32_t clock = 0;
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

// Reads argv[1] to argv[argc - 1]. Throws UsageError or HelpWanted.
Options parse(int argc, char** argv);

}  // namespace render_tool
