// A campaign of damaged inputs: a small xylgen job (two ranks on two names
// of this machine, so that the clock file is used, and a kernel symbol
// file) is copied a few hundred times, each copy with one of its files
// damaged (a per-rank trace file, the list file, the clock file or the
// kernel symbol file: their contents, never their kinds), and merged by
// xylmerge under a time limit. No run may crash, hang, draw a sanitizer
// report or end with a status other than 0 and 1; a run that ends with 0
// must leave a merged file (when it writes one) that the independent
// checker (output_check.py over xyldecode.py) and the reader both find
// sound. The damage comes from a fixed seed: every run damages alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "damage_campaign.h"
#include "mapped_trace.h"
#include "test_proc.h"
#include "walk_all.h"
#include "xyl.h"

namespace {

using xdamage::damage_trace;
using xdamage::extreme;
using xdamage::map_trace;
using xdamage::now_s;
using xdamage::put_be;
using xdamage::rng;
using xdamage::trace_map;
using xtest::read_file;
using xtest::temp_dir;
using xtest::write_file;

const int VARIANTS = 320;       // damaged copies of the job
const uint64_t SEED = 15;       // of the job and of the damage
const int RUNS_AT_ONCE = 4;     // merges running side by side
const int TIME_LIMIT_S = 30;    // a run still going after this has hung

// A wider campaign by hand: XYL_DAMAGE_SEED and XYL_DAMAGE_VARIANTS in the
// environment take the place of the fixed seed and count; with
// XYL_DAMAGE_KEEP=DIR the inputs of every variant that fails a check are
// kept in DIR/vN.
using xdamage::env_number;

// ---- Damage to the list, clock and kernel symbol files ---------------------

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string t;
    for (const std::string &l : lines)
        t += l + "\n";
    return t;
}

// One change to the list file (magic, count, rank lines, clockfile line).
std::string damage_list(std::string &d, rng &r)
{
    std::vector<std::string> lines = lines_of(d);
    const char *numbers[] = {"0", "1", "3", "-1", "2147483647", "2147483648", "99999999999",
                             "x", "", " 2", "2x", "+2", "0x2"};
    const char *hosts[] = {"", "-oProxy", "a;b", "nohost", "localhost:", "h*", "..", "localhost "};
    size_t n = lines.size();
    std::string what;
    switch (r.below(10)) {
    case 0:
        lines[1] = std::string(numbers[r.below(13)]) + " files";
        what = "count";
        break;
    case 1: {  // a rank number
        std::string &l = lines[2 + r.below(2)];
        l = std::string(numbers[r.below(13)]) + l.substr(l.find(' '));
        what = "rank";
        break;
    }
    case 2: {  // a host
        std::string &l = lines[2 + r.below(2)];
        size_t a = l.find(' '), b = l.find(' ', a + 1);
        l = l.substr(0, a + 1) + hosts[r.below(8)] + l.substr(b);
        what = "host";
        break;
    }
    case 3: {  // a path: missing, relative, long, the other rank's
        std::string &l = lines[2 + r.below(2)];
        size_t b = l.find(' ', l.find(' ') + 1);
        std::string path = l.substr(b + 1);
        const std::string choices[] = {path + ".missing", "trace.0.xyl", std::string(5000, 'p'),
                                       lines[2].substr(lines[2].rfind(' ') + 1), "", path + " x"};
        l = l.substr(0, b + 1) + choices[r.below(6)];
        what = "path";
        break;
    }
    case 4:  // a line gone or twice
        if (r.chance(50))
            lines.erase(lines.begin() + (long)(1 + r.below(n - 1)));
        else
            lines.insert(lines.begin() + (long)(1 + r.below(n - 1)), lines[1 + r.below(n - 1)]);
        what = "line dropped or repeated";
        break;
    case 5: {  // the clockfile line
        std::string &l = lines[n - 1];
        const std::string choices[] = {"clockfile", "clockfile ", l + ".missing",
                                       "clockfile " + lines[2].substr(lines[2].rfind(' ') + 1),
                                       "clockfile " + std::string(5000, 'c'), l + " " + l};
        l = choices[r.below(6)];
        what = "clockfile";
        break;
    }
    case 6:  // the magic line
        lines[0] = r.chance(50) ? "Hix HPC Vard" : "Hix HPC Vardo ";
        what = "magic";
        break;
    case 7: {  // bytes
        d = joined(lines);
        for (int i = 0; i < 2; i++)
            d[r.below(d.size())] = (char)r.next();
        return "bytes";
    }
    case 8: {  // cut short, or no final newline
        std::string t = joined(lines);
        d = r.chance(60) ? t.substr(0, r.below(t.size())) : t.substr(0, t.size() - 1);
        return "truncated";
    }
    default: {  // line ends and blanks
        std::string t = joined(lines);
        d.clear();
        for (char c : t)
            d += c == '\n' ? (r.chance(50) ? std::string("\r\n") : std::string("\n\n"))
               : c == ' '  ? std::string(r.chance(50) ? "\t" : "  ")
                           : std::string(1, c);
        return "spacing";
    }
    }
    d = joined(lines);
    return what;
}

