// bench_dsu: datasets of a merged trace of ten million events.
//
// Two traces, cached in a folder (default: bench-cache beside this program):
//   - a xylgen job of 16 ranks merged by xylmerge: func_start/func_end,
//     matched by callee per thread, give about a million intervals;
//   - a file written with the trace-file writer of the same size and the
//     same share of func_start/func_end events, whose "caller" field takes
//     100 000 distinct values (no xylgen field has that many).
// For each: the build time of the interval dataset, the bytes it keeps per
// activity, and the times of the summaries by thread and by a field. Each
// time is the best of --repeat runs (default 3).
//
//   bench_dsu [--events N] [--repeat N] [--cache DIR] [--only xylgen|writer]
#include <malloc.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dsu_api.h"
#include "fixture.h"

namespace {

namespace fx = xylu_fixture;

struct options {
    int64_t events = 10000000;
    int repeat = 3;
    std::string cache = bench::self_dir() + "/bench-cache";
    std::string only;  // "xylgen" or "writer": that trace alone
};

// The caller field's distinct values in the writer-made trace.
constexpr int k_callers = 100000;

// The writer-made trace: 64 threads that run in turns of 16 events, each
// with a call stack of at most four calls; a fifth of the events are
// func_start/func_end, the rest "tick" events without slots. Interval j has caller j * 7919 mod 100000, so that
// the callers of 100 000 or more intervals take every value.
bool s_write_hand_trace(const std::string &path, int64_t events)
{
    fx::hand_trace t;
    t.probes.push_back({"func_start", "name func_start;slots caller,callee;keys user,func;file prof.c;line 40",
                        {{"caller", 8}, {"callee", 8}}});
    t.probes.push_back({"func_end", "name func_end;slots caller,callee;keys user,func;file prof.c;line 58",
                        {{"caller", 8}, {"callee", 8}}});
    t.probes.push_back({"tick", "name tick;slots ;keys user;file tick.c;line 3", {}});
    const int threads = 64;
    struct call { uint32_t caller, callee; };
    std::vector<std::vector<call>> stacks(threads);
    uint64_t rng = 0x9e3779b97f4a7c15ull;
    auto next = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 7;
        rng ^= rng << 17;
        return rng;
    };
    t.events.reserve((size_t)events);
    int64_t intervals = 0;
    for (int64_t i = 0; i < events; i++) {
        int vid = 1 + (int)((i / 16) % threads);
        fx::hand_event e = fx::event_of(2, vid, 1000000 + i * 1000);
        e.tid = 1;
        e.pid = 2000 + vid;
        if (i % 5 == 0) {
            std::vector<call> &s = stacks[(size_t)vid - 1];
            bool start = s.empty() || (s.size() < 4 && next() % 100 < 50);
            if (start) {
                call c{(uint32_t)((intervals++ * 7919) % k_callers), (uint32_t)(next() % 500)};
                s.push_back(c);
                e.probe = 0;
                e.values = {fx::hand_value((int64_t)c.caller), fx::hand_value((int64_t)c.callee)};
            } else {
                call c = s.back();
                s.pop_back();
                e.probe = 1;
                e.values = {fx::hand_value((int64_t)c.caller), fx::hand_value((int64_t)c.callee)};
            }
        }
        t.events.push_back(std::move(e));
    }
    std::string err;
    if (!fx::write_hand_trace(path, t, &err)) {
        fprintf(stderr, "bench_dsu: %s\n", err.c_str());
        return false;
    }
    return true;
}

// The merged xylgen job of about `events` events, cached as path.
bool s_merge_xylgen(const std::string &dir, const std::string &path, int64_t events)
{
    if (bench::exists(path))
        return true;
    int ranks = events >= 160000 ? 16 : 2;
    std::string work = dir + ".work";
    mkdir(work.c_str(), 0755);
    fx::merged_trace m = fx::merge_job(work, {"--seed", "17", "--ranks", std::to_string(ranks),
                                              "--events", std::to_string(events / ranks)});
    if (!m.ok) {
        fprintf(stderr, "bench_dsu: %s\n", m.error.c_str());
        return false;
    }
    int rc = rename(m.path.c_str(), path.c_str());
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return rc == 0;
}

size_t s_heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

double s_best_summary(dsu_dataset_s *ds, int repeat, int which, int field, int *rows)
{
    double best = 1e30;
    for (int r = 0; r < repeat; r++) {
        dsu_summary_entry *out = nullptr;
        auto t0 = std::chrono::steady_clock::now();
        int rc = dsu_make_interval_dataset_summary(ds, &out, rows, which, field);
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0)
            return -1;
        free(out);
        best = std::min(best, bench::seconds(t0, t1));
    }
    return best;
}

