// Datasets over merged xylgen jobs: func_start/func_end matched by callee
// per thread against a pairing worked out here from the event table, the
// same pairs from the string pseudo field, the summary by thread, and a
// start set that takes both "mark" probes of a default job.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "dsu_trace.h"

namespace {

using namespace dsu_test;

struct job {
    fx::temp_dir dir;
    fx::merged_trace m;
    xylu_tracefile *tf = nullptr;
    job()
    {
        m = fx::merge_job(dir.path, {"--seed", "23", "--ranks", "2", "--events", "4000"});
        if (!m.ok) {
            ADD_FAILURE() << m.error;
            return;
        }
        tf = xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
        if (!tf)
            ADD_FAILURE() << "cannot load " << m.path;
    }
    ~job()
    {
        if (tf)
            xylu_unload_tracefile(tf);
    }
};

uint32_t u32_field(xylu_event *e, const char *name)
{
    xylu_data_value v;
    memset(&v, 0, sizeof v);
    xylu_event_data(e, 0, name, &v);
    return v.u32;
}

// The intervals of func_start/func_end by (callee, thread), or by thread
// alone when by_callee is false, and the ends that found no start, from a
// walk of the event table.
void reference(xylu_tracefile *tf, acts_t &pairs, acts_t &lone, bool by_callee = true)
{
    std::map<std::pair<uint32_t, xylu_thread *>, std::vector<int>> open;
    for (int i = 0; i < xylu_tracefile_event_count(tf); i++) {
        xylu_event *e = xylu_event_by_index(tf, i);
        std::string name = xylu_event_name(e);
        if (name != "func_start" && name != "func_end")
            continue;
        auto &stack = open[{by_callee ? u32_field(e, "callee") : 0, xylu_event_thread(e)}];
        if (name == "func_start") {
            stack.push_back(i);
        } else if (stack.empty()) {
            lone.push_back({i});
        } else {
            pairs.push_back({stack.back(), i});
            stack.pop_back();
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [&](const auto &a, const auto &b) {
        return xylu_event_time(xylu_event_by_index(tf, a[0])) <
               xylu_event_time(xylu_event_by_index(tf, b[0]));
    });
}

TEST(DsuJob, FunctionCallsByCalleePerThread)
{
    job j;
    ASSERT_NE(j.tf, nullptr);
    acts_t pairs, lone;
    reference(j.tf, pairs, lone);
    ASSERT_GT(pairs.size(), 500u);

    dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(j.tf, "func_start", "", "callee", "func_end",
                                                     "", "callee", &ds, &ds2, 0, 1),
              0);
    EXPECT_EQ(acts(ds), pairs);
    EXPECT_EQ(acts(ds2), lone);

    // The callee's name, a string pseudo field: without symbol tables every
    // name is "N/A", so all calls of a thread share one stack.
    acts_t nested, nested_lone;
    reference(j.tf, nested, nested_lone, false);
    dsu_dataset_s *by_name = nullptr, *by_name2 = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(j.tf, "func_start", "user,func",
                                                     "Callee_Function", "func_end", "",
                                                     "Callee_Function", &by_name, &by_name2, 0, 1),
              0);
    EXPECT_EQ(acts(by_name), nested);
    EXPECT_EQ(acts(by_name2), nested_lone);

    // The summary by thread: each vid's count and latency sum.
    std::map<uint32_t, std::pair<int, double>> want;
    for (const auto &p : pairs) {
        xylu_event *s = xylu_event_by_index(j.tf, p[0]), *e = xylu_event_by_index(j.tf, p[1]);
        auto &w = want[(uint32_t)xylu_thread_vid(xylu_event_thread(s))];
        w.first++;
        w.second += xylu_event_time(e) - xylu_event_time(s);
    }
    dsu_summary_entry *rows = nullptr;
    int n = 0;
    ASSERT_EQ(dsu_make_interval_dataset_summary(ds, &rows, &n, -1, 0), 0);
    ASSERT_EQ((size_t)n, want.size());
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(rows[i].key);
        ASSERT_TRUE(want.count(rows[i].key));
        EXPECT_EQ(rows[i].count, want[rows[i].key].first);
        EXPECT_NEAR(rows[i].total, want[rows[i].key].second, 1e-6);
        if (i > 0) {
            EXPECT_LE((rows[i - 1].key >> 4) % 64, (rows[i].key >> 4) % 64);
        }
    }
    free(rows);

    // By the callee name of the end event: one row of key 1 ("N/A").
    ASSERT_EQ(dsu_make_interval_dataset_summary(by_name, &rows, &n, 1,
                                                xylu_probe_data_index_by_name(
                                                    xylu_probe_by_name(j.tf, "func_end"),
                                                    "Callee_Function")),
              0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(rows[0].key, 1u);
    EXPECT_EQ(rows[0].count, (int)nested.size());
    free(rows);
}

// A default job has two probes named "mark" (their attribute strings
// differ between odd and even ranks): the start set takes both.
TEST(DsuJob, StartSetTakesEveryProbeOfTheName)
{
    job j;
    ASSERT_NE(j.tf, nullptr);
    std::set<xylu_probe *> marks;
    for (int i = 0; i < xylu_tracefile_probe_count(j.tf); i++) {
        xylu_probe *p = xylu_probe_by_index(j.tf, i);
        if (p && std::string(xylu_probe_name(p)) == "mark")
            marks.insert(p);
    }
    ASSERT_EQ(marks.size(), 2u);

    dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(j.tf, "mark", "", "", "func_end", "", "", &ds,
                                                     &ds2, 0, 1),
              0);
    std::set<xylu_probe *> starts;
    for (dsu_activity_s *a = dsu_ds_act_get_first(ds); a; a = dsu_ds_act_get_next(ds, a))
        starts.insert(xylu_event_probe(dsu_act_event_get_list(a)[0]));
    EXPECT_EQ(starts, marks);

    // The single form takes every probe of that name, as the sets do.
    dsu_dataset_s *single = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(j.tf, "mark", "", "", "", "", "", &single,
                                                     nullptr, 0, 0),
              0);
    int expected = 0;
    for (xylu_probe *p : marks)
        expected += xylu_probe_event_count(p);
    EXPECT_EQ(dsu_ds_act_get_count(single), expected);
    std::set<xylu_probe *> seen;
    for (dsu_activity_s *a = dsu_ds_act_get_first(single); a; a = dsu_ds_act_get_next(single, a))
        seen.insert(xylu_event_probe(dsu_act_event_get_list(a)[0]));
    EXPECT_EQ(seen, marks);
}

}  // namespace
