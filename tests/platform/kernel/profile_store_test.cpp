// Profile files on disk: where they are, reading them, and replacing them whole or not at all.
#include "kernel/profile_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "platform/kernel/temp_folder.h"

using morvelle_test::mode_of;
using morvelle_test::names_in;
using morvelle_test::read_file;
using morvelle_test::TempFolder;
using morvelle_test::write_file;
using win16::detail::config_dir;
using win16::detail::ConfigEnvironment;
using win16::detail::ProfileStore;

namespace {

// An editor that appends a line, as any change of a real profile would rewrite it.
ProfileStore::Editor append(std::string line) {
    return [line](const std::string* text) -> std::optional<std::string> {
        return (text ? *text : std::string()) + line;
    };
}

struct DirCase {
    ConfigEnvironment environment;
    std::string expected;
};

TEST(ProfileStoreConfigDir, PrefersOwnVariableThenXdgThenHome) {
    const DirCase cases[] = {
        {{"/own", "/xdg", "/home/u"}, "/own"},
        {{"relative/own", "/xdg", "/home/u"}, "relative/own"},
        {{"", "/xdg", "/home/u"}, "/xdg/morvelle"},
        {{"", "relative", "/home/u"}, "/home/u/.config/morvelle"},  // a relative XDG is invalid
        {{"", "", "/home/u"}, "/home/u/.config/morvelle"},
        {{"", "", ""}, ""},
    };
    for (const DirCase& c : cases) {
        EXPECT_EQ(config_dir(c.environment).string(), c.expected)
            << c.environment.morvelle_config_dir << "|" << c.environment.xdg_config_home << "|"
            << c.environment.home;
    }
}

TEST(ProfileStoreConfigDir, FromProcessReadsVariables) {
    ::setenv("MORVELLE_CONFIG_DIR", "/from/env", 1);
    EXPECT_EQ(config_dir(ConfigEnvironment::from_process()).string(), "/from/env");
    ::unsetenv("MORVELLE_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(config_dir(ConfigEnvironment::from_process()).string(), "/xdg/morvelle");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // Without $HOME the passwd file still names a home folder.
    EXPECT_FALSE(ConfigEnvironment::from_process().home.empty());
}

TEST(ProfileStoreLocate, BareNamesGoToConfigFolderOthersAsGiven) {
    const ProfileStore store("/cfg");
    EXPECT_EQ(store.locate("control.ini").string(), "/cfg/control.ini");
    EXPECT_EQ(store.locate("sub/x.ini").string(), "sub/x.ini");
    EXPECT_EQ(store.locate("/abs/x.ini").string(), "/abs/x.ini");
    EXPECT_TRUE(store.locate("").empty());
    EXPECT_TRUE(ProfileStore("").locate("control.ini").empty());
}

class ProfileStoreDisk : public testing::Test {
  protected:
    // Locks go beside the files unless a test gives a runtime folder.
    ProfileStoreDisk() { ::unsetenv("XDG_RUNTIME_DIR"); }
    TempFolder temp;
    std::filesystem::path dir = temp.path() / "cfg";
    ProfileStore store{dir};
    std::filesystem::path file = dir / "control.ini";
};

TEST_F(ProfileStoreDisk, ReadsBytesExactly) {
    std::filesystem::create_directory(dir);
    const std::string bytes("[s]\r\nk=\xFF\x00\x80\r", 12);
    write_file(file, bytes);
    EXPECT_EQ(store.read("control.ini"), bytes);
}

TEST_F(ProfileStoreDisk, ReadGivesNothingForWhatIsNoFile) {
    EXPECT_FALSE(store.read("control.ini").has_value());  // no folder either
    std::filesystem::create_directories(file);            // a folder in the file's place
    EXPECT_FALSE(store.read("control.ini").has_value());
    const std::filesystem::path fifo = dir / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(store.read("fifo.ini").has_value());  // and without waiting for a writer
}

TEST_F(ProfileStoreDisk, NewFileAndFoldersArePrivate) {
    ::umask(0);  // so that only the modes we ask for can show
    const std::filesystem::path deep = temp.path() / "a" / "b" / "c";
    const ProfileStore deep_store(deep);
    ASSERT_TRUE(deep_store.update("control.ini", append("[s]\nk=v\n")));
    EXPECT_EQ(read_file(deep / "control.ini"), "[s]\nk=v\n");
    EXPECT_EQ(mode_of(deep / "control.ini"), 0600u);
    EXPECT_EQ(mode_of(temp.path() / "a"), 0700u);
    EXPECT_EQ(mode_of(temp.path() / "a" / "b"), 0700u);
    EXPECT_EQ(mode_of(deep), 0700u);
    EXPECT_EQ(names_in(deep), (std::set<std::string>{"control.ini", "control.ini.lock"}));
}

TEST_F(ProfileStoreDisk, LocksLiveInTheRuntimeFolderWhenThereIsOne) {
    ::umask(0);
    const std::filesystem::path runtime = temp.path() / "run";
    std::filesystem::create_directory(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(store.update("control.ini", append("[s]\nk=v\n")));
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"control.ini"}));
    EXPECT_EQ(mode_of(runtime / "morvelle"), 0700u);
    const std::set<std::string> locks = names_in(runtime / "morvelle");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks.begin()->rfind("control.ini.", 0), 0u) << *locks.begin();

    // The same file written through a link takes the same lock; another file takes its own.
    const std::filesystem::path other = temp.path() / "other";
    std::filesystem::create_directory(other);
    std::filesystem::create_symlink(file, other / "control.ini");
    ASSERT_TRUE(ProfileStore(other).update("control.ini", append("j=w\n")));
    EXPECT_EQ(names_in(runtime / "morvelle"), locks);
    ASSERT_TRUE(ProfileStore(other).update("second.ini", append("[s]\n")));
    EXPECT_EQ(names_in(runtime / "morvelle").size(), 2u);

    // A runtime folder that is not a path from the root is not used.
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    ASSERT_TRUE(store.update("third.ini", append("[s]\n")));
    EXPECT_TRUE(std::filesystem::exists(dir / "third.ini.lock"));
}

