// dtable and dsu_util: growth by the factor with contents kept, the
// adjusted initial size and factor, trimming, the orderly stop of a table
// that cannot grow, and the messages of allocation failure.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "dsu_util.h"
#include "dtable.h"

namespace {

TEST(Dtable, GrowsByItsFactorAndKeepsItsContents)
{
    struct { int initial, growth, want_initial, want_growth; } cases[] = {
        {100, 2, 100, 2}, {0, 0, 2, 2}, {-5, 1, 2, 2}, {1, 3, 1, 3},
    };
    for (auto c : cases) {
        dtable_s *t = dsui_dtable_new(c.initial, c.growth, (int)sizeof(long));
        EXPECT_EQ(t->initial, c.want_initial);
        EXPECT_EQ(t->growth, c.want_growth);
        EXPECT_EQ(t->capacity, c.want_initial);
        int cap = c.want_initial;
        for (long i = 0; i < 1000; i++) {
            long *e = static_cast<long *>(dsui_dtable_incr(t));
            EXPECT_EQ(*e, 0);  // a fresh element is zeroed
            *e = i * 7;
            if (i + 1 > cap)
                cap *= c.want_growth;
            ASSERT_EQ(t->capacity, cap) << i;
        }
        ASSERT_EQ(dsui_dtable_get_count(t), 1000);
        long *d = static_cast<long *>(dsui_dtable_get_table(t));
        for (long i = 0; i < 1000; i++)
            ASSERT_EQ(d[i], i * 7);
        dsui_dtable_trim(t);
        EXPECT_EQ(t->capacity, 1000);
        d = static_cast<long *>(dsui_dtable_get_table(t));
        EXPECT_EQ(d[999], 999 * 7);
        dsui_dtable_free(t);
    }
}

TEST(Dtable, TrimOfAnEmptyTableKeepsOneElement)
{
    dtable_s *t = dsui_dtable_new(100, 2, 16);
    dsui_dtable_trim(t);
    EXPECT_EQ(t->capacity, 1);
    EXPECT_EQ(dsui_dtable_get_count(t), 0);
    dsui_dtable_incr(t);
    dsui_dtable_incr(t);
    EXPECT_EQ(t->capacity, 2);
    dsui_dtable_free(t);
}

// A table whose element count would pass what an int counts stops with
// the table's message instead of wrapping its capacity.
TEST(DtableDeath, CapacityBeyondIntStopsInOrder)
{
    EXPECT_EXIT(
        {
            dtable_s *t = dsui_dtable_new(4, 2, 1);
            t->count = t->capacity = INT_MAX;  // as if filled to the last int
            dsui_dtable_incr(t);
        },
        testing::ExitedWithCode(1), "^malloc failed in the dtable functions.\n$");
}

}  // namespace

namespace {

// Allocation failures stop the process with the library's messages. A
// request that no allocator can meet stands for running out of memory.
TEST(DsuUtilDeath, AllocationFailureStopsWithItsMessage)
{
    EXPECT_EXIT(dsui_dtable_alloc(nullptr, INT64_MAX / 2, 1 << 20), testing::ExitedWithCode(1),
                "^malloc failed in the dtable functions.\n$");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports an impossible request itself";
#else
    EXPECT_EXIT(dsui_malloc(SIZE_MAX - 4096), testing::ExitedWithCode(1), "^malloc failed\n$");
#endif
}

}  // namespace
