// One saver at a time: the lock file, the names it goes by, and when it stands in for the X
// server's selection (which the end-to-end tests check on a real server).
#include "host/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

using namespace win16::detail;
namespace fs = std::filesystem;

namespace {

// Sets $DISPLAY and $WAYLAND_DISPLAY, or unsets one given as null.
void set_displays(const char* x11, const char* wayland) {
    for (auto [name, value] : {std::pair{"DISPLAY", x11}, std::pair{"WAYLAND_DISPLAY", wayland}}) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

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
    InstanceLockFile first(folder, ":0");
    EXPECT_FALSE(first.held_elsewhere());
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    {
        InstanceLockFile second(folder, ":0");
        EXPECT_TRUE(second.held_elsewhere());
        InstanceLockFile other_display(folder, ":1");
        EXPECT_FALSE(other_display.held_elsewhere());
    }
    // The second's going leaves the first's lock in place.
    InstanceLockFile third(folder, ":0");
    EXPECT_TRUE(third.held_elsewhere());
}

TEST_F(InstanceLockTest, TheLockGoesWithTheProcessHoweverItEnds) {
    fs::path folder = m_root / "runtime";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        InstanceLockFile held(folder, ":0");
        char byte = held.held_elsewhere() ? 'n' : 'y';
        [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_TRUE(InstanceLockFile(folder, ":0").held_elsewhere());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(InstanceLockFile(folder, ":0").held_elsewhere());
}

TEST_F(InstanceLockTest, AFolderOthersCanEnterIsRefused) {
    fs::path folder = m_root / "open";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_THROW(InstanceLockFile(folder, ":0"), std::runtime_error);
}

// Without an X server to hold the selection, the lock file of the display's name is the lock.
TEST_F(InstanceLockTest, WithoutAnXServerTheLockFileIsTheLock) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* file;
    } cases[] = {
        {nullptr, nullptr, "morvelle-console.lock"},
        {nullptr, "wayland-1", "morvelle-wayland-1.lock"},
        {"", nullptr, "morvelle-console.lock"},
        // No server listens there: the name stands for the display until it fails to open.
        {":65000", nullptr, "morvelle-_65000.lock"},
    };
    setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
    for (const Case& c : cases) {
        set_displays(c.display, c.wayland);
        const char* shown = c.display ? c.display : (c.wayland ? c.wayland : "(none)");
        std::unique_ptr<InstanceLock> first = take_instance_lock();
        EXPECT_FALSE(first->held_elsewhere()) << shown;
        EXPECT_TRUE(fs::exists(m_root / c.file)) << shown;
        EXPECT_TRUE(take_instance_lock()->held_elsewhere()) << shown;
    }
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
        set_displays(c.display, c.wayland);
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
