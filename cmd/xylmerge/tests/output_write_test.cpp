// The writing side of the merged file and the dump, in one process: merge
// tables loaded from a xylgen job, then adjusted where a case needs times,
// ids or stacks that a generated job does not show, written with
// generate_output_file and read back through the reader. Also the value
// printers over a small file made with the writer.
#include <gtest/gtest.h>

#include <cinttypes>

#include "ksyms.h"
#include "main.h"
#include "mapped_trace.h"
#include "output_proc.h"
#include "print.h"
#include "scan.h"
#include "table.h"
#include "tag.h"
#include "xyl.h"
#include "xylw.h"

using namespace out_test;

namespace {

// One event of a merged file as the reader shows it.
struct read_event {
    uint32_t off = 0;         // file offset of the event record
    uint32_t sched_off = 0;   // file offset of its schedule record
    uint32_t delta = 0;
    int64_t time_base = 0;
    int32_t vid = 0, lwpid = 0, tid = 0, pid = 0, cpuid = -1;
    std::string sched_type, probe;
    std::vector<std::string> stack;  // the stack_symbols names, when present
};

int32_t slot_int32(xyl_handle_t rec, const char *name)
{
    xyl_handle_t v = xyl_get_slot_named(rec, name);
    return v ? xyl_get_int32(v) : -1;
}

std::vector<read_event> read_events(const mapped_trace &f)
{
    std::vector<read_event> out;
    if (!f.reader)
        return out;
    for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(f.reader)); h;
         h = xyl_get_next_record(h)) {
        xyl_handle_t s = xyl_get_tag_arg(h);
        if (xyl_get_kind(h) != XYL_KIND_STRUCT || !s)
            continue;
        read_event e;
        e.off = f.offset_of(h);
        e.sched_off = f.offset_of(s);
        e.delta = (uint32_t)xyl_get_int32(xyl_get_slot_named(h, "time_delta"));
        e.time_base = xyl_get_int64(xyl_get_slot_named(s, "time_base"));
        e.vid = slot_int32(s, "vid");
        e.lwpid = slot_int32(s, "lwpid");
        e.tid = slot_int32(s, "tid");
        e.pid = slot_int32(s, "pid");
        e.cpuid = slot_int32(s, "cpuid");
        e.sched_type = xyl_get_type_name(s);
        e.probe = xyl_get_type_name(h);
        xyl_handle_t stack = xyl_get_slot_named(h, "stack_symbols");
        for (int i = 0; stack && i < xyl_get_element_count(stack); i++)
            e.stack.push_back(xyl_get_chars(xyl_get_element(stack, i)));
        out.push_back(e);
    }
    return out;
}

// Loads a xylgen job into the merge tables, as xylmerge's main does up to
// the output stage.
class LoadedJob : public testing::Test {
  protected:
    temp_dir dir;
    std::string out_path;

    void load(std::vector<std::string> gen_args, bool ksyms = false)
    {
        std::string list = gen_job(dir.file("job"), gen_args);
        ASSERT_FALSE(list.empty());
        out_path = dir.file("merged.xyl");
        g_cmdname = "xylmerge";
        g_outfilename = out_path.c_str();
        static std::string ks;
        ks = dir.file("job/trace.ksyms");
        if (ksyms) {
            g_ksyms_file_name = ks.c_str();
            ksym_init(g_ksyms_file_name);
        }
        int n = 0;
        std::vector<std::string> entries = get_tracefile_list(list.c_str(), &n);
        load_tracefiles(n, entries);
        ASSERT_GT(get_table_size(TABLE_EVENTS), 0);
    }

    // Gives event i the time times[i] (the rest keep their order after the
    // last one, 1 us apart).
    static void set_times(const std::vector<int64_t> &times)
    {
        int n = get_table_size(TABLE_EVENTS);
        int64_t t = 0;
        for (int i = 0; i < n; i++) {
            t = (size_t)i < times.size() ? times[(size_t)i] : t + 1000;
            get_event_by_index(i)->time = t;
        }
    }
};

}  // namespace

