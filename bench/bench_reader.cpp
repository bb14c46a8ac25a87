// bench_reader: how fast the reader walks a trace and reads slots by name.
//
//   bench_reader [--records N] [--file PATH]
//
// The file (default: N = 10,000,000 records in bench_reader_<N>.xyl beside
// the program) is written once with the project's writer and reused while
// it holds the expected number of records. Figures:
//   walk_records_per_s      xyl_get_next_record and xyl_get_kind only
//   read_records_per_s      the walk with five named slot reads and their
//                           getters per record (events: time_delta, arg0,
//                           arg1 and the schedule's tid and time_base;
//                           schedule records: tid, lwpid, pid, time_base,
//                           xyl_tag)
//   named_reads_per_s       the named slot reads of that walk
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sample_trace.h"
#include "xyl.h"

namespace {

constexpr unsigned kSchedEvery = 8;

// Events for a file of at least n records: each event is one record and
// every kSchedEvery-th event adds a schedule record.
uint64_t events_for(uint64_t n) { return n * kSchedEvery / (kSchedEvery + 1) + 1; }

struct Map {
    void *addr = MAP_FAILED;
    size_t size = 0;
    xyl_reader_t reader = nullptr;
};

bool map_file(const std::string &path, Map *m)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size == 0) {
        close(fd);
        return false;
    }
    m->size = size_t(st.st_size);
    m->addr = mmap(nullptr, m->size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (m->addr == MAP_FAILED)
        return false;
    if (xyl_reader_begin(m->addr, m->size, &m->reader) != 0) {
        munmap(m->addr, m->size);
        m->addr = MAP_FAILED;
        return false;
    }
    return true;
}

void unmap(Map *m)
{
    if (m->reader)
        xyl_reader_end(m->reader);
    if (m->addr != MAP_FAILED)
        munmap(m->addr, m->size);
    *m = Map{};
}

uint64_t count_events(xyl_reader_t r)
{
    uint64_t n = 0;
    for (xyl_handle_t h = xyl_get_file_header(r); h; h = xyl_get_next_record(h))
        n += xyl_get_tag_arg(h) != 0;
    return n;
}

// Writes the file in a child: the writer's tag state is process-wide.
bool write_file(const std::string &path, uint64_t events)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::string tmp = path + ".tmp";
        sample_shape shape{events, kSchedEvery, false};
        if (!write_sample_trace(tmp.c_str(), shape) || rename(tmp.c_str(), path.c_str()) != 0)
            _exit(1);
        _exit(0);
    }
    int st = 0;
    return pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv)
{
    uint64_t records = 10000000;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            records = strtoull(argv[++i], nullptr, 10);
        else if (strcmp(argv[i], "--file") == 0 && i + 1 < argc)
            path = argv[++i];
        else {
            fprintf(stderr, "usage: bench_reader [--records N] [--file PATH]\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::string self = argv[0];
        size_t slash = self.rfind('/');
        std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
        path = dir + "/bench_reader_" + std::to_string(records) + ".xyl";
    }
    uint64_t events = events_for(records);
    Map m;
    if (!map_file(path, &m) || count_events(m.reader) != events) {
        unmap(&m);
        auto t0 = std::chrono::steady_clock::now();
        if (!write_file(path, events) || !map_file(path, &m)) {
            fprintf(stderr, "bench_reader: cannot write %s\n", path.c_str());
            return 1;
        }
        printf("write_seconds: %.2f s\n", seconds_since(t0));
    }
    // Bring the file into memory first: the figures are the reader's.
    count_events(m.reader);

    // Each pass runs three times; the best run counts (the machine is shared).
    uint64_t n = 0, kinds = 0, reads = 0, sum = 0;
    double walk = 1e30, read = 1e30;
    for (int run = 0; run < 3; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        n = 0;
        for (xyl_handle_t h = xyl_get_file_header(m.reader); h; h = xyl_get_next_record(h)) {
            kinds += unsigned(xyl_get_kind(h));
            ++n;
        }
        walk = std::min(walk, seconds_since(t0));

        t0 = std::chrono::steady_clock::now();
        reads = 0;
        for (xyl_handle_t h = xyl_get_file_header(m.reader); h; h = xyl_get_next_record(h)) {
            if (xyl_get_kind(h) != XYL_KIND_STRUCT)
                continue;
            xyl_handle_t s = xyl_get_tag_arg(h);
            if (s) {
                sum += uint32_t(xyl_get_int32(xyl_get_slot_named(h, "time_delta")));
                sum += uint32_t(xyl_get_int32(xyl_get_slot_named(h, "arg0")));
                sum += uint64_t(xyl_get_int64(xyl_get_slot_named(h, "arg1")));
                sum += uint32_t(xyl_get_int32(xyl_get_slot_named(s, "tid")));
                sum += uint64_t(xyl_get_int64(xyl_get_slot_named(s, "time_base")));
            } else {
                sum += uint32_t(xyl_get_int32(xyl_get_slot_named(h, "tid")));
                sum += uint32_t(xyl_get_int32(xyl_get_slot_named(h, "lwpid")));
                sum += uint32_t(xyl_get_int32(xyl_get_slot_named(h, "pid")));
                sum += uint64_t(xyl_get_int64(xyl_get_slot_named(h, "time_base")));
                sum += xyl_get_slot_named(h, "xyl_tag") != 0;
            }
            reads += 5;
        }
        read = std::min(read, seconds_since(t0));
    }

    printf("records: %llu records\n", (unsigned long long)n);
    printf("walk_records_per_s: %.0f records/s\n", double(n) / walk);
    printf("read_records_per_s: %.0f records/s\n", double(n) / read);
    printf("named_reads_per_s: %.0f reads/s\n", double(reads) / read);
    if (kinds == 0 || sum == 42)
        printf("checksum: %llu\n", (unsigned long long)sum);
    unmap(&m);
    return 0;
}
