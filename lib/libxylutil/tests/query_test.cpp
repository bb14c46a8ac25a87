// The query interface over hand-made traces: data fields of every kind with
// their key, high and low words, the fields that store nothing, attribute
// string parts, lookups at and past their bounds, identity values and the
// kernel-thread test, copies and time comparisons; and the fatal path of
// refused memory.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "fixture.h"
#include "xyl.h"
#include "xylu_api.h"

using namespace xylu_fixture;

namespace {

// A loaded hand-made trace, unloaded at the end.
struct loaded {
    temp_dir dir;
    xylu_tracefile *tf = nullptr;
    explicit loaded(const hand_trace &t)
    {
        std::string err;
        EXPECT_TRUE(write_hand_trace(dir.file("q.xyl"), t, &err)) << err;
        tf = xylu_loaded_tracefile(xylu_load_tracefile(dir.file("q.xyl").c_str()));
        EXPECT_NE(tf, nullptr);
    }
    ~loaded() { xylu_unload_tracefile(tf); }
};

hand_trace all_kinds_trace()
{
    hand_trace t;
    t.probes.push_back(probe_of("kinds", {{"c", 2}, {"i8", 3}, {"i16", 4}, {"i32", 5}, {"u8", 6},
                                          {"u16", 7}, {"u32", 8}, {"i64", 9}, {"u64", 10},
                                          {"f32", 11}, {"f64", 12}, {"s", 14}, {"nostring", 14}}));
    // No value for "nostring": its reference stays null.
    t.events.push_back(event_of(0, 1, 1000, {'A', -3, 1000, -70000, 200, 60000, (int64_t)0xfffffff0LL,
                                             (int64_t)-5000000000000LL, (int64_t)0xfedcba9876543210ULL,
                                             1.5, -2.25, "hello"}));
    return t;
}

}  // namespace

// Every kind decodes into its view, with the key word, high word and low
// word of the value computed from the value itself.
TEST(EventData, EveryKindWithItsWords)
{
    loaded l(all_kinds_trace());
    ASSERT_NE(l.tf, nullptr);
    const xylu_event *e = xylu_event_first(l.tf);
    ASSERT_EQ(xylu_event_data_field_count(e), 13);

    float f15 = 1.5f;
    uint32_t f15_bits;
    memcpy(&f15_bits, &f15, 4);
    double dm = -2.25;
    uint64_t dm_bits;
    memcpy(&dm_bits, &dm, 8);
    struct row {
        const char *name;
        int kind;
        uint32_t key, high, low;
    } rows[] = {
        {"c", 2, 0x41000000u, 0, 0x41},
        {"i8", 3, (uint32_t)-3, 0xffffffffu, (uint32_t)-3},
        {"i16", 4, 1000, 0, 1000},
        {"i32", 5, (uint32_t)-70000, 0xffffffffu, (uint32_t)-70000},
        {"u8", 6, 200, 0, 200},
        {"u16", 7, 60000, 0, 60000},
        {"u32", 8, 0xfffffff0u, 0, 0xfffffff0u},
        {"i64", 9, (uint32_t)((uint64_t)-5000000000000LL >> 32), (uint32_t)((uint64_t)-5000000000000LL >> 32),
         (uint32_t)(uint64_t)-5000000000000LL},
        {"u64", 10, 0xfedcba98u, 0xfedcba98u, 0x76543210u},
        {"f32", 11, f15_bits, 0, f15_bits},
        {"f64", 12, (uint32_t)(dm_bits >> 32), (uint32_t)(dm_bits >> 32), (uint32_t)dm_bits},
    };
    for (const row &r : rows) {
        int32_t k = xylu_event_data_index_by_name(e, r.name);
        ASSERT_GE(k, 1) << r.name;
        EXPECT_EQ(xylu_event_data_kind_by_index(e, k), r.kind) << r.name;
        EXPECT_STREQ(xylu_event_data_name_by_index(e, k), r.name);
        xylu_data_value v{}, by_name{};
        xylu_event_data(e, k, nullptr, &v);
        xylu_event_data(e, 0, r.name, &by_name);
        EXPECT_EQ(memcmp(&v, &by_name, sizeof v), 0) << r.name;
        EXPECT_EQ(xylu_data_key_word(r.kind, &v), r.key) << r.name;
        EXPECT_EQ(xylu_data_high_word(r.kind, &v), r.high) << r.name;
        EXPECT_EQ(xylu_data_low_word(r.kind, &v), r.low) << r.name;
    }
    // The views themselves, and the 64-bit value from its words as the
    // viewer puts it together.
    xylu_data_value v{};
    xylu_event_data(e, 0, "c", &v);
    EXPECT_EQ(v.c, 'A');
    v = {};
    xylu_event_data(e, 0, "i8", &v);
    EXPECT_EQ(v.i32, -3);
    v = {};
    xylu_event_data(e, 0, "u8", &v);
    EXPECT_EQ(v.u32, 200u);
    v = {};
    xylu_event_data(e, 0, "i64", &v);
    EXPECT_EQ(v.i64, -5000000000000LL);
    EXPECT_EQ((int64_t)(int32_t)xylu_data_high_word(9, &v) * 4294967296LL + xylu_data_low_word(9, &v),
              -5000000000000LL);
    v = {};
    xylu_event_data(e, 0, "u64", &v);
    EXPECT_EQ(v.u64, 0xfedcba9876543210ULL);
    v = {};
    xylu_event_data(e, 0, "f32", &v);
    EXPECT_EQ(v.f32, 1.5f);
    v = {};
    xylu_event_data(e, 0, "f64", &v);
    EXPECT_EQ(v.f64, -2.25);

    // A string is a fresh copy at each call, the caller's; a null string
    // slot stores the word 0.
    xylu_data_value s1{}, s2{};
    xylu_event_data(e, 0, "s", &s1);
    xylu_event_data(e, 0, "s", &s2);
    ASSERT_NE(s1.str, nullptr);
    EXPECT_STREQ(s1.str, "hello");
    EXPECT_NE(s1.str, s2.str);
    EXPECT_EQ(xylu_data_key_word(14, &s1), (uint32_t)(uintptr_t)s1.str);
    free(s1.str);
    free(s2.str);
    xylu_data_value n;
    memset(&n, 0xAB, sizeof n);
    xylu_event_data(e, 0, "nostring", &n);
    EXPECT_EQ(n.u32, 0u);
}