// One thread's events share a schedule record while the time since its base
// fits in 32 bits: 2^32 - 1 ns still does, 2^32 ns does not.
TEST_F(LoadedJob, ScheduleReuseEndsAtTheDeltaLimit)
{
    load({"--ranks", "1", "--threads", "1", "--lwps", "1", "--probes", "user", "--events", "40",
          "--idle-ns", "0"});
    const int64_t T = 1000000000000LL, L = (int64_t)UINT32_MAX;
    set_times({T, T + L, T + L + 1, T + 2 * L + 1, T + 2 * L + 2, T + 2 * L + 3});
    generate_output_file();

    mapped_trace f(out_path);
    std::vector<read_event> ev = read_events(f);
    ASSERT_GE(ev.size(), 6u);
    const bool fresh[] = {true, false, true, false, true, false};
    const uint32_t delta[] = {0, UINT32_MAX, 0, UINT32_MAX, 0, 1};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(ev[i].sched_off > ev[i].off, fresh[i]) << "event " << i;
        EXPECT_EQ(ev[i].delta, delta[i]) << "event " << i;
        EXPECT_EQ(ev[i].time_base + ev[i].delta, get_event_by_index(i)->time) << "event " << i;
    }
    EXPECT_EQ(ev[1].sched_off, ev[0].sched_off);
    EXPECT_EQ(ev[3].sched_off, ev[2].sched_off);
}

// A schedule record serves a thread's events until the 16-bit offset to it
// would pass -32767; the event that would pass it gets a new one.
TEST_F(LoadedJob, ScheduleReuseEndsAtTheOffsetLimit)
{
    load({"--ranks", "1", "--threads", "1", "--lwps", "1", "--probes", "user", "--events",
          "6000", "--idle-ns", "0"});
    std::vector<int64_t> times;
    for (int i = 0; i < get_table_size(TABLE_EVENTS); i++)
        times.push_back(1000000000000LL + (int64_t)i * 1000000);  // 1 ms apart
    set_times(times);
    generate_output_file();

    mapped_trace f(out_path);
    std::vector<read_event> ev = read_events(f);
    ASSERT_EQ(ev.size(), (size_t)get_table_size(TABLE_EVENTS));
    int fresh = 0, near_limit = 0;
    uint32_t last_sched = 0;
    for (size_t i = 0; i < ev.size(); i++) {
        int64_t offset = (int64_t)ev[i].sched_off - ev[i].off;
        if (offset > 0) {
            if (i > 0) {
                fresh++;
                EXPECT_LT((int64_t)last_sched - ev[i].off, -32767) << "event " << i;
            }
            last_sched = ev[i].sched_off;
        } else {
            EXPECT_EQ(ev[i].sched_off, last_sched) << "event " << i;
            EXPECT_GE(offset, -32767) << "event " << i;
            if (offset < -32700)
                near_limit++;
        }
    }
    EXPECT_GE(fresh, 2);
    EXPECT_GE(near_limit, 2);
}

// Every event's schedule record shows the event's own thread, LWP, CPU, vid
// and time: a record is reused only while all of them match.
TEST_F(LoadedJob, ScheduleRecordsShowTheEventsOwnIds)
{
    load({"--ranks", "3", "--events", "1500", "--threads", "3", "--lwps", "2", "--seed", "4"});
    // An LWP that changes for one event needs a record of its own, and the
    // next event one again.
    event_rec *moved = nullptr;
    for (int i = 10; i < get_table_size(TABLE_EVENTS) && !moved; i++)
        if (!get_event_by_index(i)->thread->kernel)
            moved = get_event_by_index(i);
    ASSERT_NE(moved, nullptr);
    moved->lwpid += 7;
    // A kernel-thread event given another process's vid (the vid rule) needs
    // a record with that vid.
    event_rec *revid = nullptr;
    for (int i = 10; i < get_table_size(TABLE_EVENTS) && !revid; i++)
        if (get_event_by_index(i)->thread->kernel && get_event_by_index(i) != moved)
            revid = get_event_by_index(i);
    ASSERT_NE(revid, nullptr);
    revid->vid = revid->thread->vid % 3 + 1;
    generate_output_file();

    mapped_trace f(out_path);
    std::vector<read_event> ev = read_events(f);
    ASSERT_EQ(ev.size(), (size_t)get_table_size(TABLE_EVENTS));
    int kernel = 0;
    for (size_t i = 0; i < ev.size(); i++) {
        const event_rec *e = get_event_by_index((int)i);
        const thread_rec *t = e->thread;
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(ev[i].time_base + ev[i].delta, e->time);
        EXPECT_EQ(ev[i].vid, e->vid);
        EXPECT_EQ(ev[i].lwpid, e->lwpid);
        EXPECT_EQ(ev[i].pid, t->pid);
        EXPECT_EQ(ev[i].tid, t->kernel ? t->ktid : t->tid);
        EXPECT_EQ(ev[i].sched_type, t->kernel ? "xyl_kernel_schedule" : "xyl_user_schedule");
        if (t->kernel) {
            kernel++;
            EXPECT_EQ(ev[i].cpuid, slot_int32(xyl_get_tag_arg(e->record), "cpuid"));
        }
    }
    EXPECT_GT(kernel, 0);
    for (const event_rec *e : {moved, revid}) {
        size_t k = (size_t)e->index;
        EXPECT_GT(ev[k].sched_off, ev[k].off) << "event " << k;
        EXPECT_EQ(ev[k].lwpid, e->lwpid);
        EXPECT_EQ(ev[k].vid, e->vid);
    }
}

