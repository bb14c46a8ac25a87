// Building datasets over small merged files: the interval form as a table
// of event sequences (pairing, nesting, per thread, match fields of number
// and string, probe sets by name, keys and field), the refusals, the
// single form, the shapes in which the viewer calls the builder, and the
// dataset list with deletion.
#include "dsu_trace.h"

namespace {

using namespace dsu_test;

// Checks the dataset builder against small hand-written traces, naming each expected activity by
// the positions of its events in the trace. One table drives the interval form through its pairing
// rules; separate tests cover refusals, the single form, the probe form and the dataset list. The
// list is shared by all datasets, so the tests also watch its count and order, and those that
// expect an absolute count need it empty when they begin.
struct build_case {
    const char *title;
    // Each event gives probe, thread, time, key and label; its position here is the number used in
    // ds and ds2.
    std::vector<ev> events;
    // Handed to the builder as they stand. A null start name takes probes of any name, an empty
    // keys string accepts any keys, and an empty field matches without a value.
    const char *start, *start_keys, *start_field, *end, *end_keys, *end_field;
    int split_nested, per_thread;
    // Expected activities, ordered by the time of their first event: {start, end} for an interval,
    // {end} for an end that found no start.
    acts_t ds, ds2;
};

// An end takes the newest open start of its stack. With one stack and starts 0 and 1, end 2 takes
// 1 and end 3 takes 0, and sorting by start time lists {0, 3} first. In the equal-times case both
// starts have time 1, so {1, 2}, paired first, stays ahead of {0, 3}. An interval counts as nested
// while an older start of its stack is open, even one that never ends: with three "x" events, {1,
// 2} goes to ds2 and start 0 appears nowhere.
const build_case k_cases[] = {
    {"start name equal to end name: every event is a start",
     {{P_A, 1, 1, 1}, {P_A, 1, 2, 1}, {P_A, 1, 3, 1}},
     "A", "", "key", "A", "", "key", 0, 0, {}, {}},
    {"an end without a start goes to ds2; a start never ended is in neither",
     {{P_B, 1, 1, 1}, {P_A, 1, 2, 1}},
     "A", "", "key", "B", "", "key", 0, 0, {}, {{0}}},
    {"nesting of one key pairs inner first",
     {{P_A, 1, 1}, {P_A, 1, 2}, {P_B, 1, 3}, {P_B, 1, 4}},
     "A", "", "", "B", "", "", 0, 0, {{0, 3}, {1, 2}}, {}},
    {"split_nested puts the inner interval in ds2",
     {{P_A, 1, 1}, {P_A, 1, 2}, {P_B, 1, 3}, {P_B, 1, 4}},
     "A", "", "", "B", "", "", 1, 0, {{0, 3}}, {{1, 2}}},
    {"match field: each end takes the start of its value",
     {{P_A, 1, 1, 1}, {P_A, 1, 2, 2}, {P_B, 1, 3, 1}, {P_B, 1, 4, 2}},
     "A", "", "key", "B", "", "key", 0, 0, {{0, 2}, {1, 3}}, {}},
    {"split_nested: overlapping intervals of other values are not nested",
     {{P_A, 1, 1, 1}, {P_A, 1, 2, 2}, {P_B, 1, 3, 1}, {P_B, 1, 4, 2}},
     "A", "", "key", "B", "", "key", 1, 0, {{0, 2}, {1, 3}}, {}},
    {"per_thread: equal values on other threads do not pair",
     {{P_A, 1, 1, 7}, {P_B, 2, 2, 7}},
     "A", "", "key", "B", "", "key", 0, 1, {}, {{1}}},
    {"per_thread without a field: each thread its own stack",
     {{P_A, 1, 1}, {P_A, 2, 2}, {P_B, 1, 3}, {P_B, 2, 4}},
     "A", "", "", "B", "", "", 0, 1, {{0, 2}, {1, 3}}, {}},
    {"neither field nor per_thread: one stack for all threads",
     {{P_A, 1, 1}, {P_A, 2, 2}, {P_B, 1, 3}, {P_B, 2, 4}},
     "A", "", "", "B", "", "", 0, 0, {{0, 3}, {1, 2}}, {}},
    {"string match values: equal strings match, others do not",
     {{P_A, 1, 1, 0, "x"}, {P_A, 1, 2, 0, "y"}, {P_B, 1, 3, 0, "x"}, {P_B, 1, 4, 0, "z"},
      {P_B, 1, 5, 0, "y"}},
     "A", "", "label", "B", "", "label", 0, 0, {{0, 2}, {1, 4}}, {{3}}},
    {"string match values nest like numbers",
     {{P_A, 1, 1, 0, "x"}, {P_A, 1, 2, 0, "x"}, {P_B, 1, 3, 0, "x"}},
     "A", "", "label", "B", "", "label", 1, 0, {}, {{1, 2}}},
    {"the start set takes every probe of the name",
     {{P_A, 1, 1, 1}, {P_A2, 1, 2, 2}, {P_B, 1, 3, 2}, {P_B, 1, 4, 1}},
     "A", "", "key", "B", "", "key", 0, 0, {{0, 3}, {1, 2}}, {}},
    {"a keys pattern picks one of two probes of a name",
     {{P_A, 1, 1}, {P_A2, 1, 2}, {P_B, 1, 3}, {P_B, 1, 4}},
     "A", "alt", "", "B", "er,te", "", 0, 0, {{1, 2}}, {{3}}},
    {"a start set of any name: every event is a start",
     {{P_A, 1, 1}, {P_B, 1, 2}},
     nullptr, "", "", "B", "", "", 0, 0, {}, {}},
    {"equal start times keep the order of pairing",
     {{P_A, 1, 1, 1}, {P_A, 1, 1, 2}, {P_B, 1, 2, 2}, {P_B, 1, 3, 1}},
     "A", "", "key", "B", "", "key", 0, 0, {{1, 2}, {0, 3}}, {}},
    {"events of other probes are passed over",
     {{P_A, 1, 1, 1}, {P_C, 1, 2, 0, "q"}, {P_B, 1, 3, 1}},
     "A", "", "key", "B", "", "key", 0, 0, {{0, 2}}, {}},
};

TEST(DsuBuild, IntervalCases)
{
    for (const build_case &c : k_cases) {
        SCOPED_TRACE(c.title);
        // The activities hold pointers to this trace's events, so it stays loaded until both
        // datasets are deleted.
        loaded t(c.events);
        ASSERT_NE(t.tf, nullptr);
        // Counts are compared with this value, so a case does not depend on what the list held
        // before it.
        int before = dsu_ds_get_count();
        dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
        ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, c.start, c.start_keys,
                                                         c.start_field, c.end, c.end_keys,
                                                         c.end_field, &ds, &ds2, c.split_nested,
                                                         c.per_thread),
                  0);
        ASSERT_NE(ds, nullptr);
        ASSERT_NE(ds2, nullptr);
        EXPECT_EQ(dsu_ds_get_count(), before + 2);
        EXPECT_EQ(dsu_ds_get_first(), ds2);  // ds2 is made after ds
        EXPECT_EQ(dsu_ds_get_next(ds2), ds);
        EXPECT_EQ(acts(ds), c.ds);
        EXPECT_EQ(acts(ds2), c.ds2);
        EXPECT_EQ(dsu_ds_get_client_data(ds), nullptr);
        // Nothing else in the loop removes the two datasets; left on the list, they would add up
        // from case to case.
        dsu_ds_delete_dataset(ds);
        dsu_ds_delete_dataset(ds2);
        EXPECT_EQ(dsu_ds_get_count(), before);
    }
}