// k = 0, k one past the count, and a name no field has store nothing; the
// name lookups answer null, 0 and -1.
TEST(EventData, OutOfRangeFieldsStoreNothing)
{
    hand_trace t;
    t.probes.push_back(probe_of("p", {{"a", 5}, {"b", 5}, {"a", 7}}));
    t.events.push_back(event_of(0, 1, 0, {1, 2, 3}));
    loaded l(t);
    const xylu_event *e = xylu_event_first(l.tf);
    for (int32_t k : {0, -1, 4}) {
        xylu_data_value v;
        memset(&v, 0x5A, sizeof v);
        xylu_event_data(e, k, nullptr, &v);
        EXPECT_EQ(v.u64, 0x5A5A5A5A5A5A5A5AULL) << k;
        EXPECT_EQ(xylu_event_data_name_by_index(e, k), nullptr);
        EXPECT_EQ(xylu_event_data_kind_by_index(e, k), 0);
    }
    xylu_data_value v;
    memset(&v, 0x5A, sizeof v);
    xylu_event_data(e, 2, "nosuch", &v);
    EXPECT_EQ(v.u64, 0x5A5A5A5A5A5A5A5AULL);
    EXPECT_EQ(xylu_event_data_index_by_name(e, "nosuch"), -1);
    EXPECT_EQ(xylu_event_data_index_by_name(e, "a"), 1);   // the first of the name
    v = {};
    xylu_event_data(e, 0, "b", &v);
    EXPECT_EQ(v.i32, 2);
}