// A stack of more than 64 symbols is written as an array of its first 64
// names, each "%.70s+0x%lx".
TEST_F(LoadedJob, LongStackKeepsItsFirst64Names)
{
    load({"--ranks", "1", "--events", "800", "--probes", "thread_block,thread_state"}, true);
    event_rec *blocked = nullptr;
    for (int i = 0; i < get_table_size(TABLE_EVENTS) && !blocked; i++)
        if (get_event_by_index(i)->stack_symbols)
            blocked = get_event_by_index(i);
    ASSERT_NE(blocked, nullptr);
    static ksym syms[2] = {{0x1000, std::string(100, 'f')}, {0x2000, "g"}};
    static pc_entry entries[70];
    static pc_entry *list[71];
    for (int i = 0; i < 70; i++) {
        entries[i] = pc_entry{nullptr, 0, &syms[i % 2], (uint32_t)(16 * i)};
        list[i] = &entries[i];
    }
    list[70] = nullptr;
    blocked->stack_symbols = list;
    generate_output_file();

    mapped_trace f(out_path);
    std::vector<read_event> ev = read_events(f);
    const read_event &e = ev[(size_t)blocked->index];
    ASSERT_EQ(e.stack.size(), 64u);
    EXPECT_EQ(e.stack[0], std::string(70, 'f') + "+0x0");
    EXPECT_EQ(e.stack[1], "g+0x10");
    EXPECT_EQ(e.stack[63], "g+0x3f0");
}

// Event lines: elapsed and delta in ms from event 0 and from the previous
// line, and the markers of a copy moved to another thread and of an event
// given another process's vid.
TEST_F(LoadedJob, EventLinesShowTimesAndMarkers)
{
    load({"--ranks", "2", "--events", "300", "--seed", "3"});
    int n = get_table_size(TABLE_EVENTS);
    std::vector<int64_t> times;
    for (int i = 0; i < n; i++)
        times.push_back(5000000000LL + 1500000LL * i);  // 1.5 ms apart
    set_times(times);
    event_rec *e1 = get_event_by_index(1);
    e1->vid = e1->thread->vid == 1 ? 2 : 1;
    e1->other_ktid = 0;
    event_rec *e2 = get_event_by_index(2);
    e2->other_ktid = 0x1234;

    std::string out = capture_stdout([] { print_events(); });
    std::vector<std::string> lines;
    std::stringstream ss(out);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), (size_t)n);
    EXPECT_EQ(lines[0].substr(0, 42), "       0         0.000000         0.000000");
    EXPECT_EQ(lines[1].substr(0, 42), "       1         1.500000         1.500000");
    EXPECT_EQ(lines[3].substr(0, 42), "       3         4.500000         1.500000");
    const std::string merged = " <MERGED EVENT>", synthetic = " <SYNTHETIC EVENT>";
    EXPECT_EQ(lines[1].substr(lines[1].size() - merged.size()), merged);
    EXPECT_EQ(lines[2].substr(lines[2].size() - synthetic.size()), synthetic);
    EXPECT_EQ(lines[1].find(synthetic), std::string::npos);
    EXPECT_EQ(lines[0].find(merged), std::string::npos);
}

