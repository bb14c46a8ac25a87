// xylmerge over small damaged per-rank files written with the writer: each
// test shows one way a file can be wrong that the merge must refuse (exit
// 1, a message naming the file and what is wrong, no merged file, the input
// left in place), or take and merge into a file that reads back sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "damage_writer.h"
#include "test_proc.h"

namespace {

using dmg::event;
using dmg::kernel_types;
using dmg::trace;
using xtest::exists;
using xtest::run_result;
using xtest::temp_dir;

const uint32_t KTID = 0xe0000100;
const int64_t MAX = INT64_MAX, MIN = INT64_MIN;

std::string xylmerge_bin() { return xtest::bin_dir() + "/cmd/xylmerge/xylmerge"; }
std::string test_dir() { return xtest::src_dir() + "/cmd/xylmerge/tests"; }

// One run of xylmerge over the trace files given, one rank each, on this
// machine; with a clock file, rank 1 on "localhost" (this machine under
// another name: the clock file is then used).
struct merge_run {
    temp_dir dir;
    std::string out = dir.file("merged.xyl");

    std::string list(const std::vector<std::string> &files, const std::string &clock)
    {
        std::string text = "Hix HPC Vardo\n" + std::to_string(files.size()) + " files\n";
        for (size_t r = 0; r < files.size(); r++) {
            std::string host = r == 1 && !clock.empty() ? "localhost" : xtest::hostname();
            text += std::to_string(r) + " " + host + " " + files[r] + "\n";
        }
        if (!clock.empty())
            text += "clockfile " + clock + "\n";
        std::string path = dir.file("job.list");
        xtest::write_file(path, text);
        return path;
    }
    run_result merge(const std::vector<std::string> &files, std::vector<std::string> extra = {},
                     const std::string &clock = "")
    {
        std::vector<std::string> argv = {"xylmerge", "-o", out, "-f", list(files, clock)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        xtest::run_opts o;
        o.program = xylmerge_bin();
        return xtest::run(argv, o);
    }
    std::string file(int rank) const { return dir.file("rank" + std::to_string(rank) + ".xyl"); }
};

// The merged file through the independent checker: its status and what it
// says (with --summary, KEY=VALUE lines).
run_result check(const std::string &merged, const std::vector<std::string> &args = {})
{
    std::vector<std::string> argv = {"python3", test_dir() + "/output_check.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(merged);
    return xtest::run(argv);
}

// The names of the probe types of a file, as the independent decoder sees
// them, in file order.
std::vector<std::string> probe_types(const std::string &path)
{
    run_result r = xtest::run({"python3", test_dir() + "/xyldecode.py", "--no-records", path});
    std::vector<std::string> names;
    size_t pos = 0;
    while ((pos = r.out.find("\ntype ", pos)) != std::string::npos) {
        size_t end = r.out.find('\n', pos + 1);
        std::string line = r.out.substr(pos + 1, end - pos - 1);
        pos = end;
        if (line.find(" meta=xyl_probe_type ") == std::string::npos)
            continue;
        size_t n = line.find(" name=") + 6;
        names.push_back(line.substr(n, line.find(' ', n) - n));
    }
    return names;
}

// A kernel trace of one thread: thread_state events at the given times
// (state SYSTEM, naming the thread itself), one schedule record each.
bool write_states(const std::string &path, const std::vector<int64_t> &times)
{
    trace t;
    kernel_types k = dmg::facility_types(t);
    k.ksched = dmg::kernel_schedule(t, k);
    k.thread_state = t.probe("thread_state", {{k.time_delta, "time_delta"},
                                              {k.microstate, "state"},
                                              {k.kthread_id, "tid"}});
    std::vector<event> events;
    for (int64_t time : times)
        events.push_back(event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, time), {0, 1, KTID}});
    return t.write(path, events);
}

// A clock file of two ranks: one row at time 0 with rank 1's delta in
// seconds.
std::string clock_file(const merge_run &m, double delta)
{
    std::string d;
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            d += char(v >> s);
    };
    auto be_double = [&](double v) {
        uint64_t u;
        memcpy(&u, &v, 8);
        be32(uint32_t(u >> 32));
        be32(uint32_t(u));
    };
    be32(0xdeadbeef);
    be32(2);
    for (uint32_t r = 0; r < 2; r++) {
        be32(r);
        d += std::string(32, '\0');
    }
    be_double(0.0);
    be_double(0.0);
    be_double(delta);
    std::string path = m.dir.file("job.clock");
    xtest::write_file(path, d);
    return path;
}

