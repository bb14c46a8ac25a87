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

    auto t0 = std::chrono::steady_clock::now();
    add_synthetic_probes();
    if (!list.clockfile.empty())
        clock_open_file(list.clockfile.c_str());
    for (size_t r = 0; r < list.entries.size(); r++) {
        clock_set_rank((int)r);
        table_set_host(entry_host(list.entries[r]).c_str());
        load_one_tracefile(list.entries[r].substr(list.entries[r].find(':') + 1).c_str());
    }
    auto t1 = std::chrono::steady_clock::now();
    int64_t events = get_table_size(TABLE_EVENTS) + get_table_size(TABLE_SYNTHETIC_EVENTS);
    ignore_rank = 1;
    post_process_tracefile();
    ignore_rank = 0;
    auto t2 = std::chrono::steady_clock::now();
    int64_t peak = s_peak_rss();
    if (!s_check_tables()) {
        fprintf(stderr, "bench_load: %s: the post-processed event table is not in order\n",
                dir.c_str());
        return 1;
    }

    double load_s = s_seconds(t0, t1), post_s = s_seconds(t1, t2);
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
    int64_t events = 10000000;
    std::vector<int> ranks{16, 256};
    std::string cache = s_self_dir() + "/bench-cache";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--child" && i + 2 < argc)
            return s_child(argv[i + 1], argv[i + 2]);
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
            fprintf(stderr, "usage: bench_load [--events N] [--ranks R,...] [--cache DIR]\n");
            return 2;
        }
    }
    mkdir(cache.c_str(), 0755);
    for (int r : ranks) {
        if (r < 1)
            continue;
        int64_t per_rank = events / r > 0 ? events / r : 1;
        int hosts = r < 8 ? 1 : r / 8;  // eight ranks to a host
        std::string dir = cache + "/load-" + std::to_string(r) + "x" + std::to_string(per_rank);
        if (!s_exists(dir + "/trace.manifest.json")) {
            int rc = s_run({XYLGEN_BIN, "-q", "-o", dir, "--seed", "17", "--ranks",
                            std::to_string(r), "--hosts", std::to_string(hosts), "--events",
                            std::to_string(per_rank)});
            if (rc != 0) {
                fprintf(stderr, "bench_load: xylgen failed for %d ranks\n", r);
                return 1;
            }
        }
        if (s_run({s_self_dir() + "/bench_load", "--child", dir, "load" + std::to_string(r)}) != 0)
            return 1;
    }
    return 0;
}
