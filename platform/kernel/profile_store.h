// Where profile files live, and reading and replacing them on disk so that a reader never sees
// a half-written file and two writers never lose each other's changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/profile_file.h"

namespace win16::detail {

// The environment that decides the configuration folder; an empty value counts as unset.
struct ConfigEnvironment {
    std::string morvelle_config_dir;  // $MORVELLE_CONFIG_DIR
    std::string xdg_config_home;      // $XDG_CONFIG_HOME, used only when absolute
    std::string home;                 // $HOME, else the user's home folder from the passwd file

    static ConfigEnvironment from_process();
};

// $MORVELLE_CONFIG_DIR, else $XDG_CONFIG_HOME/morvelle, else $HOME/.config/morvelle; empty
// when none can be found.
std::filesystem::path config_dir(const ConfigEnvironment& environment);

// The largest profile file that is read or written. A bigger one is refused whole: it is read
// as no file at all, changes to it are not made, and this is said once on stderr.
constexpr size_t kMaxProfileFileSize = 1 << 20;

class ProfileStore {
  public:
    explicit ProfileStore(std::filesystem::path config_dir);

    // A name without a '/' is a file in the configuration folder; any other name is used as
    // given. Empty when the name is empty or there is no configuration folder.
    std::filesystem::path locate(std::string_view name) const;

    // The file's text; nothing when it is missing, unreadable, not a regular file or larger
    // than kMaxProfileFileSize.
    std::optional<std::string> read(std::string_view name) const;

    // The file parsed, as read() would read it, or null. The parsed file is kept while the
    // file on disk keeps its identity (device, inode, size and change time), so a file is read
    // and parsed again only after it changed, or while it is too freshly changed for its
    // identity to tell one change from the next (within a tick of the file system's clock).
    std::shared_ptr<const ProfileFile> load(std::string_view name);
    // How many times load() has read and parsed a file.
    size_t reads() const { return m_reads; }

    // Changes a file: edit gets the current text (null for a missing file) and returns the new
    // text, or nothing to refuse the change. The file is replaced by a complete new one, or
    // left as it was; a missing file that would be empty is not made. A file in the
    // configuration folder gets the folder made first; a file, or a new text, larger than
    // kMaxProfileFileSize is not written. Returns false when the change was refused or could
    // not be made.
    using Editor = std::function<std::optional<std::string>(const std::string* text)>;
    // A change that could not be made, for any reason but a refused edit, is reported once a
    // process on stderr, and errno then says why (0 when nothing did); a file too large has its
    // own line.
    bool update(std::string_view name, const Editor& edit) const;

    // The configuration folder the store was made for.
    const std::filesystem::path& folder() const { return m_config_dir; }

    // What tells one version of a file on disk from another without reading it.
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t change_seconds = 0;
        int64_t change_nanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };

  private:
    // too_large is set when the file was refused for its size, which has been reported.
    bool change(std::string_view name, const Editor& edit, bool& too_large) const;

    struct Parsed {
        Identity identity;
        std::shared_ptr<const ProfileFile> file;
    };

    std::filesystem::path m_config_dir;
    std::map<std::filesystem::path, Parsed> m_parsed;
    size_t m_reads = 0;
};

}  // namespace win16::detail
