// The supervisor's reading of how a saver ended, and when it stops starting savers that die.
#include "supervisor/restart_policy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

using namespace win16::detail;

namespace {

// The wait status of a real child that ends as `end` makes it.
int status_of(const std::function<void()>& end) {
    pid_t pid = fork();
    if (pid == 0) {
        end();
        _exit(99);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

TEST(SaverEndingTest, OnlyExitZeroIsClean) {
    struct Case {
        std::function<void()> end;
        bool clean;
        const char* why;
    };
    const Case cases[] = {
        {[] { _exit(0); }, true, "exit code 0"},
        {[] { _exit(1); }, false, "exit code 1"},
        {[] { _exit(255); }, false, "exit code 255"},
        // The stop signals' codes: a saver that was told to end by someone else's signal
        // ended unasked, as far as the supervisor knows.
        {[] { _exit(128 + SIGTERM); }, false, "exit code 143"},
        {[] { raise(SIGKILL); }, false, "signal 9 (Killed)"},
        {[] {
             signal(SIGSEGV, SIG_DFL);
             raise(SIGSEGV);
         },
         false, "signal 11 (Segmentation fault)"},
        {[] { raise(SIGTERM); }, false, "signal 15 (Terminated)"},
    };
    for (const Case& c : cases) {
        SaverEnding ending = saver_ending(status_of(c.end));
        EXPECT_EQ(ending.clean, c.clean) << c.why;
        EXPECT_EQ(ending.why, c.why);
    }
}

TEST(RestartPolicyTest, GivesUpAtTheFifthDeathWithinTenSeconds) {
    struct Case {
        const char* what;
        std::vector<uint64_t> deaths_ms;
        int given_up_at;  // the index of the death that gives up, -1 for none
    };
    const Case cases[] = {
        {"five at once", {1000, 1000, 1000, 1000, 1000}, 4},
        {"five just within the window", {1000, 2000, 3000, 4000, 10999}, 4},
        {"the first falls out of the window", {1000, 2000, 3000, 4000, 11000}, -1},
        {"four at once, one much later", {0, 1, 2, 3, 60000}, -1},
        {"slow deaths never give up", {0, 2600, 5200, 7800, 10400, 13000, 15600, 18200}, -1},
        {"a burst after a slow start", {0, 20000, 20001, 20002, 20003, 20004}, 5},
        {"the window slides", {0, 5000, 9000, 12000, 14000, 14500}, 5},
    };
    for (const Case& c : cases) {
        RestartPolicy policy;
        int given_up_at = -1;
        for (size_t i = 0; i < c.deaths_ms.size(); ++i) {
            if (policy.give_up_after_failure(c.deaths_ms[i])) {
                given_up_at = static_cast<int>(i);
                break;
            }
        }
        EXPECT_EQ(given_up_at, c.given_up_at) << c.what;
    }
}

}  // namespace