TEST_F(ProfileStoreDisk, ExistingFileKeepsItsMode) {
    std::filesystem::create_directory(dir);
    write_file(file, "[s]\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(store.update("control.ini", append("k=v\n")));
    EXPECT_EQ(read_file(file), "[s]\nk=v\n");
    EXPECT_EQ(mode_of(file), 0644u);
}

TEST_F(ProfileStoreDisk, FileOthersMayReadIsReportedOnceAndLeftAsItIs) {
    std::filesystem::create_directory(dir);
    write_file(file, "[ScreenSaver]\nPassword=HIDDEN\n");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    store.read("control.ini");
    ASSERT_TRUE(store.update("control.ini", append("k=v\n")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a private file is not reported";

    for (const mode_t shared : {0640, 0604, 0620}) {
        ASSERT_EQ(::chmod(file.c_str(), shared), 0);
        testing::internal::CaptureStderr();
        store.read("control.ini");
        store.read("control.ini");
        ASSERT_TRUE(store.update("control.ini", append("k=v\n")));
        const std::string said = testing::internal::GetCapturedStderr();
        if (shared == 0640) {
            EXPECT_NE(said.find(file.string()), std::string::npos) << said;
            EXPECT_NE(said.find("0640"), std::string::npos) << said;
            EXPECT_EQ(said.find("HIDDEN"), std::string::npos) << "nothing of the file is shown";
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "") << "reported once a process: mode " << std::oct << shared;
        }
        EXPECT_EQ(mode_of(file), static_cast<unsigned>(shared));
    }
}

TEST_F(ProfileStoreDisk, SymbolicLinkStaysAndItsTargetChanges) {
    std::filesystem::create_directory(dir);
    const std::filesystem::path real = temp.path() / "real.ini";
    write_file(real, "[s]\n");
    std::filesystem::create_symlink(real, file);
    ASSERT_TRUE(store.update("control.ini", append("k=v\n")));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(read_file(real), "[s]\nk=v\n");
}

TEST_F(ProfileStoreDisk, NamedPathIsUsedAsGivenAndItsFolderNotMade) {
    const std::filesystem::path named = temp.path() / "x.ini";
    ASSERT_TRUE(store.update(named.string(), append("[s]\n")));
    EXPECT_EQ(read_file(named), "[s]\n");
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_FALSE(store.update((temp.path() / "missing" / "x.ini").string(), append("[s]\n")));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing"));
}

TEST_F(ProfileStoreDisk, EmptyResultForMissingFileMakesNothing) {
    EXPECT_TRUE(store.update("control.ini", append("")));
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(ProfileStoreDisk, RefusedEditLeavesFile) {
    std::filesystem::create_directory(dir);
    write_file(file, "[s]\n");
    EXPECT_FALSE(store.update("control.ini", [](const std::string*) { return std::nullopt; }));
    EXPECT_EQ(read_file(file), "[s]\n");
}

TEST_F(ProfileStoreDisk, FailsWhenTheFolderCannotBeMade) {
    write_file(temp.path() / "plain", "a file, not a folder");
    const ProfileStore blocked(temp.path() / "plain" / "cfg");
    EXPECT_FALSE(blocked.update("control.ini", append("[s]\n")));
}

TEST_F(ProfileStoreDisk, FullDiskLeavesOldFileAndNoLitter) {
    std::filesystem::create_directory(dir);
    const std::string old_text = "[s]\nk=old\n";
    write_file(file, old_text);
    // A file size limit fails the write as a full disk would, without filling one.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = store.update("control.ini", append(std::string(1000, 'x')));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(written);
    EXPECT_EQ(read_file(file), old_text);
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"control.ini", "control.ini.lock"}));
}

