// xylmerge as a process: options, the usage report, the trace list file,
// the kernel symbol file and the clockfile line, with exit status and the
// exact standard output and error.
#include <gtest/gtest.h>

#include "front_proc.h"

using front::run;
using front::temp_dir;
using front::write_file;

namespace {

// Each UsageErrors case expects its own one-line message followed by this text, compared whole, so
// a change of a space or blank line in the usage report must be made here too.
const std::string USAGE =
    "\nUsage: xylmerge -v -s -p -o <output_file> \n"
    "   [-k <kernel_symbols_file]  <xyl_tracefile> ...\n\n"
    "  -v      -- verbose, show processing steps (default)\n"
    "  -s      -- silent, don't show processing steps\n"
    "  -p      -- print, dump out records after processing\n\n";

// The trailing newline counts: UnusableListFiles expects the same words without it to be refused,
// as well as a longer line that begins with them.
const std::string MAGIC = "Hix HPC Vardo\n";

TEST(XylmergeOptions, UsageErrors)
{
    temp_dir d;
    // A valid list, so the case that gives both -f and h:x can fail only for combining them.
    write_file(d.file("list"), MAGIC + "0 files\n");
    struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"a:b"}, "xylmerge: no output file specified (-o)\n" + USAGE},
        {{"-o", d.file("out")}, "xylmerge: no trace file specified\n" + USAGE},
        {{"-o", d.file("out"), "-f", d.file("list"), "h:x"},
         "xylmerge: use of -f incompatible with specifying trace files\n" + USAGE},
        {{"-o"}, "xylmerge: option requires an argument -- 'o'\n" + USAGE},
        {{"-x", "-o", d.file("out"), "a:b"}, "xylmerge: invalid option -- 'x'\n" + USAGE},
    };
    for (auto &c : cases) {
        auto r = run(c.args);
        // No case has an empty argument list, so args[0] is there to label a failure.
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(front::exists(d.file("out")));
}

