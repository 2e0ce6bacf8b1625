// The profile calls as a program sees them: buffers, defaults, numbers, and files on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/kernel/temp_folder.h"
#include "win16.h"

using morvelle_test::mode_of;
using morvelle_test::read_file;
using morvelle_test::TempFolder;
using morvelle_test::write_file;

namespace {

// Exercises the profile calls, and the error and folder calls beside them, against real files in a
// temporary folder. The fixture makes that folder the configuration folder through
// MORVELLE_CONFIG_DIR, so a bare name such as "control.ini" resolves inside it. A typical test
// puts exact bytes on disk with write_ini, makes profile calls, and compares results or the bytes
// read back by ini. The folder choice lives in the process environment, so a test that changes it
// affects the calls that follow, until the next fixture sets MORVELLE_CONFIG_DIR again.
class ProfileApi : public testing::Test {
  protected:
    // Members are built before the constructor body runs, so temp already has its path here.
    // XDG_CONFIG_HOME is cleared because it would otherwise win over HOME in the test that falls
    // back to the home folder.
    ProfileApi() {
        ::setenv("MORVELLE_CONFIG_DIR", temp.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // Goes straight to the disk, so a test picks its own line ends and odd bytes instead of what
    // the write call would produce.
    void write_ini(const std::string& text) { write_file(temp.path() / "control.ini", text); }
    std::string ini() const { return read_file(temp.path() / "control.ini"); }
    // Reads through the call under test and checks on the way that the result equals the length of
    // the string left in the buffer. Values must stay below 256 characters to come back whole.
    std::string get(LPCSTR section, LPCSTR key, LPCSTR fallback = "<default>") {
        char buffer[256];
        const int count =
            GetPrivateProfileString(section, key, fallback, buffer, sizeof buffer, "control.ini");
        EXPECT_EQ(count, lstrlen(buffer));
        return buffer;
    }

    TempFolder temp;
};

// Names match in any case, blanks around a value and one pair of quotes are dropped, and a missing
// key, section or file yields the default. A null default counts as an empty one.
TEST_F(ProfileApi, StringFoundOrDefault) {
    write_ini("[Screen Saver.Melt]\r\nSpeed = 5 \r\nName=\"My Saver\"\r\n");
    EXPECT_EQ(get("screen saver.melt", "SPEED"), "5");
    EXPECT_EQ(get("Screen Saver.Melt", "Name"), "My Saver");
    EXPECT_EQ(get("Screen Saver.Melt", "missing"), "<default>");
    EXPECT_EQ(get("missing", "Speed"), "<default>");
    EXPECT_EQ(get("missing", "Speed", nullptr), "");
    // Filled beforehand so the check proves that the default replaced the old contents even though
    // no file exists.
    char buffer[16] = "untouched";
    EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", buffer, sizeof buffer, "absent.ini"), 4);
    EXPECT_STREQ(buffer, "dflt");
}

// Leading blanks of a default stay and trailing ones go: "  dflt  " has 8 characters and comes
// back as 6.
TEST_F(ProfileApi, DefaultLosesTrailingBlanks) {
    write_ini("[s]\r\nk=v  \r\n");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("s", "x", "  dflt  ", buffer, sizeof buffer, "control.ini"),
              6);
    EXPECT_STREQ(buffer, "  dflt");
    // A default made of blanks alone ends up empty.
    EXPECT_EQ(GetPrivateProfileString("s", "x", "   ", buffer, sizeof buffer, "control.ini"), 0);
    EXPECT_STREQ(buffer, "");
    // A default cut to the buffer is cut after its blanks are gone.
    EXPECT_EQ(GetPrivateProfileString("s", "x", "ab   ", buffer, 4, "control.ini"), 2);
    EXPECT_STREQ(buffer, "ab");
}

// A buffer of n bytes takes at most n - 1 characters and the closing zero, and the result counts
// the characters without that zero. With size 4, "abcdef" becomes "abc" and the result is 3.
TEST_F(ProfileApi, StringCutToBuffer) {
    write_ini("[s]\nk=abcdef\n");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buffer, 4, "control.ini"), 3);
    EXPECT_STREQ(buffer, "abc");
    // Index 4 is the first byte past the size passed in, so a change here would mean a write
    // beyond the caller's buffer.
    EXPECT_EQ(buffer[4], '#');
    // Defaults are cut the same way.
    EXPECT_EQ(GetPrivateProfileString("s", "x", "123456", buffer, 3, "control.ini"), 2);
    EXPECT_STREQ(buffer, "12");
    // One byte has room for the closing zero alone.
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buffer, 1, "control.ini"), 0);
    EXPECT_STREQ(buffer, "");
    // With size 0 not even the closing zero may be stored, so the mark has to survive.
    buffer[0] = '#';
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buffer, 0, "control.ini"), 0);
    EXPECT_EQ(buffer[0], '#');
}

