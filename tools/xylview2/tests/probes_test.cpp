// The data-field union over hand-made traces: no fields, shared fields,
// equal names of different kinds (kept in probe order), a field repeated
// within one probe, the capacity, and applying an element to an event; and
// over a merged xylgen job, the invariants.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "fixture.h"
#include "probes.h"

using namespace xylu_fixture;

namespace {

struct loaded {
    temp_dir dir;
    xylu_tracefile *tf = nullptr;
    explicit loaded(const hand_trace &t)
    {
        std::string err;
        EXPECT_TRUE(write_hand_trace(dir.file("f.xyl"), t, &err)) << err;
        tf = xylu_loaded_tracefile(xylu_load_tracefile(dir.file("f.xyl").c_str()));
        EXPECT_NE(tf, nullptr);
    }
    ~loaded() { xylu_unload_tracefile(tf); }
};

TEST(DataFields, ProbesWithoutFieldsGiveAnEmptyUnion)
{
    hand_trace t;
    t.probes = {probe_of("a"), probe_of("b")};
    t.events = {event_of(0, 1, 0), event_of(1, 1, 10)};
    loaded l(t);
    yv_datafields_t u(l.tf);
    EXPECT_EQ(u.count, 0);
    EXPECT_EQ(u.total, 0);
    EXPECT_EQ(u.nprobes, 2);
    EXPECT_EQ(u.items, nullptr);
}

TEST(DataFields, UnionSortedWithSharedFieldsAndKindsInProbeOrder)
{
    hand_trace t;
    // probe 0: zeta int32, count int64; probe 1: count int32, zeta int32,
    // alpha string; probe 2: count int64, rep int32 twice.
    t.probes = {probe_of("p0", {{"zeta", 5}, {"count", 9}}),
                probe_of("p1", {{"count", 5}, {"zeta", 5}, {"alpha", 14}}),
                probe_of("p2", {{"count", 9}, {"rep", 5}, {"rep", 5}})};
    t.events = {event_of(0, 1, 0, {1, (int64_t)2}), event_of(1, 1, 5, {3, 4, "x"}),
                event_of(2, 2, 9, {(int64_t)5, 6, 7})};
    loaded l(t);
    yv_datafields_t u(l.tf);
    EXPECT_EQ(u.total, 8);
    ASSERT_EQ(u.count, 5);
    struct want {
        const char *name;
        int kind;
        int s0, s1, s2;
    };
    // count of kind 9 was met first (probe 0), then count of kind 5 (probe
    // 1): a stable sort keeps that order at every run.
    const want w[] = {{"alpha", 14, -1, 3, -1},
                      {"count", 9, 2, -1, 1},
                      {"count", 5, -1, 1, -1},
                      {"rep", 5, -1, -1, 3},  // the later of the two
                      {"zeta", 5, 1, 2, -1}};
    for (int k = 0; k < u.count; k++) {
        EXPECT_STREQ(u[k].name, w[k].name) << k;
        EXPECT_EQ(u[k].kind, w[k].kind) << k;
        EXPECT_EQ(u[k].nprobes, 3);
        EXPECT_EQ(u[k][0], w[k].s0) << k;
        EXPECT_EQ(u[k][1], w[k].s1) << k;
        EXPECT_EQ(u[k][2], w[k].s2) << k;
        EXPECT_EQ(u[k].shown, 0);
    }
    for (int k = u.count; k < u.total; k++)
        EXPECT_EQ(u[k].name, nullptr);
    // Applied to events: the probe's own index, or -1.
    const xylu_event *e0 = xylu_event_by_index(l.tf, 0);
    const xylu_event *e2 = xylu_event_by_index(l.tf, 2);
    EXPECT_EQ(u[4][e0], 1);
    EXPECT_EQ(u[4][e2], -1);
    EXPECT_EQ(u[1][e2], 1);
    // The name is the one the library holds for the first probe with it.
    EXPECT_EQ(u[4].name, xylu_probe_data_name_by_index(xylu_probe_by_index(l.tf, 0), 1));
}

TEST(DataFields, ElementAllocAndRealloc)
{
    yv_datafield_t f;
    EXPECT_EQ(f.slots, nullptr);
    f.alloc(0);
    EXPECT_EQ(f.slots, nullptr);
    f.alloc(3);
    f[1] = 7;
    f.realloc(2);  // enough already: kept
    EXPECT_EQ(f[1], 7);
    f.realloc(5);  // grown: every entry -1
    EXPECT_EQ(f.nprobes, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(f[i], -1);
}

TEST(DataFields, MergedJobInvariants)
{
    temp_dir d;
    merged_trace m = merge_job(d.path, {"--seed", "7", "--ranks", "2", "--events", "300"});
    ASSERT_TRUE(m.ok) << m.error;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
    ASSERT_NE(tf, nullptr);
    {
        yv_datafields_t u(tf);
        ASSERT_GT(u.count, 0);
        std::set<std::pair<std::string, int>> seen;
        for (int k = 0; k < u.count; k++) {
            if (k > 0) {
                EXPECT_LE(std::strcmp(u[k - 1].name, u[k].name), 0);
            }
            EXPECT_TRUE(seen.insert({u[k].name, u[k].kind}).second) << u[k].name;
        }
        // Every field of every probe is the entry of exactly one element,
        // the one of its name and kind.
        for (int i = 0; i < u.nprobes; i++) {
            const xylu_probe *p = xylu_probe_by_index(tf, i);
            int n = xylu_probe_data_field_count(p);
            for (int j = 1; j <= n; j++) {
                int owners = 0;
                for (int k = 0; k < u.count; k++)
                    if (u[k][i] == j) {
                        owners++;
                        EXPECT_STREQ(u[k].name, xylu_probe_data_name_by_index(p, j));
                        EXPECT_EQ(u[k].kind, xylu_probe_data_kind_by_index(p, j));
                    }
                // A name repeated with its kind later in the probe takes
                // the entry: the earlier index has no owner.
                bool later = false;
                for (int j2 = j + 1; j2 <= n; j2++)
                    later = later || (std::strcmp(xylu_probe_data_name_by_index(p, j2),
                                                  xylu_probe_data_name_by_index(p, j)) == 0 &&
                                      xylu_probe_data_kind_by_index(p, j2) ==
                                          xylu_probe_data_kind_by_index(p, j));
                EXPECT_EQ(owners, later ? 0 : 1) << i << " " << j;
            }
        }
    }
    xylu_unload_tracefile(tf);
}

}  // namespace
