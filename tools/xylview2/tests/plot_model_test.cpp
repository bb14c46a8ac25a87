// Tests without a display: histogram bucketing and percentages, the
// latency report's text and group-by labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dsu_api.h"
#include "histogram.h"
#include "table.h"
#include "xylu_symtab.h"

namespace {

// Checks the numbers and texts behind the plots by calling the histogram and report functions
// directly, with no widgets. This helper runs histogram_make for 30 bars with a memory stream as
// its message file, so a test sees the bars, the success flag and the messages of one call. The
// report tests compare generated text with its exact columns, since layout is part of the result.
std::string captured(const std::vector<double> &v, yv_histogram_t *h, bool *ok)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    *ok = histogram_make(v.data(), (int)v.size(), 30, h, f);
    // Closing the stream completes the buffer and its length, so it must come before they are
    // read; the buffer is then ours to free.
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(Histogram, BucketingCases)
{
    yv_histogram_t h;
    bool ok;
    // All equal: the range is widened by 0.09 (single precision) and every
    // value lands in bar 0.
    EXPECT_EQ(captured({2.0, 2.0, 2.0, 2.0}, &h, &ok), "");
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(h.max, 2.0 + (double)(float)0.09);
    // The widened range of 0.09 over 30 bars gives 0.003 for each.
    EXPECT_NEAR(h.bucket_size, 0.003, 1e-9);
    EXPECT_EQ(h.buckets[0], 4);
    EXPECT_EQ(h.data_count, 4);

    // -5, -3, -1: the bars span -5 to -1; the maximum counts in bar 29.
    EXPECT_EQ(captured({-5, -3, -1}, &h, &ok), "");
    EXPECT_DOUBLE_EQ(h.min, -5.0);
    EXPECT_DOUBLE_EQ(h.max, -1.0);
    // The range of 4 over 30 bars gives a width of about 0.133. The value -3 lies 2 above the
    // minimum, and 2 / 0.133 puts it in bar 15. The maximum would compute to bar 30 and is moved
    // into bar 29 without a message.
    EXPECT_EQ(h.buckets[0], 1);
    EXPECT_EQ(h.buckets[15], 1);
    EXPECT_EQ(h.buckets[29], 1);

    // Non-finite values are left out of range, bars and count.
    captured({1.0, NAN, INFINITY, -INFINITY, 4.0}, &h, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(h.data_count, 2);
    EXPECT_DOUBLE_EQ(h.min, 1.0);
    EXPECT_DOUBLE_EQ(h.max, 4.0);
    // Only 1 and 4 remain, the two ends of the range, so they fall in the first and the last bar.
    EXPECT_EQ(h.buckets[0] + h.buckets[29], 2);
    yv_histogram_t untouched;
    // A marker value: when no finite value exists, the call must return false and leave the
    // caller's count alone. Empty input behaves the same way.
    untouched.data_count = 77;
    captured({NAN, INFINITY}, &untouched, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(untouched.data_count, 77);
    captured({}, &untouched, &ok);
    EXPECT_FALSE(ok);
}

TEST(Histogram, BucketingErrorTripleIsReportedAndCountedInTheLastBar)
{
    yv_histogram_t h;
    bool ok;
    std::string out = captured({-28.411787517901303, 54.55031156589225, 54.55031156589226}, &h, &ok);
    ASSERT_TRUE(ok);
    // A search limited to position 0 tests that the output begins with this line. The middle value
    // is just below the maximum, yet its division comes out at 30.
    EXPECT_EQ(out.rfind("bucketing error!!  bucket = 30 ( not (0-29) )\n", 0), 0u) << out;
    int lines = 0;
    for (char c : out)
        lines += c == '\n';
    // One report takes three lines, so only one value was reported; the true maximum is placed in
    // the last bar silently.
    EXPECT_EQ(lines, 3);
    EXPECT_NE(out.find("s_max=54.550312,s_min=-28.411788,s_bucket_size="), std::string::npos) << out;
    EXPECT_EQ(h.buckets[0], 1);
    // Both large values are counted in the last bar, so none is lost.
    EXPECT_EQ(h.buckets[29], 2);
}

TEST(Histogram, PercentagesTruncateInIntegers)
{
    // The multiplication comes first, in integers: 29 * 100 / 100 is 29, where a floating 0.29 *
    // 100 would truncate to 28. Likewise 200 / 3 gives 66.
    EXPECT_EQ(histogram_percent(50, 200), 25);
    EXPECT_EQ(histogram_percent(29, 100), 29);
    EXPECT_EQ(histogram_percent(2, 3), 66);
    // The product is 300000000000, which needs more than 32 bits.
    EXPECT_EQ(histogram_percent(3000000000LL, 3000000000LL), 100);
    // A total of zero gives -1 instead of a division.
    EXPECT_EQ(histogram_percent(1, 0), -1);
}

// The heading up to the group-by label, which differs between reports and is therefore added by
// each test.
const char *k_head =
    "                     Latency Table\n\nInterval     Latency       Latency   Intervals with            \n"
    " Count      Summation      Average   ";

TEST(LatencyReport, ByThreadByFieldAndTiesInOrder)
{
    // Each row holds a key, a count and a sum, and the average is derived: 12.5 / 4 = 3.125. Rows
    // come out by falling sum, and keys 9 and 12, both with 7.25, keep their input order.
    dsu_summary_entry rows[] = {{3, 2, 5.0}, {7, 4, 12.5}, {9, 1, 7.25}, {11, 4, 10.0}, {12, 1, 7.25}};
    std::string t = table_report_text("1:thread-id", rows, 5, -1, nullptr);
    std::string want = std::string(k_head) + "1:thread-id =          \n" +
                       "--------    ---------      -------   -----------------------   \n"
                       "       4      12.5000       3.1250          7\n"
                       "       4      10.0000       2.5000         11\n"
                       "       1       7.2500       7.2500          9\n"
                       "       1       7.2500       7.2500         12\n"
                       "       2       5.0000       2.5000          3\n";
    EXPECT_EQ(t, want);
    // Index 0 in place of -1 prints the key as eight hex digits instead of a decimal number.
    std::string f = table_report_text("1:fd", rows, 2, 0, nullptr);
    EXPECT_NE(f.find("       4      12.5000       3.1250   00000007\n"), std::string::npos) << f;
    // The shorter label gets more blanks, so the heading line keeps its width.
    EXPECT_NE(f.find("1:fd =                 \n"), std::string::npos) << f;
    // With no rows a null row pointer is accepted, and the text still begins with the blanks of
    // the heading.
    EXPECT_EQ(table_report_text("thread", nullptr, 0, -1, nullptr).find("   "), 0u);
}

TEST(LatencyReport, ValueNameLine)
{
    // A table without a name for the key: its "N/A" and the key in hex.
    xylu_symtab tab("plot_model_test_empty");
    dsu_summary_entry rows[] = {{0x2a, 4, 10.0}};
    std::string t = table_report_text("1:sysnum", rows, 1, 0, &tab);
    EXPECT_NE(t.find("\n       4      10.0000       2.5000          N/A (0x0000002a)\n"), std::string::npos) << t;
}

TEST(LatencyReport, SingleEventText)
{
    EXPECT_STREQ(table_single_event_text(),
                 "The table display shows interval latencies.\nNothing is displayed for single event datasets.\n");
    // Index -1 selects grouping by thread, which needs no interval.
    EXPECT_STREQ(table_get_groupby_string(nullptr, -1, 0), "1:thread-id");
}

}  // namespace
