// Helpers of the benchmarks: running a program, the folder of this program,
// timing and peak memory, the options and the cache of xylgen jobs that the
// job benchmarks share, and (in bench_util.cpp, library bench_util over
// xylmerge_core) reading such a job's list file and running the merge
// command's loading stages over it.
#ifndef XYL_BENCH_UTIL_H
#define XYL_BENCH_UTIL_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

struct tracelist;

namespace bench {

// The folder of this program ("." when it cannot be told).
inline std::string self_dir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    std::string p(buf);
    return p.substr(0, p.rfind('/'));
}

// Runs args[0] (a path) with args and our environment, after flushing our
// standard output, with its standard output on out_fd when that is not -1;
// its exit status, or -1 when it did not start or exit.
inline int run(std::vector<std::string> args, int out_fd = -1)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    fflush(stdout);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int st;
    if (waitpid(pid, &st, 0) < 0 || !WIFEXITED(st))
        return -1;
    return WEXITSTATUS(st);
}

// Runs a measuring program repeat times and prints each of its figures
// ("name: value unit" lines) at its best over the runs: the highest rate (a
// unit ending in "/s"), the least of any other figure (times, memory). On a
// machine shared with other work, single runs vary widely. The exit status
// of the first run that failed, or 0.
inline int run_best(std::vector<std::string> args, int repeat)
{
    std::vector<std::string> order;
    std::map<std::string, std::pair<double, std::string>> best;
    for (int k = 0; k < repeat; k++) {
        char path[] = "/tmp/bench-figures.XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            return -1;
        unlink(path);
        int rc = run(args, fd);
        if (rc != 0) {
            close(fd);
            return rc;
        }
        std::string text;
        char buf[4096];
        ssize_t got;
        lseek(fd, 0, SEEK_SET);
        while ((got = read(fd, buf, sizeof buf)) > 0)
            text.append(buf, (size_t)got);
        close(fd);
        std::stringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            size_t colon = line.find(": ");
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            double v = std::strtod(line.c_str() + colon + 2, nullptr);
            bool rate = line.size() >= 2 && line.compare(line.size() - 2, 2, "/s") == 0;
            auto it = best.find(name);
            if (it == best.end()) {
                order.push_back(name);
                best[name] = {v, line};
            } else if (rate ? v > it->second.first : v < it->second.first) {
                it->second = {v, line};
            }
        }
    }
    for (const std::string &name : order)
        printf("%s\n", best[name].second.c_str());
    fflush(stdout);
    return 0;
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The merged file of an xylgen job of about n events over ranks ranks, all
// on this machine (seed 1, xylgen_extra appended to its options), made with
// the built xylgen and xylmerge into the folder cache unless it holds it
// already; "" when either program failed, with a line naming who on
// standard error. The job itself is removed once merged.
inline std::string merged_job(const char *xylgen, const char *xylmerge, const std::string &cache,
                              int64_t n, int ranks, const char *who,
                              const std::vector<std::string> &xylgen_extra = {})
{
    std::string name = cache + "/merged_" + std::to_string(n) + "_" + std::to_string(ranks);
    for (const std::string &e : xylgen_extra)
        name += "_" + e;
    name += ".xyl";
    if (exists(name))
        return name;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string job = cache + "/job_" + std::to_string(n);
    std::vector<std::string> gen = {xylgen, "-q", "-o", job, "--ranks", std::to_string(ranks),
                                    "--hosts", "1", "--host-names", host, "--events",
                                    std::to_string(std::max<int64_t>(1, n / ranks)), "--seed", "1"};
    gen.insert(gen.end(), xylgen_extra.begin(), xylgen_extra.end());
    if (run(gen) != 0) {
        fprintf(stderr, "%s: xylgen failed\n", who);
        return "";
    }
    std::string tmp = name + ".tmp";
    int devnull = open("/dev/null", O_WRONLY);
    int rc = run({xylmerge, "-o", tmp, "-f", job + "/trace.list"}, devnull);
    if (devnull >= 0)
        close(devnull);
    run({"/bin/rm", "-rf", "--", job});
    if (rc != 0 || rename(tmp.c_str(), name.c_str()) != 0) {
        fprintf(stderr, "%s: xylmerge failed\n", who);
        return "";
    }
    return name;
}

