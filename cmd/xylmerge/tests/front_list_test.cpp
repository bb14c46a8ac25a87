// The trace list file parser and the option parser, in process.
#include <gtest/gtest.h>
#include <unistd.h>

#include "front_proc.h"
#include "main.h"

namespace {

// Feeds list texts from memory to the parser and compares its entries, hosts, clock file name and
// exact error text with the expected ones. One test goes through a real list file instead, because
// get_tracefile_list takes a path and leaves the clock file name in a global. The option cases run
// scanargs in child processes, since its results land in globals that would otherwise carry over
// from case to case.
const std::string MAGIC = "Hix HPC Vardo\n";

int parse(const std::string &text, tracelist &list, std::string &err)
{
    return parse_tracefile_list(text.data(), text.size(), "L", list, err);
}

TEST(TraceList, EntriesInRankOrderWithHostsInLineOrder)
{
    tracelist list;
    std::string err;
    // Rank 2 stands on the first line, so its host hc comes first in hosts but its entry comes
    // last in entries. The extra word x after /b is accepted and does not become part of the path.
    ASSERT_EQ(parse(MAGIC + "3 files\n2 hc /c\n0 ha /a\n1 hb /b x\nclockfile /clk\n", list, err), 0)
        << err;
    EXPECT_EQ(list.entries, (std::vector<std::string>{"ha:/a", "hb:/b", "hc:/c"}));
    EXPECT_EQ(list.hosts, (std::vector<std::string>{"hc", "ha", "hb"}));
    EXPECT_EQ(list.clockfile, "/clk");
}

TEST(TraceList, OptionalAndBlankClockLines)
{
    tracelist list;
    std::string err;
    // No line after the entries, a last line without newline, a blank line,
    // and a count below 1 (no trace files).
    for (std::string text : {MAGIC + "1 files\n0 h /a\n", MAGIC + "1 files\n0 h /a",
                             MAGIC + "1 files\n0 h /a\n  \n", MAGIC + "-2 files\n"}) {
        ASSERT_EQ(parse(text, list, err), 0) << text;
        EXPECT_EQ(list.clockfile, "");
    }
    // The same list object served all four texts, and the earlier ones put h:/a into it. Finding
    // it empty after the -2 count shows that a parse replaces old contents instead of adding to
    // them.
    EXPECT_TRUE(list.entries.empty());
    ASSERT_EQ(parse(MAGIC + "0 files\nclockfile /c", list, err), 0);
    EXPECT_EQ(list.clockfile, "/c");
}

TEST(TraceList, LimitsAndMalformedLines)
{
    std::string host256(256, 'h'), host255(255, 'h');
    std::string path1024 = "/" + std::string(1023, 'p'), path1023 = "/" + std::string(1022, 'p');
    // Fills an entry line to exactly 4095 characters: "0 " takes 2, the host 255, a space 1 and
    // the path 1023, which makes 1281, so 2814 spaces follow. This line is accepted, and the case
    // with one more space is too long.
    std::string pad(4095 - (2 + 255 + 1 + 1023), ' ');
    struct {
        std::string text, err;  // err empty: accepted
    } cases[] = {
        {"", "Not a Vardo XYL file L - cannot process\n"},
        {"Hix HPC Vardo", "Not a Vardo XYL file L - cannot process\n"},
        {MAGIC, "L: line 2: no count of trace files\n"},
        {MAGIC + "many files\n", "L: line 2: no count of trace files\n"},
        {MAGIC + "99999999999 files\n", "L: line 2: no count of trace files\n"},
        {MAGIC + "2 files\n0 h /a\n0 h /b\n", "L: line 4: rank 0 repeated\n"},
        {MAGIC + "2 files\n0 h /a\n-1 h /b\n", "L: line 4: rank -1 outside 0 to 1\n"},
        {MAGIC + "2 files\n0 h /a\n", "L: line 4: 2 trace file entries expected, 1 found\n"},
        {MAGIC + "2000000000 files\n0 h /a\n",
         "L: line 4: 2000000000 trace file entries expected, 1 found\n"},
        {MAGIC + "1 files\n0 h\n", "L: line 3: expected rank, host name and path\n"},
        {MAGIC + "1 files\nx h /a\n", "L: line 3: expected rank, host name and path\n"},
        {MAGIC + "1 files\n0 h:x /a\n", "L: line 3: host name contains a colon\n"},
        {MAGIC + "1 files\n0 " + host256 + " /a\n", "L: line 3: host name too long\n"},
        {MAGIC + "1 files\n0 h " + path1024 + "\n", "L: line 3: path too long\n"},
        {MAGIC + "1 files\n0 " + host255 + " " + path1023 + pad + "\n", ""},
        {MAGIC + "1 files\n0 " + host255 + " " + path1023 + pad + " \n", "L: line 3: line too long\n"},
        {MAGIC + "1 files\n0 h /a\nclockfile " + path1024 + "\n", "L: line 4: path too long\n"},
        {MAGIC + "1 files\n0 h /a\nclockfile\n", "invalid record: clockfile\n\n"},
        {MAGIC + "1 files\n0 h /a\n" + std::string(32, 'c') + " /x\n",
         "invalid record: " + std::string(32, 'c') + " /x\n\n"},
        {MAGIC + "1 files\n0 h /a\n1 h /b\n", "invalid record: 1 h /b\n\n"},
        {MAGIC + "1 files\n0 h /a" + std::string(1, '\0') + "\n", "L: line 3: not a text line\n"},
    };
    for (auto &c : cases) {
        tracelist list;
        std::string err;
        int rc = parse(c.text, list, err);
        // The texts are cut to 60 characters in failure output because some run to thousands.
        EXPECT_EQ(rc, c.err.empty() ? 0 : -1) << c.text.substr(0, 60);
        EXPECT_EQ(err, c.err) << c.text.substr(0, 60);
        if (rc != 0) {
            EXPECT_TRUE(list.entries.empty());
            EXPECT_TRUE(list.hosts.empty());
        }
    }
}

TEST(TraceList, ClockFileKeptForSeveralHosts)
{
    front::temp_dir d;
    front::write_file(d.file("clock"), "c");
    front::write_file(d.file("list"), MAGIC + "2 files\n1 hb /b\n0 ha /a\nclockfile " +
                                          d.file("clock") + "\n");
    int n = 0;
    // The list file names rank 1 first, yet ha:/a of rank 0 must lead the result, and n must match
    // its size.
    auto list = get_tracefile_list(d.file("list").c_str(), &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(list, (std::vector<std::string>{"ha:/a", "hb:/b"}));
    ASSERT_NE(g_clockfilename, nullptr);
    EXPECT_EQ(std::string(g_clockfilename), d.file("clock"));
    EXPECT_TRUE(front::exists(d.file("clock")));
}

TEST(Scanargs, VerboseAndSilentLaterWins)
{
    // The last two cases mark where options end: c:-v is an operand because it does not start with
    // a dash, and -x:y is one because it follows "--".
    struct {
        std::vector<std::string> args;
        int verbose, print;
        std::vector<std::string> list;
    } cases[] = {
        {{"-v", "-s", "-o", "o", "a:b"}, 0, 0, {"a:b"}},
        {{"-s", "-v", "-o", "o", "a:b"}, 1, 0, {"a:b"}},
        {{"-p", "-o", "o", "a:b", "c:-v"}, 0, 1, {"a:b", "c:-v"}},
        {{"-o", "o", "--", "-x:y"}, 0, 0, {"-x:y"}},
    };
    for (auto &c : cases) {
        // The child exits with 0 when all results match and 2 otherwise, so a mismatch shows up as
        // a wrong exit status. Setting optind to 1 makes getopt start at the first argument, and
        // the null pointer that ends argv is not counted in argc.
        EXPECT_EXIT(
            {
                std::vector<std::string> argv_s{"xylmerge"};
                argv_s.insert(argv_s.end(), c.args.begin(), c.args.end());
                std::vector<char *> argv;
                for (auto &a : argv_s)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                optind = 1;
                int n = 0;
                auto list = scanargs((int)argv_s.size(), argv.data(), &n);
                bool ok = g_verbose == c.verbose && g_print == c.print && list == c.list &&
                          n == (int)c.list.size() && std::string(g_outfilename) == "o";
                exit(ok ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "")
            << c.args[0];
    }
}

}  // namespace