// A refused file: status 1, exactly this message, nothing written, the
// input kept.
void expect_refused(const run_result &r, const merge_run &m, const std::string &file,
                    const std::string &what)
{
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "xylmerge: error in " + file + ": " + what + "\n");
    EXPECT_FALSE(exists(m.out));
    EXPECT_TRUE(exists(file));
}

// ---------------------------------------------------------------------------
// A probe type with the name of another type of the file
// ---------------------------------------------------------------------------

TEST(DamagedTypes, ProbeTypeNamedAsAnotherTypeOfTheFileIsRefused)
{
    for (const char *name : {"xyl_pid", "xyl_seg_access", "xyl_kernel_schedule"}) {
        SCOPED_TRACE(name);
        merge_run m;
        std::string file = m.dir.file("rank0.xyl");
        trace t;
        kernel_types k = dmg::facility_types(t);
        k.ksched = dmg::kernel_schedule(t, k);
        // The thread_state probe type under another type's name.
        k.thread_state = t.probe(name, {{k.time_delta, "time_delta"},
                                        {k.microstate, "state"},
                                        {k.kthread_id, "tid"}});
        ASSERT_TRUE(t.write(file, {
            event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 1000000), {5, 1, KTID}},
            event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 2000000), {5, 0, KTID}},
        }));
        run_result r = m.merge({file});
        expect_refused(r, m, file,
                       std::string("probe type ") + name + " has the name of another type");
    }
}

// A thread_state probe that shares its attribute string with a probe of
// another name in a file loaded before: it keeps the synthetic thread-state
// probes its events were split into, rather than being folded into the
// other probe (whose events are plain ones).
TEST(DamagedTypes, ThreadStateProbeKeepsItsSyntheticProbesBesideAnotherOfItsAttributes)
{
    merge_run m;
    const char *attrs = "name thread_state;keys kernel,thread";
    for (int rank = 0; rank < 2; rank++) {
        trace t;
        kernel_types k = dmg::facility_types(t);
        k.ksched = dmg::kernel_schedule(t, k);
        tag_t *p = t.probe(rank == 0 ? "thread_stats" : "thread_state",
                           {{k.time_delta, "time_delta"}, {k.microstate, "state"},
                            {k.kthread_id, "tid"}},
                           attrs);
        uint32_t ktid = KTID + 0x100 * (uint32_t)rank;
        // State 8 (WAIT_CPU) naming another thread: a thread_runnable event.
        ASSERT_TRUE(t.write(m.file(rank), {
            event{p, k.ksched, dmg::kernel_sched(ktid, 1000000 + rank), {0, 8, ktid + 1}},
            event{p, k.ksched, dmg::kernel_sched(ktid, 3000000 + rank), {0, 1, ktid}},
        }));
    }
    run_result r = m.merge({m.file(0), m.file(1)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    run_result c = check(m.out, {"--expect", "total_events=4"});
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(probe_types(m.out),
              (std::vector<std::string>{"thread_runnable", "thread_state", "thread_stats"}));
}

// Types are found by name in the merged file: one name for two types of a
// file (here the time-delta type under the name of the microstate type,
// which would have the deltas written in 8 bits) is refused.
TEST(DamagedTypes, TwoTypesOfOneNameAreRefused)
{
    merge_run m;
    std::string file = m.file(0);
    trace t;
    kernel_types k = dmg::facility_types(t);
    k.time_delta = t.derived("xyl_microstate", &g_uint32_tag);
    k.ksched = dmg::kernel_schedule(t, k);
    k.thread_state = t.probe("thread_state", {{k.time_delta, "time_delta"},
                                              {k.microstate, "state"},
                                              {k.kthread_id, "tid"}});
    ASSERT_TRUE(t.write(file, {
        event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 1000), {300, 1, KTID}},
        event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 1000), {1000, 1, KTID}},
    }));
    expect_refused(m.merge({file}), m, file, "two types named xyl_microstate");
}

