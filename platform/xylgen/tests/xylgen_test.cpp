// Tests of xylgen, run as a process: the files it writes are decoded by the
// independent checker (xylcheck.py) and walked through the reader and
// xyldump, and compared with the manifest; same seed, same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef XYLGEN_HAVE_READER
#include "mapped_trace.h"
#include "xyl.h"
#endif

namespace {

// What a child process left behind: its exit status plus everything it wrote to standard output
// and standard error. A status of -1 means it did not exit normally, for example because a signal
// ended it.
struct run_result {
    int status = -1;
    std::string out, err;
};

// Reads a whole file as raw bytes. A file that is missing or cannot be opened gives an empty
// string, not an error, so a caller that must tell the two apart has to check for emptiness
// itself.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs argv as a child process and collects its exit status and output.
run_result run(const std::vector<std::string> &argv)
{
    // Output goes to temporary files instead of pipes, so a child can write any amount without
    // blocking while the parent sits in waitpid. mkstemp replaces the X's in place, which is why
    // these are writable arrays.
    char outp[] = "/tmp/xylgen_out_XXXXXX", errp[] = "/tmp/xylgen_err_XXXXXX";
    int ofd = mkstemp(outp), efd = mkstemp(errp);
    run_result r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(ofd, 1);
        dup2(efd, 2);
        std::vector<char *> args;
        // The pointers refer to the caller's strings, which stay alive until execv replaces the
        // process image. execv needs the closing null pointer to find the end of the list.
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test process, which exit would run and flush a second time. The parent then
        // sees status 127.
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    close(ofd);
    close(efd);
    // Read by name after the child has ended: the descriptors share their offset with the child
    // and would stand at the end of what it wrote, while a fresh open starts at byte 0.
    r.out = slurp(outp);
    r.err = slurp(errp);
    unlink(outp);
    unlink(errp);
    return r;
}

// Gives each test its own temporary folder and the steps most tests chain: gen writes a trace set
// into a subfolder, manifest names the JSON file describing it, and check hands that file to the
// Python decoder. Tests can reuse subfolder names such as "r" because the folder is new each time.
class XylgenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/xylgen_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { run({"/bin/rm", "-rf", "--", dir_}); }

    // Runs xylgen with the options into a folder below the test's.
    run_result gen(const std::string &sub, std::vector<std::string> opts)
    {
        // The fixed options come first and the case's own follow. -q is part of them, so a test of
        // the normal summary line has to call run directly.
        std::vector<std::string> argv = {XYLGEN_BIN, "-q", "-o", dir_ + "/" + sub};
        argv.insert(argv.end(), opts.begin(), opts.end());
        return run(argv);
    }

    std::string manifest(const std::string &sub, const std::string &name = "trace")
    {
        return dir_ + "/" + sub + "/" + name + ".manifest.json";
    }

    // Needs XYL_SOURCE_DIR in the environment to locate the script. The tests count a check as
    // passed when its output is exactly "ok" and a newline.
    run_result check(const std::string &sub, const std::string &name = "trace")
    {
        std::string script = std::string(std::getenv("XYL_SOURCE_DIR")) +
                             "/platform/xylgen/tests/xylcheck.py";
        return run({"/usr/bin/python3", script, manifest(sub, name)});
    }

    std::string dir_;
};

// A number after "key": in a manifest fragment.
long long field(const std::string &text, const std::string &key)
{
    // Takes the first match in the text, so a caller must cut the text down to the right part
    // before asking for a key that occurs in several places, such as "events". The quotes around
    // the key keep "pid" from matching inside a longer name.
    std::smatch m;
    std::regex re("\"" + key + "\": (-?[0-9]+)");
    if (!std::regex_search(text, m, re))
        return -999;
    return std::stoll(m[1]);
}