// Builds that find no probe for a set make nothing and leave the outputs.
TEST(DsuBuild, EmptyProbeSetsRefuse)
{
    // P_C carries a label but no "key" field, which the first two cases rely on.
    loaded t({{P_A, 1, 1, 1}, {P_B, 1, 2, 1}, {P_C, 1, 3, 0, "x"}});
    ASSERT_NE(t.tf, nullptr);
    // Each row spoils one condition of the start or end set and leaves the others satisfiable, so
    // the refusal can be traced to that condition. The last row names a field that is absent on
    // both sides.
    struct { const char *title, *start, *start_keys, *start_field, *end, *end_field; } cases[] = {
        {"a start probe lacking the start field", "C", "", "key", "B", "key"},
        {"an end probe lacking the end field", "A", "", "key", "C", "key"},
        {"no probe of the start name", "Z", "", "", "B", ""},
        {"no probe of the end name", "A", "", "", "Z", ""},
        {"no probe with the keys", "A", "nomatch", "", "B", ""},
        {"a field no probe has", "A", "", "nosuch", "B", "nosuch"},
    };
    int marks[2];
    // Distinct non-null addresses that serve only for comparison and are not dereferenced. Had the
    // outputs started as null, a builder that cleared them on refusal would go unnoticed.
    dsu_dataset_s *mark_ds = reinterpret_cast<dsu_dataset_s *>(&marks[0]);
    dsu_dataset_s *mark_ds2 = reinterpret_cast<dsu_dataset_s *>(&marks[1]);
    for (auto c : cases) {
        SCOPED_TRACE(c.title);
        dsu_dataset_s *ds = mark_ds, *ds2 = mark_ds2;
        EXPECT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, c.start, c.start_keys,
                                                         c.start_field, c.end, "", c.end_field,
                                                         &ds, &ds2, 0, 0),
                  -1);
        EXPECT_EQ(ds, mark_ds);
        EXPECT_EQ(ds2, mark_ds2);
        // A refused build must not leave a half-made dataset behind on the list.
        EXPECT_EQ(dsu_ds_get_count(), 0);
    }
}

