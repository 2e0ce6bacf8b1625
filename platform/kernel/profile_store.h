// Where profile files live, and reading and replacing them on disk so that a reader never sees
// a half-written file and two writers never lose each other's changes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

class ProfileStore {
  public:
    explicit ProfileStore(std::filesystem::path config_dir);

    // A name without a '/' is a file in the configuration folder; any other name is used as
    // given. Empty when the name is empty or there is no configuration folder.
    std::filesystem::path locate(std::string_view name) const;

    // The file's text; nothing when it is missing, unreadable or not a regular file.
    std::optional<std::string> read(std::string_view name) const;

    // Changes a file: edit gets the current text (null for a missing file) and returns the new
    // text, or nothing to refuse the change. The file is replaced by a complete new one, or
    // left as it was; a missing file that would be empty is not made. A file in the
    // configuration folder gets the folder made first. Returns false when the change was
    // refused or could not be made.
    using Editor = std::function<std::optional<std::string>(const std::string* text)>;
    // A change that could not be made, for any reason but a refused edit, is reported once a
    // process on stderr, and errno then says why (0 when nothing did).
    bool update(std::string_view name, const Editor& edit) const;

  private:
    bool change(std::string_view name, const Editor& edit) const;

    std::filesystem::path m_config_dir;
};

}  // namespace win16::detail