// The built-in types of a file say how its type records read, and the
// merged file takes a type of a built-in's name for the built-in: a
// built-in type record that is not the built-in (xyl_opaque derived from
// uint8 rather than uint32) is refused.
TEST(DamagedTypes, DamagedBuiltInTypeIsRefused)
{
    merge_run m;
    std::string file = m.file(0);
    ASSERT_TRUE(write_states(file, {1000, 2000}));
    // The record of xyl_opaque, as the independent decoder finds it: its base
    // reference (slot xyl_derived_base, at 12) names xyl_uint8 instead.
    run_result r = xtest::run({"python3", test_dir() + "/xyldecode.py", "--no-records", file});
    size_t at = r.out.find(" name=xyl_opaque meta=xyl_derived_type off=");
    ASSERT_NE(at, std::string::npos);
    size_t off = std::stoul(r.out.substr(r.out.find("off=", at) + 4)) + 12;
    size_t uint8_at = r.out.find("type id=", r.out.rfind("\n", r.out.find(" name=xyl_uint8 ")));
    uint32_t uint8_id = (uint32_t)std::stoul(r.out.substr(uint8_at + 8));
    std::string data = xtest::read_file(file);
    ASSERT_EQ((uint8_t)data[off], 0x80);
    for (int i = 0; i < 4; i++)
        data[off + (size_t)i] = (char)((0x80000000u | uint8_id) >> (24 - 8 * i));
    xtest::write_file(file, data);
    expect_refused(m.merge({file}), m, file,
                   "type xyl_opaque is not the built-in type of its name");
}

// Probes fold by attribute string. A damaged name that makes a probe of
// another name share the attribute string of a probe whose decoded slots a
// synthetic probe describes folds it into that synthetic probe, whichever
// comes first, and whether its name is that of another decoded kind or of
// none: the merged file has one probe type per attribute string.
TEST(DamagedTypes, ProbesSharingADecodedProbesAttributesFoldIntoItsSyntheticProbe)
{
    const char *attrs = "name syscall_start;keys kernel,syscall";
    for (const char *renamed : {"address_fault", "syscall_stbrt"}) {
        for (int first : {0, 1}) {
            SCOPED_TRACE(std::string(renamed) + (first ? " first" : " second"));
            merge_run m;
            for (int rank = 0; rank < 2; rank++) {
                trace t;
                kernel_types k = dmg::facility_types(t);
                k.ksched = dmg::kernel_schedule(t, k);
                tag_t *p = t.probe(rank == first ? renamed : "syscall_start",
                                   {{k.time_delta, "time_delta"}, {&g_int32_tag, "sysnum"}},
                                   attrs);
                uint32_t ktid = KTID + 0x100 * (uint32_t)rank;
                ASSERT_TRUE(t.write(m.file(rank), {
                    event{p, k.ksched, dmg::kernel_sched(ktid, 1000000 + rank), {0, 4}},
                }));
            }
            run_result r = m.merge({m.file(0), m.file(1)});
            ASSERT_EQ(r.status, 0) << r.err;
            run_result c = check(m.out, {"--expect", "total_events=2", "--expect",
                                         "total_probes=1"});
            EXPECT_EQ(c.status, 0) << c.out;
        }
    }
}

