// Reading help files.
//
// A help file is text in code page 1252, one line after another, each ending in LF or CRLF
// (the last one may end without). A line is one of:
//
//   ; Morvelle help               a comment: ';' as the line's first character; ignored
//   #9000 Screen Saver Password   a topic header: '#' first, the topic's number in decimal
//                                 (0 to 4294967295), blanks, then its title (1 to 100
//                                 characters, blanks and tabs as in text); the topic runs to
//                                 the next header
//   (empty, or blanks and tabs)   a blank line: it ends a paragraph
//   anything else                 text of the current topic: consecutive text lines make one
//                                 paragraph, joined with single blanks, and every run of blanks
//                                 and tabs within them becomes one blank, so that the viewer
//                                 can wrap paragraphs to its own width
//
// For example:
//
//   #9000 Screen Saver Password
//   Password protection keeps the saver on the screen
//   until someone types the password.
//
//   A second paragraph.
//
// Only comments and blank lines may come before the first topic, and a text line cannot begin
// with '#' or ';'. A file is refused, with the line and the reason, when it has no topic, two
// topics of one number, a header without a number or title, a line longer than 1000 bytes, a
// control character other than the tab (a carriage return only before the line feed), a byte
// that code page 1252 leaves undefined, or a UTF-8 byte order mark; and when it is larger than
// 1 MiB.
#include "user/help/help_file.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "gdi/text/cp1252.h"

namespace win16::detail {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char kCommentMark = ';';
constexpr char kTopicMark = '#';

[[noreturn]] void fail(size_t line, const std::string& what) {
    throw HelpFileError("line " + std::to_string(line) + ": " + what);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string hex_byte(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

void check_characters(std::string_view line, size_t number) {
    for (char c : line) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte == '\r')
            fail(number, "a carriage return that does not end the line");
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            fail(number, "control character " + hex_byte(byte));
        if (byte >= 0x80 && cp1252_to_unicode(byte) == 0)
            fail(number, "byte " + hex_byte(byte) + " is not a character of code page 1252");
    }
}

// Adds the words of a text line to a paragraph, single blanks between them.
void append_words(std::string& paragraph, std::string_view line) {
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) ++at;
        const size_t begin = at;
        while (at < line.size() && !is_blank(line[at])) ++at;
        if (at == begin)
            break;
        if (!paragraph.empty())
            paragraph += ' ';
        paragraph.append(line.substr(begin, at - begin));
    }
}

// Parses "#<number> <title>".
HelpTopic parse_header(std::string_view line, size_t number) {
    size_t at = 1;
    uint64_t value = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        value = value * 10 + static_cast<uint64_t>(line[at] - '0');
        if (value > UINT32_MAX)
            fail(number, "the topic number is larger than 4294967295");
        ++at;
    }
    if (at == 1)
        fail(number, "a topic header needs a number after '#'");
    if (at < line.size() && !is_blank(line[at]))
        fail(number, "a blank must follow the topic number");
    HelpTopic topic;
    topic.number = static_cast<uint32_t>(value);
    const std::string_view title = trim(line.substr(at));
    if (title.empty())
        fail(number, "topic " + std::to_string(value) + " has no title");
    append_words(topic.title, title);
    if (topic.title.size() > kMaxHelpTitleLength)
        fail(number,
             "the title is longer than " + std::to_string(kMaxHelpTitleLength) + " characters");
    return topic;
}

}  // namespace

std::string HelpTopic::text() const {
    std::string text;
    for (const std::string& paragraph : paragraphs) {
        if (!text.empty())
            text += "\n\n";
        text += paragraph;
    }
    return text;
}

HelpFile HelpFile::parse(std::string_view text) {
    if (text.size() > kMaxHelpFileSize)
        throw HelpFileError("larger than " + std::to_string(kMaxHelpFileSize) + " bytes");
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        fail(1, "a UTF-8 byte order mark; help files are in code page 1252");

    HelpFile file;
    std::vector<size_t> header_lines;  // where each topic began, for the duplicate message
    std::string paragraph;
    auto end_paragraph = [&] {
        if (!paragraph.empty())
            file.m_topics.back().paragraphs.push_back(std::move(paragraph));
        paragraph.clear();
    };

    size_t number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++number;
        const size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxHelpLineLength)
            fail(number, "longer than " + std::to_string(kMaxHelpLineLength) + " characters");
        check_characters(line, number);

        if (!line.empty() && line.front() == kCommentMark)
            continue;
        if (trim(line).empty()) {
            if (!file.m_topics.empty())
                end_paragraph();
            continue;
        }
        if (line.front() == kTopicMark) {
            if (!file.m_topics.empty())
                end_paragraph();
            HelpTopic topic = parse_header(line, number);
            if (auto seen = file.m_index.find(topic.number); seen != file.m_index.end())
                fail(number, "topic " + std::to_string(topic.number) +
                                 " was already given on line " +
                                 std::to_string(header_lines[seen->second]));
            file.m_index.emplace(topic.number, file.m_topics.size());
            file.m_topics.push_back(std::move(topic));
            header_lines.push_back(number);
            continue;
        }
        if (file.m_topics.empty())
            fail(number, "text before the first topic");
        append_words(paragraph, line);
    }
    if (file.m_topics.empty())
        throw HelpFileError("no topic in the file");
    end_paragraph();
    return file;
}

HelpFile HelpFile::load(const std::filesystem::path& path) {
    const std::string name = "help file \"" + path.string() + "\": ";
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        throw HelpFileError(name + "no such file");
    if (!std::filesystem::is_regular_file(status))
        throw HelpFileError(name + "not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw HelpFileError(name + "cannot be opened");
    // One byte more than the limit tells a file that is too large, however it grew.
    std::string text(kMaxHelpFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad())
        throw HelpFileError(name + "cannot be read");
    text.resize(static_cast<size_t>(in.gcount()));
    try {
        return parse(text);
    } catch (const HelpFileError& bad) {
        throw HelpFileError(name + bad.what());
    }
}

const HelpTopic* HelpFile::find(uint32_t number) const {
    auto found = m_index.find(number);
    return found == m_index.end() ? nullptr : &m_topics[found->second];
}

}  // namespace win16::detail
