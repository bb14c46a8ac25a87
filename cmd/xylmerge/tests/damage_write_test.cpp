// The writing side and the dump over merge tables whose times lie at both
// ends of 64 bits, more than 2^63 ns apart: the loader refuses such files,
// and the writer's schedule delta and the dump's elapsed and delta times
// must still be computed without overflow. The tables come from a small
// xylgen job loaded in this process; the times are set afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "main.h"
#include "mapped_trace.h"
#include "print.h"
#include "scan.h"
#include "table.h"
#include "test_proc.h"
#include "xyl.h"

namespace {

using xtest::capture_stdout;
using xtest::read_file;
using xtest::temp_dir;

// A job of one user thread loaded into the merge tables, its events then
// given the times listed (the others 1 us apart after the last).
struct extreme_job {
    temp_dir dir;
    std::string out = dir.file("merged.xyl");

    bool load(const std::vector<int64_t> &times)
    {
        xtest::run_result g = xtest::run(
            {xtest::bin_dir() + "/platform/xylgen/xylgen", "-q", "-o", dir.path, "--hosts", "1",
             "--host-names", xtest::hostname(), "--ranks", "1", "--threads", "1", "--lwps", "1",
             "--probes", "user", "--events", "8", "--idle-ns", "0"});
        if (g.status != 0)
            return false;
        g_cmdname = "xylmerge";
        g_outfilename = out.c_str();
        int n = 0;
        std::vector<std::string> entries = get_tracefile_list(dir.file("trace.list").c_str(), &n);
        load_tracefiles(n, entries);
        int events = get_table_size(TABLE_EVENTS);
        if (events < (int)times.size())
            return false;
        int64_t t = 0;
        for (int i = 0; i < events; i++) {
            t = (size_t)i < times.size() ? times[(size_t)i] : t + 1000;
            get_event_by_index(i)->time = t;
        }
        return true;
    }
};

const int64_t MIN = INT64_MIN;

}  // namespace

// Events from INT64_MIN to 2^63 - 1 ns and beyond apart: the event after
// the jump gets a schedule record of its own, whose time base is its time.
TEST(DamagedTimesWritten, ScheduleDeltaAcrossTheWholeRange)
{
    extreme_job j;
    const int64_t late = INT64_MAX - 100000;
    ASSERT_TRUE(j.load({MIN, MIN + 1, late}));
    generate_output_file();

    mapped_trace f(j.out);
    ASSERT_NE(f.reader, nullptr);
    std::vector<int64_t> bases;
    std::vector<uint32_t> deltas;
    for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(f.reader)); h;
         h = xyl_get_next_record(h)) {
        xyl_handle_t s = xyl_get_tag_arg(h);
        if (xyl_get_kind(h) != XYL_KIND_STRUCT || !s)
            continue;
        bases.push_back(xyl_get_int64(xyl_get_slot_named(s, "time_base")));
        deltas.push_back((uint32_t)xyl_get_int32(xyl_get_slot_named(h, "time_delta")));
    }
    ASSERT_GE(bases.size(), 4u);
    EXPECT_EQ(bases[0], MIN);
    EXPECT_EQ(deltas[0], 0u);
    EXPECT_EQ(bases[1], MIN);
    EXPECT_EQ(deltas[1], 1u);
    EXPECT_EQ(bases[2], late);
    EXPECT_EQ(deltas[2], 0u);
    EXPECT_EQ(bases[3], late);
    EXPECT_EQ(deltas[3], 1000u);
}

// The dump's elapsed time of an event almost 2^64 ns after the first, and
// its delta from the one before, are shown exactly.
TEST(DamagedTimesWritten, DumpShowsElapsedTimesAcrossTheWholeRange)
{
    extreme_job j;
    ASSERT_TRUE(j.load({MIN, MIN + 1500000, INT64_MAX - 100000}));
    std::string out = capture_stdout([] { print_events(); });
    std::vector<std::string> lines;
    std::stringstream ss(out);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 42), "       0         0.000000         0.000000");
    EXPECT_EQ(lines[1].substr(0, 42), "       1         1.500000         1.500000");
    EXPECT_EQ(lines[2].substr(0, 52), "       2 18446744073709.451615 18446744073707.951615");
}
