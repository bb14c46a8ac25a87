// Stepping by the seven navigation methods over a merged job: each is the
// library's stepping function; "current tid" walks the thread records,
// one per vid, so it gives the events of "current vid"; the ends give null.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "navigate.h"
#include "xylu_api.h"

using namespace xylu_fixture;

namespace {

TEST(Navigate, MethodsStepAsTheLibraryAndStopAtTheEnds)
{
    temp_dir d;
    merged_trace m = merge_job(d.path, {"--seed", "7", "--ranks", "3", "--events", "400"});
    ASSERT_TRUE(m.ok) << m.error;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
    ASSERT_NE(tf, nullptr);
    int n = xylu_event_count(tf);
    ASSERT_GT(n, 10);
    xylu_event *first = xylu_event_by_index(tf, 0);
    xylu_event *last = xylu_event_by_index(tf, n - 1);
    EXPECT_EQ(navigate_step(tf, 1, first, -1), nullptr);
    EXPECT_EQ(navigate_step(tf, 1, last, 1), nullptr);
    EXPECT_EQ(navigate_step(tf, 1, first, 1), xylu_next_event(tf, first));
    EXPECT_EQ(navigate_step(tf, 7, first, 1), nullptr);
    EXPECT_EQ(navigate_step(tf, -1, first, 1), nullptr);
    EXPECT_EQ(navigate_step(tf, 1, nullptr, 1), nullptr);
    for (int i = 0; i < n; i += 37) {
        xylu_event *e = xylu_event_by_index(tf, i);
        EXPECT_EQ(navigate_step(tf, 0, e, 1), xylu_next_event_by_probe(tf, e));
        EXPECT_EQ(navigate_step(tf, 3, e, -1), xylu_prev_event_by_lwpid(tf, e));
        EXPECT_EQ(navigate_step(tf, 4, e, 1), xylu_next_event_by_cpu(tf, e));
        EXPECT_EQ(navigate_step(tf, 5, e, -1), xylu_prev_event_by_pid(tf, e));
        // tid and vid give the same neighbours.
        EXPECT_EQ(navigate_step(tf, 2, e, 1), navigate_step(tf, 6, e, 1)) << i;
        EXPECT_EQ(navigate_step(tf, 2, e, -1), navigate_step(tf, 6, e, -1)) << i;
    }
    EXPECT_STREQ(navby_list[2], "current tid");
    EXPECT_EQ(navby_list[7], nullptr);
    xylu_unload_tracefile(tf);
}

}  // namespace
