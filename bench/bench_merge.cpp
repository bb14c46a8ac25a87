// bench_merge: the merge command end to end on a job's per-process trace
// files: loading, post-processing and writing the merged file, then the same
// run with the -p dump to /dev/null. For jobs of 16 and of 256 ranks with
// sixteen million events in all: events merged per second, dump lines per
// second, and peak memory per event less the mapped input.
//
// The jobs are generated once with xylgen into a cache folder and reused.
// Each run happens in a child process of its own, which calls the merge
// command's stages in the order main calls them, but leaves the input files
// in place (xylmerge would remove them once the merged file is written), so
// that the cached job serves every run.
//
//   bench_merge                           both jobs, 16 million events each
//   bench_merge --events N --ranks R,...  other sizes
//   bench_merge --cache DIR               cache folder (default: bench-cache
//                                         beside this program)
//   bench_merge --repeat N                runs of each measurement, the best
//                                         shown (default 3)
//   bench_merge --child DIR TAG PRINT     one run over the job in DIR (internal)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "main.h"
#include "print.h"
#include "scan.h"
#include "table.h"

namespace {

// One run over the job in dir: the stages of xylmerge's main, timed.
int s_child(const std::string &dir, const std::string &tag, bool print)
{
    tracelist list;
    int64_t input_bytes;
    if (!bench::read_job_list(dir, list, input_bytes))
        return 1;
    std::string out_path = dir + "/merged.xyl";
    g_cmdname = "bench_merge";
    g_outfilename = out_path.c_str();
    g_print = 0;
    // The dump goes to /dev/null; the figures to the saved standard output.
    int figures = dup(1);
    if (print) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }

    auto t0 = std::chrono::steady_clock::now();
    bench::load_job(list);
    ignore_rank = 1;
    post_process_tracefile();
    ignore_rank = 0;
    auto t1 = std::chrono::steady_clock::now();
    generate_output_file();
    auto t2 = std::chrono::steady_clock::now();
    int64_t lines = 0;
    if (print) {
        print_dump();
        lines = get_table_size(TABLE_EVENTS);
    }
    auto t3 = std::chrono::steady_clock::now();
    int64_t peak = bench::peak_rss();
    int64_t events = get_table_size(TABLE_EVENTS);
    struct stat st;
    int64_t out_bytes = stat(out_path.c_str(), &st) == 0 ? (int64_t)st.st_size : 0;
    unlink(out_path.c_str());

    FILE *f = fdopen(figures, "w");
    double n = events > 0 ? (double)events : 1.0;
    double load_s = bench::seconds(t0, t1), write_s = bench::seconds(t1, t2);
    if (!print) {
        fprintf(f, "%s_ranks: %zu ranks\n", tag.c_str(), list.entries.size());
        fprintf(f, "%s_events: %lld events\n", tag.c_str(), (long long)events);
        fprintf(f, "%s_load_rate: %.0f events/s\n", tag.c_str(), n / load_s);
        fprintf(f, "%s_write_rate: %.0f events/s\n", tag.c_str(), n / write_s);
        fprintf(f, "%s_merge_rate: %.0f events/s\n", tag.c_str(), n / (load_s + write_s));
        fprintf(f, "%s_merge_time: %.3f s\n", tag.c_str(), load_s + write_s);
        fprintf(f, "%s_input: %.1f bytes/event\n", tag.c_str(), (double)input_bytes / n);
        fprintf(f, "%s_output: %.1f bytes/event\n", tag.c_str(), (double)out_bytes / n);
        fprintf(f, "%s_peak_memory: %.1f bytes/event\n", tag.c_str(),
                (double)(peak - input_bytes) / n);
    } else {
        double dump_s = bench::seconds(t2, t3);
        fprintf(f, "%s_print_merge_rate: %.0f events/s\n", tag.c_str(),
                n / (load_s + write_s + dump_s));
        fprintf(f, "%s_dump_rate: %.0f lines/s\n", tag.c_str(),
                (double)(lines > 0 ? lines : 1) / dump_s);
    }
    fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    bench::job_options o;
    o.events = 16000000;
    o.repeat = 3;
    if (int rc = bench::parse_job_options(argc, argv, "bench_merge", 3, o))
        return rc;
    if (o.child)
        return s_child(argv[o.child + 1], argv[o.child + 2], std::atoi(argv[o.child + 3]) != 0);
    std::string self = bench::self_dir() + "/bench_merge";
    return bench::run_cached_jobs(o, "merge", "bench_merge",
                                  [&](const std::string &dir, const std::string &tag) {
                                      return bench::run_best({self, "--child", dir, tag, "0"},
                                                             o.repeat) != 0 ||
                                             bench::run_best({self, "--child", dir, tag, "1"},
                                                             o.repeat) != 0;
                                  });
}
