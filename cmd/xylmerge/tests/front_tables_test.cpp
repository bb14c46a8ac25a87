// The merge tables: growth, thread identity and vids, lookups, sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "table.h"

namespace {

thread_rec thread(int tid, int ktid, int pid, int lwpid, int rank)
{
    thread_rec t;
    t.tid = tid;
    t.ktid = ktid;
    t.pid = pid;
    t.lwpid = lwpid;
    t.rank = rank;
    return t;
}

// Inserts a thread as the loader does for the given rank and host.
void load_thread(thread_rec t, const char *host)
{
    clock_set_rank(t.rank);
    table_set_host(host);
    insert_thread(t);
}

TEST(Tables, GrowByTheirSteps)
{
    probe_rec p;
    for (int i = 0; i < 256; i++)
        insert_probe(p);
    EXPECT_EQ(get_table_capacity(TABLE_PROBES), 256);
    insert_probe(p);  // the 257th: the second allocation
    EXPECT_EQ(get_table_capacity(TABLE_PROBES), 512);
    EXPECT_EQ(get_table_size(TABLE_PROBES), 257);
    EXPECT_EQ(get_probe_by_index(256)->index, 256);

    event_rec e;
    insert_event(e);
    EXPECT_EQ(get_table_capacity(TABLE_EVENTS), 16384);
    set_event_table_size(10);
    for (int i = 1; i < 16385; i++)
        insert_event(e);
    EXPECT_EQ(get_table_capacity(TABLE_EVENTS), 16394);
    insert_synthetic_event(e);
    EXPECT_EQ(get_table_capacity(TABLE_SYNTHETIC_EVENTS), 8192);

    free_tables();
    EXPECT_EQ(get_table_size(TABLE_PROBES), 0);
    EXPECT_EQ(get_table_size(TABLE_EVENTS), 0);
}

TEST(Tables, ThreadsOfTwoRanksAndTheirVids)
{
    load_thread(thread(5, 0, 100, 1, 0), "alpha");
    load_thread(thread(5, 0, 100, 2, 0), "alpha");  // differs only in lwpid: the same thread
    load_thread(thread(5, 0, 100, 1, 3), "alpha");
    ASSERT_EQ(get_table_size(TABLE_THREADS), 2);
    EXPECT_EQ(get_thread_by_index(0)->vid, 1);
    EXPECT_EQ(get_thread_by_index(1)->vid, 4);

    ignore_rank = 1;
    thread_rec probe = thread(5, 0, 100, 9, 0);
    probe.host = table_set_host("alpha");
    EXPECT_EQ(get_matching_thread(probe), get_thread_by_index(0));
    probe.rank = 3;
    EXPECT_EQ(get_matching_thread(probe), get_thread_by_index(0));
    ignore_rank = 0;
    probe.rank = 3;
    EXPECT_EQ(get_matching_thread(probe), get_thread_by_index(1));
}

TEST(Tables, RanksOnDifferentHostsNeverShareAThread)
{
    load_thread(thread(0, 7, 0, 0, 0), "alpha");
    load_thread(thread(0, 7, 0, 0, 1), "beta");
    load_thread(thread(0, 7, 0, 0, 2), "alpha");
    ASSERT_EQ(get_table_size(TABLE_THREADS), 3);
    int32_t alpha = table_set_host("alpha"), beta = table_set_host("beta");

    ignore_rank = 1;
    thread_rec t = thread(0, 7, 0, 0, 0);
    t.host = beta;
    EXPECT_EQ(get_matching_thread(t), get_thread_by_index(1));
    t.host = alpha;
    EXPECT_EQ(get_matching_thread(t), get_thread_by_index(0));
    ignore_rank = 0;
    EXPECT_EQ(get_thread_by_ktid(7, beta), get_thread_by_index(1));
    EXPECT_EQ(get_thread_by_ktid(7, alpha), get_thread_by_index(0));
    EXPECT_EQ(get_thread_by_ktid(8, alpha), nullptr);
    EXPECT_STREQ(table_host_name(beta), "beta");
    EXPECT_EQ(table_host_name(5), nullptr);
}

TEST(Tables, ProbeLookups)
{
    probe_rec p;
    p.synthetic_id = 2;
    insert_probe(p);
    p.synthetic_id = 0;
    p.type_record = 0x1234;
    p.name = "first";
    insert_probe(p);
    p.name = "second";
    insert_probe(p);  // same record: the first one is found
    EXPECT_EQ(get_syn_probe(2), get_probe_by_index(0));
    EXPECT_EQ(get_syn_probe(1), nullptr);
    EXPECT_EQ(get_syn_probe(8), nullptr);
    ASSERT_NE(get_probe_by_record(0x1234), nullptr);
    EXPECT_EQ(*get_probe_by_record(0x1234)->name, "first");
    EXPECT_EQ(get_probe_by_record(0x99), nullptr);
    EXPECT_EQ(get_probe_by_record(0), nullptr);
}

TEST(Tables, SortByTimeIsStable)
{
    EXPECT_EQ(get_event_by_index(0), nullptr);
    const int64_t times[] = {5, -3, 5, 0, INT64_MIN, INT64_MAX, 0};
    for (int i = 0; i < 7; i++) {
        event_rec e;
        e.time = times[i];
        e.lwpid = i;  // remembers the load order
        insert_event(e);
    }
    EXPECT_EQ(get_event_by_index(-1), nullptr);
    EXPECT_EQ(get_event_by_index(7), nullptr);
    sort_event_table();
    const int64_t want_time[] = {INT64_MIN, -3, 0, 0, 5, 5, INT64_MAX};
    const int want_order[] = {4, 1, 3, 6, 0, 2, 5};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(get_event_by_index(i)->time, want_time[i]) << i;
        EXPECT_EQ(get_event_by_index(i)->lwpid, want_order[i]) << i;
    }
    EXPECT_EQ(get_event_elapsed_time(*get_event_by_index(1)), INT64_MAX - 2);
}

