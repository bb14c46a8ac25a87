// Printers of single values of an XYL record (see valprint.h).
#include "valprint.h"

#include <cstdio>

static void s_print_int(FILE *f, int64_t v);

void print_scalar(const value_printer &vp, xyl_handle_t value)
{
    FILE *f = vp.out;
    switch (xyl_get_kind(value)) {
    case XYL_KIND_SCALAR:
        fputs("unhandled scalar", f);
        break;
    case XYL_KIND_CHAR:
        fprintf(f, "%c", xyl_get_char(value));
        break;
    case XYL_KIND_INT8:
        s_print_int(f, xyl_get_int8(value));
        break;
    case XYL_KIND_INT16:
        s_print_int(f, xyl_get_int16(value));
        break;
    case XYL_KIND_INT32:
        s_print_int(f, xyl_get_int32(value));
        break;
    case XYL_KIND_UINT8:
        s_print_int(f, (uint8_t)xyl_get_int8(value));
        break;
    case XYL_KIND_UINT16:
        s_print_int(f, (uint16_t)xyl_get_int16(value));
        break;
    case XYL_KIND_UINT32: {
        uint32_t v = (uint32_t)xyl_get_int32(value);
        if (valprint_is_opaque(xyl_get_type(value)))
            fprintf(f, "0x%x", v);
        else
            s_print_int(f, v);
        break;
    }
    case XYL_KIND_INT64:
        s_print_int(f, xyl_get_int64(value));
        break;
    case XYL_KIND_UINT64:
        fprintf(f, "%llu", (unsigned long long)xyl_get_int64(value));
        break;
    case XYL_KIND_FLOAT32:
        fprintf(f, "%f", (double)xyl_get_float32(value));
        break;
    case XYL_KIND_FLOAT64:
        fprintf(f, "%f", xyl_get_float64(value));
        break;
    default:
        vp.fail("not a scalar");
    }
}

// "%d" of a signed or unsigned integer of up to 64 bits, without printf:
// the dump prints several a line.
static void s_print_int(FILE *f, int64_t v)
{
    char buf[24];
    char *end = valprint_put_int(buf, 0, v);
    fwrite(buf, 1, (size_t)(end - buf), f);
}

bool valprint_is_opaque(xyl_handle_t type)
{
    return valprint_type_flag(type, [](xyl_handle_t t) {
        return xyl_type_get_property(t, "xyl_opaque") != 0;
    });
}

// A name from the reader, which has none for a damaged record or for a
// record laid out as a type that is no type of the file.
static const char *s_name(const char *name)
{
    return name ? name : "(null)";
}

// print_target and print_brief differ only in how a struct record shows.
static void s_print_value(const value_printer &vp, xyl_handle_t value, bool brief)
{
    FILE *f = vp.out;
    if (!value) {
        fprintf(f, "0x%-8x <NULL>", 0u);
    } else if (xyl_is_scalar(value)) {
        print_scalar(vp, value);
    } else if (xyl_is_record(value)) {
        switch (xyl_get_kind(value)) {
        case XYL_KIND_STRING: {
            const char *s = xyl_get_chars(value);
            fprintf(f, "\"%s\"", s ? s : "");
            break;
        }
        case XYL_KIND_STRUCT:
            if (brief) {
                fprintf(f, "<%s>", s_name(xyl_get_type_name(value)));
            } else {
                fputs("{", f);
                print_struct(vp, value);
                fputs(" }", f);
            }
            break;
        case XYL_KIND_TYPE:
            fputs(s_name(xyl_type_get_name(value)), f);
            break;
        default:
            fprintf(f, "<%s>", s_name(xyl_get_type_name(value)));
        }
    } else {
        vp.fail("inline aggregate slots/elements unhandled");
    }
}

void print_target(const value_printer &vp, xyl_handle_t value)
{
    s_print_value(vp, value, false);
}

void print_brief(const value_printer &vp, xyl_handle_t value)
{
    s_print_value(vp, value, true);
}

void print_struct(const value_printer &vp, xyl_handle_t value)
{
    FILE *f = vp.out;
    fputs(" ", f);
    fprintf(f, "%s: ", "type");
    print_brief(vp, xyl_get_slot_named(value, "xyl_tag"));
    int tag_index = xyl_get_slot_index(value, "xyl_tag");
    int n = xyl_get_slot_count(value);
    for (int i = 0; i < n; i++) {
        if (i == tag_index)
            continue;
        const char *name = xyl_get_slot_name(value, i);
        fputs(" ", f);
        fprintf(f, "%s: ", s_name(name));
        print_target(vp, xyl_get_slot_indexed(value, i));
    }
}

// The magnitude u in ns, with a sign when negative, as print_format_ms
// formats it.
static int s_format_ms(char *buf, int width, bool negative, uint64_t u)
{
    // u / 1e6 has exactly six decimals, so the integer digits of u with a
    // point before the last six are what printf shows for it. The text is
    // written in place from its last character back.
    uint64_t whole = u / 1000000, frac = u % 1000000;
    int len = 8 + negative;  // a digit, the point, six decimals, the sign
    for (uint64_t t = whole; t >= 10; t /= 10)
        len++;
    int pad = width > len ? width - len : 0;
    for (int i = 0; i < pad; i++)
        buf[i] = ' ';
    char *d = buf + pad + len;
    *d = '\0';
    for (int i = 0; i < 6; i++) {
        *--d = (char)('0' + frac % 10);
        frac /= 10;
    }
    *--d = '.';
    do {
        *--d = (char)('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (negative)
        *--d = '-';
    return pad + len;
}

int print_format_ms(char *buf, int width, int64_t ns)
{
    return s_format_ms(buf, width, ns < 0, ns < 0 ? (uint64_t)0 - (uint64_t)ns : (uint64_t)ns);
}

int print_format_ms_between(char *buf, int width, int64_t to, int64_t from)
{
    return to >= from ? s_format_ms(buf, width, false, (uint64_t)to - (uint64_t)from)
                      : s_format_ms(buf, width, true, (uint64_t)from - (uint64_t)to);
}
