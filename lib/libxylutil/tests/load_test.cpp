// The loader: xylgen jobs merged by xylmerge load with the job's counts and
// the dump's times and identities; broken and unusual hand-made files give
// their result and message without ending the process; the derived values
// (virtual time, lanes, counts by probe and thread, pseudo fields).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "fixture.h"
#include "xylu_api.h"
#include "xylu_internal.h"

using namespace xylu_fixture;

namespace {

// Loads path with standard error captured.
struct load_result {
    intptr_t result;
    std::string err;
};

load_result load_capturing(const std::string &path)
{
    testing::internal::CaptureStderr();
    intptr_t r = xylu_load_tracefile(path.c_str());
    return {r, testing::internal::GetCapturedStderr()};
}

// One event line of the merge command's -p dump.
struct dump_event {
    int index;
    std::string elapsed;
    unsigned pid, lwpid;
    std::string tid;
    int vid;
    std::string cpu;
    std::string name;
};

std::vector<dump_event> dump_events(const std::string &dump)
{
    std::vector<dump_event> v;
    std::istringstream in(dump.substr(dump.find("EVENTS:")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        dump_event e;
        std::string delta;
        if (!(l >> e.index >> e.elapsed >> delta >> e.pid >> e.lwpid >> e.tid >> e.vid >> e.cpu >> e.name))
            continue;
        v.push_back(e);
    }
    return v;
}

std::string ms6(double ms)
{
    char b[64];
    snprintf(b, sizeof b, "%.6f", ms);
    return b;
}

// The probes that events refer to: the manifest's distinct probes (mark
// has another attribute string in odd ranks unless same_attrs) that have
// events, and thread_runnable when some thread_state made one.
long long probes_with_events(const std::string &manifest_path)
{
    static const char *script =
        "import json,sys\n"
        "m=json.load(open(sys.argv[1]))\n"
        "same=m['options']['same_attrs']\n"
        "seen=set()\n"
        "for r in m['ranks']:\n"
        "  for p,n in r.get('probe_events',{}).items():\n"
        "    if n>0: seen.add((p, 0 if same or p!='mark' else r['rank']%2))\n"
        "print(len(seen)+(1 if m['total']['thread_state_runnable']>0 else 0))\n";
    run_result r = run({"python3", "-c", script, manifest_path});
    return r.status == 0 ? atoll(r.out.c_str()) : -1;
}

struct job_case {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const job_case &c, std::ostream *os) { *os << c.name; }

class MergedJobLoad : public testing::TestWithParam<job_case> {};

}  // namespace

// A merged job loads with the manifest's events, the distinct probes (plus
// the synthetic thread_runnable beside thread_state), a thread table of the
// job's threads + 1, one thread record for each rank with events, vids in
// 1..total_threads, and for every event the -p dump's time, identities and
// probe name.
TEST_P(MergedJobLoad, MatchesManifestAndDump)
{
    temp_dir d;
    merge_options o;
    o.dump = true;
    merged_trace m = merge_job(d.path, GetParam().args, o);
    ASSERT_TRUE(m.ok) << m.error;
    load_result lr = load_capturing(m.path);
    xylu_tracefile *tf = xylu_loaded_tracefile(lr.result);
    ASSERT_NE(tf, nullptr) << lr.err;
    EXPECT_EQ(lr.err, "");

    long long events = manifest_total(m.manifest, "merged_events");
    long long probes = probes_with_events(m.job_dir + "/trace.manifest.json");
    ASSERT_GT(probes, 0);
    long long threads = manifest_total(m.manifest, "threads");
    EXPECT_EQ(xylu_tracefile_event_count(tf), events);
    EXPECT_EQ(xylu_event_count(tf), events);
    EXPECT_EQ(xylu_tracefile_probe_count(tf), probes);
    EXPECT_EQ(xylu_tracefile_thread_count(tf), threads + 1);
    EXPECT_EQ(xylu_thread_count(tf), threads + 1);

    // A thread record per rank with events, at vid rank + 1.
    std::set<int> ranks_with_events;
    for (size_t at = m.manifest.find("\"rank\":"); at != std::string::npos;
         at = m.manifest.find("\"rank\":", at + 1)) {
        int rank = atoi(m.manifest.c_str() + at + 7);
        size_t ev = m.manifest.find("\"merged_events\":", at);
        size_t next = m.manifest.find("\"rank\":", at + 1);
        if (ev != std::string::npos && (next == std::string::npos || ev < next) &&
            atoll(m.manifest.c_str() + ev + 16) > 0)
            ranks_with_events.insert(rank);
    }
    ASSERT_FALSE(ranks_with_events.empty());
    int records = 0;
    for (int v = 0; v < xylu_tracefile_thread_count(tf); ++v)
        if (xylu_thread_by_vid(tf, v))
            ++records;
    EXPECT_EQ(records, (int)ranks_with_events.size());
    for (int r : ranks_with_events) {
        xylu_thread *t = xylu_thread_by_vid(tf, r + 1);
        ASSERT_NE(t, nullptr) << "rank " << r;
        EXPECT_STREQ(xylu_thread_name(t), "???");
        EXPECT_GE(xylu_thread_yid(t), 1);
        EXPECT_LE(xylu_thread_yid(t), xylu_tracefile_max_yid(tf));
    }

    std::vector<dump_event> dump = dump_events(m.dump);
    ASSERT_EQ((long long)dump.size(), events);
    std::set<int> cpus;
    for (int32_t i = 0; i < xylu_tracefile_event_count(tf); ++i) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        const dump_event &de = dump[(size_t)i];
        ASSERT_EQ(xylu_event_index(e), i);
        ASSERT_EQ(ms6(xylu_event_time(e)), de.elapsed) << "event " << i;
        ASSERT_EQ((unsigned)xylu_event_pid(e), de.pid) << "event " << i;
        ASSERT_EQ((unsigned)xylu_event_lwpid(e), de.lwpid) << "event " << i;
        char tid[32];
        if (xylu_kernel_thread_event(e))
            snprintf(tid, sizeof tid, "0x%x", (unsigned)xylu_event_tid(e));
        else
            snprintf(tid, sizeof tid, "%u", (unsigned)xylu_event_tid(e));
        ASSERT_EQ(tid, de.tid) << "event " << i;
        ASSERT_EQ(xylu_event_vid(e), de.vid) << "event " << i;
        ASSERT_EQ(xylu_kernel_thread_event(e) ? std::to_string(xylu_event_cpu(e)) : "-", de.cpu)
            << "event " << i;
        // The dump tells two probes of one name apart as name-1, name-2...;
        // the file keeps the name.
        std::string name = xylu_event_name(e);
        ASSERT_TRUE(de.name == name || de.name.rfind(name + "-", 0) == 0)
            << "event " << i << ": " << name << " vs " << de.name;
        ASSERT_GE(xylu_event_vid(e), 1);
        ASSERT_LE(xylu_event_vid(e), xylu_tracefile_thread_count(tf) - 1);
        ASSERT_EQ(xylu_thread_vid(xylu_event_thread(e)), xylu_event_vid(e));
        cpus.insert(xylu_event_cpu(e));
    }
    EXPECT_EQ(xylu_tracefile_cpu_count(tf), (int)cpus.size());
    // The viewer sizes each probe's points as the sum of its counts over
    // the vids 1 to the largest (a vid without a thread counts 0).
    for (int32_t i = 0; i < xylu_probe_count(tf); ++i) {
        xylu_probe *p = xylu_probe_by_index(tf, i);
        int64_t sum = 0;
        for (int32_t v = 1; v <= xylu_tracefile_max_vid(tf); ++v)
            sum += xylu_probethread_event_count(tf, p, xylu_thread_by_vid(tf, v));
        EXPECT_EQ(sum, xylu_probe_event_count(p)) << xylu_probe_name(p);
    }
    EXPECT_EQ(xylu_tracefile_elapsed_time(tf), xylu_event_time(xylu_event_last(tf)));
    EXPECT_EQ(xylu_event_time(xylu_event_first(tf)), 0.0);
    EXPECT_EQ(xylu_event_virtual_time(xylu_event_first(tf)), 0.0);
    xylu_unload_tracefile(tf);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, MergedJobLoad,
    testing::Values(job_case{"four_ranks", {"--seed", "3", "--ranks", "4", "--events", "400"}},
                    job_case{"one_rank_big_times", {"--seed", "5", "--ranks", "1", "--events", "300", "--big-times"}},
                    job_case{"sched_after_collide", {"--seed", "7", "--ranks", "3", "--events", "300",
                                                     "--sched-after", "--collide", "--same-attrs"}},
                    job_case{"empty_rank_user_probes", {"--seed", "9", "--ranks", "4", "--events", "200",
                                                        "--empty-rank", "2", "--probes", "user"}},
                    job_case{"ghost_states", {"--seed", "11", "--ranks", "2", "--events", "500",
                                              "--ghost-states", "--odd-states"}}),
    [](const testing::TestParamInfo<job_case> &i) { return std::string(i.param.name); });