// One change to the clock file: magic {rank count, entries}, rows of doubles.
std::string damage_clock(std::string &d, rng &r)
{
    auto be_double = [&](size_t off, double v) {
        uint64_t u;
        memcpy(&u, &v, 8);
        put_be(d, off, u, 8);
    };
    const int32_t P = 2;
    size_t rows = 8 + 36 * (size_t)P;
    size_t row_size = 8 * (size_t)(P + 1);
    size_t nrows = d.size() > rows ? (d.size() - rows) / row_size : 0;
    const double values[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e10, -1e10,
                             9.3e9, -9.3e9, 0.0, -0.0, 5e-324};
    switch (r.below(7)) {
    case 0:
        put_be(d, 4, extreme(r), 4);
        return "rank count";
    case 1:
        put_be(d, 0, r.next(), 4);
        return "magic";
    case 2:  // a delta
        if (nrows)
            be_double(rows + r.below(nrows) * row_size + 8 * (1 + r.below(P)), values[r.below(12)]);
        return "delta";
    case 3:  // a timestamp
        if (nrows)
            be_double(rows + r.below(nrows) * row_size, values[r.below(12)]);
        return "timestamp";
    case 4:
        d.resize(r.below(d.size()));
        return "truncated";
    case 5:  // host names without their end
        memset(&d[12], 'h', 32);
        return "host name";
    default:
        for (int i = 0; i < 3; i++)
            d[r.below(d.size())] ^= (char)(1u << r.below(8));
        return "bit flips";
    }
}

// One change to the kernel symbol file: lines "address size type name".
std::string damage_ksyms(std::string &d, rng &r)
{
    std::vector<std::string> lines = lines_of(d);
    size_t k = r.below(lines.size());
    static const std::string long_field(300, 'f');
    const char *fields[] = {"ffffffffffffffff", "0", "-1", "zz", "", "fffffffff0000000",
                            "7fffffff", "100000000", "0x10", long_field.c_str()};
    switch (r.below(8)) {
    case 0: {  // the address, the size or the type
        std::vector<std::string> w;
        size_t pos = 0;
        std::string &l = lines[k];
        while (pos <= l.size()) {
            size_t sp = l.find(' ', pos);
            if (sp == std::string::npos)
                sp = l.size();
            w.push_back(l.substr(pos, sp - pos));
            pos = sp + 1;
        }
        size_t f = r.below(std::min<size_t>(3, w.size()));
        w[f] = f == 2 ? std::string(1, "TtDdBbx?\x01"[r.below(9)]) : fields[r.below(10)];
        l.clear();
        for (size_t i = 0; i < w.size(); i++)
            l += (i ? " " : "") + w[i];
        break;
    }
    case 1:  // a long name
        lines[k] += std::string(2000 + r.below(70000), 'n');
        break;
    case 2:  // fields missing or more of them
        lines[k] = r.chance(50) ? lines[k].substr(0, lines[k].rfind(' ')) : lines[k] + " extra";
        break;
    case 3:  // symbols on each other, or one address many times
        for (int i = 0; i < 50; i++)
            lines.push_back(lines[k]);
        break;
    case 4:  // bytes
        for (int i = 0; i < 4; i++) {
            std::string &l = lines[r.below(lines.size())];
            if (!l.empty())
                l[r.below(l.size())] = (char)r.next();
        }
        break;
    case 5:
        d = r.chance(20) ? std::string() : d.substr(0, r.below(d.size()));
        return "truncated";
    case 6:  // a NUL inside a line
        lines[k].insert(r.below(lines[k].size() + 1), 1, '\0');
        break;
    default:  // every size 0, or one huge
        for (std::string &l : lines) {
            size_t a = l.find(' '), b = l.find(' ', a + 1);
            if (a != std::string::npos && b != std::string::npos && r.chance(30))
                l = l.substr(0, a + 1) + (r.chance(50) ? "0" : "ffffffff") + l.substr(b);
        }
        break;
    }
    d = joined(lines);
    return "ksyms";
}

// ---- Running -----------------------------------------------------------------

struct variant {
    std::string dir, what, list, out, ksyms;
    bool dump = false;
    xdamage::damage_run run;
};

