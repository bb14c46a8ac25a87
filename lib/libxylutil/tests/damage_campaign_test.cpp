// A campaign of damaged merged traces through the library: two small
// merged xylgen jobs and a hand-made file with struct, type and array slots
// are copied 1 200 times each, every copy damaged (the changes the
// merge command's campaign makes to a trace file, overwritten counts, and
// copies of one 512-byte block over another), and every copy is loaded,
// dumped and asked every query by xyludump -q as a process under a time
// limit. No run may crash, hang, draw a sanitizer report (a leak included,
// in the sanitizer build) or end with a status other than 0 and 1; a run
// that ends with 1 has named the file, and one that ends with 0 has asked
// every query. The damage comes from a fixed seed: every run damages alike.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "damage_campaign.h"
#include "fixture.h"

namespace {

using namespace xylu_fixture;
using xdamage::rng;

const int RANDOM_VARIANTS = 600;   // random damage, per trace
const int BLOCK_VARIANTS = 600;    // block copies, per trace
const uint64_t SEED = 35;          // of the jobs and of the damage
const int RUNS_AT_ONCE = 4;        // runs side by side
const int TIME_LIMIT_S = 30;       // a run still going after this has hung

// A wider campaign by hand: XYL_DAMAGE_SEED and XYL_DAMAGE_VARIANTS (of
// random damage and of block copies each, per trace) in the environment
// take the place of the fixed seed and counts; with
// XYL_DAMAGE_KEEP=DIR every variant that fails a check is kept in DIR.
using xdamage::env_number;

std::string xyludump_bin() { return binary_dir() + "/lib/libxylutil/xyludump"; }

// A count overwritten: the size word of an array or string, or a total of
// the merge information.
std::string damage_count(std::string &d, const xdamage::trace_map &t, rng &r)
{
    if (t.counts.empty())
        return "none";
    size_t at = xdamage::pick(r, t.counts);
    if (at + 4 > d.size())
        return "none";
    uint32_t old = (uint32_t)(uint8_t)d[at] << 24 | (uint32_t)(uint8_t)d[at + 1] << 16 |
                   (uint32_t)(uint8_t)d[at + 2] << 8 | (uint8_t)d[at + 3];
    static const int32_t steps[] = {-4, -1, 1, 4, 512};
    uint64_t v = r.chance(50) ? xdamage::extreme(r) : (uint64_t)(old + (uint32_t)steps[r.below(5)]);
    xdamage::put_be(d, at, v, 4);
    return "count";
}

// A small trace with values of every kind the dump prints: struct, type,
// array and string slots beside integers, on user and kernel threads.
bool write_record_trace(const std::string &path, std::string *error)
{
    hand_trace t;
    t.probes.push_back(probe_of("records", {{"pair", 15}, {"kind", 16}, {"bytes", 13}, {"n", 8}}));
    t.probes.push_back(probe_of("io_begin", {{"fd", 5}, {"name", 14}}));
    t.probes.push_back(probe_of("io_end", {{"fd", 5}, {"bytes", 10}}));
    for (int i = 0; i < 24; i++) {
        hand_value pair(i);
        pair.s = "pair " + std::to_string(i);
        const char *types[] = {"hand_pair", "xyl_int32", "hand_bytes", "xyl_string"};
        hand_event e = i % 3 == 0   ? event_of(0, 1 + i % 2, 1000000LL * i, {pair, types[i % 4], "abcdef", i})
                       : i % 3 == 1 ? event_of(1, 1 + i % 2, 1000000LL * i, {i, "file"})
                                    : event_of(2, 1 + i % 2, 1000000LL * i, {i, (int64_t)i * 4096});
        e.kernel = i % 4 == 3;
        e.cpu = i % 3;
        t.events.push_back(e);
    }
    return write_hand_trace(path, t, error);
}

struct variant {
    std::string dir, kind, what, path;
    xdamage::damage_run run;
};

}  // namespace