TEST(XylmergeOptions, OptionsStopAtTheFirstOperand)
{
    // "-v" after an operand is an operand, and one without a colon.
    temp_dir d;
    // "a:b" has the right form and comes first, yet the message is about "-v" and no count line
    // precedes it: the form of the operands is checked before any loading is reported.
    auto r = run({"-o", d.file("out"), "a:b", "-v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "xylmerge: trace file -v is not of the form host:path\n");
}

TEST(XylmergeOptions, OperandWithoutColonLoadsNothing)
{
    temp_dir d;
    // The file exists, so the refusal comes from the operand's form and not from a failed open.
    write_file(d.file("t.xyl"), std::string(64, '\0'));
    auto r = run({"-o", d.file("out"), d.file("t.xyl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "xylmerge: trace file " + d.file("t.xyl") + " is not of the form host:path\n");
    EXPECT_TRUE(front::exists(d.file("t.xyl")));
    EXPECT_FALSE(front::exists(d.file("out")));
}

TEST(XylmergeOptions, ProgressLinesWithoutEvents)
{
    // Whatever -v and -s say, an empty job prints the count and the
    // loading line, writes no file and keeps an existing one as it is.
    temp_dir d;
    write_file(d.file("list"), MAGIC + "0 files\n");
    // Known contents, so that truncating or rewriting the file would show as well as removing it.
    // All three runs share it.
    write_file(d.file("out"), "keep me");
    for (auto flags : std::vector<std::vector<std::string>>{{}, {"-v", "-s"}, {"-s", "-v"}}) {
        std::vector<std::string> args = flags;
        args.insert(args.end(), {"-o", d.file("out"), "-f", d.file("list")});
        auto r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Processing 0 files...\nLoading tracefiles...\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(front::read_file(d.file("out")), "keep me");
    }
}

TEST(XylmergeListFile, UnusableListFiles)
{
    temp_dir d;
    std::string missing = d.file("missing");
    write_file(d.file("nonl"), "Hix HPC Vardo");
    write_file(d.file("other"), "Hix HPC Vardo 2\n1 files\n0 h /t\n");
    write_file(d.file("badclock"), MAGIC + "1 files\n0 h /t\nclocks /c\n");
    write_file(d.file("badrank"), MAGIC + "2 files\n0 h /t\n2 h /u\n");
    write_file(d.file("short"), MAGIC + "3 files\n0 h /t\n1 h /u\n");
    // The expected output shows how far a run gets: a list that can't be read or has the wrong
    // first line fails before the count is printed, a bad entry or clockfile line after it.
    struct {
        std::string list, out, err;
    } cases[] = {
        {missing, "", "unable to read file " + missing + "\n"},
        {"", "", "unable to read file \n"},
        {d.file("nonl"), "", "Not a Vardo XYL file " + d.file("nonl") + " - cannot process\n"},
        {d.file("other"), "", "Not a Vardo XYL file " + d.file("other") + " - cannot process\n"},
        // The clockfile line's own newline is printed too.
        {d.file("badclock"), "Processing 1 files...\n", "invalid record: clocks /c\n\n"},
        {d.file("badrank"), "Processing 2 files...\n",
         d.file("badrank") + ": line 4: rank 2 outside 0 to 1\n"},
        {d.file("short"), "Processing 3 files...\n",
         d.file("short") + ": line 5: 3 trace file entries expected, 2 found\n"},
    };
    for (auto &c : cases) {
        auto r = run({"-o", d.file("out"), "-f", c.list});
        EXPECT_EQ(r.status, 1) << c.list;
        EXPECT_EQ(r.out, c.out) << c.list;
        EXPECT_EQ(r.err, c.err) << c.list;
    }
    EXPECT_FALSE(front::exists(d.file("out")));
}

TEST(XylmergeKsyms, UnusableKernelSymbolFiles)
{
    temp_dir d;
    write_file(d.file("list"), MAGIC + "0 files\n");
    write_file(d.file("three"), "1000 0 T a\n2000 0 b\n");
    write_file(d.file("empty"), "\n");
    std::string many;
    // The bound is inclusive, which makes 16385 lines: 16384 symbols still fit, and the error
    // names the first line beyond them.
    for (int i = 0; i <= 16384; i++)
        many += "1000 0 T f\n";
    write_file(d.file("many"), many);
    struct {
        std::string file, err;
    } cases[] = {
        {d.file("missing"),
         "xylmerge: cannot open ksym file " + d.file("missing") + ": No such file or directory\n"},
        {d.file("three"), "xylmerge: error in format of ksym file " + d.file("three") + ", line 2\n"},
        {d.file("empty"), "xylmerge: no symbols in ksym file " + d.file("empty") + "\n"},
        {d.file("many"), "xylmerge: too many symbols in ksym file " + d.file("many") + ", line 16385\n"},
    };
    for (auto &c : cases) {
        auto r = run({"-o", d.file("out"), "-k", c.file, "-f", d.file("list")});
        EXPECT_EQ(r.status, 1) << c.file;
        // The count is printed but "Loading tracefiles..." is not, so the symbol file is read
        // between the two.
        EXPECT_EQ(r.out, "Processing 0 files...\n");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(XylmergeKsyms, GoodFileRuns)
{
    temp_dir d;
    write_file(d.file("list"), MAGIC + "0 files\n");
    // The addresses are in descending order and the second line has a 0 and a lower-case letter;
    // none of this is an error.
    write_file(d.file("ksyms"), "c0001000 00000010 T a\nc0000800 0 t b\n");
    auto r = run({"-o", d.file("out"), "-k", d.file("ksyms"), "-f", d.file("list")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// The header of a clock file of no ranks and no rows.
const std::string EMPTY_CLOCK("\xde\xad\xbe\xef\0\0\0\0", 8);

TEST(XylmergeListFile, ClockFileOfOneHostIsRemovedSilently)
{
    temp_dir d;
    write_file(d.file("clock"), EMPTY_CLOCK);
    // With 0 files there are no entries, so the clockfile line directly follows the count.
    write_file(d.file("list"), MAGIC + "0 files\nclockfile " + d.file("clock") + "\n");
    auto r = run({"-o", d.file("out"), "-f", d.file("list")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 0 files...\nLoading tracefiles...\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(front::exists(d.file("clock")));
}

TEST(XylmergeListFile, ClockFileWhosePathLooksLikeAnOption)
{
    // The removal command gets the path after "--".
    temp_dir d;
    // Only a relative path can begin with "-", so the list must hold the bare name and the run
    // must start in its directory.
    std::string name = "-f";
    write_file(d.file(name), EMPTY_CLOCK);
    // A bystander, to show that the removal touches nothing but the clock file.
    write_file(d.file("keep"), "keep");
    write_file(d.file("list"), MAGIC + "0 files\nclockfile " + name + "\n");
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(d.path);
    auto r = run({"-o", "out", "-f", "list"});
    // The current directory belongs to the whole test process, so it is put back before the checks
    // and before the temporary directory goes away.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.status, 0);
    // The exit status alone would not prove the removal, so the file itself is looked for.
    EXPECT_FALSE(front::exists(d.file(name)));
    EXPECT_TRUE(front::exists(d.file("keep")));
}

}  // namespace