// ---------------------------------------------------------------------------
// Value printers
// ---------------------------------------------------------------------------

namespace {

// A file with one struct record of many kinds, made with the writer.
class ValueFile : public testing::Test {
  protected:
    temp_dir dir;
    std::unique_ptr<mapped_trace> file;
    xyl_handle_t rec = 0;

    void SetUp() override
    {
        tag_boot();
        tag_t *inner = init_struct_tag(tag_alloc(), "inner_t");
        tag_add_slot(inner, &g_int32_tag, "a");
        tag_add_slot(inner, &g_string_tag, "s");
        tagdir_put(inner);
        tag_realize(inner);
        tag_t *t = init_struct_tag(tag_alloc(), "values_t");
        tag_add_slot(t, &g_opaque_tag, "opaque");
        tag_add_slot(t, &g_uint32_tag, "plain");
        tag_add_slot(t, &g_int8_tag, "i8");
        tag_add_slot(t, &g_uint8_tag, "u8");
        tag_add_slot(t, &g_int16_tag, "i16");
        tag_add_slot(t, &g_uint16_tag, "u16");
        tag_add_slot(t, &g_int64_tag, "i64");
        tag_add_slot(t, &g_uint64_tag, "u64");
        tag_add_slot(t, &g_float32_tag, "f32");
        tag_add_slot(t, &g_float64_tag, "f64");
        tag_add_slot(t, &g_char_tag, "c");
        tag_add_slot(t, &g_string_tag, "str");
        tag_add_slot(t, &g_string_tag, "nostr");
        tag_add_slot(t, inner, "in");
        tagdir_put(t);
        tag_realize(t);

        std::string path = dir.file("values.xyl");
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        xylw_t *w = xylw_create(fd, tagdir_peek(), tag_word(&g_file_header_tag),
                                tag_word(&g_block_header_tag));
        tag_put_tags(w);
        tag_put_dir(w);
        xylw_rec_t r;
        xylw_alloc(w, t->tag_size, &r);
        xyl_set_ref32(&r, 0, tag_word(t));
        auto off = [&](const char *name) { return tag_get_slot(t, name)->slot_off; };
        xyl_set_uint32(&r, off("opaque"), 255);
        xyl_set_uint32(&r, off("plain"), 255);
        xyl_set_int8(&r, off("i8"), -5);
        xyl_set_uint8(&r, off("u8"), 250);
        xyl_set_int16(&r, off("i16"), -300);
        xyl_set_uint16(&r, off("u16"), 65000);
        xyl_set_int64(&r, off("i64"), -5000000000LL);
        xyl_set_uint64(&r, off("u64"), 18000000000000000000ULL);
        xyl_set_float32(&r, off("f32"), 1.5f);
        xyl_set_float64(&r, off("f64"), -2.25);
        xyl_set_char(&r, off("c"), 'x');
        xyl_set_string(w, &r, off("str"), &g_string_tag, "hello");
        xylw_rec_t in;
        xylw_alloc(w, inner->tag_size, &in);
        xyl_set_ref32(&in, 0, tag_word(inner));
        xyl_set_int32(&in, tag_get_slot(inner, "a")->slot_off, 7);
        xyl_set_ref(w, &r, off("in"), &in);
        xyl_set_string(w, &in, tag_get_slot(inner, "s")->slot_off, &g_string_tag, "x y");
        xylw_commit(w);
        xylw_close(w);
        xylw_free(w);
        close(fd);

        file = std::make_unique<mapped_trace>(path);
        ASSERT_NE(file->reader, nullptr);
        for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(file->reader)); h;
             h = xyl_get_next_record(h))
            if (strcmp(xyl_get_type_name(h), "values_t") == 0)
                rec = h;
        ASSERT_NE(rec, 0u);
    }

    static void fail_with_exit(const char *reason)
    {
        fprintf(stderr, "printer: %s\n", reason);
        exit(3);
    }

    std::string printed(xyl_handle_t value, bool brief = false)
    {
        FILE *f = tmpfile();
        value_printer vp{f, fail_with_exit};
        if (brief)
            print_brief(vp, value);
        else
            print_target(vp, value);
        fflush(f);
        rewind(f);
        std::string s;
        for (int c; (c = fgetc(f)) != EOF;)
            s += (char)c;
        fclose(f);
        return s;
    }
};

}  // namespace

