// Reading and editing the text of a profile file, one line at a time.
#include "kernel/profile_file.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "kernel/ansi_case.h"

namespace win16::detail {

namespace {

constexpr size_t npos = std::string::npos;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the same bytes, even when it is empty; parse relies on that to turn
// names and values back into offsets.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool has_line_end(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Takes off one pair only, and needs two characters so that a lone quote stays. A doubled pair
// around a word therefore keeps its inner quotes.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Folded names for telling duplicates apart.
std::string folded(std::string_view name) {
    // The same folding that ansi_equal_nocase compares by, so the lists drop exactly the names
    // that a lookup would treat as equal.
    std::string out(name);
    for (char& c : out) c = static_cast<char>(ansi_lower(static_cast<uint8_t>(c)));
    return out;
}

// A ']' would end the name early when parsed: "a]b" would read back as "a". An empty name passes,
// as "[]" is a header parse accepts.
bool valid_section_name(std::string_view name) {
    return !has_line_end(name) && name.find(']') == std::string_view::npos;
}

// Expects a trimmed name, since only its first byte is tested for the marks that would turn the
// line into a comment or a header.
bool valid_key_name(std::string_view name) {
    return !name.empty() && !has_line_end(name) && name.find('=') == std::string_view::npos &&
           name.front() != ';' && name.front() != '[';
}

}  // namespace

ProfileFile::ProfileFile(std::string text) : m_text(std::move(text)) {
    parse();
}

// Rebuilds m_lines from m_text. The lines hold offsets, not views, and these are right only until
// the text changes, so each edit ends by calling this again.
void ProfileFile::parse() {
    m_lines.clear();
    const std::string_view text = m_text;
    size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        line.end = std::min(text.find_first_of("\r\n", pos), text.size());
        line.next = line.end;
        if (line.next < text.size()) {
            // A CR and LF together count as one line end, so "a\r\nb" is two lines and not three.
            // The bound keeps a CR at the very end of the text from reading past it.
            const bool crlf = text[line.next] == '\r' && line.next + 1 < text.size() &&
                              text[line.next + 1] == '\n';
            line.next += crlf ? 2 : 1;
        }
        pos = line.next;

        size_t first = line.begin;
        while (first < line.end && is_blank(text[first])) ++first;
        if (first == line.end || text[first] == ';') {
            m_lines.push_back(line);
            continue;
        }
        const std::string_view content = text.substr(first, line.end - first);
        if (content.front() == '[') {
            // A header without its ']' names everything up to the line end.
            const size_t close = std::min(content.find(']'), content.size());
            // For "[abc" close is 4, the content's size, so the name is the three characters after
            // the bracket.
            const std::string_view name = trim(content.substr(1, close - 1));
            line.kind = Kind::kSection;
            line.name_begin = static_cast<size_t>(name.data() - text.data());
            line.name_end = line.name_begin + name.size();
        } else if (const size_t equals = content.find('='); equals != std::string_view::npos) {
            const std::string_view name = trim(content.substr(0, equals));
            // A line such as "=5" has no name and stays kOther: kept in the text, but never found
            // as a key.
            if (!name.empty()) {
                const std::string_view value = trim(content.substr(equals + 1));
                line.kind = Kind::kKey;
                line.name_begin = static_cast<size_t>(name.data() - text.data());
                line.name_end = line.name_begin + name.size();
                // An empty value has no bytes of its own; it starts where the line ends.
                line.value_begin =
                    value.empty() ? line.end : static_cast<size_t>(value.data() - text.data());
                line.value_end = line.value_begin + value.size();
            }
        }
        m_lines.push_back(line);
    }
}

std::string_view ProfileFile::name_of(const Line& line) const {
    return std::string_view(m_text).substr(line.name_begin, line.name_end - line.name_begin);
}

size_t ProfileFile::find_section(std::string_view name) const {
    name = trim(name);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::kSection && ansi_equal_nocase(name_of(m_lines[i]), name)) {
            return i;
        }
    }
    return npos;
}

size_t ProfileFile::section_end(size_t header) const {
    size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::kSection) ++i;
    return i;
}

std::string_view ProfileFile::line_end_style() const {
    for (const Line& line : m_lines) {
        if (line.next > line.end) {
            return std::string_view(m_text).substr(line.end, line.next - line.end);
        }
    }
    // A file without line ends yet gets the ones Windows writes.
    return "\r\n";
}

