// Writing a file: where the bytes go for each kind of thing at the path, and how a new file
// takes the place of the old one.
#include "files/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace win16::detail {

namespace {

// Small writes (a GIF goes out in blocks of 255 bytes) are gathered into one system call.
constexpr size_t kBufferSize = 64 * 1024;
// How many fresh names are tried before giving up; each is one of 62^8.
constexpr int kNameTries = 100;
constexpr size_t kNameLetters = 8;

struct Problem {
    int error;
    std::string reason;
};

// Where and how a path is written, once what stands there is known.
struct Plan {
    bool in_place = false;
    std::filesystem::path target;
    std::filesystem::path folder;
    bool replaces = false;
    struct stat replaced {};
};

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

Problem problem_from_errno() {
    const int error = errno;
    return {error, std::strerror(error)};
}

std::optional<Problem> plan_output(const std::filesystem::path& path, Plan& plan) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
            plan.in_place = true;
            plan.target = path;
            return std::nullopt;
        }
        if (S_ISDIR(info.st_mode))
            return Problem{EISDIR, "it is a folder"};
        if (S_ISSOCK(info.st_mode))
            return Problem{ENXIO, "it is a socket, which cannot be written as a file"};
        if (S_ISBLK(info.st_mode))
            return Problem{EPERM, "it is a block device, which is not written over"};
        if (!S_ISREG(info.st_mode))
            return Problem{EPERM, "it is not a file"};
        const std::optional<std::filesystem::path> target = follow_links(path);
        if (!target)
            return problem_from_errno();
        plan.target = *target;
        plan.replaces = true;
        plan.replaced = info;
        // A file we may not write stays as it is, even where the folder would let us replace it.
        if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0)
            return problem_from_errno();
    } else {
        if (errno != ENOENT)
            return problem_from_errno();
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0)
            return Problem{ENOENT, "it is a symbolic link to nothing"};
        plan.target = path;
    }
    plan.folder = plan.target.parent_path();
    if (plan.folder.empty())
        plan.folder = ".";
    struct stat folder {};
    if (::stat(plan.folder.c_str(), &folder) != 0) {
        if (errno == ENOENT)
            return Problem{ENOENT, "the folder " + quoted(plan.folder) + " does not exist"};
        return problem_from_errno();
    }
    if (!S_ISDIR(folder.st_mode))
        return Problem{ENOTDIR, quoted(plan.folder) + " is not a folder"};
    if (::faccessat(AT_FDCWD, plan.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        return Problem{error, "no file can be made in the folder " + quoted(plan.folder) + ": " +
                                  std::strerror(error)};
    }
    return std::nullopt;
}

// A name beside the target that no one else uses: a dot, the target's name, a dot and eight
// random letters. Only a name nothing holds is taken, so a link planted at one is never used.
std::string fresh_name(const std::filesystem::path& target) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char noise[kNameLetters] = {};
    // Without the kernel's random bytes the names are only less varied: O_EXCL keeps them safe.
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
        unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
        for (unsigned char& byte : noise) {
            mix = mix * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(mix >> 24);
        }
    }
    std::string name = "." + target.filename().string() + ".";
    for (unsigned char byte : noise) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

// An unnamed file is given its name through /proc, which a chroot may lack.
bool can_link_unnamed() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// The rename is in the folder; flushing it makes it last through a crash. Some file systems
// cannot flush a folder, and the new file is in place either way.
void flush_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<std::filesystem::path> follow_links(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::filesystem::path(resolved);
}

std::optional<std::string> output_problem(const std::filesystem::path& path) {
    Plan plan;
    if (std::optional<Problem> problem = plan_output(path, plan))
        return std::move(problem->reason);
    return std::nullopt;
}

OutputFile::~OutputFile() {
    abandon();
}

bool OutputFile::fail(int error, std::string reason) {
    if (m_error == 0) {
        m_error = error;
        m_reason = std::move(reason);
    }
    abandon();
    errno = m_error;
    return false;
}

bool OutputFile::fail_from_errno() {
    const int error = errno;
    return fail(error, std::strerror(error));
}

