// The command line of morvelle-render.
#include "tools/render/render_options.h"

#include <exception>
#include <string>

namespace render_tool {

namespace {

long parse_number(const std::string& text, const std::string& option, long low, long high) {
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || value < low || value > high)
        throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

}  // namespace

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") throw HelpWanted{};
        if (i + 1 >= argc) throw UsageError(option + " needs a value");
        std::string value = argv[++i];
        if (option == "--size") {
            auto x = value.find('x');
            if (x == std::string::npos) throw UsageError("--size needs WxH, not '" + value + "'");
            options.width = static_cast<int>(parse_number(value.substr(0, x), "--size", 1, 8192));
            options.height = static_cast<int>(parse_number(value.substr(x + 1), "--size", 1, 8192));
        } else if (option == "--desktop") {
            options.desktop = value;
        } else if (option == "--clock") {
            options.clock = static_cast<uint32_t>(parse_number(value, option, 0, 4294967295L));
        } else if (option == "--ticks") {
            options.ticks = parse_number(value, option, 1, 100000000);
        } else if (option == "--minute-every") {
            options.minute_every = parse_number(value, option, 1, 100000000);
        } else if (option == "--config-dir") {
            options.config_dir = value;
        } else if (option == "--out") {
            options.out = value;
        } else if (option == "--frames") {
            options.frames = value;
        } else if (option == "--gif") {
            options.gif = value;
        } else if (option == "--every") {
            options.every = parse_number(value, option, 1, 100000000);
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    return options;
}

}  // namespace render_tool