// ---- Broken and unusual files ------------------------------------------------------

namespace {

hand_trace two_events()
{
    hand_trace t;
    t.probes.push_back(probe_of("p", {{"x", 5}}));
    t.events.push_back(event_of(0, 1, 1000000000000LL, {{7}}));
    t.events.push_back(event_of(0, 1, 1000001000000LL, {{8}}));
    return t;
}

struct broken_case {
    const char *name;
    hand_trace trace;
    intptr_t result;
    const char *message;   // a part of what standard error must hold
};

void PrintTo(const broken_case &c, std::ostream *os) { *os << c.name; }

std::vector<broken_case> broken_cases()
{
    std::vector<broken_case> v;
    hand_trace t = two_events();
    t.merge_info = false;
    v.push_back({"no_merge_info", t, XYLU_LOAD_REFUSED, "no merge information"});
    t = two_events();
    t.merge_info_type = "xyl_merge";   // a leading part of the name is not the name
    v.push_back({"merge_info_prefix", t, XYLU_LOAD_REFUSED, "no merge information"});
    t = two_events();
    t.scalar_record = true;
    v.push_back({"top_level_scalar", t, XYLU_LOAD_REFUSED, "illegal record at "});
    t = two_events();
    t.total_threads = 1;
    t.events[1].vid = 2;
    v.push_back({"vid_above_total_threads", t, XYLU_LOAD_FAILED,
                 "vid exceeds max size of thread table"});
    t = two_events();
    t.events[0].vid = 0;
    t.total_threads = 1;
    v.push_back({"vid_zero", t, XYLU_LOAD_FAILED, "vid 0 below 1"});
    t = two_events();
    t.events[0].vid = -5;
    t.total_threads = 1;
    v.push_back({"vid_negative", t, XYLU_LOAD_FAILED, "vid -5 below 1"});
    t = two_events();
    t.events.clear();
    v.push_back({"zero_events", t, XYLU_LOAD_REFUSED, "no events"});
    t = two_events();
    t.probes.push_back(probe_of("q"));
    t.probes.push_back(probe_of("r"));
    t.events.push_back(event_of(1, 1, 1000002000000LL));
    t.events.push_back(event_of(2, 1, 1000003000000LL));
    t.total_probes = 1;   // room for two probes: the third is too many
    v.push_back({"too_many_probes", t, XYLU_LOAD_FAILED, "cannot grow table 0"});
    t = two_events();
    t.events.push_back(event_of(0, 1, 1000002000000LL, {{9}}));
    t.total_events = 1;   // room for two events: the third is too many
    v.push_back({"too_many_events", t, XYLU_LOAD_FAILED, "cannot grow table 2"});
    t = two_events();
    t.total_events = 0x80000000LL;   // negative as int32
    v.push_back({"negative_total", t, XYLU_LOAD_FAILED, "do not fit a file of"});
    t = two_events();
    t.total_events = 0x7fffffffLL;   // + 1 overflows
    v.push_back({"total_overflows", t, XYLU_LOAD_FAILED, "do not fit a file of"});
    t = two_events();
    t.total_threads = 50000000;
    v.push_back({"totals_beyond_file", t, XYLU_LOAD_FAILED, "do not fit a file of"});
    // The times of the merged-file contract: both slots, and times that
    // never decrease in file order (equal times are fine).
    t = two_events();
    t.time_base_name = "time_basis";
    v.push_back({"no_time_base", t, XYLU_LOAD_FAILED, "schedule type xyl_user_schedule has no time_base slot"});
    t = two_events();
    t.time_delta_name = "time_delt";
    v.push_back({"no_time_delta", t, XYLU_LOAD_FAILED, "probe type p has no time_delta slot"});
    t = two_events();
    t.events.push_back(event_of(0, 1, 1000001000000LL, {{9}}));
    t.events.push_back(event_of(0, 1, 1000000999999LL, {{9}}));
    v.push_back({"times_step_back", t, XYLU_LOAD_FAILED,
                 "event 3 is earlier than event 2 before it: event times go backwards in file order"});
    t = two_events();
    t.events[1].kernel = true;   // the second schedule type
    t.events[1].time_ns = 999999999999LL;
    v.push_back({"times_step_back_in_another_schedule", t, XYLU_LOAD_FAILED,
                 "event 1 is earlier than event 0 before it"});
    return v;
}

class BrokenFile : public testing::TestWithParam<broken_case> {};

}  // namespace

