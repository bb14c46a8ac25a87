// Interval configuration scripts and the value-to-name tables they define,
// read from fixture scripts over hand-made and xylgen traces. The tables'
// registries are process-wide: every test runs in its own process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "xylu_api.h"
#include "xylu_config.h"
#include "xylu_symtab.h"

using namespace xylu_fixture;

namespace {

// What the callback was given, in a canonical order (the interpreter's
// order of array elements is its own).
using interval = std::tuple<std::string, std::string, std::string, std::string, std::string, int>;
std::vector<interval> g_got;

void collect(const char *name, const char *sp, const char *ep, const char *sf, const char *ef,
             int32_t match_thread)
{
    g_got.emplace_back(name, sp, ep, sf, ef, match_thread);
}

struct result {
    std::vector<interval> intervals;
    std::string err;
};

result read_script(const temp_dir &d, const std::string &text, xylu_tracefile *tf = nullptr,
                   const std::string &name = "conf.tcl")
{
    write_file(d.file(name), text);
    g_got.clear();
    testing::internal::CaptureStderr();
    xylu_read_config_file(d.file(name).c_str(), collect, tf);
    result r;
    r.err = testing::internal::GetCapturedStderr();
    r.intervals = g_got;
    std::sort(r.intervals.begin(), r.intervals.end());
    return r;
}

// Reads one of the scripts beside these tests (config_scripts/).
result read_fixture_script(const std::string &file, double *seconds = nullptr)
{
    std::string path = std::string(XYLU_CONFIG_SCRIPTS) + "/" + file;
    g_got.clear();
    auto t0 = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    xylu_read_config_file(path.c_str(), collect, nullptr);
    result r;
    r.err = testing::internal::GetCapturedStderr();
    if (seconds)
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.intervals = g_got;
    return r;
}

std::string fixture_path(const std::string &file)
{
    return std::string(XYLU_CONFIG_SCRIPTS) + "/" + file;
}

// The process is still here and reads the next file as usual.
void expect_reading_goes_on()
{
    temp_dir d;
    result r = read_script(d, "set interval(a) {x y}\n");
    EXPECT_EQ(r.intervals.size(), 1u);
    EXPECT_EQ(r.err, "");
}

// A trace with a probe whose events name their ids; the same id comes
// twice with different names.
std::string named_trace(const temp_dir &d, const std::string &file,
                        const std::vector<std::pair<int, const char *>> &events)
{
    hand_trace t;
    t.probes.push_back(probe_of("open", {{"fd", 5}, {"path", 14}}));
    t.probes.push_back(probe_of("close", {{"fd", 5}}));
    int64_t ns = 1000;
    for (const auto &[fd, path] : events) {
        t.events.push_back(event_of(0, 1, ns += 1000, {fd, path}));
        t.events.push_back(event_of(1, 1, ns += 1000, {fd}));
    }
    std::string err;
    EXPECT_TRUE(write_hand_trace(d.file(file), t, &err)) << err;
    return d.file(file);
}

}  // namespace

TEST(Config, IntervalsAndMatchIntervals)
{
    temp_dir d;
    result r = read_script(d,
                           "set interval(io) {io_begin io_end}\n"
                           "set interval(loose) {no_match_thread comm_start comm_end}\n"
                           "set interval(three) {a b c}\n"
                           "set interval(three_nm) {no_match_thread a b c}\n"
                           "set interval(empty) {}\n"
                           "set interval(broken) \"a {b\"\n"
                           "set match_interval(m) {no_match_thread comm_start peer comm_end msgtag}\n"
                           "set match_interval(t) {phase_begin phase phase_end phase}\n"
                           "set match_interval(short) {phase_begin phase phase_end}\n"
                           "set other(x) {a b}\n");
    EXPECT_EQ(r.err, "");
    std::vector<interval> want = {
        {"io", "io_begin", "io_end", "", "", 1},
        {"loose", "comm_start", "comm_end", "", "", 0},
        {"m", "comm_start", "comm_end", "peer", "msgtag", 0},
        {"t", "phase_begin", "phase_end", "phase", "phase", 1},
    };
    EXPECT_EQ(r.intervals, want);
    EXPECT_TRUE(is_no_match_thread("no_match_thread"));
    EXPECT_FALSE(is_no_match_thread("no_match_threads"));
    EXPECT_FALSE(is_no_match_thread(""));
}