// A damaged record can hide the record after it from the walk: here the
// string before the thread_state probe type, grown to the end of its block.
// The events of the hidden probe type are refused with the file, rather
// than met later without a probe.
TEST(DamagedTypes, EventsOfAHiddenProbeTypeAreRefused)
{
    merge_run m;
    std::string file = m.file(0);
    ASSERT_TRUE(write_states(file, {1000, 2000}));
    static const char grow[] =
        "import sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import xyldecode\n"
        "f = xyldecode.parse(sys.argv[2])\n"
        "d = bytearray(open(sys.argv[2], 'rb').read())\n"
        "recs = f.records\n"
        "i = [k for k, r in enumerate(recs) if r.type == 'xyl_probe_type'][0]\n"
        "s = recs[i - 1]\n"
        "b = [b for b in f.blocks if b.off <= s.off < b.off + 512][0]\n"
        "assert s.string is not None and recs[i].off // 512 == s.off // 512\n"
        "d[s.off + 4:s.off + 8] = (b.off + b.bytes_valid - s.off).to_bytes(4, 'big')\n"
        "open(sys.argv[2], 'wb').write(d)\n";
    run_result p = xtest::run({"python3", "-c", grow, test_dir(), file});
    ASSERT_EQ(p.status, 0) << p.err;
    expect_refused(m.merge({file}), m, file,
                   "events of probe type thread_state, whose type record is damaged");
}