// Each broken file gives its result and a message that names the file; the
// pairs of the trace loaded before stay as they were.
TEST_P(BrokenFile, GivesResultAndMessage)
{
    const broken_case &c = GetParam();
    temp_dir d;
    hand_trace good;
    good.probes = {probe_of("io_begin"), probe_of("io_end")};
    good.events = {event_of(0, 1, 5000), event_of(1, 1, 6000)};
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("good.xyl"), good, &err)) << err;
    xylu_tracefile *prev = xylu_loaded_tracefile(xylu_load_tracefile(d.file("good.xyl").c_str()));
    ASSERT_NE(prev, nullptr);
    ASSERT_EQ(xylu_pairs_count(), 1);

    std::string path = d.file(std::string(c.name) + ".xyl");
    ASSERT_TRUE(write_hand_trace(path, c.trace, &err)) << err;
    load_result lr = load_capturing(path);
    EXPECT_EQ(lr.result, c.result);
    EXPECT_NE(lr.err.find(c.message), std::string::npos) << lr.err;
    EXPECT_NE(lr.err.find(path), std::string::npos) << lr.err;
    EXPECT_EQ(xylu_pairs_count(), 1);
    EXPECT_STREQ(xylu_pairs_basename(0), "io");
    EXPECT_EQ(xylu_event_count(prev), 2);
    xylu_unload_tracefile(prev);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFile, testing::ValuesIn(broken_cases()),
                         [](const testing::TestParamInfo<broken_case> &i) { return std::string(i.param.name); });

