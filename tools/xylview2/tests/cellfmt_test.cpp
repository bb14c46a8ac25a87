// Event-table cells by data kind: the table of kinds, the bounds of the
// 64-character cell (strings cut to 63, wide numbers in "%.6e"), and a
// thousand values with their string copies freed (run under the
// sanitizers with leak detection).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cellfmt.h"

namespace {

// Checks the text that cellfmt_format gives for a value, where a kind number selects how the value
// is read. A test takes a zeroed value from val(), sets one member and passes it to fmt(), which
// returns the cell as a string. The buffer is filled with 'X' beforehand, so an empty result
// counts only if the formatter itself wrote the terminator. The last test calls the formatter
// directly, because it also owns and frees the strings.
std::string fmt(int kind, xylu_data_value v)
{
    char buf[CELL_SIZE];
    memset(buf, 'X', sizeof buf);
    cellfmt_format(kind, &v, buf, sizeof buf);
    EXPECT_LT(strlen(buf), CELL_SIZE);
    return buf;
}

xylu_data_value val()
{
    xylu_data_value v;
    // Zeroing every byte lets an untouched value serve as numeric zero and as the null string
    // pointer in the kind table.
    memset(&v, 0, sizeof v);
    return v;
}

TEST(CellFormat, ByKind)
{
    struct row {
        int kind;
        xylu_data_value v;
        const char *text;
    };
    auto c = val(), i8 = val(), i32 = val(), u8 = val(), u32 = val(), zero = val(), i64 = val(),
         u64 = val(), f32 = val(), f64 = val(), nul = val();
    c.c = 'q';
    i8.i32 = -5;
    i32.i32 = -1;
    u8.u32 = 0x7f;
    u32.u32 = 255;
    i64.i64 = -1;
    u64.u64 = 0xdeadbeefcafeULL;
    f32.f32 = 0.25f;
    f64.f64 = 1.5;
    // The last four rows carry 255 rather than zero, so their empty text comes from the kind and
    // not from the value. Zero in the hexadecimal kinds is expected as a plain "0", without "0x".
    const row rows[] = {
        {2, c, "q"},        {3, i8, "-5"},          {5, i32, "-1"},     {6, u8, "0x7f"},
        {8, u32, "0xff"},   {8, zero, "0"},         {9, i64, "-1"},     {10, u64, "0xdeadbeefcafe"},
        {10, zero, "0"},    {11, f32, "0.250000"},  {12, f64, "1.500000"}, {13, zero, "(array)"},
        {14, nul, "<NULL>"}, {15, zero, "(struct)"}, {16, zero, "(type)"}, {0, u32, ""},
        {1, u32, ""},       {17, u32, ""},          {-3, u32, ""},
    };
    for (const row &r : rows)
        EXPECT_EQ(fmt(r.kind, r.v), r.text) << r.kind;
}

TEST(CellFormat, StringsAreCutTo63)
{
    std::string s(100, 'a');
    // A cycling alphabet shows a cut at the wrong place or a shifted copy, which a run of one
    // letter would show only by its length.
    for (int i = 0; i < 100; i++)
        s[i] = (char)('a' + i % 26);
    auto v = val();
    v.str = s.data();
    EXPECT_EQ(fmt(14, v), s.substr(0, 63));
    std::string e;
    v.str = e.data();
    EXPECT_EQ(fmt(14, v), "");
}

TEST(CellFormat, WideNumbersTakeTheExponentForm)
{
    auto v = val();
    // In "%f" this takes 81 digits, a point and six decimals, 88 characters, so it cannot fit
    // beside the terminator.
    v.f64 = 1e80;
    EXPECT_EQ(fmt(12, v), "1.000000e+80");
    v.f64 = -123456789.125;
    EXPECT_EQ(fmt(12, v), "-123456789.125000");
    v.f32 = 3.0e38f;  // 46 characters in "%f": it fits
    char want[CELL_SIZE];
    snprintf(want, sizeof want, "%f", (double)3.0e38f);
    EXPECT_EQ(fmt(11, v), want);
    v.f64 = -1e62;  // 70 characters in "%f"
    EXPECT_EQ(fmt(12, v), "-1.000000e+62");
}

TEST(CellFormat, AThousandValuesStringsFreed)
{
    char buf[CELL_SIZE];
    for (int i = 0; i < 1000; i++) {
        // Kinds run from 2 to 16. Kind 14 comes up when i % 15 is 12: i = 57 gives 57 characters,
        // kept whole, and i = 72 gives 72, cut to 63.
        int kind = 2 + i % 15;
        auto v = val();
        if (kind == 14) {
            std::string s(i % 130, (char)('A' + i % 26));
            v.str = strdup(s.c_str());
            cellfmt_format(kind, &v, buf, sizeof buf);
            EXPECT_EQ(std::string(buf), s.substr(0, 63));
            free(v.str);
        } else {
            // The unsigned product wraps around, which is well defined, and spreads the bits
            // widely. No expected text is worked out for it, only the length limit is checked.
            v.u64 = (uint64_t)i * 0x9e3779b97f4a7c15ULL;
            cellfmt_format(kind, &v, buf, sizeof buf);
            EXPECT_LT(strlen(buf), CELL_SIZE);
        }
    }
}

}  // namespace