std::string merge_bin() { return xtest::bin_dir() + "/cmd/xylmerge/xylmerge_test"; }

void prepare(variant &v, const std::string &remote_root)
{
    v.run.program = merge_bin();
    v.run.argv = {"xylmerge", "-o", v.out, "-f", v.list};
    if (!v.ksyms.empty()) {
        v.run.argv.push_back("-k");
        v.run.argv.push_back(v.ksyms);
    }
    if (v.dump)
        v.run.argv.push_back("-p");
    v.run.dir = v.dir;
    v.run.env = {"LC_ALL=C", "XYL_REMOTE_ROOT=" + remote_root, "TMPDIR=" + v.dir};
    v.run.unset = {"VARDO_XYLDIR", "VARDOVERBOSE", "XYLMERGEWAITFORATTACH"};
}

// ---- Checking a merged file ----------------------------------------------------

// What the reader says is wrong with a merged file, or "".
std::string reader_complaint(const std::string &path)
{
    mapped_trace m(path);
    if (!m.reader)
        return "the reader refuses it (" + std::to_string(m.rc) + ")";
    walk_stats st = walk_all(m.reader);
    if (st.damaged)
        return std::to_string(st.damaged) + " damaged records";
    // Every event's time is its schedule's time base plus its delta, in
    // time order.
    __int128 last = 0;
    bool first = true;
    for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(m.reader)); h;
         h = xyl_get_next_record(h)) {
        xyl_handle_t sched = xyl_get_tag_arg(h);
        if (xyl_get_kind(h) != XYL_KIND_STRUCT || !sched)
            continue;
        xyl_handle_t base = xyl_get_slot_named(sched, "time_base");
        xyl_handle_t delta = xyl_get_slot_named(h, "time_delta");
        if (!base || !delta || xyl_get_kind(delta) != XYL_KIND_UINT32)
            return "an event without time_base or a 32-bit unsigned time_delta";
        __int128 t = (__int128)xyl_get_int64(base) + (uint32_t)xyl_get_int32(delta);
        if (!first && t < last)
            return "events out of time order";
        last = t;
        first = false;
    }
    return "";
}

// The independent checker over many files in one process: a line "PATH:
// what" for each failure.
std::string checker_complaints(const std::vector<std::string> &paths, const std::string &scratch)
{
    if (paths.empty())
        return "";
    std::string list;
    for (const std::string &p : paths)
        list += p + "\n";
    write_file(scratch + "/merged.txt", list);
    static const char script[] =
        "import sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import output_check, xyldecode\n"
        "for path in open(sys.argv[2]).read().split('\\n'):\n"
        "    if not path: continue\n"
        "    try:\n"
        "        c = output_check.Checker(path)\n"
        "        c.check()\n"
        "        fails = c.failures\n"
        "    except Exception as e:\n"
        "        fails = ['%s: %s' % (type(e).__name__, e)]\n"
        "    for m in fails[:3]:\n"
        "        print('%s: %s' % (path, m))\n";
    xtest::run_result r = xtest::run({"python3", "-c", script,
                                      xtest::src_dir() + "/cmd/xylmerge/tests",
                                      scratch + "/merged.txt"});
    if (r.status != 0)
        return "checker failed to run: " + r.err;
    return r.out;
}

}  // namespace