// Paths that are not trace files: missing, empty, a folder, a FIFO (which
// must not block the load), text.
TEST(LoadPaths, NonTraceFilesGiveZeroWithTheirMessage)
{
    temp_dir d;
    write_file(d.file("empty.xyl"), "");
    write_file(d.file("text.xyl"), std::string(2048, 'x'));
    // Over the format's 4 GiB (a sparse file: no disk is used).
    {
        int fd = open(d.file("huge.xyl").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t)((int64_t(1) << 32) + 512)), 0);
        close(fd);
    }
    ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
    struct { std::string path; const char *message; } cases[] = {
        {d.file("missing.xyl"), "Could not open tracefile "},
        {d.file("empty.xyl"), "empty file"},
        {d.path, "not a regular file"},
        {d.file("fifo"), "not a regular file"},
        {d.file("text.xyl"), "xyl_reader_begin: "},
        {d.file("huge.xyl"), "larger than 4 GiB"},
    };
    for (const auto &c : cases) {
        load_result lr = load_capturing(c.path);
        EXPECT_EQ(lr.result, XYLU_LOAD_FAILED) << c.path;
        EXPECT_NE(lr.err.find(c.message), std::string::npos) << lr.err;
        EXPECT_NE(lr.err.find(c.path), std::string::npos) << lr.err;
    }
    EXPECT_EQ(xylu_loaded_tracefile(xylu_load_tracefile(nullptr)), nullptr);
}

// ---- What the loader derives -----------------------------------------------------

// Times are relative to event 0, virtual time per vid starts at 0 for each
// vid's first event and grows only by the vid's own gaps; a vid equal to
// total_threads loads; a probe type that no event refers to gets no probe;
// probes are indexed by first appearance.
TEST(LoadDerived, TimesVirtualTimesAndProbeOrder)
{
    temp_dir d;
    hand_trace t;
    t.probes = {probe_of("unused"), probe_of("b"), probe_of("a")};
    int64_t t0 = 4503599627370496LL;   // 2^52 ns: the relative times stay exact
    t.events = {event_of(2, 3, t0), event_of(1, 1, t0 + 1500), event_of(2, 3, t0 + 4000),
                event_of(1, 1, t0 + 10000), event_of(2, 3, t0 + 10001)};
    t.total_threads = 3;
    t.total_probes = 3;
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("t.xyl"), t, &err)) << err;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("t.xyl").c_str()));
    ASSERT_NE(tf, nullptr);
    ASSERT_EQ(xylu_tracefile_probe_count(tf), 2);
    EXPECT_STREQ(xylu_probe_name(xylu_probe_by_index(tf, 0)), "a");
    EXPECT_STREQ(xylu_probe_name(xylu_probe_by_index(tf, 1)), "b");
    EXPECT_EQ(xylu_probe_by_name(tf, "unused"), nullptr);
    EXPECT_EQ(xylu_tracefile_thread_count(tf), 4);
    EXPECT_EQ(xylu_tracefile_max_vid(tf), 3);
    EXPECT_EQ(xylu_thread_by_vid(tf, 2), nullptr);
    const double times[] = {0.0, 0.0015, 0.004, 0.01, 0.010001};
    const double vtimes[] = {0.0, 0.0, 0.004, 0.0085, 0.010001};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(xylu_event_time(xylu_event_by_index(tf, i)), times[i]) << i;
        EXPECT_DOUBLE_EQ(xylu_event_virtual_time(xylu_event_by_index(tf, i)), vtimes[i]) << i;
    }
    EXPECT_EQ(ms6(xylu_event_time(xylu_event_by_index(tf, 4))), "0.010001");
    xylu_thread *v1 = xylu_thread_by_vid(tf, 1), *v3 = xylu_thread_by_vid(tf, 3);
    EXPECT_DOUBLE_EQ(xylu_thread_start_time(v1), 0.0015);
    EXPECT_DOUBLE_EQ(xylu_thread_end_time(v1), 0.01);
    EXPECT_DOUBLE_EQ(xylu_thread_elapsed_virtual_time(v1), 0.0085);
    EXPECT_EQ(xylu_thread_event_count(v3), 3);
    EXPECT_EQ(xylu_tracefile_max_events_per_thread(tf), 3);
    EXPECT_EQ(xylu_tracefile_max_events_per_probe(tf), 3);
    EXPECT_EQ(xylu_probe_event_count(xylu_probe_by_name(tf, "b")), 2);
    EXPECT_DOUBLE_EQ(xylu_tracefile_elapsed_time(tf), 0.010001);
    xylu_unload_tracefile(tf);
}

