// Summaries: by thread and by a field of the start or end event, the row
// order of the key buckets, string keys, a field the probe lacks, and the
// refusals.
#include <cstdlib>

#include "dsu_trace.h"

namespace {

using namespace dsu_test;

struct row {
    uint32_t key;
    int count;
    double total;
    bool operator==(const row &) const = default;
};

std::ostream &operator<<(std::ostream &o, const row &r)
{
    return o << "{" << r.key << ", " << r.count << ", " << r.total << "}";
}

// The summary's rows, or an empty list after a failure.
std::vector<row> summary(dsu_dataset_s *ds, int which_event, int field, int *rc = nullptr)
{
    dsu_summary_entry *rows = nullptr;
    int n = -5;
    int r = dsu_make_interval_dataset_summary(ds, &rows, &n, which_event, field);
    if (rc)
        *rc = r;
    std::vector<row> out;
    if (r != 0) {
        EXPECT_EQ(rows, nullptr);  // outputs untouched
        EXPECT_EQ(n, -5);
        return out;
    }
    for (int i = 0; i < n; i++)
        out.push_back({rows[i].key, rows[i].count, rows[i].total});
    free(rows);
    return out;
}

dsu_dataset_s *intervals(xylu_tracefile *tf, const char *field, int per_thread,
                         dsu_dataset_s **ds2 = nullptr, int split = 0)
{
    dsu_dataset_s *ds = nullptr, *local = nullptr;
    EXPECT_EQ(dsu_make_simple_interval_dataset_nests(tf, "A", "", field, "B", "", field, &ds,
                                                     ds2 ? ds2 : &local, split, per_thread),
              0);
    return ds;
}

TEST(DsuSummary, ByThreadOfOneVid)
{
    loaded t({{P_A, 3, 1}, {P_B, 3, 4}, {P_A, 3, 10}, {P_A, 3, 11}, {P_B, 3, 12}, {P_B, 3, 20}});
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = intervals(t.tf, "", 0);
    EXPECT_EQ(summary(ds, -1, 0), (std::vector<row>{{3, 3, 3.0 + 1.0 + 10.0}}));
}

// Keys 1, 2 and 17 first seen in the order 17, 2, 1 come out as 2, 1, 17:
// 1 and 2 share bucket 0 in the order first seen, 17 is in bucket 1.
TEST(DsuSummary, RowsInBucketOrder)
{
    loaded t({{P_A, 1, 0, 17}, {P_B, 1, 1, 99}, {P_A, 1, 2, 2}, {P_B, 1, 5, 98},
              {P_A, 1, 10, 1}, {P_B, 1, 17, 97}, {P_A, 1, 20, 17}, {P_B, 1, 22, 96},
              {P_A, 2, 30, 33}, {P_B, 2, 31, 95}});
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = intervals(t.tf, "", 0);  // pure nesting in time order
    int key = xylu_probe_data_index_by_name(xylu_probe_by_name(t.tf, "A"), "key");
    EXPECT_EQ(summary(ds, 0, key),
              (std::vector<row>{{2, 1, 3.0}, {1, 1, 7.0}, {17, 2, 3.0}, {33, 1, 1.0}}));
    // By the end event's field: 99, 98, 97, 96 (bucket 6) then 95 (bucket 5).
    EXPECT_EQ(summary(ds, 1, key), (std::vector<row>{{95, 1, 1.0}, {99, 1, 1.0}, {98, 1, 3.0},
                                                     {97, 1, 7.0}, {96, 1, 2.0}}));
    EXPECT_EQ(summary(ds, -1, 0), (std::vector<row>{{1, 4, 13.0}, {2, 1, 1.0}}));
}

// String keys: one row per distinct string, numbered from 1 in the order
// first seen.
TEST(DsuSummary, StringKeys)
{
    loaded t({{P_A, 1, 0, 0, "x"}, {P_B, 1, 1, 0, "p"}, {P_A, 1, 2, 0, "y"}, {P_B, 1, 4, 0, "q"},
              {P_A, 1, 5, 0, "x"}, {P_B, 1, 8, 0, "q"}});
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = intervals(t.tf, "", 0);
    int label = xylu_probe_data_index_by_name(xylu_probe_by_name(t.tf, "A"), "label");
    EXPECT_EQ(summary(ds, 0, label), (std::vector<row>{{1, 2, 4.0}, {2, 1, 2.0}}));
    EXPECT_EQ(summary(ds, 1, label), (std::vector<row>{{1, 1, 1.0}, {2, 2, 5.0}}));
}

TEST(DsuSummary, FieldTheProbeLacksKeysAsZero)
{
    loaded t({{P_A, 1, 0, 4}, {P_B, 1, 2, 4}, {P_A, 1, 3, 5}, {P_B, 1, 4, 5}});
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = intervals(t.tf, "key", 0);
    EXPECT_EQ(summary(ds, 0, 40), (std::vector<row>{{0, 2, 3.0}}));
    EXPECT_EQ(summary(ds, 1, 0), (std::vector<row>{{0, 2, 3.0}}));
    EXPECT_EQ(summary(ds, 0, -3), (std::vector<row>{{0, 2, 3.0}}));
}

// A damaged reference gives a field a record of another kind: an array
// field given a string and a string field given an array both key as 0,
// in the match and in the summary, and no string copy is left unfreed (the
// sanitizer build's leak check).
TEST(DsuSummary, FieldsGivenRecordsOfAnotherKindKeyAsZero)
{
    fx::hand_trace t;
    std::vector<fx::hand_slot> two = {{"key", 13}, {"label", 14}};
    t.probes.push_back(fx::probe_of("A", two));
    t.probes.push_back(fx::probe_of("B", two));
    int ms[] = {0, 1, 2, 5};
    for (int i = 0; i < 4; i++)
        t.events.push_back(fx::event_of(i % 2, 1, (int64_t)ms[i] * 1000000,
                                        {fx::record_of(14, "a string"), fx::record_of(13, "ab")}));
    loaded l(t);
    ASSERT_NE(l.tf, nullptr);
    testing::internal::CaptureStderr();
    dsu_dataset_s *ds = intervals(l.tf, "key", 0);
    ASSERT_EQ(acts(ds), (acts_t{{0, 1}, {2, 3}}));
    int key = xylu_probe_data_index_by_name(xylu_probe_by_name(l.tf, "A"), "key");
    int label = xylu_probe_data_index_by_name(xylu_probe_by_name(l.tf, "A"), "label");
    EXPECT_EQ(summary(ds, 0, key), (std::vector<row>{{0, 2, 4.0}}));
    EXPECT_EQ(summary(ds, 1, label), (std::vector<row>{{0, 2, 4.0}}));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("probe A, field key: a record of kind 14"), std::string::npos) << err;
    EXPECT_NE(err.find("probe B, field label: a record of kind 13"), std::string::npos) << err;
}