// A null key asks for the key names of a section, each followed by a zero, with one more zero
// after the last. The commented line is left out, and ONE is not listed again because it matches
// one.
TEST_F(ProfileApi, NullKeyListsKeyNames) {
    write_ini("[s]\none=1\n;hidden=2\ntwo=3\nONE=4\n[t]\n");
    struct Case {
        int size;
        std::string bytes;  // what the buffer holds up to the result and its zeros
        // A list that fits counts the zero after each name but not the final one: "one", zero,
        // "two", zero make 8. A list that is cut gives size - 2, never below 0, so size 8 gives 6
        // and size 5 gives 3.
        int result;
    };
    // Lengths are spelled out because a std::string built from a bare literal would stop at the
    // first zero. Size 9 is the exact fit for 8 bytes and the final zero; size 8 is the first that
    // cuts.
    const Case cases[] = {
        {32, std::string("one\0two\0\0", 9), 8}, {9, std::string("one\0two\0\0", 9), 8},
        {8, std::string("one\0tw\0\0", 8), 6},   {5, std::string("one\0\0", 5), 3},
        {2, std::string("\0\0", 2), 0},          {1, std::string("\0", 1), 0},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetPrivateProfileString("S", nullptr, "dflt", buffer, c.size, "control.ini"),
                  c.result)
            << c.size;
        EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << c.size;
        // For size 32 the byte after the buffer lies outside the array and must not be read.
        if (c.size < 32) {
            EXPECT_EQ(buffer[c.size], '#') << c.size;
        }
    }
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A section without keys and a missing section look the same here: an empty list closed by two
    // zeros, with the default unused.
    EXPECT_EQ(GetPrivateProfileString("t", nullptr, "dflt", buffer, 8, "control.ini"), 0);
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
    EXPECT_EQ(GetPrivateProfileString("missing", nullptr, "dflt", buffer, 8, "control.ini"), 0);
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
}

// Blanks and a sign may come first, then decimal digits are read up to the first other character,
// and the result keeps the low 16 bits. So "0x1F" stops at x and gives 0, and "017" is 17, not
// octal.
TEST_F(ProfileApi, IntReadsLeadingDecimalModulo65536) {
    struct Case {
        const char* value;
        UINT expected;
    };
    // 70000 - 65536 = 4464, and -5 becomes 65536 - 5 = 65531. The 23-digit number shows that the
    // remainder stays right far beyond any machine integer; its negative gives 65536 - 17611 =
    // 47925.
    const Case cases[] = {
        {"42", 42},
        {" +7 ", 7},
        {"-5", 65531},
        {"\" -1\"", 65535},
        {"12abc", 12},
        {"abc", 0},
        {"-", 0},
        {"0x1F", 0},
        {"017", 17},
        {"65535", 65535},
        {"65536", 0},
        {"70000", 4464},
        {"12345678901234567890123", 17611},
        {"-12345678901234567890123", 47925},
        {"5 6", 5},
    };
    for (const Case& c : cases) {
        write_ini(std::string("[s]\nk=") + c.value + "\n");
        // The default 99 is none of the expected numbers, so a 0 for "abc" shows that the text was
        // read as zero and the default not taken.
        EXPECT_EQ(GetPrivateProfileInt("s", "k", 99, "control.ini"), c.expected) << c.value;
    }
}

// An empty value, quoted or not, counts as missing here, unlike text without digits, which reads
// as 0.
TEST_F(ProfileApi, IntDefaultForMissingOrEmpty) {
    write_ini("[s]\nempty=\nquoted=\"\"\n");
    EXPECT_EQ(GetPrivateProfileInt("s", "empty", 7, "control.ini"), 7);
    EXPECT_EQ(GetPrivateProfileInt("s", "quoted", 7, "control.ini"), 7);
    EXPECT_EQ(GetPrivateProfileInt("s", "missing", 7, "control.ini"), 7);
    EXPECT_EQ(GetPrivateProfileInt("missing", "k", 7, "control.ini"), 7);
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "absent.ini"), 7);
    // The default is cut to 16 bits like a value, so -1 comes back as 65535.
    EXPECT_EQ(GetPrivateProfileInt("s", "k", -1, "absent.ini"), 65535);
    // A null section or file name is answered with the default.
    EXPECT_EQ(GetPrivateProfileInt(nullptr, "k", 3, "control.ini"), 3);
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 3, nullptr), 3);
}

