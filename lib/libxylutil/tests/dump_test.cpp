// The library's dump and event description: xyludump as a process on merged
// xylgen jobs, checked line by line and against the merge command's -p dump
// of the same trace; the function-name pseudo fields through xyludump -f;
// the dump's state and the description in one process.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "elf_fixture.h"
#include "fixture.h"
#include "xylu_api.h"
#include "xylu_dump.h"

using xylu_fixture::run;
using xylu_fixture::run_result;
using xylu_fixture::temp_dir;

namespace {

std::string xyludump_bin() { return xylu_fixture::binary_dir() + "/lib/libxylutil/xyludump"; }

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        v.push_back(l);
    return v;
}

// The event lines of a dump: those after the header with the titles.
std::vector<std::string> event_lines(const std::vector<std::string> &lines)
{
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find("Elapsed (ms)") != std::string::npos && lines[i].find("Delta (ms)") != std::string::npos)
            return std::vector<std::string>(lines.begin() + (long)std::min(i + 2, lines.size()), lines.end());
    return {};
}

struct event_line {
    std::vector<std::string> cols;          // index, elapsed, delta, pid, lwpid, tid, vid, cpu, probe
    std::map<std::string, std::string> values;  // by slot name
};

// The columns, then "name: value" pairs of the data; the merge dump's own
// marks and filtered fields are not slot values.
event_line parse_event(const std::string &line)
{
    event_line e;
    std::istringstream in(line);
    size_t end = 0;
    for (int i = 0; i < 9; i++) {
        std::string t;
        in >> t;
        e.cols.push_back(t);
    }
    end = in.eof() ? line.size() : (size_t)in.tellg();
    std::string tail = line.substr(end);
    for (const char *mark : {" <MERGED EVENT>", " <SYNTHETIC EVENT>", " <FILTERED>"}) {
        size_t at = tail.rfind(mark);
        if (at != std::string::npos && at + strlen(mark) == tail.size())
            tail.erase(at);
    }
    static const std::regex label(" ([A-Za-z_][A-Za-z0-9_]*): ");
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> found;
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), label); it != std::sregex_iterator(); ++it)
        found.push_back({(*it)[1].str(), {(size_t)it->position(), (size_t)(it->position() + it->length())}});
    for (size_t i = 0; i < found.size(); i++) {
        size_t stop = i + 1 < found.size() ? found[i + 1].second.first : tail.size();
        e.values[found[i].first] = tail.substr(found[i].second.second, stop - found[i].second.second);
    }
    for (const char *extra : {"field1", "field2", "stack_symbols"})
        e.values.erase(extra);
    return e;
}

struct DumpJob : ::testing::Test {
    temp_dir d;
    xylu_fixture::merged_trace m;
    void SetUp() override
    {
        xylu_fixture::merge_options opt;
        opt.dump = true;
        m = xylu_fixture::merge_job(d.path, {"--seed", "11", "--ranks", "3", "--events", "1500"}, opt);
        ASSERT_TRUE(m.ok) << m.error;
    }
};

}  // namespace