// Lanes: a thread that starts strictly after a lane's end joins it; one
// that starts exactly at the end does not.
TEST(LoadDerived, LanesShareOnlyWhenSpansDoNotTouch)
{
    struct { const char *name; int64_t start2_ms; int yid2; int lanes; } cases[] = {
        {"after_end", 12, 1, 1}, {"at_end", 10, 2, 2}, {"overlapping", 5, 2, 2}};
    for (const auto &c : cases) {
        temp_dir d;
        hand_trace t;
        t.probes = {probe_of("p")};
        const int64_t ms = 1000000;
        t.events = {event_of(0, 1, 0), event_of(0, 2, c.start2_ms * ms), event_of(0, 1, 10 * ms),
                    event_of(0, 2, 20 * ms)};
        if (c.start2_ms > 10)
            std::swap(t.events[1], t.events[2]);
        std::string err;
        ASSERT_TRUE(write_hand_trace(d.file("l.xyl"), t, &err)) << err;
        xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("l.xyl").c_str()));
        ASSERT_NE(tf, nullptr) << c.name;
        EXPECT_EQ(xylu_thread_yid(xylu_thread_by_vid(tf, 1)), 1) << c.name;
        EXPECT_EQ(xylu_thread_yid(xylu_thread_by_vid(tf, 2)), c.yid2) << c.name;
        EXPECT_EQ(xylu_tracefile_max_yid(tf), c.lanes) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(xylu_event_yid(xylu_event_by_index(tf, i)),
                      xylu_thread_yid(xylu_event_thread(xylu_event_by_index(tf, i))));
        xylu_unload_tracefile(tf);
    }
}

// func_start and func_end get the two pseudo fields after their own fields,
// whatever number of fields they have; until function names are loaded
// every address names "N/A", a fresh copy at each call.
TEST(LoadDerived, PseudoFieldsOfFuncStartAndFuncEnd)
{
    for (int nfields = 0; nfields <= 2; ++nfields) {
        temp_dir d;
        std::vector<hand_slot> slots;
        std::vector<hand_value> values;
        for (int i = 0; i < nfields; ++i) {
            slots.push_back({i == 0 ? "caller" : "callee", 8});
            values.push_back({0x10000 + i});
        }
        hand_trace t;
        t.probes = {probe_of("func_start", slots), probe_of("func_end", slots), probe_of("other", slots)};
        t.events = {event_of(0, 1, 0, values), event_of(1, 1, 10, values), event_of(2, 1, 20, values)};
        std::string err;
        ASSERT_TRUE(write_hand_trace(d.file("f.xyl"), t, &err)) << err;
        xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("f.xyl").c_str()));
        ASSERT_NE(tf, nullptr);
        for (const char *name : {"func_start", "func_end"}) {
            xylu_probe *p = xylu_probe_by_name(tf, name);
            ASSERT_EQ(xylu_probe_data_field_count(p), nfields + 2) << name;
            EXPECT_STREQ(xylu_probe_data_name_by_index(p, nfields + 1), "Caller_Function");
            EXPECT_STREQ(xylu_probe_data_name_by_index(p, nfields + 2), "Callee_Function");
            EXPECT_EQ(xylu_probe_data_kind_by_index(p, nfields + 1), 14);
            EXPECT_EQ(xylu_probe_data_kind_by_index(p, nfields + 2), 14);
            EXPECT_EQ(xylu_probe_data_index_by_name(p, "Callee_Function"), nfields + 2);
            // Record slots: the real fields at k + 1, the pseudo fields none.
            for (int k = 1; k <= nfields; ++k)
                EXPECT_EQ(p->fields[k - 1].slot, k + 1);
            EXPECT_EQ(p->fields[nfields].slot, -1);
            EXPECT_EQ(p->fields[nfields + 1].slot, -1);
            EXPECT_STREQ(p->fields[nfields].type_name, "function_name");
            const xylu_event *e = xylu_event_by_index(tf, xylu_probe_index(p));
            for (int k = nfields + 1; k <= nfields + 2; ++k) {
                xylu_data_value a{}, b{};
                xylu_event_data(e, k, nullptr, &a);
                xylu_event_data(e, k, nullptr, &b);
                ASSERT_NE(a.str, nullptr);
                EXPECT_STREQ(a.str, "N/A");
                EXPECT_NE(a.str, b.str);   // each call hands out its own copy
                free(a.str);
                free(b.str);
            }
        }
        EXPECT_EQ(xylu_probe_data_field_count(xylu_probe_by_name(tf, "other")), nfields);
        xylu_unload_tracefile(tf);
    }
}

