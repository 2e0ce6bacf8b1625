// Profile files on disk. A write takes an exclusive lock on the file's lock file (lock_file_for),
// reads the current text and replaces the file through the project's OutputFile: the new text
// is written to a file without a name in the same folder, flushed, and only then takes the
// file's name. The lock file is never renamed or removed, so every writer locks the same inode;
// readers need no lock, as a rename is seen whole or not at all.
#include "kernel/profile_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "files/output_file.h"

namespace win16::detail {

namespace {

constexpr mode_t kNewFolderMode = 0700;
// How long a writer waits for another writer's lock before it gives up; a write holds it for
// a few milliseconds, so only a stuck process makes us wait this long.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetry = std::chrono::milliseconds(2);

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports whether the close went well, which matters after a write.
    bool reset() {
        const bool ok = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

  private:
    int m_fd;
};

std::string getenv_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string home_from_passwd() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return {};
    }
    return found->pw_dir;
}

enum class ReadStatus { kOk, kMissing, kFailed, kTooLarge };

struct ReadResult {
    ReadStatus status = ReadStatus::kFailed;
    std::string text;
    struct stat info {};
};

ReadResult read_file(const std::filesystem::path& path) {
    ReadResult result;
    // O_NONBLOCK keeps a FIFO in the file's place from blocking the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        result.status =
            (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kFailed;
        return result;
    }
    if (::fstat(fd.get(), &result.info) != 0)
        return result;
    if (!S_ISREG(result.info.st_mode)) {
        errno = S_ISDIR(result.info.st_mode) ? EISDIR : EINVAL;
        return result;
    }
    if (static_cast<uint64_t>(result.info.st_size) > kMaxProfileFileSize) {
        result.status = ReadStatus::kTooLarge;
        return result;
    }
    result.text.reserve(static_cast<size_t>(result.info.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return result;
        if (got == 0)
            break;
        result.text.append(chunk, static_cast<size_t>(got));
        // A file that grows while it is read is still refused once it passes the limit.
        if (result.text.size() > kMaxProfileFileSize) {
            result.status = ReadStatus::kTooLarge;
            result.info.st_size = static_cast<off_t>(result.text.size());
            return result;
        }
    }
    result.status = ReadStatus::kOk;
    return result;
}

// A file over the limit is neither read nor changed, and the caller gets its defaults; the
// user hears of it once a process.
void report_too_large(const std::filesystem::path& path, off_t size) {
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    std::fprintf(stderr,
                 "morvelle: %s is %lld bytes, more than the 1 MiB a profile file may hold; "
                 "it is neither read nor changed, and defaults are used\n",
                 path.c_str(), static_cast<long long>(size));
}

// Profile files hold what their owner keeps to themselves (the saver password among it), and
// new ones are made for the owner alone. One that others may read or change is reported once a
// process, and left as it is: its mode is the user's decision.
void report_if_shared(const std::filesystem::path& path, const struct stat& info) {
    constexpr mode_t kOthersMayUse = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    static bool reported = false;
    if (reported || (info.st_mode & kOthersMayUse) == 0)
        return;
    reported = true;
    std::fprintf(stderr,
                 "morvelle: other users have access to %s (mode %04o); "
                 "'chmod 600' it to keep it to yourself\n",
                 path.c_str(), static_cast<unsigned>(info.st_mode & 07777));
}

// Reads a file for a caller, telling the user what they should know of it.
ReadResult read_and_report(const std::filesystem::path& path) {
    ReadResult result = read_file(path);
    if (result.status == ReadStatus::kTooLarge)
        report_too_large(path, result.info.st_size);
    if (result.status == ReadStatus::kOk)
        report_if_shared(path, result.info);
    return result;
}

ProfileStore::Identity identity_of(const struct stat& info) {
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_ctim.tv_sec),
            static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

// 64-bit FNV-1a: a hash that every build of the program computes alike, so that all of them
// agree on the name of a file's lock.
uint64_t stable_hash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Makes the folder and any missing folders above it.
bool make_folders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        struct stat info {};
        if (::stat(partial.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            continue;
        }
        if (::mkdir(partial.c_str(), kNewFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Where the lock of a profile file is: in $XDG_RUNTIME_DIR/morvelle, the user's private folder
// for such things that is emptied at logout, named after the file's name and a hash of its whole
// path; beside the file, as "<file>.lock", when there is no runtime folder to use.
std::filesystem::path lock_file_for(const std::filesystem::path& file) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::filesystem::path folder = std::filesystem::path(runtime) / "morvelle";
        if (make_folders(folder)) {
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx",
                          static_cast<unsigned long long>(stable_hash(file.string())));
            return folder / (file.filename().string() + "." + hash + ".lock");
        }
    }
    return file.string() + ".lock";
}

bool lock_exclusive(int fd) {
    const auto give_up = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(kLockRetry);
    }
}

}  // namespace

ConfigEnvironment ConfigEnvironment::from_process() {
    ConfigEnvironment environment{getenv_or_empty("MORVELLE_CONFIG_DIR"),
                                  getenv_or_empty("XDG_CONFIG_HOME"), getenv_or_empty("HOME")};
    if (environment.home.empty())
        environment.home = home_from_passwd();
    return environment;
}