TEST_F(DumpJob, DumpShowsTraceProbesThreadsAndHeader)
{
    run_result r = run({xyludump_bin(), m.path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> l = lines_of(r.out);
    ASSERT_GT(l.size(), 10u);
    std::smatch sm;
    ASSERT_TRUE(std::regex_match(l[0], sm, std::regex("XYL Tracefile: (.*) probe_count: (\\d+), thread_count: (\\d+) max_vid: (\\d+)")))
        << l[0];
    EXPECT_EQ(sm[1].str(), m.path);
    EXPECT_EQ(sm[4].str(), "3");
    int probes = std::stoi(sm[2].str()), threads = std::stoi(sm[3].str());
    EXPECT_EQ(l[1], "PROBES:");
    size_t i = 2;
    int probe_lines = 0;
    while (i < l.size() && l[i] != "THREADS:") {
        if (l[i].rfind("probe\t", 0) == 0) {
            probe_lines++;
            // Only the name and the attribute string are shown of the type.
            EXPECT_TRUE(std::regex_match(l[i], std::regex("probe\t xyl_name: \"[^\"]+\" xyl_string: \"[^\"]*\"")))
                << l[i];
            ASSERT_LT(i + 1, l.size());
            EXPECT_EQ(l[i + 1], "\tprobe data:\tname\t\t\ttype\t\t\tindex");
        } else if (l[i] != "\tprobe data:\tname\t\t\ttype\t\t\tindex") {
            EXPECT_TRUE(std::regex_match(l[i], std::regex("\t\t\t[A-Za-z_][A-Za-z_0-9]*\t\t[a-z_0-9]+\t\t(-1|\\d+)"))) << l[i];
        }
        i++;
    }
    EXPECT_EQ(probe_lines, probes);
    ASSERT_LT(i, l.size());
    i++;
    int thread_lines = 0, empty = 0;
    const std::regex tline("thread:\tvid: (\\d+) start_time: +-?\\d+\\.\\d{6} end_time: +-?\\d+\\.\\d{6} "
                           "elapsed real time: +-?\\d+\\.\\d{6} elapsed virtual time: +-?\\d+\\.\\d{6}");
    for (; i < l.size() && l[i].rfind("thread:", 0) == 0; i++) {
        thread_lines++;
        EXPECT_TRUE(std::regex_match(l[i], tline)) << l[i];
        if (l[i].rfind("thread:\tvid: 0 ", 0) == 0) {
            empty++;
            EXPECT_EQ(l[i], "thread:\tvid: 0 start_time:         0.000000 end_time:         0.000000 "
                            "elapsed real time:         0.000000 elapsed virtual time:         0.000000");
        }
    }
    EXPECT_EQ(thread_lines, threads);  // every slot of the table
    EXPECT_EQ(empty, threads - 3);     // vids 1 to 3 hold threads
    ASSERT_LT(i + 3, l.size());
    const std::string dashes = "---------------- ---------------- ----- ----- ---------- --- " +
                               std::string(25, '-') + " " + std::string(40, '-');
    EXPECT_EQ(l[i], dashes);
    EXPECT_EQ(l[i + 1], "    Elapsed (ms)       Delta (ms)   PID LWPID        TID VID CPU                       Event");
    EXPECT_EQ(l[i + 2], dashes);
}

// Event by event, the columns and the values of the slots both dumps show
// agree with the merge command's dump of the same trace.
TEST_F(DumpJob, EventLinesAgreeWithTheMergeDump)
{
    run_result r = run({xyludump_bin(), m.path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lib = event_lines(lines_of(r.out));
    std::vector<std::string> mp = event_lines(lines_of(m.dump));
    ASSERT_GT(lib.size(), 1000u);
    ASSERT_EQ(lib.size(), mp.size());
    size_t compared_values = 0, kernel = 0;
    for (size_t i = 0; i < lib.size(); i++) {
        event_line a = parse_event(lib[i]), b = parse_event(mp[i]);
        SCOPED_TRACE(lib[i] + "\n" + mp[i]);
        for (int c = 0; c < 7; c++)
            ASSERT_EQ(a.cols[(size_t)c], b.cols[(size_t)c]) << "column " << c;
        EXPECT_EQ(a.cols[7], "-");
        // The merge dump may show a name made unique as "%s-%d".
        EXPECT_TRUE(a.cols[8] == b.cols[8] || b.cols[8].rfind(a.cols[8] + "-", 0) == 0 ||
                    a.cols[8].rfind(b.cols[8] + "-", 0) == 0);
        kernel += a.cols[5].rfind("0x", 0) == 0;
        for (const auto &[name, value] : a.values) {
            auto it = b.values.find(name);
            if (it == b.values.end())
                continue;
            EXPECT_EQ(value, it->second) << name;
            compared_values++;
        }
    }
    EXPECT_GT(kernel, 0u);
    EXPECT_GT(kernel, lib.size() / 20);
    EXPECT_LT(kernel, lib.size());
    EXPECT_GT(compared_values, lib.size());
}

// The pseudo fields of func_start and func_end name the functions of the
// executable that cover the two addresses.
TEST_F(DumpJob, FieldsNameTheFunctionsOfTheExecutable)
{
    elffx::objects o = elffx::build_asm_objects(d.path);
    ASSERT_FALSE(o.exe.empty());
    run_result r = run({xyludump_bin(), "-f", "-e", o.exe, m.path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::regex func("\\d+ func_(start|end) caller=(\\d+) callee=(\\d+) "
                          "Caller_Function=(\\S+) Callee_Function=(\\S+)");
    size_t calls = 0, named = 0;
    for (const std::string &l : lines_of(r.out)) {
        std::smatch sm;
        if (l.find(" func_") == std::string::npos)
            continue;
        ASSERT_TRUE(std::regex_match(l, sm, func)) << l;
        calls++;
        uint32_t caller = (uint32_t)std::stoul(sm[2].str()), callee = (uint32_t)std::stoul(sm[3].str());
        EXPECT_EQ(sm[4].str(), elffx::exe_name_of(caller)) << l;
        EXPECT_EQ(sm[5].str(), elffx::exe_name_of(callee)) << l;
        named += sm[4].str() != "N/A" && sm[5].str() != "N/A";
    }
    EXPECT_GT(calls, 20u);
    EXPECT_EQ(named, calls);  // every address lies in the fixture's functions
    // The same names from a link map that holds the executable.
    xylu_fixture::write_file(d.file("linkmap"), "0\t" + o.exe + "\n40000000 " + o.liba);
    run_result lm = run({xyludump_bin(), "-f", "-l", d.file("linkmap"), m.path});
    ASSERT_EQ(lm.status, 0) << lm.err;
    EXPECT_EQ(lm.out, r.out);
    // Without names loaded every pseudo field reads "N/A".
    r = run({xyludump_bin(), "-f", m.path});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Caller_Function=N/A Callee_Function=N/A"), std::string::npos);
    EXPECT_EQ(r.out.find("Caller_Function=main"), std::string::npos);
}

// What the user sees for an executable that is no ELF32 executable: the
// result line on standard output, then the trace as without names.
TEST_F(DumpJob, RefusedExecutablesReportTheResult)
{
    elffx::objects o = elffx::build_asm_objects(d.path);
    ASSERT_FALSE(o.liba.empty());
    for (const std::string &exe : {xyludump_bin(), o.liba}) {
        run_result r = run({xyludump_bin(), "-f", "-e", exe, m.path});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("xylui_elfsym_load returned: -1\n0 ", 0), 0u) << r.out.substr(0, 200);
        EXPECT_NE(r.out.find("Caller_Function=N/A"), std::string::npos);
    }
}

// In one process: the delta of the first event line of a second dump is
// taken from the last event line of the first.
TEST_F(DumpJob, DeltaCarriesOverToTheNextDump)
{
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
    ASSERT_NE(tf, nullptr);
    testing::internal::CaptureStdout();
    xylu_print_tracefile(tf);
    std::string first = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    xylu_print_tracefile(tf);
    std::string second = testing::internal::GetCapturedStdout();
    std::vector<std::string> a = event_lines(lines_of(first)), b = event_lines(lines_of(second));
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    event_line a0 = parse_event(a[0]), b0 = parse_event(b[0]);
    EXPECT_EQ(a0.cols[1], "0.000000");
    EXPECT_EQ(a0.cols[2], a0.cols[1]);  // the first delta is the event's time
    char want[64];
    snprintf(want, sizeof want, "%.6f", 0.0 - xylu_event_time(xylu_event_last(tf)));
    EXPECT_EQ(b0.cols[2], want);
    for (size_t i = 1; i < a.size(); i++)
        ASSERT_EQ(a[i], b[i]);
    xylu_unload_tracefile(tf);
}

TEST_F(DumpJob, DescriptionsStayWithin199Characters)
{
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(m.path.c_str()));
    ASSERT_NE(tf, nullptr);
    int32_t n = xylu_tracefile_event_count(tf);
    size_t longest = 0, kernel = 0;
    for (int32_t i = 0; i < n; i++) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        const char *text = describe_event(tf, e);
        size_t len = strlen(text);
        longest = std::max(longest, len);
        ASSERT_LE(len, 199u);
        char head[64];
        snprintf(head, sizeof head, "%d %-25s", i, xylu_event_name(e));
        ASSERT_EQ(std::string(text).rfind(head, 0), 0u) << text;
        if (xylu_kernel_thread_event(e)) {
            kernel++;
            EXPECT_NE(strstr(text, " T0x"), nullptr) << text;
        } else {
            EXPECT_EQ(strstr(text, " T0x"), nullptr) << text;
        }
    }
    EXPECT_GT(kernel, 0u);
    EXPECT_GT(longest, 100u);
    xylu_unload_tracefile(tf);
}

// Small integer kinds, a kernel thread and many strings in a hand-made file.
TEST(DumpHand, SmallIntegersKernelThreadsAndLongDescriptions)
{
    using namespace xylu_fixture;
    temp_dir d;
    hand_trace t;
    t.probes.push_back(probe_of("small", {{"i8", 3}, {"u8", 6}, {"i16", 4}, {"u16", 7}, {"c", 2}}));
    std::vector<hand_slot> strings;
    std::vector<hand_value> texts;
    for (int i = 0; i < 8; i++) {
        strings.push_back({"s" + std::to_string(i), 14});
        texts.push_back(hand_value((std::string(30, (char)('a' + i))).c_str()));
    }
    t.probes.push_back(probe_of("strings", strings));
    t.events.push_back(event_of(0, 1, 1000000, {-3, 200, 1000, 65000, 'x'}));
    hand_event k = event_of(1, 1, 2500000, texts);
    k.kernel = true;
    k.tid = 0x1234;
    k.cpu = 3;
    t.events.push_back(k);
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("hand.xyl"), t, &err)) << err;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("hand.xyl").c_str()));
    ASSERT_NE(tf, nullptr);
    std::string small = describe_event(tf, xylu_event_by_index(tf, 0));
    const std::string tail = "i8: -3 u8: 200 i16: 1000 u16: 65000 c: x ";
    ASSERT_GE(small.size(), tail.size());
    EXPECT_EQ(small.substr(small.size() - tail.size()), tail) << small;
    std::string many = describe_event(tf, xylu_event_by_index(tf, 1));
    EXPECT_EQ(many.size(), 199u);
    EXPECT_NE(many.find(" T0x1234     L1     C3    s0: " + std::string(30, 'a') + "s1: "), std::string::npos)
        << many;

    testing::internal::CaptureStdout();
    xylu_print_tracefile(tf);
    std::vector<std::string> ev = event_lines(lines_of(testing::internal::GetCapturedStdout()));
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0], "0         0.000000         0.000000   100     1          1 1   - small" +
                         std::string(20, ' ') + " i8: -3 u8: 200 i16: 1000 u16: 65000 c: x");
    EXPECT_EQ(ev[1].rfind("1         1.500000         1.500000   100     1 0x1234     1   - strings" +
                              std::string(18, ' ') + " s0: \"",
                          0),
              0u)
        << ev[1];
    EXPECT_NE(ev[1].find(" s7: \"" + std::string(30, 'h') + "\""), std::string::npos);
    xylu_unload_tracefile(tf);
}