// The manifest entries of the ranks, one string each.
std::vector<std::string> rank_entries(const std::string &manifest)
{
    std::vector<std::string> v;
    size_t pos = manifest.find("\"ranks\": [");
    // The search stops where the totals begin, which also ends the last entry: there next is npos,
    // and the smaller of next and end is end.
    size_t end = manifest.find("\"total\":");
    while ((pos = manifest.find("{\"rank\":", pos)) != std::string::npos && pos < end) {
        size_t next = manifest.find("{\"rank\":", pos + 1);
        v.push_back(manifest.substr(pos, std::min(next, end) - pos));
        // Steps past the start of the entry just taken; without this the same entry would be found
        // again forever.
        pos += 1;
    }
    return v;
}

// The value ends at the next quote and escapes are not decoded. A missing key gives an empty
// string, the same as an empty value.
std::string string_field(const std::string &text, const std::string &key)
{
    std::smatch m;
    std::regex re("\"" + key + "\": \"([^\"]*)\"");
    return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

// Reduces a file to one number, so a failed comparison prints two integers instead of the binary
// contents of two traces. The multiplication wraps modulo 2^64, which unsigned arithmetic defines.
uint64_t fnv1a(const std::string &data)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : data)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

// ---- the files against the manifest, through the independent decoder ----------

struct option_case {
    // Only a label for failure messages; it does not affect the run.
    const char *what;
    std::vector<std::string> opts;
};