void OutputFile::abandon() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary_name.empty())
        ::unlink((m_folder / m_temporary_name).c_str());
    m_temporary_name.clear();
    m_buffer.clear();
}

bool OutputFile::open(const std::filesystem::path& path, mode_t new_mode, Temporary temporary) {
    abandon();
    m_error = 0;
    m_reason.clear();
    Plan plan;
    if (std::optional<Problem> problem = plan_output(path, plan))
        return fail(problem->error, std::move(problem->reason));
    m_target = plan.target;
    m_folder = plan.folder;
    m_in_place = plan.in_place;
    m_buffer.reserve(kBufferSize);
    if (m_in_place) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return m_fd >= 0 || fail_from_errno();
    }

    const mode_t mode = plan.replaces ? plan.replaced.st_mode & 07777 : new_mode;
    if (temporary == Temporary::kUnnamedWherePossible && can_link_unnamed()) {
        m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        // Kernels and file systems without unnamed files say so in one of these two ways.
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR)
            return fail_from_errno();
    }
    for (int tries = 0; m_fd < 0 && tries < kNameTries; ++tries) {
        m_temporary_name = fresh_name(m_target);
        m_fd = ::open((m_folder / m_temporary_name).c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (m_fd < 0) {
            const int error = errno;
            m_temporary_name.clear();
            if (error != EEXIST)
                return fail(error, std::strerror(error));
        }
    }
    if (m_fd < 0)
        return fail(EEXIST, "no free name for a new file in " + quoted(m_folder));

    if (plan.replaces) {
        // The umask took bits away from the mode at creation; the file replaced had them.
        if (::fchmod(m_fd, mode) != 0)
            return fail_from_errno();
        if (plan.replaced.st_uid != ::geteuid() || plan.replaced.st_gid != ::getegid()) {
            // Only root may give a file away; anyone else keeps the file as theirs.
            [[maybe_unused]] const int ignored =
                ::fchown(m_fd, plan.replaced.st_uid, plan.replaced.st_gid);
        }
    }
    return true;
}

bool OutputFile::write(const void* bytes, size_t size) {
    if (!is_open())
        return m_error ? fail(m_error, m_reason) : fail(EBADF, "no file is open");
    const char* data = static_cast<const char*>(bytes);
    if (m_buffer.size() + size > kBufferSize) {
        if (!flush_buffer())
            return false;
        if (size >= kBufferSize)
            return write_all(m_fd, data, size) || fail_from_errno();
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    return true;
}

bool OutputFile::flush_buffer() {
    if (!write_all(m_fd, m_buffer.data(), m_buffer.size()))
        return fail_from_errno();
    m_buffer.clear();
    return true;
}

bool OutputFile::commit() {
    if (!is_open())
        return m_error ? fail(m_error, m_reason) : fail(EBADF, "no file is open");
    if (!flush_buffer())
        return false;
    if (m_in_place) {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || fail_from_errno();
    }
    if (::fsync(m_fd) != 0)
        return fail_from_errno();
    if (!put_in_place())
        return false;
    ::close(m_fd);
    m_fd = -1;
    flush_folder(m_folder);
    return true;
}

bool OutputFile::put_in_place() {
    if (m_temporary_name.empty()) {
        const std::string unnamed = "/proc/self/fd/" + std::to_string(m_fd);
        // A path where nothing stands takes the file's name at once.
        if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return fail_from_errno();
        // A link cannot take the place of a file, a rename can: the new file has a name of
        // its own only from here to the rename, after it is complete on the disk.
        for (int tries = 0; m_temporary_name.empty() && tries < kNameTries; ++tries) {
            const std::string name = fresh_name(m_target);
            if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, (m_folder / name).c_str(),
                         AT_SYMLINK_FOLLOW) == 0)
                m_temporary_name = name;
            else if (errno != EEXIST)
                return fail_from_errno();
        }
        if (m_temporary_name.empty())
            return fail(EEXIST, "no free name for a new file in " + quoted(m_folder));
    }
    if (::rename((m_folder / m_temporary_name).c_str(), m_target.c_str()) != 0)
        return fail_from_errno();
    m_temporary_name.clear();
    return true;
}

}  // namespace win16::detail
