// bench_xylu: the trace-access library's text dump and function names.
//
//   xyludump_lines: lines per second of xyludump (load and dump) to /dev/null
//   dump_lines:     lines per second of the dump alone, in this process
//   elfsym_load:    seconds to read the symbols of an ELF32 file of N functions
//   elfsym_lookups: names looked up per second for the trace's func_start and
//                   func_end addresses, in event order
//
// Options: --events N (default 10 million, in 4 ranks), --functions N
// (default 100 000), --cache DIR (default bench-cache beside the program).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "elf_fixture.h"
#include "xylu_api.h"
#include "xylu_dump.h"
#include "xylu_elfsym.h"

using clk = std::chrono::steady_clock;

static std::string s_hostname()
{
    char h[256] = {};
    gethostname(h, sizeof h - 1);
    return h;
}

// The merged trace of the job, made unless the cache holds it.
static std::string s_merged(const std::string &cache, int64_t events)
{
    mkdir(cache.c_str(), 0755);
    int ranks = 4;
    int64_t per_rank = events / ranks > 0 ? events / ranks : 1;
    std::string out = cache + "/xylu-" + std::to_string(ranks) + "x" + std::to_string(per_rank) + ".xyl";
    if (bench::exists(out))
        return out;
    std::string job = out + ".job";
    if (bench::run({XYLGEN_BIN, "-q", "-o", job, "--seed", "17", "--ranks", std::to_string(ranks),
                    "--hosts", "1", "--host-names", s_hostname(), "--events", std::to_string(per_rank)}) != 0)
        return "";
    int quiet = open("/dev/null", O_WRONLY);
    int rc = bench::run({XYLMERGE_BIN, "-s", "-o", out, "-f", job + "/trace.list"}, quiet);
    close(quiet);
    bench::run({"/bin/rm", "-rf", "--", job});
    return rc == 0 ? out : "";
}

int main(int argc, char **argv)
{
    int64_t events = 10000000, functions = 100000;
    std::string cache = bench::self_dir() + "/bench-cache";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--events" && i + 1 < argc)
            events = std::strtoll(argv[++i], nullptr, 10);
        else if (a == "--functions" && i + 1 < argc)
            functions = std::strtoll(argv[++i], nullptr, 10);
        else if (a == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else {
            fprintf(stderr, "usage: bench_xylu [--events N] [--functions N] [--cache DIR]\n");
            return 2;
        }
    }
    std::string trace = s_merged(cache, events);
    if (trace.empty()) {
        fprintf(stderr, "bench_xylu: the merged trace could not be made\n");
        return 1;
    }

    // xyludump as a user runs it.
    int null = open("/dev/null", O_WRONLY);
    auto t0 = clk::now();
    if (bench::run({XYLUDUMP_BIN, trace}, null) != 0) {
        fprintf(stderr, "bench_xylu: xyludump failed\n");
        return 1;
    }
    double whole = bench::seconds(t0, clk::now());

    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(trace.c_str()));
    if (!tf) {
        fprintf(stderr, "bench_xylu: %s does not load\n", trace.c_str());
        return 1;
    }
    int32_t n = xylu_tracefile_event_count(tf);
    int64_t lines = (int64_t)n + xylu_tracefile_probe_count(tf) + xylu_tracefile_thread_count(tf) + 5;
    for (int32_t i = 0; i < xylu_tracefile_probe_count(tf); i++)
        lines += xylu_probe_data_field_count(xylu_probe_by_index(tf, i)) + 1;
    fflush(stdout);
    int saved = dup(1);
    dup2(null, 1);
    t0 = clk::now();
    xylu_print_tracefile(tf);
    double dump = bench::seconds(t0, clk::now());
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    printf("xyludump_lines: %.0f lines/s\n", (double)lines / whole);
    printf("dump_lines: %.0f lines/s\n", (double)lines / dump);

    // The symbols of a generated ELF32 file of that many functions.
    char dir[] = "/tmp/bench_xylu.XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    elffx::elf_desc s;
    for (int64_t i = 0; i < functions; i++)
        s.syms.push_back({"function_" + std::to_string(i), (uint32_t)(0x10000 + 0x40 * (uint64_t)i), 0x30});
    std::string big = std::string(dir) + "/big";
    elffx::elf_desc exe;
    for (const elffx::func &f : elffx::exe_funcs())
        exe.syms.push_back({f.name, f.addr, f.size});
    std::string small = std::string(dir) + "/exe";
    if (!elffx::write_bytes(big, elffx::make_elf32(s)) || !elffx::write_bytes(small, elffx::make_elf32(exe)))
        return 1;
    elfsym_table t = {0, nullptr};
    t0 = clk::now();
    int rc = xylui_elfsym_load_table(&t, big.c_str(), nullptr);
    double load = bench::seconds(t0, clk::now());
    if (rc != 0 || t.count != functions) {
        fprintf(stderr, "bench_xylu: the symbols did not load (%d, %d)\n", rc, t.count);
        return 1;
    }
    xylui_elfsym_free_table(&t);
    unlink(big.c_str());
    printf("elfsym_load: %.4f s\n", load);

    // The trace's own addresses, in event order, looked up in the program's
    // table.
    xylui_elfsym_load(tf, small.c_str(), nullptr);
    unlink(small.c_str());
    rmdir(dir);
    std::vector<uint32_t> addrs;
    for (int32_t i = 0; i < n; i++) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        const char *name = xylu_event_name(e);
        if (strcmp(name, "func_start") != 0 && strcmp(name, "func_end") != 0)
            continue;
        for (int32_t k = 1; k <= 2; k++) {
            xylu_data_value v;
            memset(&v, 0, sizeof v);
            xylu_event_data(e, k, nullptr, &v);
            addrs.push_back(v.u32);
        }
    }
    if (addrs.empty()) {
        fprintf(stderr, "bench_xylu: the trace has no func_start or func_end event\n");
        return 1;
    }
    size_t found = 0, done = 0;
    t0 = clk::now();
    double spent = 0;
    do {
        for (uint32_t a : addrs)
            found += xylui_elfsym_lookup(tf, a)[0] != 'N';
        done += addrs.size();
        spent = bench::seconds(t0, clk::now());
    } while (spent < 0.3);
    printf("elfsym_lookups: %.0f lookups/s\n", (double)done / spent);
    if (found == 0)
        fprintf(stderr, "bench_xylu: no address was named\n");
    xylu_unload_tracefile(tf);
    return 0;
}