TEST(DsuSummary, Refusals)
{
    loaded t({{P_B, 1, 0}, {P_A, 1, 1}, {P_A, 1, 2}, {P_B, 1, 3}, {P_B, 1, 5}, {P_C, 1, 6, 0, "x"}});
    ASSERT_NE(t.tf, nullptr);
    int rc = 0;
    dsu_dataset_s *ds2 = nullptr;
    dsu_dataset_s *ds = intervals(t.tf, "", 0, &ds2, 1);
    ASSERT_EQ(acts(ds), (acts_t{{1, 4}}));
    ASSERT_EQ(acts(ds2), (acts_t{{0}, {2, 3}}));
    for (int which : {-2, 2, 7}) {
        summary(ds, which, 1, &rc);
        EXPECT_EQ(rc, -1) << which;
    }
    // ds2 mixes an end without a start (first) and a nested interval: the
    // one-event activity is left out, the interval counted.
    EXPECT_EQ(summary(ds2, -1, 0), (std::vector<row>{{1, 1, 1.0}}));

    dsu_dataset_s *single = nullptr, *only_ends = nullptr, *none = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "C", "", "", "", "", "", &single,
                                                     nullptr, 0, 0),
              0);
    summary(single, -1, 0, &rc);
    EXPECT_EQ(rc, -1);  // one-event activities only
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "C", "", "", "B", "", "", &none,
                                                     &only_ends, 0, 0),
              0);
    summary(none, -1, 0, &rc);
    EXPECT_EQ(rc, -1);  // no activity at all
    summary(only_ends, -1, 0, &rc);
    EXPECT_EQ(rc, -1);
}

}  // namespace
