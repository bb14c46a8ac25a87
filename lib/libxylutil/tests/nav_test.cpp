// Navigation by each attribute, the match tests, the walk over a time
// window and the dispatch by probe index.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fixture.h"
#include "itab.h"
#include "xylu_api.h"

using namespace xylu_fixture;

namespace {

// One merged job shared by the tests of a process (a test is a process).
xylu_tracefile *job_trace(temp_dir &d)
{
    // The seed, rank and event counts are fixed here, so the tests that call this ask for the same
    // job each time. The directory comes from the caller, so the merged file is not tied to the
    // lifetime of this function.
    merged_trace m = merge_job(d.path, {"--seed", "4", "--ranks", "3", "--events", "600"});
    // A non-fatal check, because gtest's ASSERT macros only work in functions returning void.
    // After a failure the load is still tried, which is why callers test the returned pointer for
    // null.
    EXPECT_TRUE(m.ok) << m.error;
    return xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
}

using nav_fn = xylu_event *(*)(const xylu_tracefile *, const xylu_event *);
using same_fn = std::function<bool(const xylu_event *, const xylu_event *)>;

// One attribute to navigate by: a label for failure messages, the two library calls under test,
// and a predicate that decides through the plain getters whether two events share the value. The
// predicate is the reference the calls are measured against, so it must not use the navigation or
// match functions.
struct nav_case {
    const char *attr;
    nav_fn next, prev;
    same_fn same;
};

std::vector<nav_case> nav_cases()
{
    // Two rows stand out. The name row compares probes, so events of two probes with the same text
    // do not match, and the time row accepts any pair, so its expected result is simply the
    // neighbouring event.
    return {
        {"probe", xylu_next_event_by_probe, xylu_prev_event_by_probe,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_probe(a) == xylu_event_probe(b); }},
        {"name", xylu_next_event_by_name, xylu_prev_event_by_name,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_probe(a) == xylu_event_probe(b); }},
        {"thread", xylu_next_event_by_thread, xylu_prev_event_by_thread,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_thread(a) == xylu_event_thread(b); }},
        {"thread_name", xylu_next_event_by_thread_name, xylu_prev_event_by_thread_name,
         [](const xylu_event *a, const xylu_event *b) {
             // Compares the text and not the pointers, so events of different threads match here
             // when their thread names read the same.
             return strcmp(xylu_event_thread_name(a), xylu_event_thread_name(b)) == 0;
         }},
        {"vid", xylu_next_event_by_vid, xylu_prev_event_by_vid,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_vid(a) == xylu_event_vid(b); }},
        {"tid", xylu_next_event_by_tid, xylu_prev_event_by_tid,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_tid(a) == xylu_event_tid(b); }},
        {"lwpid", xylu_next_event_by_lwpid, xylu_prev_event_by_lwpid,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_lwpid(a) == xylu_event_lwpid(b); }},
        {"pid", xylu_next_event_by_pid, xylu_prev_event_by_pid,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_pid(a) == xylu_event_pid(b); }},
        {"cpu", xylu_next_event_by_cpu, xylu_prev_event_by_cpu,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_cpu(a) == xylu_event_cpu(b); }},
        {"record", xylu_next_event_by_record, xylu_prev_event_by_record,
         [](const xylu_event *a, const xylu_event *b) { return xylu_event_record(a) == xylu_event_record(b); }},
        {"time", xylu_next_event_by_time, xylu_prev_event_by_time,
         [](const xylu_event *, const xylu_event *) { return true; }},
    };
}

}  // namespace

// From every event, next and previous by each attribute give the nearest
// event with the same value (found here by a plain scan), null at the ends.
TEST(Navigation, ByEachAttributeOverAMergedJob)
{
    temp_dir d;
    xylu_tracefile *tf = job_trace(d);
    ASSERT_NE(tf, nullptr);
    int32_t n = xylu_tracefile_event_count(tf);
    // The merged job holds two probe types named "mark": by name follows
    // the probe, not the text.
    int marks = 0;
    for (int32_t i = 0; i < xylu_tracefile_probe_count(tf); ++i)
        marks += strcmp(xylu_probe_name(xylu_probe_by_index(tf, i)), "mark") == 0;
    EXPECT_EQ(marks, 2);
    for (const nav_case &c : nav_cases()) {
        // Starts at events 0, 7, 14 and so on for each attribute, since the reference scan below
        // may run to either end of the table from each start.
        for (int32_t i = 0; i < n; i += 7) {
            const xylu_event *e = xylu_event_by_index(tf, i);
            const xylu_event *want_next = nullptr, *want_prev = nullptr;
            // The scan stops at the first match, which makes it the nearest one. With no match the
            // pointer stays null, and that is the result the library call must then give.
            for (int32_t j = i + 1; j < n && !want_next; ++j)
                if (c.same(e, xylu_event_by_index(tf, j)))
                    want_next = xylu_event_by_index(tf, j);
            for (int32_t j = i - 1; j >= 0 && !want_prev; --j)
                if (c.same(e, xylu_event_by_index(tf, j)))
                    want_prev = xylu_event_by_index(tf, j);
            // Compares addresses, so the call must return the table's own event and not merely an
            // equal one.
            ASSERT_EQ(c.next(tf, e), want_next) << c.attr << " from " << i;
            ASSERT_EQ(c.prev(tf, e), want_prev) << c.attr << " from " << i;
        }
    }
    // The ends of the table.
    EXPECT_EQ(xylu_next_event(tf, xylu_event_last(tf)), nullptr);
    EXPECT_EQ(xylu_prev_event(tf, xylu_event_first(tf)), nullptr);
    EXPECT_EQ(xylu_next_event(tf, xylu_event_first(tf)), xylu_event_by_index(tf, 1));
    // The last event of its probe has no next of its probe.
    const xylu_event *last = xylu_event_last(tf);
    // This holds whatever the event's probe is, since nothing follows the last event in the table.
    EXPECT_EQ(xylu_next_event_by_probe(tf, last), nullptr);
    xylu_unload_tracefile(tf);
}