TEST(LibraryDamageCampaign, DamagedTracesNeitherCrashHangNorMisreport)
{
    const uint64_t seed = env_number("XYL_DAMAGE_SEED", SEED);
    const int random_variants = (int)env_number("XYL_DAMAGE_VARIANTS", RANDOM_VARIANTS);
    const int block_variants = (int)env_number("XYL_DAMAGE_VARIANTS", BLOCK_VARIANTS);
    const char *keep = getenv("XYL_DAMAGE_KEEP");
    temp_dir d;

    // The undamaged traces: they load and are asked every query.
    struct source {
        std::string name, path;
    };
    std::vector<source> sources;
    std::string s = std::to_string(seed);
    merged_trace a = merge_job(d.file("a"), {"--seed", s, "--ranks", "2", "--events", "150", "--threads", "2",
                                              "--idle-ns", "0", "--odd-states"});
    ASSERT_TRUE(a.ok) << a.error;
    sources.push_back({"job", a.path});
    merged_trace b = merge_job(d.file("b"), {"--seed", std::to_string(seed + 1), "--ranks", "3", "--events", "80",
                                              "--idle-ns", "0", "--sched-after", "--collide", "--big-times"});
    ASSERT_TRUE(b.ok) << b.error;
    sources.push_back({"job2", b.path});
    std::string err;
    ASSERT_TRUE(write_record_trace(d.file("records.xyl"), &err)) << err;
    sources.push_back({"records", d.file("records.xyl")});
    // (The type slots of the hand-made file are of a kind that the field
    // values are not decoded for: a message each.)
    for (const source &src : sources) {
        run_result r = run({xyludump_bin(), "-q", src.path});
        ASSERT_EQ(r.status, 0) << src.name << ": " << r.err;
        if (src.name != "records") {
            ASSERT_EQ(r.err, "") << src.name;
        }
        ASSERT_NE(r.out.find("\nqueries: "), std::string::npos) << src.name;
    }

    rng r{seed};
    std::vector<variant> vs;
    for (const source &src : sources) {
        std::string pristine = read_file(src.path);
        xdamage::trace_map map = xdamage::map_trace(src.path);
        ASSERT_FALSE(map.events.empty()) << src.name;
        ASSERT_FALSE(map.counts.empty()) << src.name;
        for (int i = 0; i < random_variants + block_variants; i++) {
            variant v;
            v.dir = d.file("v" + std::to_string(vs.size()));
            ASSERT_EQ(mkdir(v.dir.c_str(), 0700), 0);
            std::string data = pristine;
            if (i >= random_variants)
                v.what = xdamage::copy_block(data, r, 10) ? "block copied" : "none";
            else if (r.chance(15))
                v.what = damage_count(data, map, r);
            else
                v.what = xdamage::damage_trace(data, map, r);
            v.kind = src.name + " " + v.what.substr(0, v.what.find(' '));
            if (r.chance(15))
                v.what += ", " + xdamage::damage_trace(data, map, r);
            v.what = src.name + ": " + v.what;
            v.path = v.dir + "/trace.xyl";
            write_file(v.path, data);
            v.run.program = xyludump_bin();
            v.run.argv = {"xyludump", "-q", v.path};
            v.run.dir = v.dir;
            vs.push_back(v);
        }
    }
    std::vector<xdamage::damage_run *> runs;
    for (variant &v : vs)
        runs.push_back(&v.run);
    double t0 = xdamage::now_s();
    xdamage::run_all(runs, RUNS_AT_ONCE, TIME_LIMIT_S);
    double elapsed = xdamage::now_s() - t0;

    int loaded = 0, refused = 0;
    std::map<std::string, std::pair<int, int>> by_kind;  // loaded, refused
    for (const variant &v : vs) {
        const xdamage::damage_run &run = v.run;
        std::string id = v.dir.substr(v.dir.rfind('/') + 1) + " (" + v.what + ")";
        const std::string &kind = v.kind;
        bool bad = false;
        if (run.status == -2) {
            ADD_FAILURE() << id << ": still running after " << TIME_LIMIT_S << " s";
            bad = true;
        } else if (run.status != 0 && run.status != 1) {
            ADD_FAILURE() << id << ": exit status " << run.status << "\n" << run.err;
            bad = true;
        }
        if (xdamage::has_report(run.err)) {
            ADD_FAILURE() << id << ":\n" << run.err;
            bad = true;
        }
        if (run.status == 1) {
            refused++;
            by_kind[kind].second++;
            if (run.err.find(v.path) == std::string::npos) {
                ADD_FAILURE() << id << ": the refusal does not name the file:\n" << run.err;
                bad = true;
            }
        }
        if (run.status == 0) {
            loaded++;
            by_kind[kind].first++;
            if (read_file(v.dir + "/stdout").find("\nqueries: ") == std::string::npos) {
                ADD_FAILURE() << id << ": the queries did not end";
                bad = true;
            }
        }
        if (bad && keep)
            xylu_fixture::run({"cp", "-r", v.dir, std::string(keep) + "/" + v.dir.substr(v.dir.rfind('/') + 1)});
    }
    printf("%zu variants in %.1f s: %d loaded, %d refused\n", vs.size(), elapsed, loaded, refused);
    for (const auto &[kind, n] : by_kind)
        printf("  %-24s %4d loaded, %4d refused\n", kind.c_str(), n.first, n.second);
    // The campaign must keep both outcomes to test anything.
    EXPECT_GT(loaded, (int)vs.size() / 10);
    EXPECT_GT(refused, (int)vs.size() / 10);
}