// Counts by probe and thread, a null thread included; several traces stay
// loaded side by side.
TEST(LoadDerived, ProbeThreadCountsAndTwoTracesAtOnce)
{
    temp_dir d;
    hand_trace t;
    t.probes = {probe_of("a"), probe_of("b")};
    t.events = {event_of(0, 1, 0), event_of(1, 2, 1), event_of(0, 1, 2), event_of(0, 2, 3)};
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("c.xyl"), t, &err)) << err;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("c.xyl").c_str()));
    xylu_tracefile *tf2 = xylu_loaded_tracefile(xylu_load_tracefile(d.file("c.xyl").c_str()));
    ASSERT_NE(tf, nullptr);
    ASSERT_NE(tf2, nullptr);
    xylu_probe *a = xylu_probe_by_name(tf, "a"), *b = xylu_probe_by_name(tf, "b");
    xylu_thread *v1 = xylu_thread_by_vid(tf, 1), *v2 = xylu_thread_by_vid(tf, 2);
    EXPECT_EQ(xylu_probethread_event_count(tf, a, v1), 2);
    EXPECT_EQ(xylu_probethread_event_count(tf, a, v2), 1);
    EXPECT_EQ(xylu_probethread_event_count(tf, b, v1), 0);
    EXPECT_EQ(xylu_probethread_event_count(tf, b, v2), 1);
    EXPECT_EQ(xylu_probethread_event_count(tf, a, nullptr), 0);
    xylu_unload_tracefile(tf);
    EXPECT_EQ(xylu_event_count(tf2), 4);
    EXPECT_STREQ(xylu_event_name(xylu_event_last(tf2)), "a");
    xylu_unload_tracefile(tf2);
}

// ---- The parse on several threads ---------------------------------------------------

namespace {

// Everything a trace's tables say, as text.
std::string describe(xylu_tracefile *tf)
{
    std::ostringstream o;
    o << "probes " << xylu_tracefile_probe_count(tf) << " threads " << xylu_tracefile_thread_count(tf)
      << " events " << xylu_tracefile_event_count(tf) << " cpus " << xylu_tracefile_cpu_count(tf)
      << " maxp " << xylu_tracefile_max_events_per_probe(tf) << " maxt "
      << xylu_tracefile_max_events_per_thread(tf) << " maxvid " << xylu_tracefile_max_vid(tf) << " lanes "
      << xylu_tracefile_max_yid(tf) << " elapsed " << ms6(xylu_tracefile_elapsed_time(tf)) << "\n";
    for (int32_t i = 0; i < xylu_tracefile_probe_count(tf); ++i) {
        xylu_probe *p = xylu_probe_by_index(tf, i);
        o << "probe " << xylu_probe_index(p) << " " << xylu_probe_name(p) << " " << xylu_probe_event_count(p);
        for (int32_t k = 1; k <= xylu_probe_data_field_count(p); ++k)
            o << " " << xylu_probe_data_name_by_index(p, k) << ":" << xylu_probe_data_kind_by_index(p, k);
        for (int32_t v = 1; v < xylu_tracefile_thread_count(tf); ++v)
            o << " " << xylu_probethread_event_count(tf, p, xylu_thread_by_vid(tf, v));
        o << "\n";
    }
    xylu_walk_thread_table(tf, [](xylu_thread *t, void *a) {
        auto &os = *static_cast<std::ostringstream *>(a);
        char b[200];
        snprintf(b, sizeof b, "thread %d %d %.9f %.9f %.9f %d %s\n", xylu_thread_vid(t), xylu_thread_yid(t),
                 xylu_thread_start_time(t), xylu_thread_end_time(t), xylu_thread_elapsed_virtual_time(t),
                 xylu_thread_event_count(t), xylu_thread_vid(t) ? xylu_thread_name(t) : "-");
        os << b;
        return 0;
    }, &o);
    xylu_walk_cpu_table(tf, [](int32_t *c, void *a) { *static_cast<std::ostringstream *>(a) << "cpu " << *c << "\n"; return 0; }, &o);
    for (int32_t i = 0; i < xylu_tracefile_event_count(tf); ++i) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        char b[200];
        snprintf(b, sizeof b, "%d %llx %.9f %.9f %d %d %d\n", xylu_event_index(e),
                 (unsigned long long)(xylu_event_record(e) & 0xffffffffu), xylu_event_time(e), xylu_event_virtual_time(e),
                 xylu_event_probe_index(e), xylu_event_vid(e), xylu_event_color_state(e));
        o << b;
    }
    for (int32_t i = 0; i < xylu_pairs_count(); ++i)
        o << "pair " << xylu_pairs_basename(i) << " " << xylu_probe_index(xylu_pairs_probe1(i)) << " "
          << xylu_probe_index(xylu_pairs_probe2(i)) << "\n";
    // The walk from the middle of the trace.
    std::vector<int32_t> seen;
    double mid = xylu_tracefile_elapsed_time(tf) / 2;
    xylu_walk(tf, [](xylu_event *e, void *a) {
        static_cast<std::vector<int32_t> *>(a)->push_back(xylu_event_index(e));
        return 0;
    }, &seen, mid, -1);
    o << "walk " << seen.size() << " from " << (seen.empty() ? -1 : seen[0]) << "\n";
    return o.str();
}