// A damaged reference can lead a field to a record of another kind than
// the field's type says: nothing is stored (above all no string copy for a
// field that its callers do not free as a string), and each such field is
// reported once, naming the file, probe and field. Where the kinds agree,
// the values are as always.
TEST(EventData, RecordOfAnotherKindStoresNothingAndIsReportedOnce)
{
    hand_trace t;
    t.probes.push_back(probe_of("mixed", {{"bytes", 13}, {"text", 14}, {"pair", 15}, {"kind", 16}}));
    for (int i = 0; i < 2; i++)
        t.events.push_back(event_of(0, 1, 1000 * i, {record_of(14, "a string"), record_of(13, "xyz"),
                                                     record_of(14, "p"), record_of(15)}));
    t.events.push_back(event_of(0, 1, 5000, {"abc", "same", 5}));
    loaded l(t);
    ASSERT_NE(l.tf, nullptr);
    std::string path = xylu_tracefile_pathname(l.tf);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    std::string stored;   // the fields that stored a value
    for (int round = 0; round < 2; round++) {
        for (int32_t i = 0; i < 2; i++) {
            const xylu_event *e = xylu_event_by_index(l.tf, i);
            for (int32_t k = 1; k <= 4; k++) {
                xylu_data_value v;
                memset(&v, 0x5A, sizeof v);
                xylu_event_data(e, k, nullptr, &v);
                if (v.u64 != 0x5A5A5A5A5A5A5A5AULL)
                    stored += " " + std::to_string(i) + ":" + std::to_string(k);
            }
        }
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stored, "");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, path + ": probe mixed, field bytes: a record of kind 14 where the field's type is of "
                          "kind 13; its values are left out\n" +
                       path + ": probe mixed, field text: a record of kind 13 where the field's type is of "
                              "kind 14; its values are left out\n" +
                       path + ": probe mixed, field pair: a record of kind 14 where the field's type is of "
                              "kind 15; its values are left out\n" +
                       path + ": probe mixed, field kind: a record of kind 15 where the field's type is of "
                              "kind 16; its values are left out\n");

    // The kinds agree: the string is a copy, the array and the struct store
    // nothing with the messages of their kinds.
    const xylu_event *e = xylu_event_by_index(l.tf, 2);
    xylu_data_value s{};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    xylu_event_data(e, 0, "text", &s);
    xylu_data_value a, p;
    memset(&a, 0x5A, sizeof a);
    memset(&p, 0x5A, sizeof p);
    xylu_event_data(e, 0, "bytes", &a);
    xylu_event_data(e, 0, "pair", &p);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    ASSERT_NE(s.str, nullptr);
    EXPECT_STREQ(s.str, "same");
    free(s.str);
    EXPECT_EQ(a.u64, 0x5A5A5A5A5A5A5A5AULL);
    EXPECT_EQ(p.u64, 0x5A5A5A5A5A5A5A5AULL);
    EXPECT_EQ(out, "array type not yet implemented\nstruct type not yet implemented\n");
    EXPECT_EQ(err, "");
}

// The attribute string's keys and detail parts.
TEST(ProbeQueries, KeysAndDetail)
{
    hand_trace t;
    t.probes.push_back(probe_of("p", {{"x", 5}}));
    t.probes.push_back(probe_of("monkeys"));
    t.probes.push_back(probe_of("bare"));
    t.probes[2].attrs = "no separators at all";
    t.probes.push_back(probe_of("nokeys2"));
    t.probes[3].attrs = "name nokeys2;slots;file f.c";
    for (int i = 0; i < 4; ++i)
        t.events.push_back(event_of(i, 1, i));
    loaded l(t);
    struct { const char *probe; const char *keys; const char *detail; } cases[] = {
        {"p", "keys user,test", ";slots x;keys user,test;file test.c;line 1"},
        {"monkeys", "keys", ";slots ;keys user,test;file test.c;line 1"},
        {"bare", nullptr, nullptr},
        {"nokeys2", "keys2", ";slots;file f.c"},
    };
    for (const auto &c : cases) {
        xylu_probe *p = xylu_probe_by_name(l.tf, c.probe);
        ASSERT_NE(p, nullptr) << c.probe;
        char *k = xylu_probe_keys(p), *d = xylu_probe_detail(p);
        if (c.keys)
            EXPECT_STREQ(k, c.keys) << c.probe;
        else
            EXPECT_EQ(k, nullptr) << c.probe;
        if (c.detail)
            EXPECT_STREQ(d, c.detail) << c.probe;
        else
            EXPECT_EQ(d, nullptr) << c.probe;
        free(k);
        free(d);
    }
}

