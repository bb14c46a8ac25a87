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
//   bench_merge --child DIR TAG PRINT     one run over the job in DIR (internal)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clock.h"
#include "main.h"
#include "print.h"
#include "scan.h"
#include "table.h"

extern char **environ;

namespace {

std::string s_self_dir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    std::string p(buf);
    return p.substr(0, p.rfind('/'));
}

int s_run(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    fflush(stdout);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int st;
    if (waitpid(pid, &st, 0) < 0 || !WIFEXITED(st))
        return -1;
    return WEXITSTATUS(st);
}

bool s_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Peak resident memory in bytes (VmHWM).
int64_t s_peak_rss()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoll(line.c_str() + 6, nullptr, 10) * 1024;
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (int64_t)ru.ru_maxrss * 1024;
}

double s_seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One run over the job in dir: the stages of xylmerge's main, timed.
int s_child(const std::string &dir, const std::string &tag, bool print)
{
    std::string list_path = dir + "/trace.list";
    std::ifstream in(list_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    tracelist list;
    std::string err;
    if (parse_tracefile_list(data.data(), data.size(), list_path.c_str(), list, err) != 0) {
        fprintf(stderr, "%s", err.c_str());
        return 1;
    }
    int64_t input_bytes = 0;
    for (const std::string &e : list.entries) {
        struct stat st;
        if (stat(e.substr(e.find(':') + 1).c_str(), &st) == 0)
            input_bytes += st.st_size;
    }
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
    add_synthetic_probes();
    if (!list.clockfile.empty())
        clock_open_file(list.clockfile.c_str());
    for (size_t r = 0; r < list.entries.size(); r++) {
        clock_set_rank((int)r);
        table_set_host(entry_host(list.entries[r]).c_str());
        load_one_tracefile(list.entries[r].substr(list.entries[r].find(':') + 1).c_str());
    }
    ignore_rank = 1;
    post_process_tracefile();
    ignore_rank = 0;
    auto t1 = std::chrono::steady_clock::now();
    generate_output_file();
    auto t2 = std::chrono::steady_clock::now();
    int64_t lines = 0;
    if (print) {
        printf("\nPROBES:\n");
        walk_probe_table(print_probe, nullptr);
        printf("THREADS:\n");
        walk_thread_table(print_thread, nullptr);
        printf("\nEVENTS:\n");
        print_header();
        print_events();
        fflush(stdout);
        lines = get_table_size(TABLE_EVENTS);
    }
    auto t3 = std::chrono::steady_clock::now();
    int64_t peak = s_peak_rss();
    int64_t events = get_table_size(TABLE_EVENTS);
    struct stat st;
    int64_t out_bytes = stat(out_path.c_str(), &st) == 0 ? (int64_t)st.st_size : 0;
    unlink(out_path.c_str());

    FILE *f = fdopen(figures, "w");
    double n = events > 0 ? (double)events : 1.0;
    double load_s = s_seconds(t0, t1), write_s = s_seconds(t1, t2);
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
        double dump_s = s_seconds(t2, t3);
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
    int64_t events = 16000000;
    std::vector<int> ranks{16, 256};
    std::string cache = s_self_dir() + "/bench-cache";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--child" && i + 3 < argc)
            return s_child(argv[i + 1], argv[i + 2], std::atoi(argv[i + 3]) != 0);
        if (a == "--events" && i + 1 < argc) {
            events = std::strtoll(argv[++i], nullptr, 10);
        } else if (a == "--ranks" && i + 1 < argc) {
            ranks.clear();
            std::stringstream rs(argv[++i]);
            std::string r;
            while (std::getline(rs, r, ','))
                ranks.push_back(std::atoi(r.c_str()));
        } else if (a == "--cache" && i + 1 < argc) {
            cache = argv[++i];
        } else {
            fprintf(stderr, "usage: bench_merge [--events N] [--ranks R,...] [--cache DIR]\n");
            return 2;
        }
    }
    mkdir(cache.c_str(), 0755);
    for (int r : ranks) {
        if (r < 1)
            continue;
        int64_t per_rank = events / r > 0 ? events / r : 1;
        int hosts = r < 8 ? 1 : r / 8;  // eight ranks to a host
        std::string dir = cache + "/merge-" + std::to_string(r) + "x" + std::to_string(per_rank);
        if (!s_exists(dir + "/trace.manifest.json")) {
            int rc = s_run({XYLGEN_BIN, "-q", "-o", dir, "--seed", "17", "--ranks",
                            std::to_string(r), "--hosts", std::to_string(hosts), "--events",
                            std::to_string(per_rank)});
            if (rc != 0) {
                fprintf(stderr, "bench_merge: xylgen failed for %d ranks\n", r);
                return 1;
            }
        }
        std::string tag = "merge" + std::to_string(r);
        if (s_run({s_self_dir() + "/bench_merge", "--child", dir, tag, "0"}) != 0 ||
            s_run({s_self_dir() + "/bench_merge", "--child", dir, tag, "1"}) != 0)
            return 1;
    }
    return 0;
}