// An end name that is null or empty selects the single form; both spellings are used below.
TEST(DsuBuild, SingleForm)
{
    loaded t({{P_A, 1, 3}, {P_B, 2, 4}, {P_A2, 1, 5}, {P_A, 2, 6}, {P_C, 1, 7, 0, "x"}});
    ASSERT_NE(t.tf, nullptr);
    // Every event of every probe of the name (both "A" probes); keys,
    // fields and flags are ignored; ds2 is set to null.
    dsu_dataset_s *ds = nullptr, *ds2 = reinterpret_cast<dsu_dataset_s *>(&t);
    // The interval form would refuse "nomatch" and "nosuch"; success here shows that the single
    // form does not look at them.
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "A", "nomatch", "nosuch", nullptr, "",
                                                     "", &ds, &ds2, 1, 1),
              0);
    EXPECT_EQ(ds2, nullptr);
    EXPECT_EQ(dsu_ds_get_count(), 1);
    // Positions 0 and 3 come from P_A and 2 from P_A2; 1 and 4 belong to probes of other names.
    EXPECT_EQ(acts(ds), (acts_t{{0}, {2}, {3}}));

    // No probe of the name: -1, ds untouched, ds2 null.
    dsu_dataset_s *keep = ds;
    // Made non-null again, because on refusal this form still clears ds2, whereas the interval
    // form leaves it alone.
    ds2 = keep;
    EXPECT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "Z", "", "", "", "", "", &ds, &ds2, 0, 0),
              -1);
    EXPECT_EQ(ds, keep);
    EXPECT_EQ(ds2, nullptr);
    // A null start name means any probe in the interval form but is refused in the single form.
    EXPECT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, nullptr, "", "", "", "", "", &ds, &ds2,
                                                     0, 0),
              -1);
    EXPECT_EQ(dsu_ds_get_count(), 1);
}

// The viewer's two calls: an interval with a local ds2, split_nested 0 and
// per_thread for "same thread"; a single dataset with empty strings and a
// null ds2.
TEST(DsuBuild, TheViewersCalls)
{
    // All keys are 5, so the threads decide: end 2 takes start 1 on thread 2, end 3 takes start 0
    // on thread 1, and end 4 finds nothing open and goes to the second dataset.
    loaded t({{P_A, 1, 1, 5}, {P_A, 2, 2, 5}, {P_B, 2, 3, 5}, {P_B, 1, 4, 5}, {P_B, 1, 5, 5}});
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = nullptr;
    {
        // Only the pointer is local: the dataset stays on the list after this block, which is why
        // the count below is 3.
        dsu_dataset_s *local_ds2 = nullptr;
        ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "A", "", "key", "B", "", "key", &ds,
                                                         &local_ds2, 0, 1),
                  0);
        EXPECT_EQ(acts(ds), (acts_t{{0, 3}, {1, 2}}));
        EXPECT_EQ(acts(local_ds2), (acts_t{{4}}));
    }
    dsu_dataset_s *single = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "B", "", "", "", "", "", &single,
                                                     nullptr, 0, 0),
              0);
    EXPECT_EQ(acts(single), (acts_t{{2}, {3}, {4}}));
    EXPECT_EQ(dsu_ds_get_count(), 3);
    // The list runs from newest to oldest, so the last dataset built comes first.
    EXPECT_EQ(dsu_ds_get_first(), single);
}

// An interval build with no place for a second dataset builds the first
// alone: one more dataset on the list, the ends without a start dropped.
TEST(DsuBuild, IntervalWithoutSecondDataset)
{
    loaded t({{P_B, 1, 1}, {P_A, 1, 2}, {P_A, 1, 3}, {P_B, 1, 4}, {P_B, 1, 5}});
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = nullptr;
    // With split_nested set, end 3 takes start 2 while start 1 is still open, which makes that
    // pair nested; end 4 then closes start 1. End 0 comes before any start.
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "A", "", "", "B", "", "", &ds, nullptr,
                                                     1, 0),
              0);
    EXPECT_EQ(dsu_ds_get_count(), 1);
    EXPECT_EQ(dsu_ds_get_first(), ds);
    EXPECT_EQ(acts(ds), (acts_t{{1, 4}}));  // the nested [2, 3] went nowhere
}