// Lookups: by index, name (the first of two probes of one name), record;
// threads by vid and events by index at and past their bounds.
TEST(ProbeQueries, LookupsAndBounds)
{
    hand_trace t;
    t.probes = {probe_of("mark"), probe_of("mark"), probe_of("x")};
    t.probes[1].attrs += " other";
    t.events = {event_of(1, 2, 0), event_of(0, 2, 5), event_of(2, 1, 9)};
    loaded l(t);
    xylu_tracefile *tf = l.tf;
    ASSERT_EQ(xylu_probe_count(tf), 3);
    xylu_probe *first = xylu_probe_by_index(tf, 0);
    EXPECT_EQ(xylu_probe_by_name(tf, "mark"), first);
    EXPECT_NE(xylu_probe_by_index(tf, 1), first);
    EXPECT_STREQ(xylu_probe_name(xylu_probe_by_index(tf, 1)), "mark");
    EXPECT_EQ(xylu_probe_by_index(tf, 3), nullptr);
    EXPECT_EQ(xylu_probe_by_index(tf, -1), nullptr);
    EXPECT_EQ(xylu_probe_by_name(tf, "mar"), nullptr);
    for (int i = 0; i < 3; ++i) {
        xylu_probe *p = xylu_probe_by_index(tf, i);
        EXPECT_EQ(xylu_probe_index(p), i);
        EXPECT_EQ(xylu_probe_color(p), -2);
    }
    // The probe of an event is found again by its type record.
    const xylu_event *e0 = xylu_event_first(tf);
    EXPECT_EQ(xylu_event_probe(e0), first);
    EXPECT_EQ(xylu_event_probe_index(e0), 0);
    EXPECT_EQ(xylu_event_color_state(e0), 1);
    EXPECT_NE(xylu_event_record(e0), 0u);
    EXPECT_EQ(xylu_probe_by_record(tf, xylu_event_record(e0)), nullptr);   // an event, not a type
    for (int32_t i = 0; i < 3; ++i) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        EXPECT_EQ(xylu_probe_by_record(tf, xyl_get_slot_indexed(xylu_event_record(e), 0)), xylu_event_probe(e));
    }

    EXPECT_EQ(xylu_thread_by_vid(tf, 0), nullptr);
    EXPECT_EQ(xylu_thread_by_vid(tf, 3), nullptr);
    EXPECT_EQ(xylu_thread_by_vid(tf, -1), nullptr);
    ASSERT_NE(xylu_thread_by_vid(tf, 2), nullptr);
    xylu_thread *t2 = xylu_thread_by_vid(tf, 2);
    xylu_thread_set_name(t2, "rank one");
    EXPECT_STREQ(xylu_thread_name(t2), "rank one");
    EXPECT_STREQ(xylu_event_thread_name(e0), "rank one");
    EXPECT_EQ(xylu_event_by_index(tf, -1), nullptr);
    EXPECT_EQ(xylu_event_by_index(tf, 3), nullptr);
    EXPECT_EQ(xylu_event_by_index(tf, 2), xylu_event_last(tf));
}

