// Help files: the topics of a program's help, read from a plain text format of our own.
// The format is described at the top of help_file.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace win16::detail {

// A help file that is missing, unreadable, too large or not in the format. The message says
// which file (when it was read from one), which line and what is wrong.
class HelpFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The limits of a help file, so that a wrong file is refused rather than laid out.
constexpr size_t kMaxHelpFileSize = 1 << 20;  // bytes
constexpr size_t kMaxHelpLineLength = 1000;   // bytes of a line, its line end left out
constexpr size_t kMaxHelpTitleLength = 100;   // a title goes into a window caption

struct HelpTopic {
    uint32_t number = 0;  // the context number a program asks for with HELP_CONTEXT
    std::string title;
    // Each paragraph one line of text: no line ends, no blanks at either end, single blanks
    // between words.
    std::vector<std::string> paragraphs;

    // The paragraphs as one text for DrawText, a blank line between them.
    std::string text() const;
};

class HelpFile {
  public:
    // Throws HelpFileError for a text that is not a help file.
    static HelpFile parse(std::string_view text);
    // Reads and parses a file; throws HelpFileError naming the file.
    static HelpFile load(const std::filesystem::path& path);

    // The topics in file order; there is at least one, and no two share a number.
    const std::vector<HelpTopic>& topics() const { return m_topics; }
    // The topic of that number; null when the file has none.
    const HelpTopic* find(uint32_t number) const;

  private:
    std::vector<HelpTopic> m_topics;
    std::map<uint32_t, size_t> m_index;  // a topic's place in m_topics by its number
};

}  // namespace win16::detail