// Two files may each define a type of one name on other bases: a derived
// type over a 16-bit and over a 64-bit integer, directly or through a base
// of one name itself, and an array of such elements. Each file's values
// come back from the merged file as they were written, read by the
// independent decoder: the second file's type is not taken for the first's.
TEST(TypesOfOneName, DerivedAndArrayTypesOnOtherBasesKeepEveryValue)
{
    enum { DERIVED, DERIVED_CHAIN, ARRAY };
    for (int c : {DERIVED, DERIVED_CHAIN, ARRAY}) {
        SCOPED_TRACE(c);
        merge_run m;
        const std::vector<std::vector<int64_t>> values = {
            {-32768, -1, 12345, 32767},
            {INT64_MIN, -5000000000, 0x123456789abcLL, MAX},
        };
        for (int rank = 0; rank < 2; rank++) {
            trace t;
            kernel_types k = dmg::facility_types(t);
            k.ksched = dmg::kernel_schedule(t, k);
            tag_t *root = rank == 0 ? &g_int16_tag : &g_int64_tag;
            tag_t *type = c == DERIVED_CHAIN ? t.derived("counter_t", t.derived("count_base", root))
                          : c == ARRAY       ? t.array("counter_t", root)
                                             : t.derived("counter_t", root);
            std::string name = "sample_" + std::to_string(rank);
            tag_t *p = t.probe(name.c_str(), {{k.time_delta, "time_delta"}, {type, "value"}});
            uint32_t ktid = KTID + 0x100 * (uint32_t)rank;
            std::vector<event> events;
            int64_t time = 1000000 + rank;
            if (c == ARRAY) {
                std::vector<uint64_t> elements(values[rank].begin(), values[rank].end());
                events.push_back(event{p, k.ksched, dmg::kernel_sched(ktid, time), {0, 0}, {elements}});
            } else {
                for (int64_t v : values[rank])
                    events.push_back(event{p, k.ksched, dmg::kernel_sched(ktid, time += 1000),
                                           {0, (uint64_t)v}});
            }
            ASSERT_TRUE(t.write(m.file(rank), events));
        }
        run_result r = m.merge({m.file(0), m.file(1)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(check(m.out).status, 0);
        // Each probe's values in file order, one line per probe.
        static const char values_of[] =
            "import sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "import xyldecode\n"
            "f = xyldecode.parse(sys.argv[2])\n"
            "for name in ('sample_0', 'sample_1'):\n"
            "    vals = []\n"
            "    for r in f.records_of(name):\n"
            "        v = r.slots['value']\n"
            "        if isinstance(v, dict):\n"
            "            vals += f.record_at(v['target']).elements\n"
            "        else:\n"
            "            vals.append(v)\n"
            "    print(name, *vals)\n";
        run_result d = xtest::run({"python3", "-c", values_of, test_dir(), m.out});
        ASSERT_EQ(d.status, 0) << d.err;
        std::string want;
        for (int rank = 0; rank < 2; rank++) {
            want += "sample_" + std::to_string(rank);
            for (int64_t v : values[rank])
                want += " " + std::to_string(v);
            want += "\n";
        }
        EXPECT_EQ(d.out, want);
    }
}

// ---------------------------------------------------------------------------
// The time-delta slot and repeated slot names
// ---------------------------------------------------------------------------

// The delta is copied as it is: only a 32-bit unsigned integer keeps every
// delta, and so the merged file's times. Another type, or one that carries
// the name of a built-in type of another kind (the merged file would take it
// for that built-in), is refused; a built-in of 32 unsigned bits is taken.
TEST(DamagedTypes, TimeDeltaSlotMustBeA32BitUnsignedInteger)
{
    enum { UINT8, INT32, SLOT_NAMES, PROBE, NAMED_TYPE, BUILTIN_SIZE, PLAIN_UINT32 };
    for (int c : {UINT8, INT32, SLOT_NAMES, PROBE, NAMED_TYPE, BUILTIN_SIZE, PLAIN_UINT32}) {
        SCOPED_TRACE(c);
        merge_run m;
        std::string file = m.file(0);
        trace t;
        kernel_types k = dmg::facility_types(t);
        k.ksched = dmg::kernel_schedule(t, k);
        tag_t *other = t.probe("syscall_start", {{k.time_delta, "time_delta"}});
        tag_t *delta = nullptr;
        switch (c) {
        case UINT8: delta = &g_uint8_tag; break;
        case INT32: delta = &g_int32_tag; break;
        case SLOT_NAMES: delta = &g_slot_names_tag; break;
        case PROBE: delta = other; break;
        case NAMED_TYPE: delta = t.derived("xyl_type", &g_uint32_tag); break;
        case BUILTIN_SIZE: delta = &g_size_tag; break;
        case PLAIN_UINT32: delta = &g_uint32_tag; break;
        }
        tag_t *probe = t.probe("func_start", {{delta, "time_delta"}, {&g_uint32_tag, "caller"}});
        ASSERT_TRUE(t.write(file, {
            event{probe, k.ksched, dmg::kernel_sched(KTID, 1000000), {300, 7}},
            event{probe, k.ksched, dmg::kernel_sched(KTID, 1000000), {200, 8}},
        }));
        run_result r = m.merge({file});
        if (c == BUILTIN_SIZE || c == PLAIN_UINT32) {
            EXPECT_EQ(r.status, 0) << r.err;
            run_result chk = check(m.out, {"--expect", "first_time=1000200", "--expect",
                                           "last_time=1000300"});
            EXPECT_EQ(chk.status, 0) << chk.out;
        } else if (c == NAMED_TYPE) {
            expect_refused(r, m, file,
                           "type xyl_type is not the built-in type of its name");
        } else {
            expect_refused(r, m, file,
                           "time_delta of probe type func_start is not a 32-bit unsigned integer");
        }
    }
}

// Slots are found by name: a type that names two slots alike is refused,
// whether it is a schedule type (its cpuid slot renamed time_base, read
// first by a lookup of time_base) or a probe type.
TEST(DamagedTypes, TypeWithRepeatedSlotNamesIsRefused)
{
    for (bool sched : {true, false}) {
        SCOPED_TRACE(sched);
        merge_run m;
        std::string file = m.file(0);
        trace t;
        kernel_types k = dmg::facility_types(t);
        k.ksched = sched ? dmg::kernel_schedule(t, k, "time_base", "time_base")
                         : dmg::kernel_schedule(t, k);
        k.thread_state = t.probe("thread_state", {{k.time_delta, "time_delta"},
                                                  {k.microstate, "state"},
                                                  {k.kthread_id, sched ? "tid" : "state"}});
        ASSERT_TRUE(t.write(file, {
            event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 5000000000), {0, 1, KTID}},
            event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 4000000000), {0, 1, KTID}},
        }));
        run_result r = m.merge({file});
        expect_refused(r, m, file,
                       sched ? "type xyl_kernel_schedule has two slots named time_base"
                             : "type thread_state has two slots named state");
    }
}