// The probe form: the names of the two probes, no keys, split 0, per
// thread 0.
TEST(DsuBuild, ProbeForm)
{
    // Keys 1 and 2 each start on one thread and end on the other, so these pairs form only if
    // threads are ignored. Key 3 starts at P_A2, the other probe named "A".
    loaded t({{P_A, 1, 1, 1}, {P_A, 2, 2, 2}, {P_B, 2, 3, 1}, {P_B, 1, 4, 2}, {P_A2, 1, 5, 3},
              {P_B, 1, 6, 3}});
    ASSERT_NE(t.tf, nullptr);
    // The lookup yields a single probe, but the builder works from its name, so the start set is
    // wider than the probe passed in.
    xylu_probe *a = xylu_probe_by_name(t.tf, "A"), *b = xylu_probe_by_name(t.tf, "B");
    dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset(t.tf, a, "key", b, "key", &ds, &ds2), 0);
    // Threads are not told apart, and the second "A" is a start too.
    EXPECT_EQ(acts(ds), (acts_t{{0, 2}, {1, 3}, {4, 5}}));
    EXPECT_EQ(acts(ds2), acts_t{});
}

TEST(DsuList, NewestFirstAndDeletionFromTheMiddle)
{
    loaded t({{P_A, 1, 1}, {P_B, 1, 2}, {P_C, 1, 3, 0, "x"}});
    ASSERT_NE(t.tf, nullptr);
    // The counts and null neighbours below hold only if no earlier dataset is left on the list.
    EXPECT_EQ(dsu_ds_get_first(), nullptr);
    // A null dataset counts as empty, so callers may ask without checking first.
    EXPECT_EQ(dsu_ds_act_get_count(nullptr), 0);
    dsu_dataset_s *d[3];
    const char *names[3] = {"A", "B", "C"};
    // Builds one single-event dataset per name, so d[0] is the oldest and d[2] the newest.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, names[i], "", "", "", "", "", &d[i],
                                                         nullptr, 0, 0),
                  0);
    EXPECT_EQ(dsu_ds_get_count(), 3);
    EXPECT_EQ(dsu_ds_get_first(), d[2]);
    EXPECT_EQ(dsu_ds_get_next(d[2]), d[1]);
    EXPECT_EQ(dsu_ds_get_next(d[1]), d[0]);
    EXPECT_EQ(dsu_ds_get_next(d[0]), nullptr);
    EXPECT_EQ(dsu_ds_get_prev(d[2]), nullptr);

    // Removing the middle one must join its neighbours in both directions, hence the check of next
    // from d[2] and of prev from d[0].
    EXPECT_EQ(dsu_ds_delete_dataset(d[1]), 0);
    EXPECT_EQ(dsu_ds_get_count(), 2);
    EXPECT_EQ(dsu_ds_get_next(d[2]), d[0]);
    EXPECT_EQ(dsu_ds_get_prev(d[0]), d[2]);
    // Deleting a dataset must leave the activities of the others intact.
    EXPECT_EQ(acts(d[0]), (acts_t{{0}}));
    EXPECT_EQ(acts(d[2]), (acts_t{{2}}));

    EXPECT_EQ(dsu_ds_delete_dataset(d[2]), 0);  // the head
    EXPECT_EQ(dsu_ds_get_first(), d[0]);
    // The dataset that becomes the head must lose its link to the deleted one.
    EXPECT_EQ(dsu_ds_get_prev(d[0]), nullptr);
    EXPECT_EQ(dsu_ds_delete_dataset(d[0]), 0);
    EXPECT_EQ(dsu_ds_get_first(), nullptr);
    EXPECT_EQ(dsu_ds_get_count(), 0);
}

// A dataset that grows past its first 100 activities keeps every one, in
// order, with its events.
TEST(DsuList, ManyActivitiesKeepTheirEvents)
{
    // Times rise with position, so the trace keeps this order: pair i sits at positions 2i and 2i
    // + 1. For example, i = 4 gives times 8 and 9, key 4, on thread 2.
    std::vector<ev> events;
    for (int i = 0; i < 1000; i++) {
        events.push_back({P_A, 1 + i % 3, 2 * i, (uint32_t)i});
        events.push_back({P_B, 1 + i % 3, 2 * i + 1, (uint32_t)i});
    }
    loaded t(events);
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "A", "", "key", "B", "", "key", &ds,
                                                     &ds2, 0, 1),
              0);
    // Comparing the whole list catches an activity lost, repeated or damaged when the table's
    // block moves as it grows.
    acts_t want;
    for (int i = 0; i < 1000; i++)
        want.push_back({2 * i, 2 * i + 1});
    EXPECT_EQ(acts(ds), want);
}

}  // namespace
