// The run order of xylmerge over generated jobs: the clock file message
// after loading, the end-of-run loss warning, the clock file of a job on
// one host, a real kernel symbol file.
#include <gtest/gtest.h>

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
