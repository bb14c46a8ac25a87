// bench_load: loading and post-processing a job's per-process trace files,
// as xylmerge does before it writes the merged file. For jobs of 16 and of
// 256 ranks with ten million events in all: events loaded and post-processed
// per second, and peak memory per event less the mapped input.
//
// The jobs are generated once with xylgen into a cache folder and reused.
// Each job is measured in a child process of its own, so that its peak
// memory is its own.
//
//   bench_load                        both jobs, ten million events each
//   bench_load --events N --ranks R,..  other sizes
//   bench_load --cache DIR            cache folder (default: bench-cache
//                                     beside this program)
//   bench_load --child DIR            measure the job in DIR (internal)
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_util.h"
#include "main.h"
#include "scan.h"
#include "table.h"

namespace {

// What post-processing promises of the event table: in time order, every
// event with its index, probe, thread and vid. A figure of a broken merge
// is no figure.
bool s_check_tables()
{
    int n = get_table_size(TABLE_EVENTS);
    for (int i = 0; i < n; i++) {
        const event_rec *e = get_event_by_index(i);
        if (e->index != i || !e->probe || !e->thread || e->vid < 1)
            return false;
        if (i > 0 && get_event_by_index(i - 1)->time > e->time)
            return false;
    }
    return true;
}

// Measures one job: the loading stages over its files in place.
int s_child(const std::string &dir, const std::string &tag)
{
    tracelist list;
    int64_t input_bytes;
    if (!bench::read_job_list(dir, list, input_bytes))
        return 1;

    auto t0 = std::chrono::steady_clock::now();
    bench::load_job(list);
    auto t1 = std::chrono::steady_clock::now();
    int64_t events = get_table_size(TABLE_EVENTS) + get_table_size(TABLE_SYNTHETIC_EVENTS);
    ignore_rank = 1;
    post_process_tracefile();
    ignore_rank = 0;
    auto t2 = std::chrono::steady_clock::now();
    int64_t peak = bench::peak_rss();
    if (!s_check_tables()) {
        fprintf(stderr, "bench_load: %s: the post-processed event table is not in order\n",
                dir.c_str());
        return 1;
    }

    double load_s = bench::seconds(t0, t1), post_s = bench::seconds(t1, t2);
    double n = events > 0 ? (double)events : 1.0;
    printf("%s_ranks: %zu ranks\n", tag.c_str(), list.entries.size());
    printf("%s_events: %lld events\n", tag.c_str(), (long long)events);
    printf("%s_load_rate: %.0f events/s\n", tag.c_str(), n / load_s);
    printf("%s_post_rate: %.0f events/s\n", tag.c_str(), n / post_s);
    printf("%s_total_rate: %.0f events/s\n", tag.c_str(), n / (load_s + post_s));
    printf("%s_input: %.1f bytes/event\n", tag.c_str(), (double)input_bytes / n);
    printf("%s_peak_memory: %.1f bytes/event\n", tag.c_str(), (double)(peak - input_bytes) / n);
    fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    bench::job_options o;
    o.events = 10000000;
    if (int rc = bench::parse_job_options(argc, argv, "bench_load", 2, o))
        return rc;
    if (o.child)
        return s_child(argv[o.child + 1], argv[o.child + 2]);
    std::string self = bench::self_dir() + "/bench_load";
    return bench::run_cached_jobs(o, "load", "bench_load",
                                  [&](const std::string &dir, const std::string &tag) {
                                      return bench::run({self, "--child", dir, tag});
                                  });
}
