// bench_xylgen: how fast xylgen writes per-process traces.
//
//   bench_xylgen [--events N] [--ranks R] [--serial-events N]
//
// Runs xylgen twice into a private folder under TMPDIR (or /var/tmp): once
// for one rank on one core (--serial-events events), once for a job of R
// ranks written in parallel (--events events in all), and prints the
// figures, one a line. The folder is removed afterwards.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench_util.h"

namespace {

// Times xylgen as a child process, from its start to its exit, and turns time and output size into
// rates. For each of the two jobs generate runs the program, has trace_bytes add up the .xyl files
// directly in the job's folder, and deletes that folder before the next job starts. A folder that
// cannot be opened counts as 0 bytes.
long long trace_bytes(const std::string &dir)
{
    long long total = 0;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return 0;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        // The length test also keeps size() - 4 from wrapping below zero on short names.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xyl") == 0) {
            struct stat sb;
            if (stat((dir + "/" + n).c_str(), &sb) == 0)
                total += sb.st_size;
        }
    }
    closedir(d);
    return total;
}

struct figures {
    double seconds;
    long long bytes;
};

// f is filled in only when xylgen exits with status 0.
bool generate(const std::string &dir, long long events, int ranks, bool serial, figures &f)
{
    // The count passed is per rank: 100000000 events in 8 ranks give 12500000 each.
    std::vector<std::string> argv = {XYLGEN_BIN, "-q", "-o", dir, "--ranks", std::to_string(ranks),
                                     "--hosts", std::to_string(ranks > 1 ? 2 : 1), "--events",
                                     std::to_string(events / ranks)};
    if (serial)
        argv.insert(argv.end(), {"--jobs", "1"});
    auto t0 = std::chrono::steady_clock::now();
    int status = bench::run(argv);
    auto t1 = std::chrono::steady_clock::now();
    if (status != 0) {
        std::fprintf(stderr, "bench_xylgen: xylgen failed (%d)\n", status);
        return false;
    }
    // Both times were taken before the folder is scanned and removed, so neither counts.
    f.seconds = bench::seconds(t0, t1);
    f.bytes = trace_bytes(dir);
    bench::run({"/bin/rm", "-rf", "--", dir});
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    long long events = 100000000, serial_events = 5000000;
    int ranks = 8;
    // Options are read in pairs; a last word without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--events"))
            events = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--ranks"))
            ranks = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--serial-events"))
            serial_events = std::atoll(argv[i + 1]);
    }
    // At least one event per rank, and a rank count above zero before anything is divided by it.
    if (events < ranks || ranks < 1 || serial_events < 1) {
        std::fprintf(stderr, "usage: bench_xylgen [--events N] [--ranks R] [--serial-events N]\n");
        return 2;
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/var/tmp") + "/bench_xylgen_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy ending in a null.
    std::vector<char> tmpl(base.begin(), base.end());
    tmpl.push_back('\0');
    if (!mkdtemp(tmpl.data())) {
        std::perror("bench_xylgen: mkdtemp");
        return 1;
    }
    std::string dir = tmpl.data();
    figures s{}, p{};
    // A failed serial run skips the parallel job.
    bool ok = generate(dir + "/serial", serial_events, 1, true, s) &&
              generate(dir + "/job", events / ranks * ranks, ranks, false, p);
    // rmdir removes only an empty folder; generate has already deleted the two below it.
    rmdir(dir.c_str());
    if (!ok)
        return 1;
    // The events really written, after rounding down to whole ranks: 100 events in 8 ranks give
    // 96.
    long long pe = events / ranks * ranks;
    std::printf("xylgen_serial_events_per_s: %.0f events/s\n", double(serial_events) / s.seconds);
    std::printf("xylgen_serial_mb_per_s: %.1f MB/s\n", double(s.bytes) / 1e6 / s.seconds);
    std::printf("xylgen_bytes_per_event: %.2f bytes\n", double(s.bytes) / double(serial_events));
    std::printf("xylgen_job_events: %lld events\n", pe);
    std::printf("xylgen_job_seconds: %.3f s\n", p.seconds);
    std::printf("xylgen_job_events_per_s: %.0f events/s\n", double(pe) / p.seconds);
    std::printf("xylgen_job_mb_per_s: %.1f MB/s\n", double(p.bytes) / 1e6 / p.seconds);
    return 0;
}