TEST_F(ProfileApi, WriteChangesOnlyItsLine) {
    // The indent, the spaces around '=', the comment and the blank line are there to show that an
    // edit keeps them.
    const std::string before =
        "; settings\r\n[Screen Saver.Melt]\r\n  Speed = 5\r\n\r\n[other]\r\nx=1\r\n";
    write_ini(before);
    // The names are given in another case than in the file, whose own spelling must stay.
    ASSERT_TRUE(WritePrivateProfileString("screen saver.melt", "speed", "9", "control.ini"));
    EXPECT_EQ(ini(), "; settings\r\n[Screen Saver.Melt]\r\n  Speed = 9\r\n\r\n[other]\r\nx=1\r\n");
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Melt", "Density", "3", "control.ini"));
    EXPECT_EQ(get("Screen Saver.Melt", "Density"), "3");
    // A null value deletes the key's line. Together with setting Speed back to 5, that must
    // restore the file byte for byte.
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Melt", "Density", nullptr, "control.ini"));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Melt", "Speed", "5", "control.ini"));
    EXPECT_EQ(ini(), before);
    // A null key deletes the whole section with its header. The blank line above [other] belongs
    // to the section before it and stays.
    ASSERT_TRUE(WritePrivateProfileString("other", nullptr, nullptr, "control.ini"));
    EXPECT_EQ(ini(), "; settings\r\n[Screen Saver.Melt]\r\n  Speed = 5\r\n\r\n");
}

TEST_F(ProfileApi, WriteCreatesFileAndRefusesWhatItCannotWrite) {
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", "control.ini"));
    EXPECT_EQ(ini(), "[s]\r\nk=v\r\n");
    // A file the call creates is readable and writable by its owner alone.
    EXPECT_EQ(mode_of(temp.path() / "control.ini"), 0600u);
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", nullptr));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "two\nlines", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "/nonexistent-folder/x.ini"));
    // None of the four refused writes may have touched the text that was there.
    EXPECT_EQ(ini(), "[s]\r\nk=v\r\n");
    // Deleting from a file that is not there succeeds and makes no file.
    EXPECT_TRUE(WritePrivateProfileString("s", "k", nullptr, "absent.ini"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "absent.ini"));
}

