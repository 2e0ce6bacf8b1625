// Writing a file, the one way this project writes files: a regular file is replaced whole or
// not at all, and what stands at the path when it is no regular file (a terminal, a pipe) is
// written as it is.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace win16::detail {

// The mode of a new file that others may read (pictures), and of one kept to its owner
// (profile files); the umask applies to both.
constexpr mode_t kSharedFileMode = 0644;
constexpr mode_t kPrivateFileMode = 0600;

// A file being written.
//
// A regular file, or a missing one, gets a new file beside it that has no name while it is
// written (O_TMPFILE); commit() gives it the path's name in one step, so a reader sees the old
// file or the new one and a process killed while writing leaves nothing behind. Where the file
// system cannot make a file without a name, the new file is made under a fresh name of its own
// (O_CREAT | O_EXCL, so no link planted there is followed) and renamed into place. A file that
// is replaced keeps its mode and, where we may set them, its owner and group; a new file gets
// the mode asked for, less the umask. A FIFO or a character device is written in place, so
// that output can go to /dev/stdout or a pipe. A symbolic link is followed, and the file it
// names is the one written. A folder, a socket, a block device or a missing folder is refused.
//
// The first step that fails records why; every later call then fails at once.
class OutputFile {
  public:
    // How the new file of a replacement is made: without a name where the file system can
    // make one, else with a name of its own. Tests ask for the named way to try it anywhere.
    enum class Temporary { kUnnamedWherePossible, kNamed };

    OutputFile() = default;
    // Drops a file that was not committed, as abandon() does.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts writing `path`; a file still open is abandoned first. new_mode is the mode of a
    // file made new. False, with the reason, when the path cannot be written.
    bool open(const std::filesystem::path& path, mode_t new_mode,
              Temporary temporary = Temporary::kUnnamedWherePossible);
    bool write(const void* bytes, size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Puts what was written in place: a replacement is flushed to the disk first, and only
    // then takes the path's name. The file is closed either way.
    bool commit();
    // Leaves the path as it was before open(). What went to a FIFO or a device stays sent.
    void abandon();

    bool is_open() const { return m_fd >= 0; }
    // The system's error number for the first failure; 0 when nothing failed.
    int error() const { return m_error; }
    // The first failure in words, without the path: "the folder /a/b does not exist".
    const std::string& reason() const { return m_reason; }

  private:
    bool fail(int error, std::string reason);
    bool fail_from_errno();
    bool flush_buffer();
    bool put_in_place();

    int m_fd = -1;
    bool m_in_place = false;
    std::filesystem::path m_target;  // links followed
    std::filesystem::path m_folder;  // where the new file of a replacement is made
    std::string m_temporary_name;    // the new file's own name, when it has one
    std::vector<char> m_buffer;
    int m_error = 0;
    std::string m_reason;
};

// Why `path` could not be written, found without making, changing or opening anything there;
// nothing when it looks writable. A tool asks this before its work to report a bad output
// path at once rather than when the work is done.
std::optional<std::string> output_problem(const std::filesystem::path& path);

// The file that `path` names once its symbolic links are followed: the path itself when it is
// no link, nothing when a link leads nowhere.
std::optional<std::filesystem::path> follow_links(const std::filesystem::path& path);

}  // namespace win16::detail