// Peak resident memory of this process in bytes (VmHWM).
inline int64_t peak_rss()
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

inline double seconds(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// ---------------------------------------------------------------------------
// Jobs generated by xylgen and cached
// ---------------------------------------------------------------------------

// The options of a job benchmark: --events N (in all), --ranks R,... (one
// job each), --cache DIR (default: bench-cache beside this program).
struct job_options {
    int64_t events = 0;  // the benchmark's own default
    std::vector<int> ranks{16, 256};
    std::string cache = self_dir() + "/bench-cache";
    int repeat = 1;  // runs of each measurement (--repeat N): the best is shown
    int child = 0;  // index of --child in argv, 0 when absent
};

// Reads the options into o, which holds the defaults. "--child" followed by
// child_args words ends the reading with o.child set, for the caller to run
// the child. 0, or 2 after the usage message of the program name.
inline int parse_job_options(int argc, char **argv, const char *name, int child_args,
                             job_options &o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--child" && i + child_args < argc) {
            o.child = i;
            return 0;
        }
        if (a == "--events" && i + 1 < argc) {
            o.events = std::strtoll(argv[++i], nullptr, 10);
        } else if (a == "--ranks" && i + 1 < argc) {
            o.ranks.clear();
            std::stringstream rs(argv[++i]);
            std::string r;
            while (std::getline(rs, r, ','))
                o.ranks.push_back(std::atoi(r.c_str()));
        } else if (a == "--cache" && i + 1 < argc) {
            o.cache = argv[++i];
        } else if (a == "--repeat" && i + 1 < argc) {
            o.repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            fprintf(stderr, "usage: %s [--events N] [--ranks R,...] [--cache DIR] [--repeat N]\n",
                    name);
            return 2;
        }
    }
    return 0;
}

#ifdef XYLGEN_BIN
// For each rank count of o (counts below 1 skipped): the job of that many
// ranks, eight to a host, with o.events events in all, in the folder
// <cache>/<prefix>-<ranks>x<events per rank>, generated with seed 17 unless
// the cache holds it; then measure(folder, prefix + ranks). 0, or 1 when
// xylgen or a measurement failed.
template <class F>
int run_cached_jobs(const job_options &o, const std::string &prefix, const char *name,
                    F measure)
{
    mkdir(o.cache.c_str(), 0755);
    for (int r : o.ranks) {
        if (r < 1)
            continue;
        int64_t per_rank = o.events / r > 0 ? o.events / r : 1;
        int hosts = r < 8 ? 1 : r / 8;  // eight ranks to a host
        std::string dir =
            o.cache + "/" + prefix + "-" + std::to_string(r) + "x" + std::to_string(per_rank);
        if (!exists(dir + "/trace.manifest.json")) {
            int rc = run({XYLGEN_BIN, "-q", "-o", dir, "--seed", "17", "--ranks",
                          std::to_string(r), "--hosts", std::to_string(hosts), "--events",
                          std::to_string(per_rank)});
            if (rc != 0) {
                fprintf(stderr, "%s: xylgen failed for %d ranks\n", name, r);
                return 1;
            }
        }
        if (measure(dir, prefix + std::to_string(r)) != 0)
            return 1;
    }
    return 0;
}
#endif

// ---------------------------------------------------------------------------
// Loading a cached job (bench_util.cpp)
// ---------------------------------------------------------------------------

// Reads the list file of the job in dir; input_bytes gets the size of its
// trace files. false after printing the list file's message.
bool read_job_list(const std::string &dir, tracelist &list, int64_t &input_bytes);

// The loading stages of xylmerge over the job's files in place (they are
// not removed): synthetic probes, the clock file, each rank's file with its
// rank and host. Post-processing is the caller's.
void load_job(const tracelist &list);

}  // namespace bench

#endif