// The schedule records' time base is copied as it is: a 64-bit signed
// integer, also once its type is in the merged file (a derived type named
// as a built-in type stands for that built-in there).
TEST(DamagedTypes, TimeBaseMustBeA64BitSignedInteger)
{
    for (bool renamed : {true, false}) {
        SCOPED_TRACE(renamed);
        merge_run m;
        std::string file = m.file(0);
        trace t;
        kernel_types k = dmg::facility_types(t);
        if (renamed)
            k.hrtime = t.derived("xyl_uint8", &g_int64_tag);
        else
            k.hrtime = &g_int32_tag;
        k.ksched = dmg::kernel_schedule(t, k);
        k.thread_state = t.probe("thread_state", {{k.time_delta, "time_delta"},
                                                  {k.microstate, "state"},
                                                  {k.kthread_id, "tid"}});
        ASSERT_TRUE(t.write(file, {
            event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 1000), {0, 1, KTID}},
            event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, 1000 + 256), {0, 1, KTID}},
        }));
        expect_refused(m.merge({file}), m, file,
                       renamed ? "type xyl_uint8 is not the built-in type of its name"
                               : "time_base of type xyl_kernel_schedule is not a 64-bit signed "
                                 "integer");
    }
}

// Slots whose values the merged file could not hold as they are read: a
// probe's slot of a probe type (its copy would be a probe type of the
// merged file that no event has and total_probes does not count), schedule
// ids that are not 32-bit integers (the merged file's schedule records, of
// the first file's type, hold the ids of every file).
TEST(DamagedTypes, SlotsOfTypesTheMergedFileCannotHoldAreRefused)
{
    enum { PROBE_SLOT, ARRAY_CPU, NARROW_TID };
    for (int c : {PROBE_SLOT, ARRAY_CPU, NARROW_TID}) {
        SCOPED_TRACE(c);
        merge_run m;
        std::string file = m.file(0);
        trace t;
        kernel_types k = dmg::facility_types(t);
        if (c == NARROW_TID)
            k.kthread_id = k.microstate;
        if (c == ARRAY_CPU)
            k.cpuid = &g_array_tag;
        k.ksched = dmg::kernel_schedule(t, k);
        tag_t *other = t.probe("func_end", {{k.time_delta, "time_delta"}});
        tag_t *probe = t.probe("func_start", {{k.time_delta, "time_delta"},
                                              {c == PROBE_SLOT ? other : &g_uint32_tag, "caller"}});
        ASSERT_TRUE(t.write(file, {
            event{probe, k.ksched, dmg::kernel_sched(KTID, 1000), {0, 7}},
        }));
        const char *what[] = {"slot caller of type func_start holds a record of a probe type",
                              "slot cpuid of type xyl_kernel_schedule is not a 32-bit integer",
                              "slot tid of type xyl_kernel_schedule is not a 32-bit integer"};
        expect_refused(m.merge({file}), m, file, what[c]);
    }
}

// ---------------------------------------------------------------------------
// Times near the ends of 64 bits
// ---------------------------------------------------------------------------

const char BEYOND[] = "event time beyond the 64-bit range of nanoseconds";

// Time base plus delta past INT64_MAX.
TEST(DamagedTimes, EventTimeBeyond64BitsIsRefused)
{
    merge_run m;
    trace t;
    kernel_types k = dmg::facility_types(t);
    k.ksched = dmg::kernel_schedule(t, k);
    k.thread_state = t.probe("thread_state", {{k.time_delta, "time_delta"},
                                              {k.microstate, "state"},
                                              {k.kthread_id, "tid"}});
    ASSERT_TRUE(t.write(m.file(0), {
        event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, MAX - 10), {5, 1, KTID}},
        event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, MAX - 10), {100, 1, KTID}},
    }));
    expect_refused(m.merge({m.file(0)}), m, m.file(0), BEYOND);
}

