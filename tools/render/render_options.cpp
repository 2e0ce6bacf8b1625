// The command line of morvelle-render, read with getopt_long.
#include "tools/render/render_options.h"

#include <getopt.h>

#include <exception>
#include <string>
#include <vector>

namespace render_tool {

namespace {

// What getopt_long returns for each long option; -h keeps its letter.
enum OptionId {
    kHelp = 'h',
    kVersion = 256,
    kSize,
    kDesktop,
    kClock,
    kEffect,
    kTicks,
    kMinuteEvery,
    kConfigDir,
    kOut,
    kFrames,
    kGif,
    kEvery,
};

const option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"size", required_argument, nullptr, kSize},
    {"desktop", required_argument, nullptr, kDesktop},
    {"clock", required_argument, nullptr, kClock},
    {"effect", required_argument, nullptr, kEffect},
    {"ticks", required_argument, nullptr, kTicks},
    {"minute-every", required_argument, nullptr, kMinuteEvery},
    {"config-dir", required_argument, nullptr, kConfigDir},
    {"out", required_argument, nullptr, kOut},
    {"frames", required_argument, nullptr, kFrames},
    {"gif", required_argument, nullptr, kGif},
    {"every", required_argument, nullptr, kEvery},
    {nullptr, 0, nullptr, 0},
};
// "+": stop at the first word that is not an option, so that it can be refused by name.
// ":": report a missing value apart from an unknown option, and print nothing.
const char kShortOptions[] = "+:h";

// The largest values taken: a side of the screen, the clock (GetTickCount has 32 bits), a count
// of ticks.
constexpr long kMaxSide = 8192;
constexpr long kMaxClock = 4294967295L;
constexpr long kMaxCount = 100000000;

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

void parse_size(const std::string& text, Options& options) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        throw UsageError("--size needs WxH, not '" + text + "'");
    options.width = static_cast<int>(parse_number(text.substr(0, x), "--size", 1, kMaxSide));
    options.height = static_cast<int>(parse_number(text.substr(x + 1), "--size", 1, kMaxSide));
}

std::filesystem::path parse_path(const std::string& text, const std::string& option) {
    if (text.empty())
        throw UsageError(option + " needs a name, not an empty one");
    return text;
}

int parse_effect(const std::string& text) {
    for (size_t i = 0; i < std::size(kEffectOptionNames); ++i)
        if (text == kEffectOptionNames[i] || text == std::to_string(i))
            return static_cast<int>(i);
    throw UsageError(
        "--effect needs scroll, drip, smear, crumble, bands, peel, pinch or 0 to 6, "
        "not '" +
        text + "'");
}

// The long options that a word such as "--ev" names: the one it spells whole, else every one it
// begins.
std::vector<std::string> options_named(const std::string& name) {
    std::vector<std::string> matches;
    if (name.empty())
        return matches;
    for (const option* o = kLongOptions; o->name; ++o) {
        if (name == o->name)
            return {o->name};
        if (std::string_view(o->name).starts_with(name))
            matches.push_back(o->name);
    }
    return matches;
}

// Says what is wrong with the option in argument, which getopt_long refused or found without
// its value.
UsageError refused(const std::string& argument, bool value_missing, int short_option) {
    if (!argument.starts_with("--")) {
        const std::string name = std::string("-") + static_cast<char>(short_option);
        return UsageError(value_missing ? name + " needs a value"
                                        : "unknown option '" + name + "'");
    }
    const std::string name = argument.substr(2, argument.find('=') - 2);
    const std::vector<std::string> matches = options_named(name);
    if (matches.empty())
        return UsageError("unknown option '" + (name.empty() ? argument : "--" + name) + "'");
    if (matches.size() > 1) {
        std::string choices;
        for (size_t i = 0; i < matches.size(); ++i)
            choices += (i == 0 ? "--" : i + 1 == matches.size() ? " or --" : ", --") + matches[i];
        return UsageError("'--" + name + "' could be " + choices);
    }
    if (value_missing)
        return UsageError("--" + matches[0] + " needs a value");
    return UsageError("--" + matches[0] + " takes no value");
}

}  // namespace

Options parse(int argc, char** argv) {
    Options options;
    bool clock_given = false;
    opterr = 0;
    optind = 0;  // glibc starts afresh, also for a second parse in one process
    for (;;) {
        // The argument getopt_long is about to read; a short option's letters may span calls.
        const int at = optind == 0 ? 1 : optind;
        const std::string argument = at < argc ? argv[at] : "";
        const int id = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (id == -1)
            break;
        const std::string value = optarg ? optarg : "";
        switch (id) {
            case kHelp:
                throw HelpWanted{};
            case kVersion:
                throw VersionWanted{};
            case kSize:
                parse_size(value, options);
                break;
            case kDesktop:
                options.desktop = parse_path(value, "--desktop");
                break;
            case kClock:
                options.clock = static_cast<uint32_t>(parse_number(value, "--clock", 0, kMaxClock));
                clock_given = true;
                break;
            case kEffect:
                options.effect = parse_effect(value);
                break;
            case kTicks:
                options.ticks = parse_number(value, "--ticks", 1, kMaxCount);
                break;
            case kMinuteEvery:
                options.minute_every = parse_number(value, "--minute-every", 1, kMaxCount);
                break;
            case kConfigDir:
                options.config_dir = parse_path(value, "--config-dir");
                break;
            case kOut:
                options.out = parse_path(value, "--out");
                break;
            case kFrames:
                options.frames = parse_path(value, "--frames");
                break;
            case kGif:
                options.gif = parse_path(value, "--gif");
                break;
            case kEvery:
                options.every = parse_number(value, "--every", 1, kMaxCount);
                break;
            case ':':
                throw refused(argument, true, optopt);
            default:
                throw refused(argument, false, optopt);
        }
    }
    if (optind < argc)
        throw UsageError(std::string("unexpected argument '") + argv[optind] + "'");
    if (clock_given && options.effect)
        throw UsageError("--effect and --clock both choose the clock; give one of them");
    return options;
}

}  // namespace render_tool