TEST_F(XylgenTest, FilesMatchManifestForEveryOptionSet)
{
    // Each entry aims at a boundary or an unusual combination: 0 and 1 events, empty and all-zero
    // files, a single thread or lwp, identifiers that collide. The last one uses clock steps of 1
    // ms, an offset of 2 s and a drift of 5000000 ppb, which is 0.5 percent.
    const std::vector<option_case> cases = {
        {"defaults", {}},
        {"lost events, schedules after events", {"--lost-rank", "1,3", "--sched-after"}},
        {"collisions, big times, three hosts",
         {"--collide", "--big-times", "--ranks", "6", "--hosts", "3", "--events", "3000"}},
        {"empty and all-zero files", {"--empty-rank", "1", "--zero-rank", "2", "--zero-bytes", "4096"}},
        {"kernel probes only, one thread", {"--probes", "kernel", "--threads", "1"}},
        {"user probes without func_start, one lwp",
         {"--probes", "user,-func_start", "--threads", "8", "--lwps", "1"}},
        {"one host, no clock, shuffled list",
         {"--hosts", "1", "--ranks", "3", "--no-clock", "--shuffle-list"}},
        {"no events", {"--events", "0"}},
        {"one event", {"--events", "1", "--ranks", "1", "--hosts", "1"}},
        {"odd and ghost states, many lwps, no pause",
         {"--odd-states", "--ghost-states", "--threads", "30", "--lwps", "49", "--idle-ns", "0",
          "--events", "40000"}},
        {"one rank (one host by default)", {"--ranks", "1"}},
        {"short clock steps, large drift",
         {"--clock-step-ns", "1000000", "--drift-ppb", "5000000", "--offset-ns", "2000000000"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::string sub = "c" + std::to_string(i);
        run_result g = gen(sub, cases[i].opts);
        // A failed generation ends the whole test, since there would be nothing to decode. The
        // checks after it only record a failure, so later option sets still run.
        ASSERT_EQ(g.status, 0) << g.err;
        EXPECT_EQ(g.err, "");
        run_result c = check(sub);
        EXPECT_EQ(c.status, 0) << c.out << c.err;
        EXPECT_EQ(c.out, "ok\n");
    }
}

TEST_F(XylgenTest, RemoteHostsGoBelowTheRemoteRoot)
{
    // The zeroed buffer and the size reduced by one guarantee a terminating null even if the host
    // name is cut short.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string root = dir_ + "/remote";
    // No --hosts is given, so the three names set the host count. Five ranks over three hosts fall
    // into blocks of two: 0 and 1 on this machine, 2 and 3 on far1, 4 on far2.
    run_result g = gen("r", {"--remote-root", root, "--host-names",
                             std::string(host) + ",far1,far2", "--ranks", "5"});
    ASSERT_EQ(g.status, 0) << g.err;
    std::string list = slurp(dir_ + "/r/trace.list");
    // The list gives a full path for a rank on this machine but a bare file name for one on
    // another host, whose file lies in that host's folder below the remote root.
    EXPECT_NE(list.find("0 " + std::string(host) + " " + dir_ + "/r/trace.0.xyl\n"),
              std::string::npos) << list;
    EXPECT_NE(list.find("2 far1 trace.2.xyl\n"), std::string::npos) << list;
    EXPECT_NE(list.find("4 far2 trace.4.xyl\n"), std::string::npos) << list;
    struct stat sb;
    EXPECT_EQ(stat((root + "/far2/trace.4.xyl").c_str(), &sb), 0);
    // The remote file must exist in one place only; a copy in the output folder would hide a wrong
    // lookup.
    EXPECT_NE(stat((dir_ + "/r/trace.4.xyl").c_str(), &sb), 0);
    run_result c = check("r");
    EXPECT_EQ(c.out, "ok\n") << c.err;
}

// Without --host-names the hosts are loopback addresses, which the merge
// command takes for this machine, and every file stays in the output
// folder; with --remote-root they are node0, node1, ... below it.
TEST_F(XylgenTest, DefaultHostsAreThisMachineUnlessRemote)
{
    ASSERT_EQ(gen("l", {"--ranks", "6", "--hosts", "3"}).status, 0);
    std::string list = slurp(dir_ + "/l/trace.list");
    EXPECT_NE(list.find("0 127.0.0.1 " + dir_ + "/l/trace.0.xyl\n"), std::string::npos) << list;
    // Six ranks on three hosts make two per host, so rank 5 lands on the third address.
    EXPECT_NE(list.find("5 127.0.0.3 " + dir_ + "/l/trace.5.xyl\n"), std::string::npos) << list;
    std::string m = slurp(manifest("l"));
    EXPECT_NE(m.find("{\"name\": \"127.0.0.3\""), std::string::npos) << m;
    EXPECT_EQ(m.find("\"local\": false"), std::string::npos) << m;

    std::string root = dir_ + "/remote";
    ASSERT_EQ(gen("r", {"--ranks", "4", "--remote-root", root}).status, 0);
    list = slurp(dir_ + "/r/trace.list");
    EXPECT_NE(list.find("0 node0 trace.0.xyl\n"), std::string::npos) << list;
    EXPECT_NE(list.find("3 node1 trace.3.xyl\n"), std::string::npos) << list;
    struct stat sb;
    EXPECT_EQ(stat((root + "/node1/trace.3.xyl").c_str(), &sb), 0);
    EXPECT_EQ(check("l").out, "ok\n");
    EXPECT_EQ(check("r").out, "ok\n");
}

// Every option value the plan depends on shows in the manifest.
TEST_F(XylgenTest, ManifestStatesIdsAndCounts)
{
    ASSERT_EQ(gen("m", {"--collide", "--ranks", "4", "--hosts", "2", "--threads", "3",
                        "--lwps", "2", "--events", "2000", "--lost-rank", "2"})
                  .status,
              0);
    std::string m = slurp(manifest("m"));
    std::vector<std::string> ranks = rank_entries(m);
    ASSERT_EQ(ranks.size(), 4u);
    // Ranks 0,1 on 127.0.0.1 and 2,3 on 127.0.0.2; with --collide rank 2
    // repeats rank 0's ids.
    EXPECT_EQ(string_field(ranks[2], "host"), "127.0.0.2");
    // The ids repeat across hosts but not within one: ranks 0 and 1 share a host and must differ,
    // while 0 and 2 are on different hosts and must be equal.
    EXPECT_EQ(field(ranks[0], "pid"), field(ranks[2], "pid"));
    EXPECT_EQ(field(ranks[1], "pid"), field(ranks[3], "pid"));
    EXPECT_NE(field(ranks[0], "pid"), field(ranks[1], "pid"));
    EXPECT_EQ(field(ranks[0], "system_ktid"), field(ranks[2], "system_ktid"));
    long long total = 0;
    for (const std::string &r : ranks) {
        EXPECT_EQ(field(r, "events"), 2000);
        // Three from --threads, two from --lwps and one more per rank, 6 in all.
        EXPECT_EQ(field(r, "threads"), 3 + 2 + 1);
        EXPECT_EQ(field(r, "probes"), 18);
        EXPECT_GT(field(r, "schedule_records"), 0);
        total += field(r, "events");
    }
    EXPECT_NE(ranks[2].find("\"lost_events\": true"), std::string::npos);
    EXPECT_NE(ranks[1].find("\"lost_events\": false"), std::string::npos);
    // Cut off at the totals because field returns the first match, and "events" already occurs in
    // each rank's entry.
    std::string tot = m.substr(m.find("\"total\":"));
    EXPECT_EQ(field(tot, "events"), total);
    // Each rank has 18 probes. 17 are the same everywhere and "mark" comes in two forms, so 17 + 2
    // = 19.
    EXPECT_EQ(field(tot, "distinct_probes"), 19);  // "mark" differs in odd ranks
    EXPECT_EQ(field(tot, "merged_span_ns"),
              field(tot, "merged_max_ns") - field(tot, "merged_min_ns"));
    // The pause in mid-run: the span exceeds it.
    EXPECT_GT(field(tot, "merged_span_ns"), 4500000000LL);
    EXPECT_NE(tot.find("\"lost_ranks\": [2]"), std::string::npos);
}

TEST_F(XylgenTest, SameAttrsFoldsEveryProbe)
{
    ASSERT_EQ(gen("s", {"--same-attrs"}).status, 0);
    std::string m = slurp(manifest("s"));
    // With the attributes made equal, the two forms of "mark" count as one, leaving 18 instead of
    // 19.
    EXPECT_EQ(field(m.substr(m.find("\"total\":")), "distinct_probes"), 18);
    EXPECT_EQ(check("s").out, "ok\n");
}

// ---- determinism --------------------------------------------------------------

TEST_F(XylgenTest, SameSeedSameBytesOtherSeedOtherBytes)
{
    std::vector<std::string> opts = {"--ranks", "3", "--events", "4000", "--seed", "77"};
    ASSERT_EQ(gen("a", opts).status, 0);
    // Copied before the seed is changed below, so folders a and b share seed 77 and differ only in
    // --jobs. This shows that the number of jobs does not influence the bytes.
    std::vector<std::string> serial = opts;
    serial.insert(serial.end(), {"--jobs", "1"});
    ASSERT_EQ(gen("b", serial).status, 0);
    // Index 5 is the value after "--seed"; inserting an option ahead of it in opts would move it.
    opts[5] = "78";
    ASSERT_EQ(gen("c", opts).status, 0);
    for (const char *f : {"trace.0.xyl", "trace.1.xyl", "trace.2.xyl", "trace.clock", "trace.ksyms"}) {
        SCOPED_TRACE(f);
        std::string a = slurp(dir_ + "/a/" + f), b = slurp(dir_ + "/b/" + f);
        // Two missing files would both read as empty and compare equal, so emptiness is ruled out
        // first.
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(fnv1a(a), fnv1a(b));
        // The symbol file is held only to the same-seed rule; it is not required to change with
        // the seed.
        if (std::string(f) != "trace.ksyms") {
            EXPECT_NE(fnv1a(a), fnv1a(slurp(dir_ + "/c/" + f)));
        }
    }
    // List and manifest differ only by the folder's name.
    for (const char *f : {"trace.list", "trace.manifest.json"}) {
        // Both files hold absolute paths, so the folder is replaced by a fixed letter before
        // comparing. The folder name can serve as a regular expression unescaped, as it consists
        // of slashes, letters, digits and underscores.
        std::string a = std::regex_replace(slurp(dir_ + "/a/" + f), std::regex(dir_ + "/a"), "D");
        std::string b = std::regex_replace(slurp(dir_ + "/b/" + f), std::regex(dir_ + "/b"), "D");
        EXPECT_EQ(a, b) << f;
    }
}

// ---- command line ---------------------------------------------------------------

TEST_F(XylgenTest, BadCommandLinesFailWithAMessage)
{
    // Some cases lean on the default job size: rank 1 must exist for the empty and all-zero clash
    // to be reported, and rank 9 must not.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--ranks", "0"}, "xylgen: bad value \"0\" for --ranks\n"},
        {{"--ranks", "2", "--hosts", "3"}, "xylgen: more hosts than ranks\n"},
        {{"--probes", "nosuch"}, "xylgen: unknown probe \"nosuch\"\n"},
        {{"--probes", "init_begin"}, "xylgen: the probe set needs a probe besides init_begin\n"},
        {{"--lost-rank", "9"}, "xylgen: rank 9 is not in the job\n"},
        {{"--empty-rank", "1", "--zero-rank", "1"}, "xylgen: rank 1 cannot be empty and all-zero\n"},
        {{"--host-names", "a,a"}, "xylgen: host name \"a\" given twice\n"},
        {{"--host-names", "-x,b"}, "xylgen: bad host name \"-x\"\n"},
        {{"--hosts", "3", "--host-names", "a,b"}, "xylgen: --hosts and --host-names disagree\n"},
        {{"--frobnicate"}, "xylgen: unknown option --frobnicate\n"},
        {{"extra"}, "xylgen: unexpected operand extra\n"},
        {{"--seed"}, "xylgen: option --seed needs a value\n"},
        {{"--name", "a b"}, "xylgen: paths and names must not hold blanks (the list file separates fields by blanks)\n"},
    };
    for (const auto &c : cases) {
        run_result g = gen("bad", c.first);
        SCOPED_TRACE(c.first[0]);
        EXPECT_EQ(g.status, 1);
        // Only the start of the error text is compared, so more text may follow the message. If
        // the output is shorter than expected, substr returns what there is and the comparison
        // fails.
        EXPECT_EQ(g.err.substr(0, c.second.size()), c.second);
        EXPECT_EQ(g.out, "");
    }
    run_result h = run({XYLGEN_BIN, "--help"});
    EXPECT_EQ(h.status, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(h.out.rfind("usage: xylgen [options]\n", 0), 0u);
}

TEST_F(XylgenTest, SummaryLineNamesTheListFile)
{
    run_result g = run({XYLGEN_BIN, "-o", dir_ + "/v", "--ranks", "2", "--hosts", "1", "--events", "10"});
    ASSERT_EQ(g.status, 0);
    std::string m = slurp(dir_ + "/v/trace.manifest.json");
    // The size is taken from the manifest because it is not known beforehand. The event count is
    // fixed by the options: 2 ranks times 10 events is 20.
    long long bytes = field(m.substr(m.find("\"total\":")), "bytes");
    EXPECT_EQ(g.out, "xylgen: 2 ranks on 1 hosts, 20 events, " + std::to_string(bytes) +
                         " bytes: " + dir_ + "/v/trace.list\n");
}

#ifdef XYLGEN_HAVE_READER
// ---- through the reader and xyldump ------------------------------------------------

struct walk_counts {
    // bad counts events whose time lies before that of the event just ahead of them in the file;
    // it does not by itself make the walk fail.
    long long events = 0, schedules = 0, strings = 0, arrays = 0, types = 0, bad = 0;
    std::map<std::string, long long> per_probe;
};

// Walks every record of a file with the reader, reading each event's slots.
bool walk_file(const std::string &path, walk_counts &w)
{
    mapped_trace m;
    bool ok = m.open(path);
    if (!m.addr)
        return false;
    xyl_reader_t reader = m.reader;
    int64_t last = INT64_MIN;
    // Starts at the record after the file header and ends at a zero handle. If open reported
    // failure, the loop is skipped and the function returns false.
    for (xyl_handle_t h = ok ? xyl_get_next_record(xyl_get_file_header(reader)) : 0; h;
         h = xyl_get_next_record(h)) {
        int kind = xyl_get_kind(h);
        // Kind 15 covers both events and schedule records. A record with a tag argument is an
        // event, and that argument is the schedule it belongs to; one without is a schedule
        // itself.
        xyl_handle_t sched = kind == 15 ? xyl_get_tag_arg(h) : 0;
        if (sched) {
            ++w.events;
            ++w.per_probe[xyl_get_type_name(h)];
            // An event stores only its distance from its schedule's time_base. The cast through
            // uint32_t keeps large distances positive: with base 1000 and a stored -1, the time is
            // 1000 + 4294967295, not 999.
            int64_t t = xyl_get_int64(xyl_get_slot_named(sched, "time_base")) +
                        int64_t(uint32_t(xyl_get_int32(xyl_get_slot_named(h, "time_delta"))));
            if (t < last)
                ++w.bad;  // counted against the manifest's lost mark
            // Updated even after a step back, so one jump counts once: times 10, 20, 5, 6 give bad
            // = 1, not 2.
            last = t;
            for (int i = 2; i < xyl_get_slot_count(h); ++i) {
                xyl_handle_t v = xyl_get_slot_indexed(h, i);
                // A string slot must lead to readable characters. A null here fails the file,
                // though the walk goes on to the end.
                if (xyl_get_kind(v) == 14 && !xyl_get_chars(v))
                    ok = false;
            }
        } else if (kind == 15) {
            ++w.schedules;
        } else if (kind == 14) {
            ++w.strings;
        } else if (kind == 13) {
            ++w.arrays;
        } else if (kind == 16) {
            ++w.types;
        } else {
            // A record of a kind not handled above makes the walk fail.
            ok = false;
        }
    }
    return ok;
}

TEST_F(XylgenTest, ReaderAndXyldumpWalkTheFiles)
{
    ASSERT_EQ(gen("w", {"--ranks", "3", "--events", "3000", "--lost-rank", "1", "--sched-after"})
                  .status,
              0);
    ASSERT_EQ(gen("w2", {"--ranks", "1", "--hosts", "1", "--big-times", "--collide"}).status, 0);
    for (const std::string &sub : {std::string("w"), std::string("w2")}) {
        std::string m = slurp(manifest(sub));
        for (const std::string &r : rank_entries(m)) {
            std::string file = string_field(r, "file");
            SCOPED_TRACE(file);
            walk_counts w;
            ASSERT_TRUE(walk_file(file, w));
            EXPECT_EQ(w.events, field(r, "events"));
            EXPECT_EQ(w.schedules, field(r, "schedule_records"));
            // A rank marked as having lost events must step back in time exactly once, and the
            // others not at all.
            EXPECT_EQ(w.bad, r.find("\"lost_events\": true") != std::string::npos ? 1 : 0);
            // The search starts at "probe_events" so that a probe's name is looked up among the
            // per-probe counts and not matched earlier in the entry.
            for (const auto &[probe, n] : w.per_probe)
                EXPECT_EQ(n, field(r.substr(r.find("probe_events")), probe)) << probe;
            run_result d = run({XYLDUMP_BIN, file});
            EXPECT_EQ(d.status, 0) << d.err;
            EXPECT_EQ(d.err, "");
            EXPECT_NE(d.out.find("thread_state"), std::string::npos);
        }
    }
}
#endif

}  // namespace
