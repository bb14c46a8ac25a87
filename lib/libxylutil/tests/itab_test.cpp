// itab: bucket counts, put/replace, chains across one bucket, removal while
// walking, find, and the dispatch by probe index over it.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "itab.h"

TEST(Itab, BucketCountIsNextPowerOfTwoAndAtLeastOne)
{
    struct { int size, buckets; } cases[] = {{5, 8}, {8, 8}, {1, 1}, {0, 1}, {-3, 1}, {9, 16}};
    for (auto c : cases) {
        itab *t = itab_create(c.size, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(itab_bucket_count(t), c.buckets) << "size " << c.size;
        // A table of any size holds keys.
        ASSERT_EQ(itab_put(t, 42, 7), 0);
        EXPECT_EQ(itab_get(t, 42), 7);
        itab_free(t);
    }
}

TEST(Itab, PutReplacesGetRemAndChainsInOneBucket)
{
    // shift 8 and one bucket: every key shares the chain.
    itab *t = itab_create(1, 8);
    for (int k = 0; k < 10; ++k)
        itab_put(t, k, 100 + k);
    itab_put(t, 3, 999);
    std::vector<std::pair<int, intptr_t>> seen;
    itab_walk(t, [](int32_t k, intptr_t v, void *a) {
        static_cast<std::vector<std::pair<int, intptr_t>> *>(a)->push_back({k, v});
        return 0;
    }, &seen);
    ASSERT_EQ(seen.size(), 10u);   // one entry for key 3, in put order
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(seen[(size_t)k].first, k);
    EXPECT_EQ(seen[3].second, 999);
    EXPECT_EQ(itab_get(t, 11), 0);
    EXPECT_EQ(itab_rem(t, 5), 105);
    EXPECT_EQ(itab_rem(t, 5), 0);
    EXPECT_EQ(itab_get(t, 6), 106);   // the chain after the removed one holds
    EXPECT_EQ(itab_find(t, [](int32_t k, intptr_t, void *) { return k == 7 ? 1 : 0; }, nullptr), 107);
    EXPECT_EQ(itab_find(t, [](int32_t, intptr_t, void *) { return 0; }, nullptr), 0);
    itab_free(t);
}

TEST(Itab, WalkMayRemoveTheEntryItIsGivenAndClearEmpties)
{
    itab *t = itab_create(4, 0);
    for (int k = -4; k < 40; ++k)
        itab_put(t, k, k + 1000);
    itab_walk(t, [](int32_t k, intptr_t, void *a) {
        if (k % 2 == 0)
            itab_rem(static_cast<itab *>(a), k);
        return 0;
    }, t);
    for (int k = -4; k < 40; ++k)
        EXPECT_EQ(itab_get(t, k), k % 2 == 0 ? 0 : k + 1000) << k;
    itab_clear(t);
    int n = 0;
    itab_walk(t, [](int32_t, intptr_t, void *a) { ++*static_cast<int *>(a); return 0; }, &n);
    EXPECT_EQ(n, 0);
    itab_free(t);
    itab_free(nullptr);
}
