// fuzz_xylu_load: loads any bytes as a merged trace (reader and loader
// together) and, when the load succeeds, asks every query (query_all.h) and
// dumps it: no input may end the process or read outside what the library
// owns.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "query_all.h"
#include "xylu_api.h"
#include "xylu_dump.h"
#include "xylu_internal.h"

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
        xylu_queries::query_all(tf, 4096);
        // The text dump reads every value of every event.
        xylu_print_tracefile(tf);
        xylu_unload_tracefile(tf);
    }
    stderr = saved;
    stdout = saved_out;
    if (null_err)
        fclose(null_err);
    close(fd);
    return 0;
}