TEST_F(ProfileStoreDisk, FailsWithoutPermission) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    std::filesystem::create_directory(dir);
    write_file(file, "[s]\n");
    // A read-only file stays, though the folder would let it be replaced.
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    EXPECT_FALSE(store.update("control.ini", append("k=v\n")));
    // A file we cannot read cannot be rewritten without losing what is in it.
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    EXPECT_FALSE(store.update("control.ini", append("k=v\n")));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // An unwritable folder.
    ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
    EXPECT_FALSE(store.update("control.ini", append("k=v\n")));
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    EXPECT_EQ(read_file(file), "[s]\n");
}

TEST_F(ProfileStoreDisk, ConcurrentWritersLoseNoChange) {
    constexpr int kWriters = 4;
    constexpr int kWritesEach = 25;
    std::filesystem::create_directory(dir);
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kWritesEach; ++i) {
                ok = store.update("control.ini", append(std::to_string(w * 1000 + i) + "\n")) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    for (int w = 0; w < kWriters; ++w) {
        int status = 0;
        ASSERT_GT(::wait(&status), 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::multiset<std::string> lines;
    std::istringstream text(read_file(file));
    for (std::string line; std::getline(text, line);) lines.insert(line);
    std::multiset<std::string> expected;
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kWritesEach; ++i) expected.insert(std::to_string(w * 1000 + i));
    }
    EXPECT_EQ(lines, expected);
}

// A writer that dies in the middle of the new file, as at kill -9 or a crash: the kernel ends
// it at the write that passes a file size limit, at the same point every time.
TEST_F(ProfileStoreDisk, WriterKilledMidWriteLeavesNoCopyBehind) {
    std::filesystem::create_directory(dir);
    const int unnamed = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed < 0)
        GTEST_SKIP() << "the file system here makes no unnamed files";
    ::close(unnamed);
    const std::string old_text = "[ScreenSaver]\nPassword=OLD\n";
    write_file(file, old_text);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        store.update("control.ini", append("Password=NEW\n" + std::string(100000, 'x')));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"control.ini", "control.ini.lock"}));
    EXPECT_EQ(read_file(file), old_text);
}

// Waits until the file's last change lies before the file system clock's current tick, from
// when on a further change gives the file a new identity.
void wait_until_settled(const std::filesystem::path& path) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > info.st_ctim.tv_sec ||
            (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec > info.st_ctim.tv_nsec))
            return;
        ::usleep(1000);
    }
}

std::string value_in(const std::shared_ptr<const win16::detail::ProfileFile>& file) {
    if (!file)
        return "<no file>";
    return std::string(file->value("s", "k").value_or("<no key>"));
}

TEST_F(ProfileStoreDisk, ParsedFileIsKeptUntilTheFileChanges) {
    std::filesystem::create_directory(dir);
    write_file(file, "[s]\nk=1\n");
    wait_until_settled(file);
    const auto first = store.load("control.ini");
    EXPECT_EQ(value_in(first), "1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store.load("control.ini"), first);
    EXPECT_EQ(store.reads(), 1u);

    struct Change {
        const char* what;
        std::function<void()> make;
        std::string value;
    };
    const std::filesystem::path other = dir / "other.ini";
    const Change changes[] = {
        {"rewritten in place, longer", [&] { write_file(file, "[s]\nk=22\n"); }, "22"},
        {"replaced by a file of the same size",
         [&] {
             write_file(other, "[s]\nk=33\n");
             std::filesystem::rename(other, file);
         },
         "33"},
        {"changed through the store",
         [&] {
             store.update("control.ini", [](const std::string*) -> std::optional<std::string> {
                 return "[s]\nk=4\n";
             });
         },
         "4"},
    };
    size_t reads = store.reads();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        EXPECT_EQ(value_in(store.load("control.ini")), change.value);
        EXPECT_EQ(store.reads(), ++reads);
        wait_until_settled(file);
        EXPECT_EQ(value_in(store.load("control.ini")), change.value);
        reads = store.reads();
        EXPECT_EQ(value_in(store.load("control.ini")), change.value);
        EXPECT_EQ(store.reads(), reads) << "kept once settled";
    }
    std::filesystem::remove(file);
    EXPECT_EQ(store.load("control.ini"), nullptr);
}

// A file changed again within one tick of the file system's clock may keep its identity, so
// one read within that tick is not kept.
TEST_F(ProfileStoreDisk, FreshlyChangedFileIsReadAgain) {
    std::filesystem::create_directory(dir);
    for (int i = 0; i < 20; ++i) {
        const std::string value = std::to_string(i % 10);  // the same size every time
        write_file(file, "[s]\nk=" + value + "\n");
        EXPECT_EQ(value_in(store.load("control.ini")), value);
    }
}

}  // namespace
