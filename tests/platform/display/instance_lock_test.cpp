// One saver at a time: the lock file and the names it goes by.
#include "startup/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace win16::detail;
namespace fs = std::filesystem;

namespace {

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvelle-lock-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

TEST_F(InstanceLockTest, ASecondLockOfTheSameDisplaySeesTheFirst) {
    fs::path folder = m_root / "runtime";
    InstanceLock first(folder, ":0");
    EXPECT_FALSE(first.held_elsewhere());
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    {
        InstanceLock second(folder, ":0");
        EXPECT_TRUE(second.held_elsewhere());
        InstanceLock other_display(folder, ":1");
        EXPECT_FALSE(other_display.held_elsewhere());
    }
    // The second's going leaves the first's lock in place.
    InstanceLock third(folder, ":0");
    EXPECT_TRUE(third.held_elsewhere());
}

TEST_F(InstanceLockTest, TheLockGoesWithTheProcessHoweverItEnds) {
    fs::path folder = m_root / "runtime";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        InstanceLock held(folder, ":0");
        char byte = held.held_elsewhere() ? 'n' : 'y';
        [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_TRUE(InstanceLock(folder, ":0").held_elsewhere());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(InstanceLock(folder, ":0").held_elsewhere());
}

TEST_F(InstanceLockTest, AFolderOthersCanEnterIsRefused) {
    fs::path folder = m_root / "open";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_THROW(InstanceLock(folder, ":0"), std::runtime_error);
}

TEST(InstanceNamesTest, TheScreenNumberIsNotPartOfTheDisplay) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* name;
    } cases[] = {
        {":0", nullptr, ":0"},
        {":0.1", nullptr, ":0"},
        {"host.example:10.0", nullptr, "host.example:10"},
        {"host.example:10", nullptr, "host.example:10"},
        {nullptr, "wayland-0", "wayland-0"},
        {nullptr, nullptr, "console"},
    };
    for (const Case& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        if (c.wayland)
            setenv("WAYLAND_DISPLAY", c.wayland, 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        EXPECT_EQ(instance_display_name(), c.name) << (c.display ? c.display : "(none)");
    }
}

TEST(InstanceNamesTest, TheLockLivesInTheRuntimeFolderElseInAPrivateOneInTmp) {
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(instance_lock_folder(), fs::path("/run/user/1234"));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(instance_lock_folder(), fs::path("/tmp/morvelle-" + std::to_string(getuid())));
}

}  // namespace