// Every way a write fails leaves its reason as the last error, with a sentence that says it, as
// root too; a write that works clears it.
TEST_F(ProfileApi, FailedWriteLeavesItsReason) {
    struct Case {
        const char* what;
        // Puts the obstacle in place. It gets the case's new folder and may point
        // MORVELLE_CONFIG_DIR elsewhere, so it has to run after that variable is set.
        std::function<void(const std::filesystem::path&)> block;
        const char* value;
        bool full_disk;
        int error;
    };
    const Case cases[] = {
        {"a folder in the file's place",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directory(folder / "control.ini");
         },
         "v", false, EISDIR},
        {"a file where the configuration folder goes",
         [](const std::filesystem::path& folder) {
             // A path that continues below a plain file cannot be created, which the system
             // reports as ENOTDIR.
             write_file(folder / "plain", "a file");
             ::setenv("MORVELLE_CONFIG_DIR", (folder / "plain" / "cfg").c_str(), 1);
         },
         "v", false, ENOTDIR},
        {"a full disk", [](const std::filesystem::path&) {}, "a long value", true, EFBIG},
        {"a value the file cannot hold", [](const std::filesystem::path&) {}, "two\nlines", false,
         EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps one obstacle from blocking the next case.
        TempFolder folder;
        ::setenv("MORVELLE_CONFIG_DIR", folder.path().c_str(), 1);
        c.block(folder.path());
        // A file size limit fails the write as a full disk would, without filling one.
        ::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ would by default end the process when a write passes the limit; ignored, it lets
        // the write fail with EFBIG instead. The limit found here is put back after the call.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Lowering just the soft limit lets an ordinary process raise it again. Four bytes do not
        // even hold the section line with its end.
        small.rlim_cur = 4;
        if (c.full_disk) {
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        errno = ENOENT;  // what some earlier call left
        const BOOL written = WritePrivateProfileString("s", "k", c.value, "control.ini");
        // Taken straight after the write, before the calls and checks below can disturb it.
        const DWORD error = GetLastError();
        // Restored before any check that can report a failure, since a report sent to a file would
        // run into the same limit.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_FALSE(written);
        EXPECT_EQ(error, static_cast<DWORD>(c.error));
        char reason[64];
        EXPECT_GT(GetErrorText(error, reason, sizeof reason), 0);
        EXPECT_STREQ(reason, std::strerror(c.error));
    }
    ::setenv("MORVELLE_CONFIG_DIR", temp.path().c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", "control.ini"));
    EXPECT_EQ(GetLastError(), 0u);
    // "Unknown" has seven letters, so with its zero it fills this buffer exactly.
    char reason[8] = "#######";
    EXPECT_EQ(GetErrorText(0, reason, sizeof reason), 7) << "no reason is no success";
    EXPECT_STREQ(reason, "Unknown");
}

TEST_F(ProfileApi, WindowsDirectoryIsTheConfigurationFolder) {
    const std::string folder = temp.path().string();
    char buffer[512];
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), folder.size());
    EXPECT_EQ(buffer, folder);
    ::setenv("MORVELLE_CONFIG_DIR", (folder + "//").c_str(), 1);
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), folder.size()) << "no '/' at its end";
    EXPECT_EQ(buffer, folder);
    // A buffer that is too small stays untouched, and the result is the size needed with the
    // closing zero. On success the result leaves the zero out, so a result below the size passed
    // in means it fitted.
    std::strcpy(buffer, "untouched");
    const auto needed = static_cast<UINT>(folder.size() + 1);
    EXPECT_EQ(GetWindowsDirectory(buffer, needed - 1), needed);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(GetWindowsDirectory(buffer, needed), needed - 1);
    ::setenv("MORVELLE_CONFIG_DIR", "/", 1);
    // Slashes at the end are dropped, but the root folder keeps its one.
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "/");
}

// The folder comes from MORVELLE_CONFIG_DIR, else from morvelle under XDG_CONFIG_HOME, else from
// .config/morvelle under HOME. The write creates the folders that are missing.
TEST_F(ProfileApi, HomeFolderWhenNoVariableNamesOne) {
    ::unsetenv("MORVELLE_CONFIG_DIR");
    ::setenv("HOME", temp.path().c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", "control.ini"));
    const std::filesystem::path folder = temp.path() / ".config" / "morvelle";
    EXPECT_EQ(read_file(folder / "control.ini"), "[s]\r\nk=v\r\n");
    // Group and others get no rights on the folder that was made.
    EXPECT_EQ(mode_of(folder) & 0077, 0u);
    ::setenv("XDG_CONFIG_HOME", (temp.path() / "xdg").c_str(), 1);
    // HOME is still set, so this shows that XDG_CONFIG_HOME goes before it.
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "x", "control.ini"));
    EXPECT_EQ(read_file(temp.path() / "xdg" / "morvelle" / "control.ini"), "[s]\r\nk=x\r\n");
}

TEST_F(ProfileApi, GarbageFileGivesDefaultsAndSurvivesWrite) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string garbage;
    const char marks[] = {'[', ']', '=', ';', '\r', '\n', '\0', ' ', '"'};
    for (int i = 0; i < 20000; ++i) {
        // A quarter of the draws pick a mark that means something to the parser, so headers,
        // comments, quotes and line ends turn up far more often than in evenly random bytes.
        garbage +=
            random() % 4 == 0 ? marks[random() % sizeof marks] : static_cast<char>(random() % 256);
    }
    write_ini(garbage);
    EXPECT_EQ(get("Screen Saver.Melt", "Speed"), "<default>");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Melt", "Speed", 4, "control.ini"), 4);
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Melt", "Speed", "6", "control.ini"));
    const std::string after = ini();
    // The section is new, so it is added at the end and the garbage before it must remain as it
    // was.
    EXPECT_EQ(after.substr(0, garbage.size()), garbage);
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Melt", "Speed", 4, "control.ini"), 6);
}

