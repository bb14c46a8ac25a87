// Begin/end pairs of the trace loaded last: suffix order, replacement by a
// later probe, unfinished pairs, the trailing separator dropped after
// pairing, the empty base name, byte order; a later load replaces them.
#include <gtest/gtest.h>

#include "fixture.h"
#include "xylu_api.h"

using namespace xylu_fixture;

namespace {

struct pair_row {
    std::string base, start, end;
    bool operator==(const pair_row &o) const
    {
        return base == o.base && start == o.start && end == o.end;
    }
};

std::ostream &operator<<(std::ostream &os, const pair_row &r)
{
    return os << "{" << r.base << ", " << r.start << ", " << r.end << "}";
}

// Loads a trace whose probes (in order of first appearance) have these
// names, and gives the finished pairs; the trace stays loaded in *tf.
std::vector<pair_row> pairs_of(const std::vector<std::string> &names, temp_dir &d,
                               xylu_tracefile **tf)
{
    hand_trace t;
    for (size_t i = 0; i < names.size(); ++i) {
        t.probes.push_back(probe_of(names[i]));
        t.events.push_back(event_of((int)i, 1, (int64_t)i * 1000));
    }
    std::string err;
    EXPECT_TRUE(write_hand_trace(d.file("p.xyl"), t, &err)) << err;
    *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("p.xyl").c_str()));
    EXPECT_NE(*tf, nullptr);
    std::vector<pair_row> rows;
    for (int32_t i = 0; i < xylu_pairs_count(); ++i)
        rows.push_back({xylu_pairs_basename(i), xylu_probe_name(xylu_pairs_probe1(i)),
                        xylu_probe_name(xylu_pairs_probe2(i))});
    return rows;
}

struct pairs_case {
    const char *name;
    std::vector<std::string> probes;
    std::vector<pair_row> pairs;
};

void PrintTo(const pairs_case &c, std::ostream *os) { *os << c.name; }

class Pairs : public testing::TestWithParam<pairs_case> {};

}  // namespace

TEST_P(Pairs, AreFoundAsNamesGive)
{
    temp_dir d;
    xylu_tracefile *tf = nullptr;
    EXPECT_EQ(pairs_of(GetParam().probes, d, &tf), GetParam().pairs);
    xylu_unload_tracefile(tf);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Pairs,
    testing::Values(
        pairs_case{"begin_end", {"io_begin", "io_end"}, {{"io", "io_begin", "io_end"}}},
        pairs_case{"enter_exit", {"readexit", "readenter"}, {{"read", "readenter", "readexit"}}},
        pairs_case{"start_end_no_separator", {"prestart", "preend"}, {{"pre", "prestart", "preend"}}},
        pairs_case{"begin_without_end", {"x_begin", "y_end"}, {}},
        pairs_case{"later_start_replaces", {"a_start", "a_begin", "a_end"}, {{"a", "a_begin", "a_end"}}},
        pairs_case{"later_end_replaces", {"a_exit", "a_begin", "a_end"}, {{"a", "a_begin", "a_end"}}},
        pairs_case{"empty_base_name", {"end", "start"}, {{"", "start", "end"}}},
        pairs_case{"shorter_than_suffix", {"egin", "nd", "xit"}, {}},
        pairs_case{"one_separator_dropped", {"x__begin", "x__end", "io2_begin", "io2_end"},
                   {{"io2", "io2_begin", "io2_end"}, {"x_", "x__begin", "x__end"}}},
        pairs_case{"byte_order", {"alpha_begin", "Zeta_begin", "alpha_end", "Zeta_end", "beta.enter", "beta.exit"},
                   {{"Zeta", "Zeta_begin", "Zeta_end"}, {"alpha", "alpha_begin", "alpha_end"},
                    {"beta", "beta.enter", "beta.exit"}}},
        pairs_case{"no_pairs", {"mark", "thread_state"}, {}}),
    [](const testing::TestParamInfo<pairs_case> &i) { return std::string(i.param.name); });

// Every successful load replaces the pairs; lookups past the end answer
// null; before any load there are none.
TEST(PairsTable, ReplacedByEachLoadAndBounded)
{
    EXPECT_EQ(xylu_pairs_count(), 0);
    EXPECT_EQ(xylu_pairs_basename(0), nullptr);
    temp_dir d1, d2;
    xylu_tracefile *a = nullptr, *b = nullptr;
    ASSERT_EQ(pairs_of({"io_begin", "io_end", "cc_start", "cc_end"}, d1, &a).size(), 2u);
    EXPECT_EQ(xylu_pairs_probe1(0), xylu_probe_by_name(a, "cc_start"));
    ASSERT_EQ(pairs_of({"q_enter", "q_exit"}, d2, &b).size(), 1u);
    EXPECT_EQ(xylu_pairs_count(), 1);
    EXPECT_EQ(xylu_pairs_probe2(0), xylu_probe_by_name(b, "q_exit"));
    EXPECT_EQ(xylu_pairs_probe1(1), nullptr);
    EXPECT_EQ(xylu_pairs_probe2(-1), nullptr);
    EXPECT_EQ(xylu_pairs_basename(1), nullptr);
    xylu_unload_tracefile(a);
    xylu_unload_tracefile(b);
}

// Unloading the trace the pairs point into takes them away (its probes are
// gone); unloading another trace leaves them.
TEST(PairsTable, GoWithTheirTrace)
{
    temp_dir d1, d2;
    xylu_tracefile *a = nullptr, *b = nullptr;
    pairs_of({"io_begin", "io_end"}, d1, &a);
    pairs_of({"q_enter", "q_exit"}, d2, &b);
    xylu_unload_tracefile(a);
    ASSERT_EQ(xylu_pairs_count(), 1);
    EXPECT_EQ(xylu_pairs_probe1(0), xylu_probe_by_name(b, "q_enter"));
    xylu_unload_tracefile(b);
    EXPECT_EQ(xylu_pairs_count(), 0);
    EXPECT_EQ(xylu_pairs_probe1(0), nullptr);
}

// A merged xylgen job: its begin/end probes pair up (init_begin alone does
// not), sorted by base name.
TEST(PairsTable, OfAMergedJob)
{
    temp_dir d;
    merged_trace m = merge_job(d.path, {"--seed", "2", "--ranks", "2", "--events", "2000"});
    ASSERT_TRUE(m.ok) << m.error;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
    ASSERT_NE(tf, nullptr);
    std::vector<std::string> bases;
    for (int32_t i = 0; i < xylu_pairs_count(); ++i)
        bases.push_back(xylu_pairs_basename(i));
    EXPECT_EQ(bases, (std::vector<std::string>{"comm", "compute", "func", "io", "phase", "syscall"}));
    xylu_unload_tracefile(tf);
}