// The match tests, on pairs of events of a merged job.
TEST(Navigation, MatchTests)
{
    temp_dir d;
    xylu_tracefile *tf = job_trace(d);
    ASSERT_NE(tf, nullptr);
    int32_t n = xylu_tracefile_event_count(tf);
    // Pairs events 13 apart: 0 with 13, then 11 with 24. The bound on i + 13 keeps the second
    // index inside the table.
    for (int32_t i = 0; i + 13 < n; i += 11) {
        const xylu_event *a = xylu_event_by_index(tf, i), *b = xylu_event_by_index(tf, i + 13);
        // Taking a itself as the first partner covers the case where each test must say yes; b
        // then gives whatever mix of answers the job holds.
        for (const xylu_event *x : {a, b}) {
            EXPECT_EQ(xylu_match_event_by_probe(a, x), xylu_event_probe(a) == xylu_event_probe(x));
            EXPECT_EQ(xylu_match_event_by_name(a, x), xylu_event_probe(a) == xylu_event_probe(x));
            EXPECT_EQ(xylu_match_event_by_record(a, x), a == x);
            EXPECT_EQ(xylu_match_event_by_pid(a, x), xylu_event_pid(a) == xylu_event_pid(x));
            EXPECT_EQ(xylu_match_event_by_tid(a, x), xylu_event_tid(a) == xylu_event_tid(x));
            EXPECT_EQ(xylu_match_event_by_lwpid(a, x), xylu_event_lwpid(a) == xylu_event_lwpid(x));
            EXPECT_EQ(xylu_match_event_by_vid(a, x), xylu_event_vid(a) == xylu_event_vid(x));
            EXPECT_EQ(xylu_match_event_by_cpu(a, x), xylu_event_cpu(a) == xylu_event_cpu(x));
            EXPECT_EQ(xylu_match_event_by_yid(tf, a, x), xylu_event_yid(a) == xylu_event_yid(x));
        }
        // The sign is checked exactly: if a is earlier the result is -1, and swapping the
        // arguments must give 1. Equal times give 0 both ways.
        int want = xylu_event_time(a) < xylu_event_time(b) ? -1 : xylu_event_time(a) == xylu_event_time(b) ? 0 : 1;
        EXPECT_EQ(xylu_match_event_by_time(a, b), want);
        EXPECT_EQ(xylu_match_event_by_time(a, a), 0);
        EXPECT_EQ(xylu_match_event_by_time(b, a), -want);
    }
    xylu_unload_tracefile(tf);
}

namespace {

// Walk callback that appends each visited index to the vector passed as arg, so the order of
// visits is recorded as well as the set.
int collect(xylu_event *e, void *arg)
{
    static_cast<std::vector<int32_t> *>(arg)->push_back(xylu_event_index(e));
    return 0;
}

// A window in milliseconds and the event indexes it must visit, in order. A negative end leaves
// the window open, as the case ending at -7 shows.
struct walk_case {
    const char *name;
    double start, end;
    std::vector<int32_t> visited;
};

}  // namespace