std::filesystem::path config_dir(const ConfigEnvironment& environment) {
    if (!environment.morvelle_config_dir.empty())
        return environment.morvelle_config_dir;
    // A relative $XDG_CONFIG_HOME is invalid and to be ignored, says the base directory rule.
    if (!environment.xdg_config_home.empty() && environment.xdg_config_home.front() == '/') {
        return std::filesystem::path(environment.xdg_config_home) / "morvelle";
    }
    if (!environment.home.empty()) {
        return std::filesystem::path(environment.home) / ".config" / "morvelle";
    }
    return {};
}

ProfileStore::ProfileStore(std::filesystem::path config_dir)
    : m_config_dir(std::move(config_dir)) {}

std::filesystem::path ProfileStore::locate(std::string_view name) const {
    if (name.empty())
        return {};
    if (name.find('/') != std::string_view::npos)
        return std::filesystem::path(name);
    if (m_config_dir.empty())
        return {};
    return m_config_dir / name;
}

std::optional<std::string> ProfileStore::read(std::string_view name) const {
    const std::filesystem::path path = locate(name);
    if (path.empty())
        return std::nullopt;
    ReadResult result = read_and_report(path);
    if (result.status != ReadStatus::kOk)
        return std::nullopt;
    return std::move(result.text);
}

std::shared_ptr<const ProfileFile> ProfileStore::load(std::string_view name) {
    const std::filesystem::path path = locate(name);
    if (path.empty())
        return nullptr;
    const auto cached = m_parsed.find(path);
    if (cached != m_parsed.end()) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && identity_of(info) == cached->second.identity)
            return cached->second.file;
        m_parsed.erase(cached);
    }
    // The file system stamps a change with the time of its clock's last tick, so a file changed
    // twice within one tick may keep its identity. Only a file whose change time is older than
    // the tick this read began in is kept; one changed more recently is read again next time.
    timespec read_began{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &read_began);
    ReadResult result = read_and_report(path);
    if (result.status != ReadStatus::kOk)
        return nullptr;
    ++m_reads;
    auto file = std::make_shared<const ProfileFile>(std::move(result.text));
    const timespec& changed = result.info.st_ctim;
    if (changed.tv_sec < read_began.tv_sec ||
        (changed.tv_sec == read_began.tv_sec && changed.tv_nsec < read_began.tv_nsec)) {
        // The identity is the open file's before its first byte was read, so a change made
        // while it was read shows as a new identity at the next call.
        m_parsed[path] = Parsed{identity_of(result.info), file};
    }
    return file;
}

bool ProfileStore::update(std::string_view name, const Editor& edit) const {
    // The program never looks at a failed write, so the user hears of it here, once: what the
    // file held stays, and later changes would most likely fail the same way.
    static bool reported = false;
    bool refused = false;
    const Editor noting_refusal = [&](const std::string* text) {
        std::optional<std::string> changed = edit(text);
        refused = !changed;
        return changed;
    };
    errno = 0;
    bool too_large = false;
    if (change(name, noting_refusal, too_large) || refused)
        return !refused;
    const int why = errno;
    // A file too large to change was reported when it was found.
    if (!reported && !too_large) {
        reported = true;
        const std::filesystem::path path = locate(name);
        std::fprintf(stderr, "morvelle: cannot write %s%s%s; it keeps what it held\n",
                     path.empty() ? std::string(name).c_str() : path.c_str(), why ? ": " : "",
                     why ? std::strerror(why) : "");
    }
    errno = why;
    return false;
}

bool ProfileStore::change(std::string_view name, const Editor& edit, bool& too_large) const {
    const std::filesystem::path path = locate(name);
    if (path.empty())
        return false;

    // Removing something from a file that is not there changes nothing and makes no folder.
    if (read_file(path).status == ReadStatus::kMissing) {
        const std::optional<std::string> fresh = edit(nullptr);
        if (!fresh)
            return false;
        if (fresh->empty())
            return true;
    }

    if (name.find('/') == std::string_view::npos && !make_folders(m_config_dir))
        return false;
    // The lock is named after the file a link leads to, so writers through the link and
    // writers of the file itself lock the same file.
    const std::optional<std::filesystem::path> target = follow_links(path);
    if (!target)
        return false;

    const std::string lock_name = lock_file_for(*target).string();
    UniqueFd lock(
        ::open(lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, kPrivateFileMode));
    if (!lock.valid() || !lock_exclusive(lock.get()))
        return false;

    const ReadResult current = read_file(*target);
    if (current.status == ReadStatus::kTooLarge) {
        report_too_large(*target, current.info.st_size);
        too_large = true;
        errno = EFBIG;
        return false;
    }
    if (current.status == ReadStatus::kFailed)
        return false;
    const bool existed = current.status == ReadStatus::kOk;
    if (existed)
        report_if_shared(*target, current.info);

    // Opened before the edit, so that a file that cannot be written is found before the text
    // is made; a file that is not committed stays as it was.
    OutputFile file;
    if (!file.open(*target, kPrivateFileMode))
        return false;
    const std::optional<std::string> text = edit(existed ? &current.text : nullptr);
    if (!text)
        return false;
    if (existed ? *text == current.text : text->empty())
        return true;
    // A change that would make the file too large to read again is not made.
    if (text->size() > kMaxProfileFileSize) {
        errno = EFBIG;
        return false;
    }
    return file.write(*text) && file.commit();
}

}  // namespace win16::detail