// A thread-state event that names another thread at INT64_MAX: its copy,
// one nanosecond later, has no time.
TEST(DamagedTimes, ThreadStateCopyBeyond64BitsIsRefused)
{
    merge_run m;
    trace t;
    kernel_types k = dmg::facility_types(t);
    k.ksched = dmg::kernel_schedule(t, k);
    k.thread_state = t.probe("thread_state", {{k.time_delta, "time_delta"},
                                              {k.microstate, "state"},
                                              {k.kthread_id, "tid"}});
    ASSERT_TRUE(t.write(m.file(0), {
        event{k.thread_state, k.ksched, dmg::kernel_sched(KTID, MAX - 5), {5, 1, KTID + 1}},
    }));
    expect_refused(m.merge({m.file(0)}), m, m.file(0), BEYOND);
}

// Rank 1's clock one second behind: its times near INT64_MAX cannot be
// corrected.
TEST(DamagedTimes, ClockCorrectionBeyond64BitsIsRefused)
{
    merge_run m;
    ASSERT_TRUE(write_states(m.file(0), {1000000}));
    ASSERT_TRUE(write_states(m.file(1), {MAX - 100}));
    std::string clock = clock_file(m, -1.0);
    expect_refused(m.merge({m.file(0), m.file(1)}, {}, clock), m, m.file(1), BEYOND);
    EXPECT_TRUE(exists(clock));
}

// Times are written and shown from the run's first event on: times more
// than 2^63 ns apart, in one file or across files, are refused, naming the
// file that brings them.
TEST(DamagedTimes, TimesMoreThan63BitsApartAreRefused)
{
    const char APART[] = "event times more than 2^63 ns apart";
    {
        merge_run m;
        ASSERT_TRUE(write_states(m.file(0), {MIN + 100, 0, MAX - 100}));
        expect_refused(m.merge({m.file(0)}, {"-p"}), m, m.file(0), APART);
    }
    {
        merge_run m;
        ASSERT_TRUE(write_states(m.file(0), {MIN + 100}));
        ASSERT_TRUE(write_states(m.file(1), {-100}));
        ASSERT_TRUE(write_states(m.file(2), {100}));
        expect_refused(m.merge({m.file(0), m.file(1), m.file(2)}, {"-p"}), m, m.file(2), APART);
    }
}

// Times near either end of 64 bits, and 2^63 - 1 ns apart, merge and read
// back; the dump shows the elapsed times exactly.
TEST(DamagedTimes, TimesNearTheEndsOf64BitsMerge)
{
    struct span {
        int64_t first, last;
        const char *elapsed;  // of the last event, as the dump shows it
    };
    const span cases[] = {
        {MAX - 3000000000, MAX, "3000.000000"},
        {MIN, MIN + 3000000001, "3000.000001"},
        {-(int64_t(1) << 62), (int64_t(1) << 62) - 1, "9223372036854.775807"},
    };
    for (const span &c : cases) {
        SCOPED_TRACE(c.elapsed);
        merge_run m;
        ASSERT_TRUE(write_states(m.file(0), {c.first, c.last}));
        run_result r = m.merge({m.file(0)}, {"-p"});
        ASSERT_EQ(r.status, 0) << r.err;
        run_result chk = check(m.out, {"--expect", "first_time=" + std::to_string(c.first),
                                       "--expect", "last_time=" + std::to_string(c.last)});
        EXPECT_EQ(chk.status, 0) << chk.out;
        // The last event's line: index 1, its elapsed time and its delta.
        std::string ms = std::string(strlen(c.elapsed) < 16 ? 16 - strlen(c.elapsed) : 0, ' ') +
                         c.elapsed;
        std::string line = std::string(7, ' ') + "1 " + ms + " " + ms + " ";
        EXPECT_NE(r.out.find("\n" + line), std::string::npos) << r.out;
    }
}

}  // namespace