// func_start without the two address fields, func_end with one, a string
// where an address should be: what holds no address reads "N/A", also with
// names loaded.
TEST(DumpHand, PseudoFieldsWithoutAddressesReadNA)
{
    using namespace xylu_fixture;
    temp_dir d;
    elffx::objects o = elffx::build_asm_objects(d.path);
    ASSERT_FALSE(o.exe.empty());
    hand_trace t;
    t.probes.push_back(probe_of("func_start"));
    t.probes.push_back(probe_of("func_end", {{"callee", 8}}));
    t.probes.push_back(probe_of("func_start", {{"caller", 14}, {"callee", 8}}));
    t.events.push_back(event_of(0, 1, 1000));
    t.events.push_back(event_of(1, 1, 2000, {0x11480}));
    t.events.push_back(event_of(2, 1, 3000, {"main", 0x10a40}));
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("f.xyl"), t, &err)) << err;
    run_result r = run({xyludump_bin(), "-f", "-e", o.exe, d.file("f.xyl")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 func_start Caller_Function=N/A Callee_Function=N/A\n"
                     "1 func_end callee=70784 Caller_Function=solve Callee_Function=N/A\n"
                     "2 func_start caller=main callee=68160 Caller_Function=N/A Callee_Function=main\n");
}

// Slots whose values are records: a struct shows its type and slots, a
// type its name, an array its type's name. A record laid out as a type
// record that is no type of the file (a damaged reference leads to a copy
// of one) has no name: the dump and the description show it without one.
TEST(DumpHand, StructTypeAndOtherRecordSlots)
{
    using namespace xylu_fixture;
    temp_dir d;
    hand_trace t;
    t.probes.push_back(probe_of("records", {{"pair", 15}, {"kind", 16}, {"bytes", 13}}));
    hand_value pair(5);
    pair.s = "five";
    t.events.push_back(event_of(0, 1, 1000000, {pair, "hand_pair", "abc"}));
    t.events.push_back(event_of(0, 1, 2000000, {pair, record_of(16), "abc"}));
    std::string err;
    ASSERT_TRUE(write_hand_trace(d.file("r.xyl"), t, &err)) << err;
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(d.file("r.xyl").c_str()));
    ASSERT_NE(tf, nullptr);

    testing::internal::CaptureStdout();
    xylu_print_tracefile(tf);
    std::vector<std::string> ev = event_lines(lines_of(testing::internal::GetCapturedStdout()));
    ASSERT_EQ(ev.size(), 2u);
    const std::string head = "   100     1          1 1   - records" + std::string(18, ' ');
    EXPECT_EQ(ev[0], "0         0.000000         0.000000" + head +
                         " pair: { type: hand_pair a: 5 note: \"five\" } kind: hand_pair bytes: <hand_bytes>");
    EXPECT_EQ(ev[1], "1         1.000000         1.000000" + head +
                         " pair: { type: hand_pair a: 5 note: \"five\" } kind: (null) bytes: <hand_bytes>");

    std::string d0 = describe_event(tf, xylu_event_by_index(tf, 0));
    std::string d1 = describe_event(tf, xylu_event_by_index(tf, 1));
    const std::string tail = "pair: { typehand_pair a5  notefive }kind: ";
    EXPECT_NE(d0.find(tail + "hand_pairbytes: hand_bytes"), std::string::npos) << d0;
    EXPECT_NE(d1.find(tail + "bytes: hand_bytes"), std::string::npos) << d1;
    xylu_unload_tracefile(tf);
}

