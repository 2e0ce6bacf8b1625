// Writing files: what each kind of thing at the path gets, and that a replaced file changes
// whole or not at all.
#include "files/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "platform/kernel/temp_folder.h"
#include "support/file_conditions.h"

using morvelle_test::mode_of;
using morvelle_test::names_in;
using morvelle_test::read_file;
using morvelle_test::TempFolder;
using morvelle_test::Umask;
using morvelle_test::write_file;
using win16::detail::kSharedFileMode;
using win16::detail::output_problem;
using win16::detail::OutputFile;
using Temporary = OutputFile::Temporary;

namespace {

const Temporary kBothWays[] = {Temporary::kUnnamedWherePossible, Temporary::kNamed};

const char* way_name(Temporary way) {
    return way == Temporary::kNamed ? "named new file" : "unnamed new file";
}

bool write_whole(const std::filesystem::path& path, const std::string& text,
                 Temporary way = Temporary::kUnnamedWherePossible, mode_t mode = kSharedFileMode) {
    OutputFile file;
    return file.open(path, mode, way) && file.write(text) && file.commit();
}

ino_t inode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

mode_t type_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// More than the writer gathers before it writes, and more than a pipe holds.
std::string big_text() {
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += std::to_string(i) + "\n";
    return text;
}

bool folder_makes_unnamed_files(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

TEST(OutputFile, NewFileGetsTheModeAskedForLessTheUmask) {
    struct Case {
        mode_t umask;
        mode_t asked;
        unsigned expected;
    };
    const Case cases[] = {{022, 0644, 0644}, {077, 0644, 0600}, {0, 0600, 0600}, {027, 0666, 0640}};
    for (const Temporary way : kBothWays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way_name(way)) + ", umask " + std::to_string(c.umask));
            TempFolder temp;
            const auto path = temp.path() / "new.png";
            const Umask mask(c.umask);
            ASSERT_TRUE(write_whole(path, "picture", way, c.asked));
            EXPECT_EQ(read_file(path), "picture");
            EXPECT_EQ(mode_of(path), c.expected);
            EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"new.png"});
        }
    }
}

TEST(OutputFile, ReplacedFileKeepsItsModeAndChangesWhole) {
    for (const Temporary way : kBothWays) {
        SCOPED_TRACE(way_name(way));
        TempFolder temp;
        const auto path = temp.path() / "kept.ini";
        write_file(path, "old text");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const ino_t old_inode = inode_of(path);
        const Umask mask(077);  // would take the group's bit from a file made new
        {
            OutputFile file;
            ASSERT_TRUE(file.open(path, 0600, way));
            ASSERT_TRUE(file.write(big_text()));
            EXPECT_EQ(read_file(path), "old text") << "nothing shows before the commit";
            ASSERT_TRUE(file.commit());
        }
        EXPECT_EQ(read_file(path), big_text());
        EXPECT_EQ(mode_of(path), 0640u);
        EXPECT_NE(inode_of(path), old_inode) << "a new file took the old one's place";
        EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"kept.ini"});
    }
}

TEST(OutputFile, FileNotCommittedLeavesThePathAsItWas) {
    for (const Temporary way : kBothWays) {
        SCOPED_TRACE(way_name(way));
        TempFolder temp;
        const auto kept = temp.path() / "kept.png";
        const auto fresh = temp.path() / "fresh.png";
        write_file(kept, "old");
        {
            OutputFile replacing;
            OutputFile making;
            ASSERT_TRUE(replacing.open(kept, kSharedFileMode, way));
            ASSERT_TRUE(making.open(fresh, kSharedFileMode, way));
            ASSERT_TRUE(replacing.write(big_text()));
            ASSERT_TRUE(making.write(big_text()));
            // While they are written, an unnamed file has no name, a named one its own.
            for (const std::string& name : names_in(temp.path())) {
                if (name == "kept.png")
                    continue;
                EXPECT_EQ(way, Temporary::kNamed) << name;
                EXPECT_EQ(name.rfind(".", 0), 0u) << name;
                EXPECT_EQ(type_of(temp.path() / name), static_cast<mode_t>(S_IFREG)) << name;
            }
        }
        EXPECT_EQ(read_file(kept), "old");
        EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"kept.png"});
    }
}