TEST(Tables, SortManyEventsKeepsLoadOrderAmongEqualTimes)
{
    const int n = 50000;
    for (int i = 0; i < n; i++) {
        event_rec e;
        e.time = (i * 7919) % 101;
        e.index = i;
        insert_event(e);
    }
    sort_event_table();
    for (int i = 1; i < n; i++) {
        const event_rec *a = get_event_by_index(i - 1), *b = get_event_by_index(i);
        ASSERT_TRUE(a->time < b->time || (a->time == b->time && a->index < b->index)) << i;
    }
}

// The sort merges the runs of events already in time order (each file's
// events are). Whatever the runs, the result must be the order of a stable
// sort by time: checked against std::stable_sort of the same events.
struct run_case {
    const char *name;
    int runs;       // runs of ascending times, loaded one after the other
    int per_run;    // events per run (1000 x 80 bytes spans many pages)
    int sort_from;  // -1: sort the whole table; else sort this tail first
    bool falling;   // each run starts below the last: every run stays a run
};

void PrintTo(const run_case &c, std::ostream *os) { *os << c.name; }

class SortRuns : public testing::TestWithParam<run_case> {};

TEST_P(SortRuns, GiveTheOrderOfAStableSort)
{
    const run_case c = GetParam();
    std::vector<std::pair<int64_t, int>> want;
    uint64_t x = 88172645463325252ull;
    int n = 0;
    for (int r = 0; r < c.runs; r++) {
        int64_t t = c.falling ? 100 * (int64_t)(c.runs - r) : (int64_t)(x % 1000);
        for (int i = 0; i < c.per_run; i++) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            t += (int64_t)(x % (c.falling ? 2 : 4));  // steps of 0 make ties
            event_rec e;
            e.time = t;
            e.index = n;
            insert_event(e);
            want.push_back({t, n++});
        }
    }
    if (c.sort_from >= 0)
        sort_event_table_from(c.sort_from);
    sort_event_table();
    std::stable_sort(want.begin(), want.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    ASSERT_EQ(get_table_size(TABLE_EVENTS), n);
    for (int i = 0; i < n; i++) {
        const event_rec *e = get_event_by_index(i);
        ASSERT_EQ(e->time, want[(size_t)i].first) << i;
        ASSERT_EQ(e->index, want[(size_t)i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SortRuns,
    testing::Values(run_case{"one_run", 1, 5000, -1, false},
                    run_case{"three_long_runs", 3, 4000, -1, false},
                    run_case{"many_runs", 600, 300, -1, false},
                    run_case{"random_short_runs", 5000, 3, -1, false},
                    run_case{"more_runs_than_merged", 6000, 20, -1, true},
                    run_case{"tail_sorted_first", 40, 1000, 25000, false},
                    // Tables this large of this many runs are merged in parts
                    // on several threads; of few runs, in one.
                    run_case{"parts_of_many_runs", 300, 3600, -1, false},
                    run_case{"parts_of_a_hundred_runs", 100, 11000, -1, false},
                    run_case{"parts_of_falling_runs", 700, 1600, -1, true},
                    run_case{"one_merge_of_three_long_runs", 3, 400000, -1, false}),
    [](const testing::TestParamInfo<run_case> &i) { return std::string(i.param.name); });

}  // namespace