// The result, message and tables of a load in one pass and on threads.
void expect_same_in_both(const std::string &path, const std::string &what)
{
    xylui_set_parse_threads(0, 0);
    load_result one = load_capturing(path);
    xylu_tracefile *a = xylu_loaded_tracefile(one.result);
    std::string da = a ? describe(a) : "";
    for (int threads : {1, 3}) {
        for (int32_t chunk : {1, 2, 7, 64}) {
            xylui_set_parse_threads(threads, chunk);
            load_result many = load_capturing(path);
            xylu_tracefile *b = xylu_loaded_tracefile(many.result);
            EXPECT_EQ(a == nullptr, b == nullptr) << what;
            if (!a) {
                EXPECT_EQ(one.result, many.result) << what;
            }
            EXPECT_EQ(one.err, many.err) << what << " threads " << threads << " chunk " << chunk;
            if (a && b) {
                EXPECT_EQ(da, describe(b)) << what << " threads " << threads << " chunk " << chunk;
            }
            xylu_unload_tracefile(b);
        }
    }
    xylui_set_parse_threads(0, 0);
    xylu_unload_tracefile(a);
}

}  // namespace

TEST(ParallelParse, GivesTheSinglePassTablesForMergedJobs)
{
    temp_dir d;
    struct { const char *name; std::vector<std::string> args; } jobs[] = {
        {"four", {"--seed", "21", "--ranks", "4", "--events", "300"}},
        {"kernel_sched_after", {"--seed", "22", "--ranks", "2", "--events", "200", "--sched-after", "--probes", "kernel"}},
        {"empty_rank", {"--seed", "23", "--ranks", "3", "--events", "100", "--empty-rank", "0"}},
    };
    for (const auto &j : jobs) {
        merged_trace m = merge_job(d.file(j.name), j.args);
        ASSERT_TRUE(m.ok) << m.error;
        expect_same_in_both(m.path, j.name);
    }
}

TEST(ParallelParse, GivesTheSinglePassFailures)
{
    temp_dir d;
    std::vector<std::pair<std::string, hand_trace>> cases;
    for (const broken_case &c : broken_cases())
        cases.push_back({c.name, c.trace});
    // Failures meeting in one file: the first in file order is the one.
    hand_trace t;
    t.probes = {probe_of("a"), probe_of("b"), probe_of("c")};
    for (int i = 0; i < 6; ++i)
        t.events.push_back(event_of(i % 2, 1, i * 10));
    t.events[4].vid = 5;
    t.total_threads = 2;
    t.scalar_record = true;
    cases.push_back({"vid_before_illegal", t});
    hand_trace u = t;
    u.events[4].probe = 2;
    u.total_probes = 1;
    cases.push_back({"probes_before_vid_in_one_event", u});
    hand_trace w = t;
    w.events[2].probe = 2;
    w.total_probes = 1;
    cases.push_back({"probes_before_later_vid", w});
    hand_trace x = t;
    x.events[4].vid = 1;
    x.total_events = 2;
    cases.push_back({"events_before_illegal", x});
    hand_trace z = t;
    z.scalar_record = false;
    z.total_events = 3;   // room for four: event 4 is one too many, and of a bad vid
    cases.push_back({"vid_of_the_event_too_many", z});
    hand_trace z2 = z;
    z2.events[4].vid = 1;
    z2.events[4].probe = 2;
    z2.total_probes = 1;
    cases.push_back({"probe_of_the_event_too_many", z2});
    hand_trace y;
    y.probes = {probe_of("a")};
    for (int i = 0; i < 9; ++i)
        y.events.push_back(event_of(0, 1 + i % 3, i < 5 ? i * 10 : 100 - i));   // times step back
    cases.push_back({"times_step_back", y});
    for (const auto &c : cases) {
        std::string path = d.file(c.first + ".xyl"), err;
        ASSERT_TRUE(write_hand_trace(path, c.second, &err)) << err;
        expect_same_in_both(path, c.first);
    }
}

// ---- A file that changes while it is loaded ------------------------------------------

namespace {

// Every value the queries give of every event, as text (string values
// freed), reading each event's record and schedule from the mapping. What
// the library prints of damaged records is not kept.
std::string read_every_event(xylu_tracefile *tf)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::ostringstream o;
    for (int32_t i = 0; i < xylu_tracefile_event_count(tf); ++i) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        o << xylu_event_name(e) << " " << xylu_event_tid(e) << " " << xylu_event_lwpid(e) << " "
          << xylu_event_pid(e) << " " << xylu_event_cpu(e);
        for (int32_t k = 1; k <= xylu_event_data_field_count(e); ++k) {
            int32_t kind = xylu_event_data_kind_by_index(e, k);
            if (kind < 2 || kind > 14 || kind == 13)
                continue;
            xylu_data_value v;
            memset(&v, 0, sizeof v);
            xylu_event_data(e, k, nullptr, &v);
            if (kind == 14) {
                o << " " << (v.str ? v.str : "<NULL>");
                free(v.str);
            } else {
                o << " " << v.u64;
            }
        }
        o << "\n";
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return o.str();
}

