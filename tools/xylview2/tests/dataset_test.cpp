// Tests without a display of the activity values, the keyed sort and the
// comparisons, on small hand-made merged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "aspec.h"
#include "dataset.h"
#include "dsu_api.h"
#include "fixture.h"
#include "histogram.h"
#include "plot.h"
#include <Xrt/Xrt.h>
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

namespace fx = xylu_fixture;

// S: i64, u64, f64, label (string), ch (char); E: no fields.
struct trace {
    fx::temp_dir dir;
    xylu_tracefile *tf = nullptr;
    dsu_dataset_s *ds = nullptr;
    yv_interval iv{};
    explicit trace(const std::vector<std::vector<fx::hand_value>> &starts, bool single = false)
    {
        fx::hand_trace t;
        t.probes.push_back({"S", "name S;slots i64,u64,f64,label,ch;keys user;file t.c;line 1",
                            {{"i64", 9}, {"u64", 10}, {"f64", 12}, {"label", 14}, {"ch", 2}}});
        t.probes.push_back({"E", "name E;slots ;keys user;file t.c;line 2", {}});
        int64_t ns = 1000000;
        for (size_t i = 0; i < starts.size(); i++) {
            // Later intervals start earlier, and last longer by index.
            int64_t t0 = (int64_t)(starts.size() - i) * 10 * ns;
            fx::hand_event s = fx::event_of(0, 1, t0, starts[i]);
            s.tid = (int32_t)0x90000000u;
            s.lwpid = (int32_t)0x80000001u;
            t.events.push_back(s);
            t.events.push_back(fx::event_of(1, 1, t0 + (int64_t)(i + 1) * ns));
        }
        // A merged trace holds its events in time order (the loader takes
        // no other): the activities come in the reverse order of the rows.
        std::stable_sort(t.events.begin(), t.events.end(),
                         [](const fx::hand_event &a, const fx::hand_event &b) { return a.time_ns < b.time_ns; });
        std::string path = dir.file("t.xyl"), err;
        EXPECT_TRUE(fx::write_hand_trace(path, t, &err)) << err;
        tf = xylu_loaded_tracefile(xylu_load_tracefile(path.c_str()));
        EXPECT_TRUE(tf);
        if (!tf)
            return;
        EXPECT_EQ(dsu_make_simple_interval_dataset_nests(tf, "S", "", "", single ? "" : "E", "", "", &ds,
                                                         nullptr, 0, 1),
                  0);
        iv.dataset = ds;
        iv.activities = dataset_get_activity(ds);
    }
    ~trace()
    {
        free(iv.activities);
        if (ds)
            dsu_ds_delete_dataset(ds);
        if (tf)
            xylu_unload_tracefile(tf);
    }
    int n() { return dsu_ds_act_get_count(ds); }
    std::vector<double> values(xylview_plot_coord_t c)
    {
        std::vector<double> v;
        for (int i = 0; i < n(); i++)
            v.push_back(dataset_iv_getval(&iv, i, &c));
        return v;
    }
};

std::vector<fx::hand_value> row(int64_t i64, int64_t u64, double f64, const char *label, int ch)
{
    return {fx::hand_value(i64), fx::hand_value(u64), fx::hand_value(f64), fx::hand_value(label), fx::hand_value(ch)};
}

// Makes a coordinate for an event's value: pos 0 is the start event and 1 the end event. Slot 0 is
// the name, 1 the time, 2 the tid and 3 the lwpid; the probe's own fields begin at 7, so i64 is 7,
// u64 8, f64 9, label 10 and ch 11. A second initialiser of 0 instead of 2 asks for the latency,
// and 1 for the position in the order.
xylview_plot_coord_t value_of(int pos, int slot) { return {0, 2, pos, nullptr, slot, 0}; }

TEST(DatasetValues, ByKind)
{
    trace t({row(-5, 7, 2.5, "b", 'x')});
    ASSERT_EQ(t.n(), 1);
    struct { int pos, slot; double want; } cases[] = {
        {0, 0, 0.0},                // name
        {0, 2, 2415919104.0},       // tid above 2^31 stays positive
        {0, 3, 2147483649.0},       // lwpid
        {0, 7, -5.0},               // int64
        {0, 8, 7.0},                // uint64
        {0, 9, 2.5},                // float64
        {0, 10, 0.0},               // string
        {0, 11, 0.0},               // char
        {0, 99, 0.0},               // no such field
        {2, 1, 0.0},                // no third event
    };
    for (auto &c : cases) {
        xylview_plot_coord_t co = value_of(c.pos, c.slot);
        EXPECT_EQ(t.values(co)[0], c.want) << c.slot;
    }
    xylview_plot_coord_t f = value_of(0, 9);
    // The lookup fills in slot_kind as a side effect; 12 is the kind given to f64 in the probe's
    // field list.
    dataset_iv_getval(&t.iv, 0, &f);
    EXPECT_EQ(f.slot_kind, 12);
    xylview_plot_coord_t lat{0, 0, 0, nullptr, 0, 0};
    EXPECT_DOUBLE_EQ(t.values(lat)[0], 1.0);
    xylview_plot_coord_t ord{0, 1, 0, nullptr, 0, 0};
    EXPECT_EQ(t.values(ord)[0], 0.0);
}

