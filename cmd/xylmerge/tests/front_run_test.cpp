// The run order of xylmerge over generated jobs: the clock file message
// after loading, the end-of-run loss warning, the clock file of a job on
// one host, a real kernel symbol file.
#include <gtest/gtest.h>

#include <algorithm>

#include "front_proc.h"

using front::run;
using front::local_host;
using front::make_job;
using front::temp_dir;

namespace {

// Two hosts that are both this machine: the clock file is needed, and no
// remote command runs.
const std::vector<std::string> TWO_LOCAL_HOSTS = {"--host-names", local_host() + ",localhost"};

TEST(RunOrder, MissingClockFileIsReportedAfterLoading)
{
    temp_dir d;
    ASSERT_TRUE(make_job(d, TWO_LOCAL_HOSTS));
    std::string clock = d.file("trace.clock");
    ASSERT_EQ(unlink(clock.c_str()), 0);
    auto r = run({"-o", d.file("out.xyl"), "-f", d.file("trace.list")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 2 files...\nLoading tracefiles...\n");
    EXPECT_EQ(r.err, "Could not find or open " + clock + " - no time adjustment was done.\n");
    EXPECT_TRUE(front::exists(d.file("out.xyl")));
}

TEST(RunOrder, MissingClockFileWithoutEventsSaysNothingOfIt)
{
    temp_dir d;
    ASSERT_TRUE(make_job(d, {"--host-names", local_host() + ",localhost", "--empty-rank", "0,1"}));
    ASSERT_EQ(unlink(d.file("trace.clock").c_str()), 0);
    auto r = run({"-o", d.file("out.xyl"), "-f", d.file("trace.list")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 2 files...\nLoading tracefiles...\n");
    EXPECT_EQ(r.err, "xylmerge: " + d.file("trace.0.xyl") + " is empty\nxylmerge: " +
                         d.file("trace.1.xyl") + " is empty\n");
    EXPECT_FALSE(front::exists(d.file("out.xyl")));
}

TEST(RunOrder, LossWarningAtTheEndWhenAnyFileLostEvents)
{
    // Rank 0 loses events, rank 1 (the last one loaded) does not.
    temp_dir d;
    ASSERT_TRUE(make_job(d, {"--hosts", "1", "--host-names", local_host(), "--lost-rank", "0"}));
    auto r = run({"-o", d.file("out.xyl"), "-f", d.file("trace.list")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Processing 2 files...\nLoading tracefiles...\n"
              "\nMaximum file size reached - some events have been lost.\n"
              "Warning: some events have been lost because the number of events exceeded the "
              "maximum file size.\n");
    EXPECT_EQ(r.err, "");
}

// The files are loaded together, yet what the run says and where it fails
// are those of loading them one after the other: the messages of the files
// before the first failing one in file order, then that failure; the files
// after it (one lost events, one is not a trace) are not heard of.
TEST(RunOrder, FilesLoadedTogetherSpeakAndFailInFileOrder)
{
    temp_dir d;
    ASSERT_TRUE(make_job(d, {"--ranks", "6", "--events", "400", "--hosts", "1", "--host-names",
                             local_host(), "--empty-rank", "1", "--lost-rank", "2,4"}));
    // Rank 3: a record in its middle that no type names (found while
    // parsing); rank 5: no trace at all (found when the file is opened).
    std::string three = front::read_file(d.file("trace.3.xyl"));
    size_t at = three.size() / 512 * 2 / 3 * 512 + 16;
    ASSERT_LT(at + 4, three.size());
    three.replace(at, 4, "\xff\xff\xff\xff");
    front::write_file(d.file("trace.3.xyl"), three);
    front::write_file(d.file("trace.5.xyl"), std::string(1024, 'x'));

    auto r = run({"-o", d.file("out.xyl"), "-f", d.file("trace.list")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Processing 6 files...\nLoading tracefiles...\n"
                     "\nMaximum file size reached - some events have been lost.\n");
    std::string first = "xylmerge: " + d.file("trace.1.xyl") + " is empty\nxylmerge: error in " +
                        d.file("trace.3.xyl") + ": illegal record at ";
    EXPECT_EQ(r.err.substr(0, first.size()), first) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_FALSE(front::exists(d.file("out.xyl")));
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(front::exists(d.file("trace." + std::to_string(i) + ".xyl")));
}

TEST(RunOrder, OneHostNeedsNoClockFile)
{
    temp_dir d;
    ASSERT_TRUE(make_job(d, {"--hosts", "1", "--host-names", local_host()}));
    ASSERT_TRUE(front::exists(d.file("trace.clock")));
    auto r = run({"-o", d.file("out.xyl"), "-k", d.file("trace.ksyms"), "-f", d.file("trace.list")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 2 files...\nLoading tracefiles...\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(front::exists(d.file("trace.clock")));
    EXPECT_TRUE(front::exists(d.file("out.xyl")));
    // The loaded inputs are removed once the merged file is in place.
    EXPECT_FALSE(front::exists(d.file("trace.0.xyl")));
    EXPECT_FALSE(front::exists(d.file("trace.1.xyl")));
}

}  // namespace
