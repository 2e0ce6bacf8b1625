// Fuzzes profile files: any bytes must read without fault, and an edit must leave the edited
// key as asked and every other line and value as it was.
//
// Input: three names (section, key, value) as FuzzedDataProvider strings, then the file's
// text; the last byte picks the edit and whether names are taken from the file.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/ansi_case.h"
#include "kernel/profile_file.h"
#include "win16.h"

using win16::detail::ansi_equal_nocase;
using win16::detail::ProfileFile;

namespace {

constexpr uint8_t kTakeSection = 0x01;  // edit a section the file has
constexpr uint8_t kTakeKey = 0x02;      // edit a key the section has
constexpr uint8_t kThroughApi = 0x04;   // also read the file through the API calls

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "profile_fuzz: %s\n", what);
        std::abort();
    }
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// What reading gives back for a written value: no blanks around it, one pair of quotes off.
std::string as_read(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

struct RawLine {
    std::string_view content;
    std::string_view end;  // "", "\r", "\n" or "\r\n"
};

// Lines as the file format defines them, split here on their own to check the class against.
std::vector<RawLine> split(std::string_view text) {
    std::vector<RawLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        size_t next = end;
        if (next < text.size())
            next +=
                (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        lines.push_back({text.substr(pos, end - pos), text.substr(end, next - end)});
        pos = next;
    }
    return lines;
}

bool is_blank(const RawLine& line) {
    return trim(line.content).empty();
}

// Whether a line of the old text is kept as a line of the new one. The old last line may
// gain a line end, as a line cannot follow it otherwise.
bool kept(const RawLine& before, bool last, const RawLine& after) {
    return before.content == after.content &&
           (before.end == after.end || (last && before.end.empty()));
}

// A key line naming key, however it is spaced.
bool names_key(const RawLine& line, std::string_view key) {
    const std::string_view content = trim(line.content);
    if (content.empty() || content.front() == ';' || content.front() == '[')
        return false;
    const size_t equals = content.find('=');
    return equals != std::string_view::npos &&
           ansi_equal_nocase(trim(content.substr(0, equals)), trim(key));
}

struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

// Enough of what a file holds to see an edit spill over, without making every run cost the
// square of the file's size.
constexpr size_t kMaxEntries = 256;

// The values the file holds, each read by its listed section and key name.
std::vector<Entry> everything(const ProfileFile& file) {
    std::vector<Entry> entries;
    for (std::string_view section : file.sections()) {
        if (entries.size() >= kMaxEntries)
            break;
        const auto keys = file.keys(section);
        check(keys.has_value(), "a listed section is not found");
        for (std::string_view key : *keys) {
            if (entries.size() >= kMaxEntries)
                break;
            const auto value = file.value(section, key);
            check(value.has_value(), "a listed key has no value");
            entries.push_back({std::string(section), std::string(key), std::string(*value)});
        }
    }
    return entries;
}

// Every value that the edit should not touch reads as before.
void check_others(const ProfileFile& file, const std::vector<Entry>& before,
                  std::string_view section, std::string_view key, bool whole_section) {
    for (const Entry& entry : before) {
        const bool edited = ansi_equal_nocase(entry.section, trim(section)) &&
                            (whole_section || ansi_equal_nocase(entry.key, trim(key)));
        if (edited)
            continue;
        const auto value = file.value(entry.section, entry.key);
        check(value.has_value() && *value == entry.value, "an untouched value changed");
    }
}

void check_set(std::string_view old_text, const ProfileFile& file, std::string_view key,
               std::string_view value) {
    if (file.text() == old_text)
        return;  // the key had that value already
    const std::vector<RawLine> before = split(old_text);
    const std::vector<RawLine> after = split(file.text());
    const size_t limit = std::min(before.size(), after.size());
    size_t prefix = 0;
    while (prefix < limit && kept(before[prefix], prefix + 1 == before.size(), after[prefix])) {
        ++prefix;
    }
    size_t suffix = 0;
    while (prefix + suffix < limit && kept(before[before.size() - 1 - suffix], suffix == 0,
                                           after[after.size() - 1 - suffix])) {
        ++suffix;
    }
    const size_t changed = before.size() - prefix - suffix;
    if (changed == 1) {
        // A value changed in place: the line keeps its end and everything up to its '='.
        check(after.size() == before.size(), "a changed value moved lines");
        const RawLine& old_line = before[prefix];
        const RawLine& new_line = after[prefix];
        const size_t equals = old_line.content.find('=');
        check(equals != std::string_view::npos && names_key(old_line, key),
              "a line that is not the key changed");
        check(new_line.content.substr(0, equals + 1) == old_line.content.substr(0, equals + 1),
              "the key's name or spacing changed");
        check(new_line.end == old_line.end, "the key's line end changed");
        return;
    }
    check(changed == 0, "more than one old line changed");
    const std::string wanted = std::string(trim(key)) + "=" + std::string(value);
    bool found = false;
    for (size_t i = prefix; i < after.size() - suffix; ++i) {
        found = found || after[i].content == wanted;
    }
    check(found, "the new key line is missing");
}

// Lines that carry something (all but blank ones) of the new text are those of the old, less
// some that only the removal may take. Blank lines are left out of the comparison because
// where a lone CR and an LF come to meet, they read as one line end.
template <typename Removable>
void check_removal(std::string_view old_text, const ProfileFile& file, Removable removable) {
    const std::vector<RawLine> before = split(old_text);
    const std::vector<RawLine> after = split(file.text());
    size_t j = 0;
    for (const RawLine& line : before) {
        if (is_blank(line))
            continue;
        while (j < after.size() && is_blank(after[j])) ++j;
        if (j < after.size() && after[j].content == line.content) {
            ++j;
            continue;
        }
        check(removable(line), "a line was removed that is not the key's");
    }
    while (j < after.size() && is_blank(after[j])) ++j;
    check(j == after.size(), "the removal left a line that was not there");
    check(file.text().size() <= old_text.size(), "a removal added bytes");
}

// Reading through the API, which adds buffers, zero ends and numbers on top of the class.
void check_api(const std::string& text, const std::string& section, const std::string& key) {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "profile-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        ::setenv("MORVELLE_CONFIG_DIR", pattern.c_str(), 1);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(std::getenv("MORVELLE_CONFIG_DIR"), error);
        });
        return pattern;
    }();
    {
        std::ofstream out(folder + "/fuzz.ini", std::ios::binary | std::ios::trunc);
        out << text;
    }
    const std::string c_section = section.substr(0, section.find('\0'));
    const std::string c_key = key.substr(0, key.find('\0'));
    char buffer[64];
    for (int size : {0, 1, 2, 7, 64}) {
        std::memset(buffer, '#', sizeof buffer);
        const int got = GetPrivateProfileString(c_section.c_str(), c_key.c_str(), "dflt", buffer,
                                                size, "fuzz.ini");
        check(got >= 0 && (size == 0 ? got == 0 : got < size), "a string overran its buffer");
        check(size == 0 || buffer[got] == '\0', "a string has no zero end");
        const int listed =
            GetPrivateProfileString(c_section.c_str(), nullptr, "", buffer, size, "fuzz.ini");
        check(listed >= 0 && (size == 0 ? listed == 0 : listed < size),
              "a key list overran its buffer");
        // A whole list ends in its last name's zero and one more; a cut one in two zeros.
        const bool ends_in_two_zeros =
            buffer[listed] == '\0' && ((listed > 0 && buffer[listed - 1] == '\0') ||
                                       (listed + 1 < size && buffer[listed + 1] == '\0'));
        check(size < 2 || ends_in_two_zeros, "a key list has no double zero end");
    }
    GetPrivateProfileInt(c_section.c_str(), c_key.c_str(), -1, "fuzz.ini");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint8_t flags = input.ConsumeIntegral<uint8_t>();
    std::string section = input.ConsumeRandomLengthString(80);
    std::string key = input.ConsumeRandomLengthString(80);
    const std::string value = input.ConsumeRandomLengthString(80);
    const std::string text = input.ConsumeRemainingBytesAsString();

    ProfileFile file(text);
    const std::vector<Entry> before = everything(file);

    // Names the file has make the edits reach existing lines, not only new ones.
    const std::vector<std::string_view> sections = file.sections();
    if ((flags & kTakeSection) && !sections.empty()) {
        section = std::string(sections[value.size() % sections.size()]);
    }
    const auto keys = file.keys(section);
    if ((flags & kTakeKey) && keys && !keys->empty()) {
        key = std::string((*keys)[value.size() % keys->size()]);
    }
    if (flags & kThroughApi)
        check_api(text, section, key);

    switch ((flags >> 4) % 4) {
        case 0:
        case 1:
            if (!file.set(section, key, value)) {
                check(file.text() == text, "a refused edit changed the text");
                break;
            }
            check(file.value(section, key) == as_read(value), "the written value reads back wrong");
            check_others(file, before, section, key, false);
            check_set(text, file, key, value);
            break;
        case 2:
            file.remove_key(section, key);
            check(!file.value(section, key).has_value(), "a removed key still reads");
            check_others(file, before, section, key, false);
            check_removal(text, file, [&](const RawLine& line) { return names_key(line, key); });
            break;
        case 3:
            file.remove_section(section);
            check(!file.keys(section).has_value(), "a removed section still reads");
            check_others(file, before, section, key, true);
            // Any line may have been in the section; what matters is checked above.
            check_removal(text, file, [](const RawLine&) { return true; });
            break;
    }
    return 0;
}
