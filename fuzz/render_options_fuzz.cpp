// Fuzzes morvelle-render's command line: any arguments either give options inside their limits,
// or ask for help or the version, or are refused with a UsageError that says why; anything else
// thrown, or a crash, is a fault. Options that parse, written out again, parse to the same
// options, whether each value is written after "=" or as the next argument.
//
// Input: the arguments after the program's name, each ended by a zero byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/render/render_options.h"

using render_tool::HelpWanted;
using render_tool::Options;
using render_tool::UsageError;
using render_tool::VersionWanted;

namespace {

constexpr size_t kMaxArguments = 64;  // more only repeat what fewer show
constexpr int kMaxSide = 8192;
constexpr long kMaxCount = 100000000;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "render_options_fuzz: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> split(std::string_view bytes) {
    std::vector<std::string> arguments;
    while (!bytes.empty() && arguments.size() < kMaxArguments) {
        const size_t end = bytes.find('\0');
        arguments.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return arguments;
}

// Runs the parser over the arguments as main() gets them: the name first, a null last.
Options parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "morvelle-render");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return render_tool::parse(static_cast<int>(arguments.size()), argv.data());
}

// Writes options as "--name value" or as "--name=value".
class LineWriter {
  public:
    explicit LineWriter(bool joined) : m_joined(joined) {}

    void add(const char* option, const std::string& value) {
        if (m_joined) {
            m_line.push_back(std::string(option) + "=" + value);
        } else {
            m_line.push_back(option);
            m_line.push_back(value);
        }
    }
    void add(const char* option, const std::optional<std::filesystem::path>& value) {
        if (value)
            add(option, value->string());
    }
    std::vector<std::string> line() const { return m_line; }

  private:
    bool m_joined;
    std::vector<std::string> m_line;
};

// The options as a command line, each given once, in another order than the parser's.
std::vector<std::string> write(const Options& options, bool joined) {
    LineWriter line(joined);
    line.add("--every", std::to_string(options.every));
    line.add("--gif", options.gif);
    line.add("--frames", options.frames);
    line.add("--out", options.out);
    line.add("--config-dir", options.config_dir);
    line.add("--minute-every", std::to_string(options.minute_every));
    line.add("--ticks", std::to_string(options.ticks));
    if (options.effect)
        line.add("--effect", std::to_string(*options.effect));
    else
        line.add("--clock", std::to_string(options.clock));
    line.add("--desktop", options.desktop);
    line.add("--size", std::to_string(options.width) + "x" + std::to_string(options.height));
    return line.line();
}

// Whether an argument could have asked for the long option long_name, shortened or not, or is a
// cluster of short options holding letter (0: the option has no letter).
bool could_ask(const std::string& argument, std::string_view long_name, char letter) {
    if (argument.starts_with("--")) {
        const std::string name = argument.substr(2);
        return !name.empty() && long_name.starts_with(name);
    }
    return letter != 0 && argument.size() > 1 && argument[0] == '-' &&
           argument.find(letter) != std::string::npos;
}

bool same(const Options& a, const Options& b) {
    return a.width == b.width && a.height == b.height && a.desktop == b.desktop &&
           a.clock == b.clock && a.effect == b.effect && a.ticks == b.ticks &&
           a.minute_every == b.minute_every && a.config_dir == b.config_dir && a.out == b.out &&
           a.frames == b.frames && a.gif == b.gif && a.every == b.every;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> arguments =
        split(std::string_view(reinterpret_cast<const char*>(data), size));
    Options options;
    try {
        options = parse(arguments);
    } catch (const HelpWanted&) {
        bool asked = false;
        for (const std::string& argument : arguments)
            asked = asked || could_ask(argument, "help", 'h');
        check(asked, "help was given without being asked for");
        return 0;
    } catch (const VersionWanted&) {
        bool asked = false;
        for (const std::string& argument : arguments)
            asked = asked || could_ask(argument, "version", 0);
        check(asked, "the version was given without being asked for");
        return 0;
    } catch (const UsageError& error) {
        check(std::string_view(error.what()).size() > 0, "a usage error without a message");
        return 0;
    }
    check(options.width >= 1 && options.width <= kMaxSide && options.height >= 1 &&
              options.height <= kMaxSide,
          "a screen size out of its limits");
    check(!options.effect || (*options.effect >= 0 && *options.effect <= 6),
          "an effect out of its limits");
    check(!options.effect || options.clock == 0, "an effect given with a clock");
    check(options.ticks >= 1 && options.ticks <= kMaxCount, "a tick count out of its limits");
    check(options.minute_every >= 1 && options.minute_every <= kMaxCount,
          "a minute interval out of its limits");
    check(options.every >= 1 && options.every <= kMaxCount, "a frame interval out of its limits");
    check(same(parse(write(options, false)), options),
          "the options written out read back otherwise");
    check(same(parse(write(options, true)), options),
          "the options written out with '=' read back otherwise");
    return 0;
}
