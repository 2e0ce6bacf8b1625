// The threads that share large copies: every part of every job runs once, before run returns.
#include "gdi/copy_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace win16::detail;

namespace {

TEST(CopyCrew, EveryPartRunsOnceBeforeTheJobReturns) {
    for (size_t helpers : {0, 1, 3}) {
        CopyCrew crew(helpers);
        ASSERT_EQ(crew.parts(), helpers + 1);
        std::vector<std::atomic<int>> runs(crew.parts());
        // Many short jobs in a row: a helper that missed a job, ran one twice or was still
        // running when run returned shows as a count out of step.
        for (int job = 1; job <= 2000; ++job) {
            crew.run([&](size_t part) { runs[part].fetch_add(1); });
            for (size_t part = 0; part < runs.size(); ++part)
                ASSERT_EQ(runs[part].load(), job) << "part " << part << " of " << helpers + 1;
        }
    }
}

}  // namespace