// A failing script delivers nothing, also not what it defined before the
// error, and says why on standard error; exit is an ordinary error.
TEST(Config, FailingScriptsDeliverNothing)
{
    temp_dir d;
    struct {
        const char *script;
        const char *message;
    } cases[] = {
        {"set interval(a) {x y}\nset interval(b) {x", "missing close-brace"},
        {"set interval(a) {x y}\nexit 3\n", "invalid command name \"exit\""},
        {"set interval(a) {x y}\ninterp invokehidden {} exit 3\n", "exit"},
        {"set interval(a) {x y}\nerror {stop here}\n", "stop here"},
    };
    for (const auto &c : cases) {
        result r = read_script(d, c.script);
        EXPECT_TRUE(r.intervals.empty()) << c.script;
        EXPECT_EQ(r.err.rfind(d.file("conf.tcl") + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Still here: the next file reads as usual.
    result r = read_script(d, "set interval(a) {x y}\n");
    EXPECT_EQ(r.intervals.size(), 1u);
}

TEST(Config, UnreadablePathsAreReportedAndNotRun)
{
    temp_dir d;
    ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
    for (const std::string &p : {d.file("none.tcl"), d.file("fifo"), d.path}) {
        g_got.clear();
        testing::internal::CaptureStderr();
        xylu_read_config_file(p.c_str(), collect, nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(p + ": ", 0), 0u) << err;
        EXPECT_TRUE(g_got.empty());
    }
}

TEST(Config, MalformedSymtabEntriesAreReportedAndSkipped)
{
    temp_dir d;
    result r = read_script(d,
                           "set symtab(three) {{} {} {}}\n"
                           "set symtab(phrases) {{{open path} {open path fd}} {{close} {close fd}}}\n"
                           "set interval(io) {open close}\n");
    EXPECT_NE(r.err.find("wrong number of elements in symtab toplevel\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wrong number of elements in symtab 'input' phrase\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wrong number of elements in symtab 'use' phrase\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.intervals.size(), 1u);
    xylu_symtab *t = xylu_symtab::find_symtab_for("close", "fd");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name(), "phrases");
    EXPECT_EQ(t->input_pair_count("open"), 1u);
    EXPECT_EQ(xylu_symtab::find_symtab_for("open", "fd"), nullptr);
    EXPECT_EQ(xylu_symtab::get_thread_id_symtab(), nullptr);
}

// Filled from the trace: the first name seen for a value wins, within a
// trace and across traces; reading the file again adds no pair twice.
TEST(Config, SymtabNamesValuesFromTheTrace)
{
    temp_dir d;
    std::string a = named_trace(d, "a.xyl", {{3, "/etc/a"}, {4, "/tmp/b"}, {3, "/etc/later"}});
    std::string b = named_trace(d, "b.xyl", {{3, "/other"}, {9, "/new"}});
    const std::string script =
        "set symtab(files) {{{open path fd} {open path fd} {missing path fd} {open fd path}} "
        "{{close fd} {open fd}}}\n";
    xylu_tracefile *ta = xylu_loaded_tracefile(xylu_load_tracefile(a.c_str()));
    ASSERT_NE(ta, nullptr);
    result r = read_script(d, script, ta);
    EXPECT_EQ(r.err, "");
    xylu_symtab *t = xylu_symtab::find_symtab_for("close", "fd");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(xylu_symtab::find_symtab_for("open", "fd"), t);
    EXPECT_STREQ(t->lookup(3), "/etc/a");
    EXPECT_STREQ(t->lookup(4), "/tmp/b");
    EXPECT_STREQ(t->lookup(5), "N/A");
    EXPECT_EQ(t->size(), 2u);
    EXPECT_EQ(t->input_pair_count("open"), 2u);  // the repeated phrase is one pair

    xylu_tracefile *tb = xylu_loaded_tracefile(xylu_load_tracefile(b.c_str()));
    ASSERT_NE(tb, nullptr);
    r = read_script(d, script, tb);
    EXPECT_EQ(xylu_symtab::find_symtab_for("close", "fd"), t);
    EXPECT_STREQ(t->lookup(3), "/etc/a");
    EXPECT_STREQ(t->lookup(9), "/new");
    EXPECT_EQ(t->size(), 3u);
    EXPECT_EQ(t->input_pair_count("open"), 2u);

    // Another table asking for the same probe field: the first stays.
    r = read_script(d, "set symtab(second) {{{open path fd}} {{close fd}}}\n", tb, "second.tcl");
    EXPECT_EQ(xylu_symtab::find_symtab_for("close", "fd"), t);
    xylu_symtab second("second");
    EXPECT_EQ(second.size(), 2u);  // filled all the same, from trace b
    xylu_unload_tracefile(ta);
    xylu_unload_tracefile(tb);
}

// The pair key keeps its two names apart.
TEST(Config, PairKeysKeepTheirNamesApart)
{
    xylu_symtab t("pairs");
    t.add_input_source("p", "ab", "c");
    t.add_input_source("p", "a", "bc");
    t.add_input_source("p", "ab", "c");
    EXPECT_EQ(t.input_pair_count("p"), 2u);
    EXPECT_EQ(t.add_lookup("q", "ab"), 1);
    EXPECT_EQ(t.add_lookup("qa", "b"), 1);
    EXPECT_EQ(t.add_lookup("q", "ab"), 0);
    EXPECT_EQ(xylu_symtab::find_symtab_for("q", "ab"), xylu_symtab::find_symtab_for("qa", "b"));
    EXPECT_EQ(xylu_symtab::find_symtab_for("qab", ""), nullptr);
    EXPECT_EQ(xylu_pair("ab", "c"), xylu_pair("ab", "c"));
    EXPECT_FALSE(xylu_pair("ab", "c") == xylu_pair("a", "bc"));
}

// The older form selects probes by name and keys pattern.
TEST(Config, OlderFormSelectsProbesByNameAndKeys)
{
    temp_dir d;
    std::string a = named_trace(d, "a.xyl", {{3, "/etc/a"}, {3, "/etc/b"}, {7, "/x"}});
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(a.c_str()));
    ASSERT_NE(tf, nullptr);
    struct {
        const char *probe, *keys, *value, *name;
        const char *want3;
    } cases[] = {
        {"open", nullptr, "fd", "path", "/etc/a"},
        {nullptr, "user", "fd", "path", "/etc/a"},
        {nullptr, "kernel", "fd", "path", "N/A"},   // no probe has these keys
        {"close", nullptr, "fd", "path", "N/A"},    // no name field
        {"open", nullptr, "path", "fd", "N/A"},     // the name field must be a string
    };
    for (const auto &c : cases) {
        xylu_symdict *t = xylu_symtab_new();
        xylu_symtab_add(t, tf, c.probe, c.keys, c.value, c.name);
        EXPECT_STREQ(xylu_symtab_lookup(t, 3), c.want3);
        EXPECT_STREQ(xylu_symtab_lookup(t, 8), "N/A");
        xylu_symtab_free(t);
    }
    xylu_unload_tracefile(tf);
}

// A job as xylgen writes it: phase names by phase number.
TEST(Config, SymtabOverAMergedJob)
{
    temp_dir d;
    merged_trace m = merge_job(d.path, {"--seed", "5", "--ranks", "2", "--events", "1200"});
    ASSERT_TRUE(m.ok) << m.error;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
    ASSERT_NE(tf, nullptr);
    result r = read_script(d,
                           "set symtab(phases) {{{phase_begin name phase}} {{phase_end phase}}}\n"
                           "set match_interval(phase) {phase_begin phase phase_end phase}\n",
                           tf);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.intervals.size(), 1u);
    xylu_symtab *t = xylu_symtab::find_symtab_for("phase_end", "phase");
    ASSERT_NE(t, nullptr);
    // The first name of each phase number, read independently.
    std::map<uint32_t, std::string> first;
    xylu_probe *p = xylu_probe_by_name(tf, "phase_begin");
    ASSERT_NE(p, nullptr);
    for (int32_t i = 0; i < xylu_tracefile_event_count(tf); i++) {
        xylu_event *e = xylu_event_by_index(tf, i);
        if (xylu_event_probe(e) != p)
            continue;
        xylu_data_value num, name;
        memset(&num, 0, sizeof num);
        memset(&name, 0, sizeof name);
        xylu_event_data(e, 0, "phase", &num);
        xylu_event_data(e, 0, "name", &name);
        first.emplace(num.u32, name.str);
        free(name.str);
    }
    ASSERT_GE(first.size(), 2u);
    for (const auto &[v, name] : first)
        EXPECT_EQ(t->lookup(v), name) << v;
    EXPECT_EQ(t->size(), first.size());
    xylu_unload_tracefile(tf);
}

// A script that ends its process, from an interpreter it makes, from a
// procedure that replaces a command the reading calls after it, or by a
// signal, delivers nothing; the reading process goes on.
// The script's process holds the standard channels and its reply pipe,
// none of what the reader's process had open beside them.
TEST(Config, TheScriptHoldsNoneOfTheCallersDescriptors)
{
    temp_dir d;
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int file = open(d.file("held").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    // The folder that glob reads is open while it lists it.
    result r = read_script(d, "set n 0\n"
                              "foreach fd [glob -tails -directory /proc/self/fd *] {\n"
                              "    if {$fd > 2} {incr n}\n"
                              "}\n"
                              "set interval(fds) [list open$n b]\n");
    ASSERT_EQ(r.intervals.size(), 1u) << r.err;
    EXPECT_EQ(std::get<1>(r.intervals[0]), "open2");
    close(p[0]);
    close(p[1]);
    close(file);
}

TEST(Config, ScriptsThatEndTheirProcessAreReported)
{
    struct {
        const char *file;
        std::string message;
    } cases[] = {
        {"exit_in_child_interp.tcl", "the script ended with exit status 7"},
        {"array_exits.tcl", "the script ended with exit status 9"},
        {"signal.tcl", "the script was ended by signal " + std::to_string(SIGSEGV) + " (" +
                           strsignal(SIGSEGV) + ")"},
    };
    for (const auto &c : cases) {
        result r = read_fixture_script(c.file);
        EXPECT_TRUE(r.intervals.empty()) << c.file;
        EXPECT_EQ(r.err, fixture_path(c.file) + ": " + c.message + "\n");
    }
    expect_reading_goes_on();
}

// A script that never ends, busy or idle, is stopped at the time limit.
TEST(Config, ScriptsThatNeverEndAreStoppedAtTheTimeLimit)
{
    for (const char *file : {"busy_loop.tcl", "vwait_forever.tcl"}) {
        double seconds = 0;
        result r = read_fixture_script(file, &seconds);
        EXPECT_TRUE(r.intervals.empty()) << file;
        EXPECT_EQ(r.err, fixture_path(file) + ": the script did not end within " +
                             std::to_string(xylu_config_time_limit_s) + " s and was stopped\n");
        EXPECT_GE(seconds, xylu_config_time_limit_s - 0.1) << file;
        EXPECT_LT(seconds, xylu_config_time_limit_s + 2.0) << file;
    }
    expect_reading_goes_on();
}

#if defined(__SANITIZE_ADDRESS__)
#define XYLU_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XYLU_TEST_ASAN 1
#endif
#endif

// Unbounded recursion grows the script's process until its address space
// reaches the limit; Tcl's panic then ends that process, not this one.
TEST(Config, UnboundedRecursionStopsAtTheMemoryLimit)
{
#ifdef XYLU_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves its allocator's address space up front, so an "
                    "address-space limit does not bound what a script allocates in this build";
#endif
    double seconds = 0;
    result r = read_fixture_script("recursion.tcl", &seconds);
    EXPECT_TRUE(r.intervals.empty());
    std::string want = fixture_path("recursion.tcl") + ": the script ran out of memory (more than " +
                       std::to_string(xylu_config_memory_limit >> 20) + " MiB): Tcl: ";
    EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err << " after " << seconds << " s";
    expect_reading_goes_on();
}

// Bytes of the script's own in the reply pipe: no reply is taken, nothing
// is delivered, nothing is allocated by what a damaged reply claims.
TEST(Config, DamagedRepliesDeliverNothing)
{
    struct {
        const char *file;
        std::string message;
    } cases[] = {
        {"garbage.tcl", "the process that ran the script sent a damaged reply"},
        {"huge_length.tcl", "the process that ran the script sent a damaged reply"},
        {"huge_count.tcl", "the process that ran the script sent a damaged reply"},
        {"cut_short_exit.tcl", "the process that ran the script sent a damaged reply"},
        {"cut_short_killed.tcl", "the script was ended by signal " + std::to_string(SIGKILL) +
                                     " (" + strsignal(SIGKILL) + ")"},
    };
    for (const auto &c : cases) {
        double seconds = 0;
        result r = read_fixture_script(c.file, &seconds);
        EXPECT_TRUE(r.intervals.empty()) << c.file;
        EXPECT_EQ(r.err, fixture_path(c.file) + ": " + c.message + "\n");
        EXPECT_LT(seconds, xylu_config_time_limit_s) << c.file;
    }
    expect_reading_goes_on();
}

// Through the helper made while the process is small: the same outcomes,
// the child's messages on the standard error the reading has, a relative
// path read from the working directory of the reading; a helper that is
// gone is replaced by forks of the process itself.
TEST(Config, TheHelperRunsTheFilesAsTheProcessDoes)
{
    int helper = xylu_config_prepare();
    ASSERT_GT(helper, 0);
    EXPECT_EQ(xylu_config_prepare(), helper);
    struct {
        const char *file;
        std::string message;
    } cases[] = {
        {"exit_in_child_interp.tcl", "the script ended with exit status 7"},
        {"signal.tcl", "the script was ended by signal " + std::to_string(SIGSEGV) + " (" +
                           strsignal(SIGSEGV) + ")"},
        {"garbage.tcl", "the process that ran the script sent a damaged reply"},
    };
    for (const auto &c : cases) {
        result r = read_fixture_script(c.file);
        EXPECT_TRUE(r.intervals.empty()) << c.file;
        EXPECT_EQ(r.err, fixture_path(c.file) + ": " + c.message + "\n");
    }
    temp_dir d;
    result r = read_script(d, "set symtab(three) {{} {} {}}\nset interval(io) {open close}\n");
    EXPECT_EQ(r.err, "wrong number of elements in symtab toplevel\n");
    EXPECT_EQ(r.intervals.size(), 1u);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(d.path.c_str()), 0);
    g_got.clear();
    xylu_read_config_file("conf.tcl", collect, nullptr);
    EXPECT_EQ(g_got.size(), 1u);
    ASSERT_EQ(chdir(cwd), 0);

    // A helper killed before a reading: the file runs from here.
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    ASSERT_EQ(waitpid(helper, nullptr, 0), helper);
    expect_reading_goes_on();
    // One killed during a reading (by the script): the file is reported,
    // not run again.
    int again = xylu_config_prepare();
    EXPECT_GT(again, 0);
    EXPECT_NE(again, helper);
    r = read_fixture_script("kills_parent.tcl");
    EXPECT_TRUE(r.intervals.empty());
    EXPECT_EQ(r.err, fixture_path("kills_parent.tcl") +
                         ": the helper process that runs the scripts ended or did not answer\n");
    expect_reading_goes_on();
}