// Writes bytes over path in place, as cp does: the file is opened with
// truncation (the loaded pages past the new end go) and written again.
void overwrite_in_place(const std::string &path, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
}

}  // namespace

// A trace cut short, or overwritten by a shorter or longer file, while it is
// loaded: reading every event goes on without a fault (what lies past the
// new end reads as damaged records) and the trace says that its file
// changed; another trace loaded beside it reads as before. A rewrite of the
// same size is not a change of the trace's (its reads stay in bounds), and
// a file renamed into its place leaves the loaded file as it was.
TEST(LoadChanged, FileCutShortOrOverwrittenWhileLoaded)
{
    temp_dir d;
    merged_trace m = merge_job(d.file("job"), {"--seed", "31", "--ranks", "4", "--events", "3000"});
    ASSERT_TRUE(m.ok) << m.error;
    merged_trace other = merge_job(d.file("other"), {"--seed", "32", "--ranks", "2", "--events", "200"});
    ASSERT_TRUE(other.ok) << other.error;
    const std::string original = read_file(m.path), small = read_file(other.path);
    ASSERT_GT(original.size(), 16 * 4096u);
    ASSERT_LT(small.size(), original.size() / 2);
    std::string same_size = original;
    same_size.replace(original.size() / 2, original.size() / 4, original.substr(0, original.size() / 4));
    std::string longer = small + std::string(original.size(), 'x');

    struct change_case {
        const char *name;
        std::function<void(const std::string &)> change;
        int changed;
    } cases[] = {
        {"cut to 1024 bytes", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 1024), 0); }, 1},
        {"cut to nothing", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }, 1},
        {"shorter file copied over", [&](const std::string &p) { overwrite_in_place(p, small); }, 1},
        {"longer file copied over", [&](const std::string &p) { overwrite_in_place(p, longer); }, 1},
        {"same size rewritten", [&](const std::string &p) { overwrite_in_place(p, same_size); }, 0},
        {"renamed over", [&](const std::string &p) {
             write_file(p + ".new", "short");
             ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
         }, 0},
    };
    xylu_tracefile *beside = xylu_loaded_tracefile(xylu_load_tracefile(other.path.c_str()));
    ASSERT_NE(beside, nullptr);
    const std::string beside_values = read_every_event(beside);
    std::string original_values;
    for (const change_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = d.file("shown.xyl");
        write_file(path, original);
        xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(path.c_str()));
        ASSERT_NE(tf, nullptr);
        const std::string before = read_every_event(tf);
        EXPECT_EQ(xylu_tracefile_changed(tf), 0);
        if (original_values.empty())
            original_values = before;
        EXPECT_EQ(before, original_values);
        c.change(path);
        std::string after = read_every_event(tf);
        EXPECT_EQ(xylu_tracefile_changed(tf), c.changed);
        if (c.name == std::string("renamed over")) {
            EXPECT_EQ(after, before);
        }
        // A second pass reads what the first one found.
        EXPECT_EQ(read_every_event(tf), after);
        EXPECT_EQ(xylu_tracefile_changed(tf), c.changed);
        EXPECT_EQ(read_every_event(beside), beside_values);
        xylu_unload_tracefile(tf);
    }
    // A load after the changes maps the file as it is now.
    write_file(d.file("shown.xyl"), original);
    xylu_tracefile *again = xylu_loaded_tracefile(xylu_load_tracefile(d.file("shown.xyl").c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(xylu_tracefile_changed(again), 0);
    EXPECT_EQ(read_every_event(again), original_values);
    xylu_unload_tracefile(again);
    xylu_unload_tracefile(beside);
}

// A fault outside every loaded trace's mapping still ends the process with
// SIGBUS, as it would without the library.
TEST(LoadChangedDeathTest, OtherFaultsStillEndTheProcess)
{
    temp_dir d;
    std::string path = d.file("plain");
    write_file(path, std::string(3 * 4096, 'a'));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own handler was there before: it reports the fault
    // and ends the process as its options say (exit status 1 or abort).
    auto died_of_the_fault = [](int status) {
        return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 1);
    };
    const char *k_fault_report = "BUS";
#else
    auto died_of_the_fault = [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS; };
    const char *k_fault_report = "";
#endif
    EXPECT_EXIT(
        {
            hand_trace t;
            t.probes = {probe_of("p")};
            t.events = {event_of(0, 1, 0)};
            write_hand_trace(d.file("t.xyl"), t);
            xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("t.xyl").c_str()));
            int fd = open(path.c_str(), O_RDONLY);
            auto *p = static_cast<volatile const char *>(mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0));
            if (truncate(path.c_str(), 0) != 0 || !tf)
                _exit(3);
            char c = p[2 * 4096];
            _exit(c);
        },
        died_of_the_fault, k_fault_report);
}
