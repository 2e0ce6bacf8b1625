// Fuzzes the help file reader: any bytes either read into topics that keep the reader's promises
// or are refused with a HelpFileError; anything else thrown, or a crash, is a fault. A file that
// reads is written out again, with LF and with CRLF line ends, and must read back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "user/help/help_file.h"

using win16::detail::HelpFile;
using win16::detail::HelpFileError;
using win16::detail::HelpTopic;

namespace {

constexpr size_t kWrapAt = 72;  // where the rewritten text breaks its lines

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "help_file_fuzz: %s\n", what);
        std::abort();
    }
}

bool is_printable(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// One line of reflowed text: no line ends or tabs, no blanks at the ends or two together.
bool is_reflowed(std::string_view text) {
    return !text.empty() && is_printable(text) && text.front() != ' ' && text.back() != ' ' &&
           text.find("  ") == std::string_view::npos;
}

// The topics in the format again. A text line that would begin with '#' or ';' starts with a
// blank, so that it stays text.
std::string write(const HelpFile& file, std::string_view line_end) {
    std::string text;
    for (const HelpTopic& topic : file.topics()) {
        text += "#" + std::to_string(topic.number) + " " + topic.title;
        text += line_end;
        for (const std::string& paragraph : topic.paragraphs) {
            size_t line_length = 0;
            size_t at = 0;
            while (at < paragraph.size()) {
                size_t end = paragraph.find(' ', at);
                if (end == std::string::npos)
                    end = paragraph.size();
                const std::string_view word(paragraph.data() + at, end - at);
                if (line_length > 0 && line_length + 1 + word.size() > kWrapAt) {
                    text += line_end;
                    line_length = 0;
                }
                if (line_length > 0 || word.front() == '#' || word.front() == ';') {
                    text += ' ';
                    ++line_length;
                }
                text += word;
                line_length += word.size();
                at = end + 1;
            }
            text += line_end;
            text += line_end;
        }
    }
    return text;
}

void check_same(const HelpFile& a, const HelpFile& b) {
    check(a.topics().size() == b.topics().size(), "the rewritten file has other topics");
    for (size_t i = 0; i < a.topics().size(); ++i) {
        const HelpTopic& x = a.topics()[i];
        const HelpTopic& y = b.topics()[i];
        check(x.number == y.number && x.title == y.title && x.paragraphs == y.paragraphs,
              "a topic reads back otherwise");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HelpFile file;
    try {
        file = HelpFile::parse(text);
    } catch (const HelpFileError& error) {
        check(std::string_view(error.what()).size() > 0, "an error without a message");
        return 0;
    }
    check(!file.topics().empty(), "a file without topics was read");
    for (const HelpTopic& topic : file.topics()) {
        check(file.find(topic.number) == &topic, "a topic is not found by its number");
        check(is_reflowed(topic.title), "a title is not one clean line");
        check(topic.title.size() <= win16::detail::kMaxHelpTitleLength, "a title is too long");
        for (const std::string& paragraph : topic.paragraphs)
            check(is_reflowed(paragraph), "a paragraph is not one clean line");
        const std::string joined = topic.text();
        check(joined.find("\n\n\n") == std::string::npos, "text() made an empty paragraph");
    }
    // Writing adds a blank and a line end for each word at most, which may pass the size
    // limit; such a file is not rewritten.
    if (size * 3 + 64 <= win16::detail::kMaxHelpFileSize) {
        check_same(file, HelpFile::parse(write(file, "\n")));
        check_same(file, HelpFile::parse(write(file, "\r\n")));
    }
    return 0;
}
