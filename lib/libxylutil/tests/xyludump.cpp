// xyludump: loads a merged trace with libxylutil and prints what it loaded.
//
//   xyludump [-f] [-q] [-e executable] [-l linkmap] trace.xyl
//
// Without -f: the library's dump (xylu_print_tracefile). With -f: one line
// per event, "<index> <probe>" and then " <field>=<value>" for every data
// field as xylu_event_data gives it, the pseudo fields included. With -q,
// then every query of the library over the trace (query_all.h) and a line
// "queries: <sum>". -e and -l load function names first
// (xylu_elfsym_load). Exit status: 0, 1 when the trace does not load, 2
// for a usage error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "query_all.h"
#include "xylu_api.h"
#include "xylu_dump.h"
#include "xylu_elfsym.h"

static void print_fields(xylu_tracefile *tf)
{
    int32_t n = xylu_tracefile_event_count(tf);
    for (int32_t i = 0; i < n; i++) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        printf("%d %s", xylu_event_index(e), xylu_event_name(e));
        int32_t count = xylu_event_data_field_count(e);
        for (int32_t k = 1; k <= count; k++) {
            xylu_data_value v;
            memset(&v, 0, sizeof v);
            xylu_event_data(e, k, nullptr, &v);
            printf(" %s=", xylu_event_data_name_by_index(e, k));
            switch (xylu_event_data_kind_by_index(e, k)) {
            case 2: printf("%c", v.c); break;
            case 3: case 4: case 5: printf("%d", v.i32); break;
            case 6: case 7: case 8: printf("%u", v.u32); break;
            case 9: printf("%lld", (long long)v.i64); break;
            case 10: printf("%llu", (unsigned long long)v.u64); break;
            case 11: printf("%f", (double)v.f32); break;
            case 12: printf("%f", v.f64); break;
            case 14:
                printf("%s", v.str ? v.str : "(null)");
                free(v.str);
                break;
            default: printf("?"); break;
            }
        }
        putchar('\n');
    }
}

int main(int argc, char **argv)
{
    bool fields = false, queries = false;
    const char *exe = nullptr, *linkmap = nullptr;
    int c;
    while ((c = getopt(argc, argv, "fqe:l:")) != -1) {
        switch (c) {
        case 'f': fields = true; break;
        case 'q': queries = true; break;
        case 'e': exe = optarg; break;
        case 'l': linkmap = optarg; break;
        default:
            fprintf(stderr, "usage: xyludump [-f] [-q] [-e executable] [-l linkmap] trace.xyl\n");
            return 2;
        }
    }
    if (optind + 1 != argc) {
        fprintf(stderr, "usage: xyludump [-f] [-q] [-e executable] [-l linkmap] trace.xyl\n");
        return 2;
    }
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(argv[optind]));
    if (!tf)
        return 1;
    if (exe || linkmap)
        xylu_elfsym_load(tf, exe, linkmap);
    if (fields)
        print_fields(tf);
    else
        xylu_print_tracefile(tf);
    if (queries)
        printf("queries: %lld\n", (long long)xylu_queries::query_all(tf, INT32_MAX));
    fflush(stdout);
    xylu_unload_tracefile(tf);
    return ferror(stdout) ? 1 : 0;
}