// Each kind prints as the dump shows it; an opaque uint32 in hex.
TEST_F(ValueFile, ScalarsStringsAndStructs)
{
    const struct {
        const char *slot;
        const char *text;
    } cases[] = {
        {"opaque", "0xff"},
        {"plain", "255"},
        {"i8", "-5"},
        {"u8", "250"},
        {"i16", "-300"},
        {"u16", "65000"},
        {"i64", "-5000000000"},
        {"u64", "18000000000000000000"},
        {"f32", "1.500000"},
        {"f64", "-2.250000"},
        {"c", "x"},
        {"str", "\"hello\""},
        {"nostr", "0x0        <NULL>"},
        {"in", "{ type: inner_t a: 7 s: \"x y\" }"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printed(xyl_get_slot_named(rec, c.slot)), c.text) << c.slot;
    EXPECT_EQ(printed(xyl_get_slot_named(rec, "in"), true), "<inner_t>");
    EXPECT_EQ(printed(0), "0x0        <NULL>");
    EXPECT_EQ(printed(xyl_get_type(rec)), "values_t");
}

// A value that is not a scalar, given to the scalar printer, goes to the
// printer's failure reporter.
TEST_F(ValueFile, NotAScalarGoesToTheFailureReporter)
{
    xyl_handle_t str = xyl_get_slot_named(rec, "str");
    value_printer vp{stdout, fail_with_exit};
    EXPECT_EXIT(print_scalar(vp, str), testing::ExitedWithCode(3), "printer: not a scalar");
}

// The fast millisecond formatter prints what printf("%*.6f", ns / 1e6) does.
TEST(DumpFormat, MillisecondsAsPrintfShowsThem)
{
    const int64_t values[] = {0,        1,           -1,          999999,        1000000,
                              1500000,  -1500000,    123456789,   4294967295LL,  -4294967296LL,
                              86400000000000LL, 999999999999999LL};
    for (int width : {16, 20, 3}) {
        for (int64_t ns : values) {
            char want[64], got[64];
            snprintf(want, sizeof want, "%*.6f", width, (double)ns / 1e6);
            print_format_ms(got, width, ns);
            EXPECT_STREQ(got, want) << ns << " width " << width;
        }
    }
}

// The layout of records in blocks that the merge measures before writing:
// a record that does not fit in what is left of a block starts the next;
// event records of the largest size for 8.7 million events already take a
// file past the format's 4 GiB, which stops the merge before it writes.
TEST(SizeAhead, RecordsAreLaidOutInBlocksAsWritten)
{
    struct layout_case {
        uint64_t first;
        size_t n;
        uint32_t size;
        uint64_t last;
    } cases[] = {
        {2, 0, 100, 2},
        {2, 3, MAXALLOC, 4},
        {5, 4, 124, 5},          // 16 + 4 x 124 = 512: one block
        {5, 5, 124, 6},
        {2, 1000, 100, 2 + 249}, // four to a block
    };
    for (const layout_case &c : cases) {
        auto size_of = [](size_t, const void *arg) { return *static_cast<const uint32_t *>(arg); };
        EXPECT_EQ(records_last_block(c.first, c.n, size_of, &c.size), c.last)
            << c.n << " x " << c.size;
    }
    uint32_t largest = MAXALLOC;
    auto size_of = [](size_t, const void *arg) { return *static_cast<const uint32_t *>(arg); };
    uint64_t last = records_last_block(2, 8700000, size_of, &largest);
    EXPECT_GT((last + 1) * XYL_BLOCK_SIZE, XYL_FILE_LIMIT);
    last = records_last_block(2, 8000000, size_of, &largest);
    EXPECT_LE((last + 1) * XYL_BLOCK_SIZE, XYL_FILE_LIMIT);
}
