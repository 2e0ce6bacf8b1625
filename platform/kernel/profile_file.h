// The text of one profile file, read and edited the way Windows reads and writes .ini files, so
// that other programs reading the same file see what they expect.
//
// A line is a section header ("[name]"), a key line ("name=value"), or anything else (blank
// lines, comments beginning with ';', stray text), which is kept but means nothing. Names match
// without regard to letter case and without the blanks and tabs around them. Of duplicate
// sections or keys only the first counts. Lines end in CRLF, LF or CR; every byte is data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::detail {

class ProfileFile {
  public:
    ProfileFile() = default;
    explicit ProfileFile(std::string text);

    const std::string& text() const { return m_text; }

    // The value of a key in the first section of that name, without the blanks around it and
    // without one pair of matching quotes around it; nothing when the section or key is missing.
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
    // The key names of the first section of that name in file order, each once, spelled as it
    // first appears; nothing when there is no such section.
    std::optional<std::vector<std::string_view>> keys(std::string_view section) const;
    // The section names in file order, each once, spelled as it first appears.
    std::vector<std::string_view> sections() const;

    // Gives a key a value. An existing key keeps its line and spelling and only the text after
    // '=' changes; a new key goes after the last key of its section, and a new section goes at
    // the end of the file, straight after its last line. New lines end as the file's first
    // line does (CRLF in a file without line ends). Returns false, changing nothing, for a name or
    // value that would not read back: a line end in any of them, ']' in the section name, or a key
    // that is empty, holds '=' or begins with ';' or '['.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key's lines from the first section of that name.
    void remove_key(std::string_view section, std::string_view key);
    // Removes every section of that name: its header and all lines up to the next header.
    void remove_section(std::string_view section);

  private:
    enum class Kind : uint8_t { kOther, kSection, kKey };
    struct Line {
        size_t begin = 0;  // the first byte of the line
        size_t end = 0;    // one past the content, where the line end starts
        size_t next = 0;   // one past the line end
        Kind kind = Kind::kOther;
        size_t name_begin = 0;  // the section or key name, blanks around it left out
        size_t name_end = 0;
        size_t value_begin = 0;  // the raw value of a key line, blanks around it left out
        size_t value_end = 0;
    };

    void parse();
    std::string_view name_of(const Line& line) const;
    // The index of the first header of the section, or npos.
    size_t find_section(std::string_view name) const;
    // One past the last line of the section whose header is at index header.
    size_t section_end(size_t header) const;
    std::string_view line_end_style() const;
    // Inserts text at pos so that its last line end cannot join a following LF into a single
    // CRLF, which would swallow a line. (Text is only ever inserted after a line end or at the
    // end of an unterminated last line, so its first line end cannot join a CR before it.)
    void insert_lines(size_t pos, std::string text);

    std::string m_text;
    std::vector<Line> m_lines;
};

}  // namespace win16::detail