// The view points into m_text, so it lasts only until the next edit. Quotes come off here and not
// in parse, so the recorded value range still covers them.
std::optional<std::string_view> ProfileFile::value(std::string_view section,
                                                   std::string_view key) const {
    const size_t header = find_section(section);
    if (header == npos)
        return std::nullopt;
    key = trim(key);
    const size_t end = section_end(header);
    for (size_t i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::kKey && ansi_equal_nocase(name_of(line), key)) {
            return unquote(std::string_view(m_text).substr(line.value_begin,
                                                           line.value_end - line.value_begin));
        }
    }
    return std::nullopt;
}

// A section without keys gives an empty list, which differs from the nothing given for a missing
// section.
std::optional<std::vector<std::string_view>> ProfileFile::keys(std::string_view section) const {
    const size_t header = find_section(section);
    if (header == npos)
        return std::nullopt;
    std::vector<std::string_view> names;
    std::unordered_set<std::string> seen;
    const size_t end = section_end(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind != Kind::kKey)
            continue;
        const std::string_view name = name_of(m_lines[i]);
        if (seen.insert(folded(name)).second)
            names.push_back(name);
    }
    return names;
}

std::vector<std::string_view> ProfileFile::sections() const {
    std::vector<std::string_view> names;
    std::unordered_set<std::string> seen;
    for (const Line& line : m_lines) {
        if (line.kind != Kind::kSection)
            continue;
        const std::string_view name = name_of(line);
        if (seen.insert(folded(name)).second)
            names.push_back(name);
    }
    return names;
}

void ProfileFile::insert_lines(size_t pos, std::string text) {
    if (text.empty())
        return;
    // With CR as the file's style, a new "b=2\r" placed before a blank line's "\n" would fuse with
    // it into one CRLF. Adding an LF gives "b=2\r\n" and leaves the blank line its own end.
    if (text.back() == '\r' && pos < m_text.size() && m_text[pos] == '\n')
        text.push_back('\n');
    m_text.insert(pos, text);
}

bool ProfileFile::set(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    if (!valid_section_name(section) || !valid_key_name(key) || has_line_end(value))
        return false;

    const std::string eol(line_end_style());
    const std::string key_line = std::string(key) + "=" + std::string(value) + eol;
    const size_t header = find_section(section);
    if (header == npos) {
        // Straight after the last line, with no blank line between, as Windows appends.
        std::string tail;
        // Without this the header would be glued to an unterminated last line: "[a]\nk=1" given
        // x=2 in section b becomes "[a]\nk=1\n[b]\nx=2\n".
        if (!m_lines.empty() && m_lines.back().next == m_lines.back().end)
            tail += eol;
        tail += "[" + std::string(section) + "]" + eol + key_line;
        insert_lines(m_text.size(), std::move(tail));
        parse();
        return true;
    }

    // Starts at the header, so that a section without keys takes its first one right below it.
    // Comments and blank lines after the last key stay below the new line.
    size_t last_key = header;
    const size_t end = section_end(header);
    for (size_t i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind != Kind::kKey)
            continue;
        if (ansi_equal_nocase(name_of(line), key)) {
            // Blanks after '=' stay; the old value and any blanks after it go.
            m_text.replace(line.value_begin, line.end - line.value_begin, value);
            parse();
            return true;
        }
        last_key = i;
    }
    const Line& after = m_lines[last_key];
    // The last line of a file may have no line end; it needs one before a line can follow it.
    const bool unterminated = after.next == after.end;
    // The reference to the line stays valid here, since inserting changes m_text but leaves
    // m_lines alone until parse.
    insert_lines(after.next, (unterminated ? eol : std::string()) + key_line);
    parse();
    return true;
}

// Duplicates go too; if only the first went, the next would become the key's value. A missing
// section or key leaves the text as it was.
void ProfileFile::remove_key(std::string_view section, std::string_view key) {
    const size_t header = find_section(section);
    if (header == npos)
        return;
    key = trim(key);
    // From the back, so that the offsets of the lines still to go stay right.
    for (size_t i = section_end(header); i-- > header + 1;) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::kKey && ansi_equal_nocase(name_of(line), key)) {
            m_text.erase(line.begin, line.next - line.begin);
        }
    }
    parse();
}

void ProfileFile::remove_section(std::string_view section) {
    section = trim(section);
    // Backwards for the same reason as in remove_key. The test comes before the decrement, so the
    // unsigned index stops at 0 without wrapping.
    for (size_t i = m_lines.size(); i-- > 0;) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::kSection && ansi_equal_nocase(name_of(line), section)) {
            const size_t end = section_end(i);
            // The next header's offset still holds even if that section was just erased, because
            // everything erased so far began at or after it. With no next header, the section runs
            // to the end of the text.
            const size_t stop = end < m_lines.size() ? m_lines[end].begin : m_text.size();
            m_text.erase(line.begin, stop - line.begin);
        }
    }
    parse();
}

}  // namespace win16::detail
