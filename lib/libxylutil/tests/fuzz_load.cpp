// fuzz_xylu_load: loads any bytes as a merged trace (reader and loader
// together) and, when the load succeeds, asks every query of each event:
// no input may end the process or read outside what the library owns.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "xylu_api.h"
#include "xylu_dump.h"
#include "xylu_internal.h"

namespace {

int visit(xylu_event *e, void *arg)
{
    ++*static_cast<int64_t *>(arg);
    (void)xylu_event_cpu(e);
    return 0;
}

void query_all(xylu_tracefile *tf)
{
    int32_t n = xylu_tracefile_event_count(tf);
    for (int32_t i = 0; i < n && i < 4096; ++i) {
        xylu_event *e = xylu_event_by_index(tf, i);
        (void)xylu_event_tid(e);
        (void)xylu_event_lwpid(e);
        (void)xylu_event_pid(e);
        (void)xylu_event_yid(e);
        (void)xylu_kernel_thread_event(e);
        for (int32_t k = 0; k <= xylu_event_data_field_count(e) + 1; ++k) {
            xylu_data_value v{};
            xylu_event_data(e, k, nullptr, &v);
            int32_t kind = xylu_event_data_kind_by_index(e, k);
            (void)xylu_data_key_word(kind, &v);
            if (kind == 14)
                free(v.str);
        }
        (void)xylu_next_event_by_tid(tf, e);
        (void)xylu_prev_event_by_cpu(tf, e);
        (void)xylu_probethread_event_count(tf, xylu_event_probe(e), xylu_event_thread(e));
    }
    for (int32_t p = 0; p < xylu_tracefile_probe_count(tf); ++p) {
        free(xylu_probe_keys(xylu_probe_by_index(tf, p)));
        free(xylu_probe_detail(xylu_probe_by_index(tf, p)));
    }
    int64_t visited = 0;
    xylu_walk(tf, visit, &visited, -1, -1);
    for (int32_t i = 0; i < xylu_pairs_count(); ++i)
        (void)xylu_pairs_basename(i);
    // The text dump and the description read every value of every event.
    xylu_print_tracefile(tf);
    for (int32_t i = 0; i < n && i < 4096; ++i)
        (void)describe_event(tf, xylu_event_by_index(tf, i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The loader takes a path: the bytes go to an in-memory file.
    int fd = memfd_create("fuzz_xylu_load", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != (ssize_t)size) {
        close(fd);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // The library's messages about damaged input are expected; keep them
    // out of the fuzzer's output.
    fflush(stderr);
    FILE *saved = stderr;
    FILE *null_err = fopen("/dev/null", "w");
    if (null_err)
        stderr = null_err;
    FILE *saved_out = stdout;
    if (null_err)
        stdout = null_err;
    // Half the inputs go through the parse on threads, in chunks of three
    // events.
    xylui_set_parse_threads(size > 0 && (data[size - 1] & 1) ? 2 : 0, 3);
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(path));
    if (tf) {
        query_all(tf);
        xylu_unload_tracefile(tf);
    }
    stderr = saved;
    stdout = saved_out;
    if (null_err)
        fclose(null_err);
    close(fd);
    return 0;
}
