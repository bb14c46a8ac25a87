// Printers of single values of an XYL record, shared by the merge command's
// text dump and the trace-access library's dump: one value by its kind, as
// text on a stdio stream. Each caller brings its own failure reporter.
//
// Also the integer formatting both dumps use in their line buffers, and the
// memo of yes-or-no facts about input types that the printers ask.
#ifndef XYLMERGE_VALPRINT_H
#define XYLMERGE_VALPRINT_H

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "xyl.h"

// Where the value printers write, and what they do with a value they cannot
// print: fail gets the (untranslated) reason. The merge command's ends the
// run; a reporter that returns (the trace-access library's) leaves the
// value unprinted and the printing goes on.
struct value_printer {
    FILE *out;
    void (*fail)(const char *reason);
};

// A scalar value by its kind ("not a scalar" for a kind outside 1 to 12).
void print_scalar(const value_printer &vp, xyl_handle_t value);
// Any slot or element value: null, scalar, string, struct, type or other
// record ("inline aggregate slots/elements unhandled" for anything else).
void print_target(const value_printer &vp, xyl_handle_t value);
// As print_target, but a struct shows only its type name.
void print_brief(const value_printer &vp, xyl_handle_t value);
// The slots of a struct record: its type, then every other slot by name.
void print_struct(const value_printer &vp, xyl_handle_t value);

// The type has the property "xyl_opaque" (its uint32 values show in
// hexadecimal); asked of the reader once per type.
bool valprint_is_opaque(xyl_handle_t type);

// A yes-or-no fact about an input type, asked of the reader once per type:
// a few recent answers are kept in front of a map of all of them.
// By thread: the dump is formatted on several. Each Ask has its own memo.
template <typename Ask> static bool valprint_type_flag(xyl_handle_t type, Ask ask)
{
    struct memo {
        xyl_handle_t type[4];
        bool flag[4];
        unsigned next;
        std::unordered_map<xyl_handle_t, bool> all;
    };
    static thread_local memo m = {};
    for (int i = 0; i < 4; i++)
        if (m.type[i] == type && type)
            return m.flag[i];
    auto it = m.all.find(type);
    if (it == m.all.end())
        it = m.all.emplace(type, ask(type)).first;
    m.type[m.next & 3] = type;
    m.flag[m.next & 3] = it->second;
    m.next++;
    return it->second;
}

// "%*llu" of v right-aligned in width (0: no padding) at p; returns the end.
// The digits are written in place from the last one back: the dumps print
// several numbers a line.
inline char *valprint_put_uint(char *p, int width, uint64_t v)
{
    int len = 1;
    for (uint64_t t = v; t >= 10; t /= 10)
        len++;
    for (int i = len; i < width; i++)
        *p++ = ' ';
    char *end = p + len;
    char *d = end;
    do {
        *--d = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    return end;
}

// "%*lld" of v right-aligned in width at p; returns the end.
inline char *valprint_put_int(char *p, int width, int64_t v)
{
    if (v >= 0)
        return valprint_put_uint(p, width, (uint64_t)v);
    uint64_t u = (uint64_t)0 - (uint64_t)v;
    int len = 2;
    for (uint64_t t = u; t >= 10; t /= 10)
        len++;
    for (int i = len; i < width; i++)
        *p++ = ' ';
    *p++ = '-';
    return valprint_put_uint(p, 0, u);
}

// "%llx" of v at p; returns the end.
inline char *valprint_put_hex64(char *p, uint64_t v)
{
    char digits[16];
    int len = 0;
    do {
        digits[len++] = "0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v);
    for (int i = len - 1; i >= 0; i--)
        *p++ = digits[i];
    return p;
}

// "%-*x": hex digits, then blanks up to width.
inline char *valprint_put_hex_left(char *p, int width, uint32_t v)
{
    char *start = p;
    p = valprint_put_hex64(p, v);
    while (p - start < width)
        *p++ = ' ';
    return p;
}

// Formats ns as milliseconds with six decimals, right-aligned in width, as
// "%*.6f" of ns / 1e6 prints it; returns the length. buf holds width + 24.
int print_format_ms(char *buf, int width, int64_t ns);

// to - from in ns, formatted as print_format_ms formats it, exact for any two
// times (their difference may need all 64 bits and a sign).
int print_format_ms_between(char *buf, int width, int64_t to, int64_t from);

#endif
