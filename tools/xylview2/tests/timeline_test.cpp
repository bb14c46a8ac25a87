// The timeline model over merged xylgen jobs and hand-made traces: points
// per probe, the two maps, the axes with and without -z, smooth scrolling
// at its bound, a fill bounded by the counts, and the probe styles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "styles.h"
#include "timeline.h"

using namespace xylu_fixture;

namespace {

// Returns null when the file cannot be loaded, so callers assert the result before using it. They
// also own the trace and unload it at the end.
xylu_tracefile *load(const std::string &path)
{
    return xylu_loaded_tracefile(xylu_load_tracefile(path.c_str()));
}

// Fills the arrays from a merged job and compares each entry with the library's own view of the
// event, walking the maps in both directions.
TEST(Timeline, MergedJobPointsAndMapsAreInverse)
{
    temp_dir d;
    // The fixed seed keeps the generated job the same from run to run.
    merged_trace m = merge_job(d.path, {"--seed", "11", "--ranks", "3", "--events", "800"});
    ASSERT_TRUE(m.ok) << m.error;
    xylu_tracefile *tf = load(m.path);
    ASSERT_NE(tf, nullptr);
    timeline_arrays_t a;
    ASSERT_TRUE(timeline_alloc(tf, &a));
    // The result counts the events that found no room; 0 means that each has its point.
    EXPECT_EQ(timeline_fill(tf, 0, &a), 0);
    ASSERT_EQ(a.nprobes, xylu_tracefile_probe_count(tf));
    ASSERT_EQ(a.nevents, xylu_tracefile_event_count(tf));
    long total = 0;
    for (int i = 0; i < a.nprobes; i++) {
        EXPECT_EQ(a.counts[i], xylu_probe_event_count(xylu_probe_by_index(tf, i))) << i;
        total += a.counts[i];
        for (int k = 0; k < a.counts[i]; k++) {
            int e = a.set_point_2_event[i][k];
            ASSERT_GE(e, 0);
            // The two maps must agree: if point k of set i is event e, then event e is point k.
            EXPECT_EQ(a.event_2_point[e], k);
            const xylu_event *ev = xylu_event_by_index(tf, e);
            EXPECT_EQ(xylu_event_probe_index(ev), i);
            // The arrays hold floats, so the expected value is narrowed in the same way; compared
            // as a double, a time with no exact float form would differ.
            EXPECT_EQ(a.xdata[i][k], (float)xylu_event_time(ev));
            EXPECT_EQ(a.ydata[i][k], (float)xylu_event_vid(ev));
            if (k > 0) {
                EXPECT_LT(a.set_point_2_event[i][k - 1], e);  // event order
            }
        }
    }
    // With each set matching its probe's count, the equal sum shows that no event is left out or
    // counted twice.
    EXPECT_EQ(total, a.nevents);
    // The same check from the event side, which also visits any event the sets do not list.
    for (int e = 0; e < a.nevents; e++) {
        int p = xylu_event_probe_index(xylu_event_by_index(tf, e));
        EXPECT_EQ(a.set_point_2_event[p][a.event_2_point[e]], e);
    }
    // With -z the rows move down by one.
    timeline_fill(tf, 1, &a);
    const xylu_event *e0 = xylu_event_by_index(tf, 0);
    int p0 = xylu_event_probe_index(e0);
    // The arrays are filled a second time without a new allocation, and only the row changes: vid
    // 1, for example, moves from 1 to 0.
    EXPECT_EQ(a.ydata[p0][a.event_2_point[0]], (float)(xylu_event_vid(e0) - 1));
    timeline_free(&a);
    // Freeing also clears the pointers, so a freed structure can be recognized.
    EXPECT_EQ(a.counts, nullptr);
    xylu_unload_tracefile(tf);
}

// Checks the bounds exactly, with a gap in the vids and a last event at 7000000, which the time
// axis shows as 7.0.
TEST(Timeline, AxesWithAndWithoutStartVid)
{
    hand_trace t;
    t.probes = {probe_of("p")};
    // vids 1 and 3: vid 2 has no events and still gets its row.
    t.events = {event_of(0, 1, 0), event_of(0, 3, 2000000), event_of(0, 1, 7000000)};
    temp_dir d;
    ASSERT_TRUE(write_hand_trace(d.file("t.xyl"), t));
    xylu_tracefile *tf = load(d.file("t.xyl"));
    ASSERT_NE(tf, nullptr);
    yv_axis_t x{}, y{};
    timeline_axes(tf, 0, &x, &y);
    EXPECT_EQ(x.is_x, 1);
    EXPECT_EQ(x.min, 0.0);
    EXPECT_DOUBLE_EQ(x.max, 7.0);
    // A fresh axis shows everything: the view starts equal to the full extent.
    EXPECT_EQ(x.view_min, x.min);
    EXPECT_EQ(x.view_max, x.max);
    EXPECT_EQ(y.is_x, 0);
    // Each vid gets a row one unit high centred on its number, so vids 1 to 3 span 1 - 0.5 to 3 +
    // 0.5, a range of 3.
    EXPECT_EQ(y.min, 0.5);
    EXPECT_EQ(y.max, 3.5);
    EXPECT_EQ(y.range, 3.0);
    timeline_axes(tf, 1, &x, &y);
    // With the start flag both bounds drop by one, along with the rows that timeline_fill gives,
    // so points and axis still match.
    EXPECT_EQ(y.min, -0.5);
    EXPECT_EQ(y.max, 2.5);
    timeline_arrays_t a;
    ASSERT_TRUE(timeline_alloc(tf, &a));
    timeline_fill(tf, 1, &a);
    EXPECT_EQ(a.ydata[0][0], 0.0f);  // vid 1 on row 0
    EXPECT_EQ(a.ydata[0][1], 2.0f);
    timeline_free(&a);
    xylu_unload_tracefile(tf);
}

// Both events are at time 0, so the plain extent would be 0 and the axis empty; the minimum extent
// takes its place.
TEST(Timeline, OneTimeForEveryEventGetsAnExtent)
{
    hand_trace t;
    t.probes = {probe_of("p")};
    t.events = {event_of(0, 1, 0), event_of(0, 2, 0)};
    temp_dir d;
    ASSERT_TRUE(write_hand_trace(d.file("t.xyl"), t));
    xylu_tracefile *tf = load(d.file("t.xyl"));
    ASSERT_NE(tf, nullptr);
    yv_axis_t x{}, y{};
    timeline_axes(tf, 0, &x, &y);
    EXPECT_GT(x.range, 0.0);
    EXPECT_EQ(x.max, AXIS_MIN_TIME_EXTENT);
    xylu_unload_tracefile(tf);
}

// Tests the bound as a bare number and then with real traces just at and just above it, so the
// loaded event count is checked along with it.
TEST(Timeline, SmoothScrollingUpTo10000Events)
{
    EXPECT_EQ(timeline_smooth_scroll(1), 1);
    EXPECT_EQ(timeline_smooth_scroll(10000), 1);
    EXPECT_EQ(timeline_smooth_scroll(10001), 0);
    for (int n : {10000, 10001}) {
        hand_trace t;
        t.probes = {probe_of("p")};
        // Times rise by 1000 per event and the vids cycle through 1 to 4.
        for (int i = 0; i < n; i++)
            t.events.push_back(event_of(0, 1 + i % 4, (int64_t)i * 1000));
        temp_dir d;
        ASSERT_TRUE(write_hand_trace(d.file("t.xyl"), t));
        xylu_tracefile *tf = load(d.file("t.xyl"));
        ASSERT_NE(tf, nullptr);
        EXPECT_EQ(timeline_smooth_scroll(xylu_tracefile_event_count(tf)), n == 10000 ? 1 : 0);
        xylu_unload_tracefile(tf);
    }
}

TEST(Timeline, FillStopsAtEachSetsSize)
{
    // A count below the probe's events (as a library mistake would give):
    // the fill stops at the set's size and the event left out maps to -1
    // (under the sanitizers: no write past the set's arrays).
    hand_trace t;
    t.probes = {probe_of("a"), probe_of("b")};
    // Events 0 and 2 belong to the first probe, 1 and 3 to the second.
    t.events = {event_of(0, 1, 0), event_of(1, 1, 10), event_of(0, 2, 20), event_of(1, 2, 30)};
    temp_dir d;
    ASSERT_TRUE(write_hand_trace(d.file("t.xyl"), t));
    xylu_tracefile *tf = load(d.file("t.xyl"));
    ASSERT_NE(tf, nullptr);
    timeline_arrays_t a;
    ASSERT_TRUE(timeline_alloc(tf, &a));
    ASSERT_EQ(a.counts[0], 2);
    // The arrays were allocated for two points and the count is lowered only afterwards, so the
    // fill has to respect the count.
    a.counts[0] = 1;
    // Event 0 takes the only place, event 2 finds the set full, and the result is the one event
    // left out.
    EXPECT_EQ(timeline_fill(tf, 0, &a), 1);
    EXPECT_EQ(a.event_2_point[0], 0);
    EXPECT_EQ(a.event_2_point[2], -1);
    timeline_free(&a);
    // A new allocation brings back the true counts, so now only the second set is short.
    ASSERT_TRUE(timeline_alloc(tf, &a));
    a.counts[1] = 1;
    EXPECT_EQ(timeline_fill(tf, 0, &a), 1);
    // The first event of the set keeps its place; event 3 is the one dropped.
    EXPECT_EQ(a.set_point_2_event[1][0], 1);
    timeline_free(&a);
    xylu_unload_tracefile(tf);
}

// The rows fit shape i % 5 and colour (i % 5 + i / 5) % 7: probe 34 gives shape 4 and colour (4 +
// 6) % 7 = 3, the light blue of probe 3, and probe 35 is back at the first pair.
TEST(Styles, ShapeAndColourByProbeIndex)
{
    struct c {
        int i, point;
        const char *colour;
    };
    const c cases[] = {{0, XRT_POINT_DOT, "red"},       {1, XRT_POINT_BOX, "blue"},
                       {2, XRT_POINT_TRI, "green"},     {3, XRT_POINT_DIAMOND, "lightblue"},
                       {4, XRT_POINT_STAR, "orange"},   {5, XRT_POINT_DOT, "blue"},
                       {9, XRT_POINT_STAR, "purple"},   {34, XRT_POINT_STAR, "lightblue"},
                       {35, XRT_POINT_DOT, "red"},      {36, XRT_POINT_BOX, "blue"}};
    for (const c &k : cases) {
        EXPECT_EQ(styles_point_of(k.i), k.point) << k.i;
        EXPECT_STREQ(styles_color_of(k.i), k.colour) << k.i;
    }
    // The (colour, shape) pair repeats after 35 probes and not before.
    for (int i = 0; i < 35; i++)
        for (int j = i + 1; j < 35; j++)
            EXPECT_FALSE(styles_point_of(i) == styles_point_of(j) &&
                         std::strcmp(styles_color_of(i), styles_color_of(j)) == 0)
                << i << " " << j;
}

// Asks for 5 sets from 3 probes at point size 7. Sets beyond the probes start over, so set 3 looks
// like probe 0 and set 4 like probe 1.
TEST(Styles, ArrayOfSetsReusesProbeStyles)
{
    XrtDataStyle **s = styles_make(3, 5, 7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(XrtDataStylesCount(s), 5);
    // The array ends with a null entry, which is how its length is found.
    EXPECT_EQ(s[5], nullptr);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(s[k]->lpat, XRT_LPAT_NONE);
        EXPECT_EQ(s[k]->fpat, XRT_FPAT_NONE);
        EXPECT_EQ(s[k]->width, 0);
        EXPECT_EQ(s[k]->psize, 7);
        EXPECT_EQ(s[k]->point, styles_point_of(k % 3));
        EXPECT_STREQ(s[k]->color, styles_color_of(k % 3));
        EXPECT_STREQ(s[k]->pcolor, styles_color_of(k % 3));
    }
    XrtDataStylesFree(s);
    // No probes and no sets must still give an array, holding just the end marker, and must not
    // divide by the probe count.
    s = styles_make(0, 0, 7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[0], nullptr);
    XrtDataStylesFree(s);
}

}  // namespace