// xyludump -f over fields given records of another kind, both ways: a
// string field given an array and an array field given a string store
// nothing (the sanitizer build finds no string copy left unfreed), each
// field is reported once, and a string of its own kind shows as always.
TEST(DumpHand, FieldsGivenRecordsOfAnotherKind)
{
    using namespace xylu_fixture;
    temp_dir d;
    hand_trace t;
    t.probes.push_back(probe_of("mixed", {{"text", 14}, {"bytes", 13}}));
    t.events.push_back(event_of(0, 1, 1000, {record_of(13, "xyz"), record_of(14, "a string")}));
    t.events.push_back(event_of(0, 1, 2000, {record_of(13, "xyz"), record_of(14, "a string")}));
    t.events.push_back(event_of(0, 1, 3000, {"t"}));
    std::string err, path = d.file("m.xyl");
    ASSERT_TRUE(write_hand_trace(path, t, &err)) << err;
    run_result r = run({xyludump_bin(), "-f", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 mixed text=(null) bytes=?\n1 mixed text=(null) bytes=?\n2 mixed text=t bytes=?\n");
    EXPECT_EQ(r.err, path + ": probe mixed, field text: a record of kind 13 where the field's type is of "
                            "kind 14; its values are left out\n" +
                         path + ": probe mixed, field bytes: a record of kind 14 where the field's type is "
                                "of kind 13; its values are left out\n");
}