TEST(DatasetValues, SingleEventActivity)
{
    // With one event per activity there is no duration, so latency is 0, and asking for the second
    // event also yields 0.
    trace t({row(1, 1, 1, "a", 'a'), row(2, 2, 2, "b", 'b')}, true);
    ASSERT_EQ(t.n(), 2);
    xylview_plot_coord_t lat{0, 0, 0, nullptr, 0, 0}, ord{0, 1, 0, nullptr, 0, 0};
    EXPECT_EQ(t.values(lat), (std::vector<double>{0, 0}));
    EXPECT_EQ(t.values(ord), (std::vector<double>{0, 1}));
    EXPECT_EQ(t.values(value_of(1, 1)), (std::vector<double>{0, 0}));
}

TEST(DatasetSort, KeysInTheirOwnTypeAndStable)
{
    const int64_t big = INT64_C(1) << 40;
    trace t({row(big + 1, (int64_t)UINT64_C(0xFFFFFFFF00000000), 1.0, "ab", 'a'),
             row(big, 1, NAN, "a", -3),
             row(-big, (int64_t)UINT64_C(0x8000000000000000), -1.0, "b", 'A'),
             row(big, (int64_t)UINT64_C(0x100000000), 1.0, "a", 'a')});
    ASSERT_EQ(t.n(), 4);
    auto order = [&](xylview_plot_coord_t c) {
        dataset_sort(&t.iv, &c);
        xylview_plot_coord_t v = value_of(0, 7);
        return t.values(v);
    };
    // int64: -big, big, big (the earlier first: stable), big + 1.
    EXPECT_EQ(order(value_of(0, 7)), (std::vector<double>{(double)-big, (double)big, (double)big, (double)big + 1}));
    // uint64, unsigned: 1, 2^32, 2^63, 0xFFFFFFFF00000000.
    xylview_plot_coord_t u = value_of(0, 8);
    dataset_sort(&t.iv, &u);
    EXPECT_EQ(t.values(u), (std::vector<double>{1.0, 4294967296.0, 9223372036854775808.0,
                                                 18446744069414584320.0}));
    // string, byte by byte: "a", "a", "ab", "b"; the two "a" keep their
    // order from the uint64 sort. The rows' uint64 keys are no longer in
    // order, so a string sort that leaves the rows alone shows.
    xylview_plot_coord_t s = value_of(0, 10);
    dataset_sort(&t.iv, &s);
    EXPECT_EQ(t.values(u), (std::vector<double>{1.0, 4294967296.0, 18446744069414584320.0,
                                                 9223372036854775808.0}));
    // char, signed: -3, 'A', then the two 'a' in their order from the string
    // sort; an unsigned comparison would put -3 (253) last.
    xylview_plot_coord_t c = value_of(0, 11);
    dataset_sort(&t.iv, &c);
    EXPECT_EQ(t.values(u), (std::vector<double>{1.0, 9223372036854775808.0, 4294967296.0,
                                                 18446744069414584320.0}));
    // latency: 1, 2, 3, 4 ms by index of making.
    xylview_plot_coord_t lat{0, 0, 0, nullptr, 0, 0};
    dataset_sort(&t.iv, &lat);
    EXPECT_EQ(t.values(lat), (std::vector<double>{1, 2, 3, 4}));
    // time order: by start time, later after earlier.
    xylview_plot_coord_t ord{0, 1, 0, nullptr, 0, 0};
    dataset_sort(&t.iv, &ord);
    std::vector<double> times = t.values(value_of(0, 1));
    for (size_t i = 1; i < times.size(); i++)
        EXPECT_DOUBLE_EQ(times[i] - times[i - 1], 10.0);
}