// The walkers visit every entry in table order, every thread slot included.
TEST(ProbeQueries, TableWalkers)
{
    hand_trace t;
    t.probes = {probe_of("a"), probe_of("b")};
    t.events = {event_of(1, 3, 0), event_of(0, 1, 5)};
    loaded l(t);
    std::vector<std::string> seen;
    xylu_walk_probe_table(l.tf, [](xylu_probe *p, void *a) {
        static_cast<std::vector<std::string> *>(a)->push_back(xylu_probe_name(p));
        return 0;
    }, &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
    std::vector<int> vids;
    xylu_walk_thread_table(l.tf, [](xylu_thread *th, void *a) {
        static_cast<std::vector<int> *>(a)->push_back(xylu_thread_vid(th));
        return 0;
    }, &vids);
    EXPECT_EQ(vids, (std::vector<int>{0, 1, 0, 3}));
    int events = 0;
    xylu_walk_event_table(l.tf, [](xylu_event *, void *a) { ++*static_cast<int *>(a); return 0; }, &events);
    EXPECT_EQ(events, 2);
    int cpus = 0;
    xylu_walk_cpu_table(l.tf, [](int32_t *c, void *a) { *static_cast<int *>(a) += 1 + *c; return 0; }, &cpus);
    EXPECT_EQ(cpus, 1);   // user threads: the one cpu value 0
}

// Identity values come from the schedule record; kernel threads have their
// cpu, user threads cpu 0; the test holds across loads of other files.
TEST(EventIdentity, TidLwpidPidVidCpuAndKernelTest)
{
    hand_trace t;
    t.probes = {probe_of("k"), probe_of("u")};
    hand_event k = event_of(0, 2, 10);
    k.kernel = true;
    k.tid = (int32_t)0xe0000100;
    k.lwpid = 3;
    k.pid = 2011;
    k.cpu = 5;
    hand_event u = event_of(1, 1, 20);
    u.tid = 4;
    u.lwpid = 2;
    u.pid = 2000;
    t.events = {k, u};
    for (int round = 0; round < 2; ++round) {
        loaded l(t);
        const xylu_event *ke = xylu_event_by_index(l.tf, 0), *ue = xylu_event_by_index(l.tf, 1);
        EXPECT_TRUE(xylu_kernel_thread_event(ke));
        EXPECT_FALSE(xylu_kernel_thread_event(ue));
        EXPECT_EQ((uint32_t)xylu_event_tid(ke), 0xe0000100u);
        EXPECT_EQ(xylu_event_lwpid(ke), 3);
        EXPECT_EQ(xylu_event_pid(ke), 2011);
        EXPECT_EQ(xylu_event_vid(ke), 2);
        EXPECT_EQ(xylu_event_cpu(ke), 5);
        EXPECT_EQ(xylu_event_tid(ue), 4);
        EXPECT_EQ(xylu_event_lwpid(ue), 2);
        EXPECT_EQ(xylu_event_pid(ue), 2000);
        EXPECT_EQ(xylu_event_vid(ue), 1);
        EXPECT_EQ(xylu_event_cpu(ue), 0);
        EXPECT_EQ(xylu_tracefile_cpu_count(l.tf), 2);
        EXPECT_EQ(xylu_cpu_count(l.tf), 2);
    }
}

// Copies and time comparisons.
TEST(EventTimes, CopiesComparisonsAndDifferences)
{
    hand_trace t;
    t.probes = {probe_of("p")};
    t.events = {event_of(0, 1, 0), event_of(0, 2, 2000000), event_of(0, 1, 5000000)};
    loaded l(t);
    const xylu_event *a = xylu_event_by_index(l.tf, 0), *b = xylu_event_by_index(l.tf, 1),
                     *c = xylu_event_by_index(l.tf, 2);
    EXPECT_EQ(xylu_event_time_cmp(a, a), 0);
    EXPECT_EQ(xylu_event_time_cmp(a, b), -1);
    EXPECT_EQ(xylu_event_time_cmp(c, b), 1);
    EXPECT_EQ(xylu_event_virtual_time_cmp(c, b), 1);   // 5 ms of vid 1 against 0 of vid 2
    EXPECT_EQ(xylu_event_virtual_time_cmp(a, b), 0);
    EXPECT_DOUBLE_EQ(xylu_event_time_difference(c, b), 3.0);
    EXPECT_DOUBLE_EQ(xylu_event_virtual_time_difference(c, a), 5.0);
    double d = 0, acc = 1.0, vt = 0;
    xylu_event_time_difference_copy(b, a, &d);
    EXPECT_DOUBLE_EQ(d, 2.0);
    xylu_event_virtual_time_difference_copy(c, b, &d);
    EXPECT_DOUBLE_EQ(d, 5.0);
    xylu_event_time_difference_add(c, a, &acc);
    xylu_event_virtual_time_difference_add(c, a, &acc);
    EXPECT_DOUBLE_EQ(acc, 11.0);
    xylu_event_time_copy(c, &d);
    xylu_event_virtual_time_copy(c, &vt);
    EXPECT_DOUBLE_EQ(d, 5.0);
    EXPECT_DOUBLE_EQ(vt, 5.0);
    xylu_event *copy = xylu_copy_event(b);
    EXPECT_EQ(memcmp(copy, b, sizeof *b), 0);
    EXPECT_NE(copy, b);
    free(copy);
    xylu_event mine;
    xylu_copy_event2(c, &mine);
    EXPECT_EQ(xylu_event_index(&mine), 2);
    EXPECT_EQ(xylu_next_event(l.tf, &mine), nullptr);
    EXPECT_EQ(xylu_prev_event(l.tf, &mine), b);
}

#if defined(__SANITIZE_ADDRESS__)
#define XYLU_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XYLU_UNDER_ASAN 1
#endif
#endif

// Refused memory for the tables ends the process with status 1 and the
// system's reason.
TEST(LoadDeathTest, RefusedTableMemoryIsFatal)
{
#ifdef XYLU_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves the address space that the limit takes away";
#else
    temp_dir d;
    hand_trace t;
    t.probes = {probe_of("p")};
    for (int i = 0; i < 20000; ++i)
        t.events.push_back(event_of(0, 1, i));
    std::string path = d.file("big.xyl"), err;
    ASSERT_TRUE(write_hand_trace(path, t, &err)) << err;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    long long size = (long long)in.tellg();
    t.total_events = size / 8;   // as many as the file can hold: a large table
    ASSERT_TRUE(write_hand_trace(path, t, &err)) << err;
    EXPECT_EXIT(
        {
            // Room for the mapping and a little more, not for the events.
            long long vm_kb = 0;
            std::ifstream st("/proc/self/status");
            for (std::string line; std::getline(st, line);)
                if (line.rfind("VmSize:", 0) == 0)
                    vm_kb = atoll(line.c_str() + 7);
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = (rlim_t)(vm_kb * 1024 + size + (2 << 20));
            setrlimit(RLIMIT_AS, &rl);
            xylu_load_tracefile(path.c_str());
            exit(0);
        },
        testing::ExitedWithCode(1), "^alloc: Cannot allocate memory");
#endif
}