// Measures one trace; the field summary keys by `field` of the start event.
int s_measure(const std::string &tag, const std::string &path, const char *field, int repeat)
{
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(path.c_str()));
    if (!tf) {
        fprintf(stderr, "bench_dsu: cannot load %s\n", path.c_str());
        return 1;
    }
    double best = 1e30;
    dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
    size_t kept = 0;
    for (int r = 0; r < repeat; r++) {
        if (ds) {
            dsu_ds_delete_dataset(ds);
            dsu_ds_delete_dataset(ds2);
        }
        malloc_trim(0);
        size_t before = s_heap_in_use();
        auto t0 = std::chrono::steady_clock::now();
        int rc = dsu_make_simple_interval_dataset_nests(tf, "func_start", "", "callee", "func_end",
                                                        "", "callee", &ds, &ds2, 0, 1);
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            fprintf(stderr, "bench_dsu: %s: no func_start/func_end probes\n", path.c_str());
            return 1;
        }
        kept = s_heap_in_use() - before;
        best = std::min(best, bench::seconds(t0, t1));
    }
    // The same pairing without the match field (per thread alone): the
    // share of the build that reads the field from the file.
    double plain = 1e30;
    for (int r = 0; r < repeat; r++) {
        dsu_dataset_s *p = nullptr, *p2 = nullptr;
        auto t0 = std::chrono::steady_clock::now();
        dsu_make_simple_interval_dataset_nests(tf, "func_start", "", "", "func_end", "", "", &p,
                                               &p2, 0, 1);
        auto t1 = std::chrono::steady_clock::now();
        plain = std::min(plain, bench::seconds(t0, t1));
        dsu_ds_delete_dataset(p);
        dsu_ds_delete_dataset(p2);
    }
    int events = xylu_tracefile_event_count(tf);
    int acts = dsu_ds_act_get_count(ds) + dsu_ds_act_get_count(ds2);
    printf("dsu_%s_events: %d events\n", tag.c_str(), events);
    printf("dsu_%s_intervals: %d intervals\n", tag.c_str(), dsu_ds_act_get_count(ds));
    printf("dsu_%s_build: %.3f s\n", tag.c_str(), best);
    printf("dsu_%s_build_per_event: %.1f ns\n", tag.c_str(), best * 1e9 / (events ? events : 1));
    printf("dsu_%s_build_without_field: %.3f s\n", tag.c_str(), plain);
    printf("dsu_%s_bytes_per_activity: %.1f B\n", tag.c_str(), (double)kept / (acts ? acts : 1));

    int rows = 0;
    double by_thread = s_best_summary(ds, repeat, -1, 0, &rows);
    printf("dsu_%s_summary_by_thread: %.4f s\n", tag.c_str(), by_thread);
    printf("dsu_%s_summary_by_thread_rows: %d rows\n", tag.c_str(), rows);
    int k = xylu_probe_data_index_by_name(xylu_probe_by_name(tf, "func_start"), field);
    double by_field = s_best_summary(ds, repeat, 0, k, &rows);
    printf("dsu_%s_summary_by_%s: %.4f s\n", tag.c_str(), field, by_field);
    printf("dsu_%s_summary_by_%s_rows: %d rows\n", tag.c_str(), field, rows);
    fflush(stdout);
    dsu_ds_delete_dataset(ds);
    dsu_ds_delete_dataset(ds2);
    xylu_unload_tracefile(tf);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--events" && i + 1 < argc)
            o.events = std::max<int64_t>(1000, std::strtoll(argv[++i], nullptr, 10));
        else if (a == "--repeat" && i + 1 < argc)
            o.repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--cache" && i + 1 < argc)
            o.cache = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else {
            fprintf(stderr, "usage: bench_dsu [--events N] [--repeat N] [--cache DIR] [--only xylgen|writer]\n");
            return 2;
        }
    }
    // The fixture finds xylgen and xylmerge in the build tree.
    setenv("XYL_BINARY_DIR", XYL_BUILD_DIR, 0);
    mkdir(o.cache.c_str(), 0755);

    std::string n = std::to_string(o.events);
    std::string job = o.cache + "/dsu-xylgen-" + n;
    std::string job_file = job + ".xyl";
    if (o.only != "writer") {
        if (!s_merge_xylgen(job, job_file, o.events))
            return 1;
        if (s_measure("xylgen", job_file, "caller", o.repeat) != 0)
            return 1;
    }
    if (o.only == "xylgen")
        return 0;

    std::string hand = o.cache + "/dsu-writer-turns-" + n + ".xyl";
    if (!bench::exists(hand) && !s_write_hand_trace(hand, o.events))
        return 1;
    return s_measure("writer", hand, "caller", o.repeat);
}