// The walk over times that never decrease (the loader takes no others):
// the start found by binary search, the end where the first later event is.
TEST(Walk, Windows)
{
    // Event times are written in nanoseconds while windows are given in milliseconds, so this
    // factor links the two.
    const int64_t ms = 1000000;
    struct trace_case {
        const char *name;
        std::vector<int64_t> times;
        std::vector<walk_case> walks;
    } traces[] = {
        {"ordered", {0, 1 * ms, 2 * ms, 2 * ms, 3 * ms, 5 * ms},
         {{"all", -1, -1, {0, 1, 2, 3, 4, 5}},
          {"negative_end", 2, -7, {2, 3, 4, 5}},
          {"one_time", 2, 2, {2, 3}},
          {"inner", 0.5, 3, {1, 2, 3, 4}},
          {"start_after_elapsed", 5.5, -1, {}},
          {"start_at_elapsed", 5, 5, {5}},
          {"empty_window", 3.5, 4.5, {}}}},
        {"all_at_once", {0, 0, 0},
         {{"all", -1, -1, {0, 1, 2}},
          {"at_zero", 0, 0, {0, 1, 2}},
          {"after", 0.5, -1, {}}}},
    };
    for (const trace_case &tc : traces) {
        temp_dir d;
        hand_trace t;
        t.probes = {probe_of("p")};
        // Shifts the trace to begin at 7 ms, yet the windows still count from 0: they are relative
        // to the first event, not to the written time.
        for (int64_t time : tc.times)
            t.events.push_back(event_of(0, 1, 7 * ms + time));
        std::string err;
        ASSERT_TRUE(write_hand_trace(d.file("w.xyl"), t, &err)) << err;
        xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("w.xyl").c_str()));
        ASSERT_NE(tf, nullptr);
        for (const walk_case &w : tc.walks) {
            std::vector<int32_t> seen;
            // Both bounds are inclusive. In the ordered trace the window 2 to 2 must give events 2
            // and 3, so the search has to land on the first of equal times, and 0.5 to 3 must
            // still include event 4 at exactly 3 ms.
            xylu_walk(tf, collect, &seen, w.start, w.end);
            EXPECT_EQ(seen, w.visited) << tc.name << "/" << w.name;
        }
        xylu_unload_tracefile(tf);
    }
}

// The walk hands out copies: a callback that writes into its event changes
// nothing in the table.
TEST(Walk, CallbackGetsACopy)
{
    temp_dir d;
    hand_trace t;
    t.probes = {probe_of("p")};
    t.events = {event_of(0, 1, 0), event_of(0, 1, 10)};
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("c.xyl"), t, &err)) << err;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("c.xyl").c_str()));
    ASSERT_NE(tf, nullptr);
    xylu_walk(tf, [](xylu_event *e, void *) { e->time = 99.0; e->index = 7; return 0; }, nullptr, -1, -1);
    // Reads back through the table, where the 99.0 and 7 written by the callback must not show.
    EXPECT_EQ(xylu_event_time(xylu_event_first(tf)), 0.0);
    EXPECT_EQ(xylu_event_index(xylu_event_last(tf)), 1);
    xylu_unload_tracefile(tf);
}

namespace {

// Both handlers append to the one order list, so it shows how their calls interleave, which the
// separate counts cannot.
struct dispatch_counts {
    int a = 0, b = 0;
    std::vector<int32_t> order;
};

int on_a(xylu_event *e, void *arg)
{
    auto *c = static_cast<dispatch_counts *>(arg);
    c->a++;
    c->order.push_back(xylu_event_index(e));
    return 0;
}

int on_b(xylu_event *e, void *arg)
{
    auto *c = static_cast<dispatch_counts *>(arg);
    c->b++;
    c->order.push_back(xylu_event_index(e));
    return 0;
}

}  // namespace

// The dispatch calls the handler of each event's probe index, in index
// order, and passes over probes without one; the table's keys may share
// buckets.
TEST(Dispatch, ByProbeIndexOverBuckets)
{
    temp_dir d;
    hand_trace t;
    t.probes = {probe_of("a"), probe_of("b"), probe_of("c")};
    // By probe, a owns events 0 and 4, b owns 1 and 3, and c owns event 2 alone.
    t.events = {event_of(0, 1, 0), event_of(1, 1, 10), event_of(2, 1, 20), event_of(1, 1, 30),
                event_of(0, 1, 40)};
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("d.xyl"), t, &err)) << err;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("d.xyl").c_str()));
    ASSERT_NE(tf, nullptr);
    // With one bucket the two keys must share it, so lookup has to tell them apart by key; the
    // results must not depend on the bucket count.
    for (int32_t buckets : {1, 2, 16}) {
        itab *handlers = itab_create(buckets, 0);
        // The key is the probe's index in the loaded trace, looked up by name, because the
        // dispatch selects by index.
        itab_put(handlers, xylu_probe_index(xylu_probe_by_name(tf, "a")), xylu_dispatch_handler(on_a));
        itab_put(handlers, xylu_probe_index(xylu_probe_by_name(tf, "b")), xylu_dispatch_handler(on_b));
        dispatch_counts c;
        xylu_dispatch(tf, handlers, &c, -1, -1);
        EXPECT_EQ(c.a, 2);
        EXPECT_EQ(c.b, 2);
        // Event 2 is absent because c has no handler, and the walk carries on past it.
        EXPECT_EQ(c.order, (std::vector<int32_t>{0, 1, 3, 4}));
        dispatch_counts w;
        // Events 1 and 3 lie exactly on the bounds and are kept; event 2 at 20 ns is inside the
        // window but still has no handler.
        xylu_dispatch(tf, handlers, &w, 10e-6, 30e-6);   // 10 ns to 30 ns
        EXPECT_EQ(w.order, (std::vector<int32_t>{1, 3}));
        itab_free(handlers);
    }
    xylu_unload_tracefile(tf);
}