TEST(DamageCampaign, DamagedInputsNeitherCrashHangNorMisreport)
{
    const uint64_t seed = env_number("XYL_DAMAGE_SEED", SEED);
    const int variants = (int)env_number("XYL_DAMAGE_VARIANTS", VARIANTS);
    const char *keep = getenv("XYL_DAMAGE_KEEP");
    temp_dir d;
    std::string job = d.file("job");
    std::string remote_root = d.file("hosts");
    ASSERT_EQ(mkdir(remote_root.c_str(), 0700), 0);
    xtest::run_result g = xtest::run({xtest::bin_dir() + "/platform/xylgen/xylgen", "-q", "-o", job,
                                      "--seed", std::to_string(seed), "--ranks", "2", "--host-names",
                                      xtest::hostname() + ",localhost", "--events", "150",
                                      "--threads", "2", "--idle-ns", "0", "--odd-states"});
    ASSERT_EQ(g.status, 0) << g.err;
    const std::string names[] = {"trace.0.xyl", "trace.1.xyl", "trace.clock", "trace.ksyms"};
    std::string pristine[4];
    for (int i = 0; i < 4; i++)
        pristine[i] = read_file(job + "/" + names[i]);
    std::string list = read_file(job + "/trace.list");
    trace_map maps[2] = {map_trace(job + "/trace.0.xyl"), map_trace(job + "/trace.1.xyl")};
    ASSERT_FALSE(maps[0].events.empty());
    ASSERT_FALSE(maps[0].type_names.empty());

    rng r{seed};
    std::vector<variant> vs((size_t)variants);
    for (int i = 0; i < variants; i++) {
        variant &v = vs[(size_t)i];
        v.dir = d.file("v" + std::to_string(i));
        ASSERT_EQ(mkdir(v.dir.c_str(), 0700), 0);
        std::string files[4];
        for (int k = 0; k < 4; k++)
            files[k] = pristine[k];
        // Half the variants damage a trace file, the others the list, the
        // clock or the kernel symbol file alike.
        size_t pick = r.below(6);
        std::string text = list;
        std::string what;
        if (pick < 3) {
            int rank = (int)r.below(2);
            what = "trace " + std::to_string(rank) + ": " + damage_trace(files[rank], maps[rank], r);
            if (r.chance(15))
                what += ", " + damage_trace(files[rank], maps[rank], r);
        } else if (pick == 3) {
            what = "clock: " + damage_clock(files[2], r);
        } else if (pick == 4) {
            what = "ksyms: " + damage_ksyms(files[3], r);
        }
        for (int k = 0; k < 4; k++)
            write_file(v.dir + "/" + names[k], files[k]);
        if (keep) {
            ASSERT_EQ(mkdir((v.dir + "/inputs").c_str(), 0700), 0);
            for (int k = 0; k < 4; k++)
                write_file(v.dir + "/inputs/" + names[k], files[k]);
        }
        // The list names this variant's copies.
        size_t at;
        while ((at = text.find(job + "/")) != std::string::npos)
            text.replace(at, job.size(), v.dir);
        if (pick == 5)
            what = "list: " + damage_list(text, r);
        v.list = v.dir + "/trace.list";
        write_file(v.list, text);
        if (keep)
            write_file(v.dir + "/inputs/trace.list", text);
        v.out = v.dir + "/merged.xyl";
        if (pick == 4 || r.chance(40))
            v.ksyms = v.dir + "/trace.ksyms";
        v.dump = r.chance(30);
        v.what = what;
    }

    std::vector<xdamage::damage_run *> runs;
    for (variant &v : vs) {
        prepare(v, remote_root);
        runs.push_back(&v.run);
    }
    double t0 = now_s();
    xdamage::run_all(runs, RUNS_AT_ONCE, TIME_LIMIT_S);
    double elapsed = now_s() - t0;

    std::vector<std::string> merged;
    int refused = 0, merged_ok = 0;
    std::map<std::string, std::pair<int, int>> by_kind;  // merged, refused
    for (const variant &v : vs) {
        std::string kind = v.what.substr(0, v.what.find_first_of(" :"));
        const xdamage::damage_run &run = v.run;
        (run.status == 0 ? by_kind[kind].first : by_kind[kind].second)++;
        std::string id = v.dir.substr(v.dir.rfind('/') + 1) + " (" + v.what + ")";
        EXPECT_NE(run.status, -2) << id << ": still running after " << TIME_LIMIT_S << " s";
        EXPECT_TRUE(run.status == 0 || run.status == 1)
            << id << ": exit status " << run.status << "\n" << run.err;
        EXPECT_FALSE(xdamage::has_report(run.err)) << id << ":\n" << run.err;
        if (run.status == 1) {
            refused++;
            EXPECT_FALSE(xtest::exists(v.out)) << id;
        }
        if (run.status != 0 || !xtest::exists(v.out))
            continue;
        merged_ok++;
        std::string complaint = reader_complaint(v.out);
        EXPECT_EQ(complaint, "") << id;
        merged.push_back(v.out);
    }
    std::string complaints = checker_complaints(merged, d.path);
    EXPECT_EQ(complaints, "");
    if (keep) {
        for (const variant &v : vs) {
            std::string name = v.dir.substr(v.dir.rfind('/') + 1);
            bool bad = v.run.status != 0 && v.run.status != 1;
            bad = bad || xdamage::has_report(v.run.err);
            bad = bad || complaints.find(v.dir + "/") != std::string::npos;
            bad = bad || (v.run.status == 0 && xtest::exists(v.out) && reader_complaint(v.out) != "");
            if (bad)
                xtest::run({"cp", "-r", v.dir, std::string(keep) + "/" + name});
        }
    }
    printf("%d variants in %.1f s: %d merged, %d refused\n", variants, elapsed, merged_ok, refused);
    for (const auto &[kind, n] : by_kind)
        printf("  %-6s %4d merged, %4d refused\n", kind.c_str(), n.first, n.second);
    // The campaign must keep both outcomes to test anything.
    EXPECT_GT(merged_ok, variants / 10);
    EXPECT_GT(refused, variants / 10);
}
