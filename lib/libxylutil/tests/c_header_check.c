/* The public headers compile as plain C (C programs link the library). */
#include "itab.h"
#include "xylu_api.h"

int xylu_c_header_check(const char *path);

int xylu_c_header_check(const char *path)
{
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(path));
    xylu_data_value v = {0};
    int n = tf ? xylu_tracefile_event_count(tf) : -1;
    if (tf) {
        xylu_event_data(xylu_event_first(tf), 1, 0, &v);
        xylu_unload_tracefile(tf);
    }
    return n + (int)xylu_data_key_word(5, &v);
}