TEST_F(ProfileApi, LongLinesHaveNoLimitOfTheirOwn) {
    // One line may take nearly all of the 1 MiB a file may hold.
    const std::string value((1 << 20) - 16, 'v');
    // The header and its end take 5 bytes, "k=" 2 and the last line end 2; with the value's
    // 1048560 that makes 1048569, 7 below the limit.
    ASSERT_TRUE(WritePrivateProfileString("s", "k", value.c_str(), "control.ini"));
    std::string buffer(value.size() + 1, '#');
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buffer.data(), static_cast<int>(buffer.size()),
                                      "control.ini"),
              static_cast<int>(value.size()));
    // Comparing from c_str() stops at the closing zero, which buffer counts as part of its own
    // size.
    EXPECT_EQ(buffer.c_str(), value);
}

TEST_F(ProfileApi, UnreadableFileGivesDefaults) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    write_ini("[s]\nk=5\n");
    ASSERT_EQ(::chmod((temp.path() / "control.ini").c_str(), 0), 0);
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "control.ini"), 7);
    // An edit needs the old text first, so a file that cannot be read is refused rather than
    // replaced.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "6", "control.ini"));
}

// The largest file the profile calls read and write.
constexpr size_t kLimit = 1 << 20;

// A file with the key first, filled up to `size` bytes with a comment line.
std::string file_of_size(size_t size) {
    // This start has 9 characters and one more goes to the final line end, so size must be at
    // least 10; resize would cut a smaller one.
    std::string text = "[s]\nk=5\n;";
    text.resize(size - 1, 'x');
    return text + "\n";
}

TEST_F(ProfileApi, FileOfOneMebibyteIsRead) {
    write_ini(file_of_size(kLimit));
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "control.ini"), 5u);
    // One digit replaces another, so the file stays exactly at the limit.
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "6", "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "control.ini"), 6u);
    // A change that would take the file past the limit is not made.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "123", "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "control.ini"), 6u);
}

// One byte over the limit, the file acts as if it held nothing for reads, while writes and
// deletions are refused.
TEST_F(ProfileApi, LargerFileGivesDefaultsIsNotWrittenAndIsReportedInOneLine) {
    const std::string big = file_of_size(kLimit + 1);
    write_ini(big);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "control.ini"), 7u);
    EXPECT_EQ(get("s", "k"), "<default>");
    char names[16] = "untouched";
    EXPECT_EQ(GetPrivateProfileString("s", nullptr, "", names, sizeof names, "control.ini"), 0);
    EXPECT_EQ(std::string(names, 2), std::string("\0\0", 2));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "6", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s", nullptr, nullptr, "control.ini"));
    const std::string said = testing::internal::GetCapturedStderr();
    // Five calls met the file that is too large, yet one line in all may be printed, naming the
    // file and the limit.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find((temp.path() / "control.ini").string()), std::string::npos) << said;
    EXPECT_NE(said.find("1 MiB"), std::string::npos) << said;
    // Compared inside EXPECT_TRUE so that a failure does not print both texts of 1 MiB.
    EXPECT_TRUE(ini() == big) << "the file is left as it was";
}

// AddressSanitizer reserves more address space than any small limit allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature and GCC through __SANITIZE_ADDRESS__. The inner #if stands
// alone because a preprocessor without __has_feature could not parse it in the outer condition.
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// How much address space the process uses now, in bytes.
rlim_t address_space_in_use() {
    // The first number in statm is the total program size in pages. If it cannot be read, pages
    // stays 0.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(ProfileApi, FailedAllocationEndsTheCallAsAnUnreadableFileWould) {
    if (!kAddressSpaceCanBeLimited)
        GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
    write_ini(file_of_size(kLimit));
    // The limit is set in a child process so that the test program itself keeps its room.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Too little room left to read and parse a file of 1 MiB.
        rlimit tight{};
        ::getrlimit(RLIMIT_AS, &tight);
        // 256 KiB on top of present use is a quarter of the file's size.
        tight.rlim_cur = address_space_in_use() + 256 * 1024;
        ::setrlimit(RLIMIT_AS, &tight);
        char buffer[16];
        // Gathered in one flag because a failed check in the child would not reach the parent's
        // results; the exit status carries the answer.
        const bool defaults =
            GetPrivateProfileInt("s", "k", 7, "control.ini") == 7 &&
            GetPrivateProfileString("s", "k", "dflt", buffer, sizeof buffer, "control.ini") == 4 &&
            std::strcmp(buffer, "dflt") == 0 &&
            !WritePrivateProfileString("s", "k", "6", "control.ini");
        ::_exit(defaults ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent has no such limit and still reads 5, so the file was sound and the child's
    // refused write left it alone.
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "control.ini"), 5u);
}

}  // namespace