TEST(DatasetCompare, BySignAndTheUnmappedSlot)
{
    trace t({row(INT64_C(1) << 40, (int64_t)UINT64_C(0xFFFFFFFF00000000), 1.0, "b", 'a'),
             row(0, 1, 2.0, "a", 'b')});
    ASSERT_EQ(t.n(), 2);
    // a[0] is the first row (a large int64, a later start, a shorter latency).
    xylview_plot_coord_t first = value_of(0, 7);
    dsu_activity_s *a[2] = {t.iv.activities[0], t.iv.activities[1]};
    // The order in which the dataset lists its activities is not relied on: the second row holds 0
    // in this field and the first 2^40, so a zero shows that the pair must be swapped.
    if (s_act_getval(a[0], 0, &first) == 0.0)
        std::swap(a[0], a[1]);
    xylview_plot_coord_t c = value_of(0, 7);
    // The comparison takes only the two elements, as qsort wants, so the field to compare must be
    // set beforehand. Each change of c is followed by another call.
    s_setup_comparefunc(&c);
    EXPECT_EQ(compare_activities_by_dataval(&a[0], &a[1]), 1);
    c = value_of(0, 8);
    s_setup_comparefunc(&c);
    // 0xFFFFFFFF00000000 against 1 gives 1 only as unsigned numbers; read as signed the first is
    // negative.
    EXPECT_EQ(compare_activities_by_dataval(&a[0], &a[1]), 1);
    EXPECT_EQ(compare_activities_by_dataval(&a[1], &a[0]), -1);
    c = value_of(0, 10);
    s_setup_comparefunc(&c);
    EXPECT_EQ(compare_activities_by_dataval(&a[0], &a[1]), 1);
    c = value_of(1, 7); // the end event has no such field
    s_setup_comparefunc(&c);
    EXPECT_EQ(compare_activities_by_dataval(&a[0], &a[1]), 0);
    // The first row starts at 20 ms and lasts 1 ms, the second starts at 10 ms and lasts 2 ms,
    // hence opposite signs for start time and latency.
    EXPECT_EQ(compare_activities_by_start_time(&a[0], &a[1]), 1);
    EXPECT_EQ(compare_activities_by_real_latency(&a[0], &a[1]), -1);
    c = value_of(0, -1);
    s_setup_comparefunc(&c);
    testing::internal::CaptureStderr();
    EXPECT_EQ(compare_activities_by_dataval(&a[0], &a[1]), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error, didn't map slot -1\n");
}

TEST(PlotData, ScatterAndHistogramOverNonFiniteValues)
{
    trace t({row(1, 1, 1.5, "a", 'a'), row(2, 2, NAN, "b", 'b'), row(3, 3, INFINITY, "c", 'c'),
             row(4, 4, 3.5, "d", 'd')});
    ASSERT_EQ(t.n(), 4);
    xylview_plot_coord_t x{0, 1, 0, nullptr, 0, 0}, y = value_of(0, 9);
    y.axis = 1;
    // Time order on x: point i is activity i of the array.
    XrtData *d = s_make_scatter_data(&t.iv, &x, &y);
    ASSERT_TRUE(d);
    EXPECT_EQ(XrtDataNPoints(d, 0), 4);
    int nan = 0;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(XrtDataGetX(d, 0, i), (float)i);
        float want = (float)dataset_iv_getval(&t.iv, i, &y);
        // NaN is unequal even to itself, so it needs its own check. Infinity passes through the
        // plain comparison below.
        if (std::isnan(want)) {
            nan++;
            EXPECT_TRUE(std::isnan(XrtDataGetY(d, 0, i)));
        } else {
            EXPECT_EQ(XrtDataGetY(d, 0, i), want);
        }
    }
    EXPECT_EQ(nan, 1);
    XrtDataDestroy(d);
    XrtData *h = s_make_histogram_data(&t.iv, &x, &y);
    ASSERT_TRUE(h);
    EXPECT_EQ(XrtDataNPoints(h, 0), 30);
    // The histogram counts just the finite values 1.5 and 3.5, whereas the scatter plot keeps all
    // four points.
    EXPECT_EQ(plot_last_histogram().data_count, 2);
    EXPECT_FLOAT_EQ(XrtDataGetX(h, 0, 0), 1.5f);
    // The two values are the ends of the range, so one falls in bin 0 and the other in bin 29. The
    // maximum must be counted in the last bin, not one beyond it.
    EXPECT_EQ(XrtDataGetY(h, 0, 0) + XrtDataGetY(h, 0, 29), 2.0f);
    XrtDataDestroy(h);
    // An interval with no dataset and no activities gives no plot data at all, and so nothing to
    // destroy.
    yv_interval empty{};
    EXPECT_EQ(s_make_scatter_data(&empty, &x, &y), nullptr);
    EXPECT_EQ(s_make_histogram_data(&empty, &x, &y), nullptr);
}

}  // namespace