TEST(OutputFile, SymbolicLinkIsFollowedAndStays) {
    for (const Temporary way : kBothWays) {
        SCOPED_TRACE(way_name(way));
        TempFolder temp;
        std::filesystem::create_directory(temp.path() / "out");
        std::filesystem::create_directory(temp.path() / "real");
        const auto real = temp.path() / "real" / "picture.png";
        write_file(real, "old");
        ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
        const auto link = temp.path() / "out" / "link.png";
        const auto link_to_link = temp.path() / "out" / "again.png";
        std::filesystem::create_symlink("../real/picture.png", link);
        std::filesystem::create_symlink("link.png", link_to_link);

        ASSERT_TRUE(write_whole(link, "through the link", way));
        EXPECT_EQ(type_of(link), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(read_file(real), "through the link");
        EXPECT_EQ(mode_of(real), 0604u);
        ASSERT_TRUE(write_whole(link_to_link, "through two links", way));
        EXPECT_EQ(type_of(link_to_link), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(read_file(real), "through two links");
        EXPECT_EQ(names_in(temp.path() / "out"), (std::set<std::string>{"again.png", "link.png"}));
        EXPECT_EQ(names_in(temp.path() / "real"), std::set<std::string>{"picture.png"});
    }
}

TEST(OutputFile, LinksPlantedBesideThePathAreNotFollowed) {
    for (const Temporary way : kBothWays) {
        SCOPED_TRACE(way_name(way));
        TempFolder temp;
        const auto victim = temp.path() / "victim";
        write_file(victim, "precious");
        const auto path = temp.path() / "out.png";
        // The names a writer beside its path might pick.
        for (const char* name : {"out.png.tmp", ".out.png.tmp", ".out.png.XXXXXX", "out.png~"})
            std::filesystem::create_symlink(victim, temp.path() / name);
        ASSERT_TRUE(write_whole(path, "picture", way));
        ASSERT_TRUE(write_whole(path, "picture again", way));
        EXPECT_EQ(read_file(victim), "precious");
        EXPECT_EQ(read_file(path), "picture again");
        EXPECT_EQ(type_of(temp.path() / "out.png.tmp"), static_cast<mode_t>(S_IFLNK));
    }
}

TEST(OutputFile, FifoIsWrittenInPlace) {
    TempFolder temp;
    const auto fifo = temp.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, the FIFO lets the reader and the writer open it at
    // once, and lets the reader finish even where the writer never opened it.
    const int hold = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    std::string received;
    std::thread reader([&] { received = read_file(fifo); });
    const bool written = write_whole(fifo, big_text());
    ::close(hold);
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, big_text());
    EXPECT_EQ(type_of(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"pipe"});
}

TEST(OutputFile, CharacterDeviceIsWrittenInPlace) {
    TempFolder temp;
    // Nodes of our own for the null and the full device, so that nothing outside the test's
    // folder can be harmed.
    const auto null = temp.path() / "null";
    const auto full = temp.path() / "full";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
    EXPECT_TRUE(write_whole(null, big_text()));
    EXPECT_EQ(type_of(null), static_cast<mode_t>(S_IFCHR));

    OutputFile file;
    ASSERT_TRUE(file.open(full, kSharedFileMode));
    EXPECT_FALSE(file.write(big_text()) && file.commit());
    EXPECT_EQ(file.error(), ENOSPC);
    EXPECT_EQ(file.reason(), std::strerror(ENOSPC));
    EXPECT_EQ(type_of(full), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"full", "null"}));
}

TEST(OutputFile, WhatCannotBeWrittenIsRefusedWithItsReason) {
    TempFolder temp;
    const std::filesystem::path& root = temp.path();
    write_file(root / "plain", "a file");
    std::filesystem::create_directory(root / "folder");
    std::filesystem::create_symlink(root / "nothing", root / "dangling");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (root / "socket").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::filesystem::path path;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {root / "missing" / "x.png", ENOENT,
         "the folder \"" + (root / "missing").string() + "\" does not exist"},
        {root / "folder", EISDIR, "it is a folder"},
        {root / "socket", ENXIO, "it is a socket, which cannot be written as a file"},
        {root / "dangling", ENOENT, "it is a symbolic link to nothing"},
        {root / "plain" / "x.png", ENOTDIR, std::strerror(ENOTDIR)},
    };
    const std::set<std::string> before = names_in(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(output_problem(c.path), c.reason);
        OutputFile file;
        EXPECT_FALSE(file.open(c.path, kSharedFileMode));
        EXPECT_EQ(file.error(), c.error);
        EXPECT_EQ(file.reason(), c.reason);
        // Every later step fails with the same reason and changes nothing.
        EXPECT_FALSE(file.write("x"));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.reason(), c.reason);
    }
    ::close(sock);
    EXPECT_EQ(names_in(root), before);
    EXPECT_TRUE(std::filesystem::is_empty(root / "folder"));
    EXPECT_EQ(output_problem(root / "plain"), std::nullopt);
    EXPECT_EQ(output_problem(root / "new.png"), std::nullopt);
}

TEST(OutputFile, FullDiskKeepsTheOldFileAndLeavesNothing) {
    for (const Temporary way : kBothWays) {
        SCOPED_TRACE(way_name(way));
        TempFolder temp;
        const auto path = temp.path() / "kept.png";
        write_file(path, "old");
        OutputFile file;
        ASSERT_TRUE(file.open(path, kSharedFileMode, way));
        {
            const morvelle_test::FileSizeLimit full_disk(1000);
            EXPECT_FALSE(file.write(big_text()) && file.commit());
        }
        EXPECT_EQ(file.error(), EFBIG);
        EXPECT_EQ(read_file(path), "old");
        EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"kept.png"});
    }
}

// A writer killed in the middle of its file, as by kill -9 or a crash: the unnamed new file
// goes with the process, and the path keeps what it held.
TEST(OutputFile, WriterKilledMidWriteLeavesNothingBehind) {
    TempFolder temp;
    if (!folder_makes_unnamed_files(temp.path()))
        GTEST_SKIP() << "the file system here makes no unnamed files";
    const auto kept = temp.path() / "kept.ini";
    const auto fresh = temp.path() / "fresh.ini";
    write_file(kept, "old");
    for (const auto& path : {kept, fresh}) {
        SCOPED_TRACE(path.string());
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputFile file;
            const bool half_written = file.open(path, 0600) && file.write(big_text());
            [[maybe_unused]] const ssize_t told = ::write(ready[1], half_written ? "y" : "n", 1);
            ::pause();
            ::_exit(1);
        }
        char half_written = 0;
        ASSERT_EQ(::read(ready[0], &half_written, 1), 1);
        EXPECT_EQ(half_written, 'y');
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"kept.ini"});
        EXPECT_EQ(read_file(kept), "old");
    }
}

}  // namespace
