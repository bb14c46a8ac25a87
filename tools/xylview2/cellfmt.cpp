// cellfmt.cpp: the text of one event-table cell by data kind.
#include "cellfmt.h"

#include <cstdio>
#include <cstring>

namespace {

// "%f" of d, or "%.6e" when that does not fit the buffer.
void s_format_double(double d, char *buf, size_t size)
{
    // snprintf returns the length the full text would have had, so a result of size or more means
    // it was cut. In a 64-byte buffer 1e60 needs 68 characters and becomes 1.000000e+60.
    int n = snprintf(buf, size, "%f", d);
    if (n < 0 || (size_t)n >= size)
        snprintf(buf, size, "%.6e", d);
}

} // namespace

void cellfmt_format(int kind, const xylu_data_value *v, char *buf, size_t size)
{
    if (!buf || size == 0)
        return;
    // Terminating first means that a null value or a kind without a case leaves an empty cell, not
    // old buffer contents.
    buf[0] = '\0';
    if (!v)
        return;
    switch (kind) {
    case 2:
        snprintf(buf, size, "%c", v->c);
        break;
    case 3:
    case 4:
    case 5:
        snprintf(buf, size, "%d", (int)v->i32);
        break;
    case 6:
    case 7:
    case 8:
        // The # flag adds the prefix only to nonzero values: 255 reads 0xff, but 0 reads 0.
        snprintf(buf, size, "%#x", (unsigned)v->u32);
        break;
    case 9:
        snprintf(buf, size, "%lld", (long long)v->i64);
        break;
    case 10:
        snprintf(buf, size, "%#llx", (unsigned long long)v->u64);
        break;
    case 11:
        s_format_double((double)v->f32, buf, size);
        break;
    case 12:
        s_format_double(v->f64, buf, size);
        break;
    case 13:
        snprintf(buf, size, "(array)");
        break;
    case 14:
        // A null pointer must not reach %s, where the behaviour is undefined.
        snprintf(buf, size, "%s", v->str ? v->str : "<NULL>");
        break;
    case 15:
        snprintf(buf, size, "(struct)");
        break;
    case 16:
        snprintf(buf, size, "(type)");
        break;
    default:
        break;
    }
}
