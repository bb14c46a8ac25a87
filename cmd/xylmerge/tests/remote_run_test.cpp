// xylmerge runs with trace files on simulated hosts: the program built with
// the stand-in remote commands (xylmerge_test), traces from xylgen moved to
// the folders of their hosts, and the stand-ins' call log read back.
#include "remote_testkit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string bin(const char *rel)
{
    const char *b = std::getenv("XYL_BINARY_DIR");
    return std::string(b ? b : ".") + "/" + rel;
}

std::string quoted(const std::string &path)
{
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void make_dirs(const std::string &path)
{
    for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1))
        mkdir(path.substr(0, p).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

struct rank_file {
    int rank;
    std::string host, path;
};

// A job from xylgen whose trace files are moved to the folders of their
// (simulated) hosts; the list file and clock file stay local.
class RemoteRun : public ::testing::Test, protected sim_root {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(make_sim_root("remoterun", *this));
        out = root + "/merged.xyl";
        job = root + "/job";
        make_dirs(job);
        env = {"XYL_REMOTE_ROOT=" + hosts, "XYL_REMOTE_LOG=" + log, "VARDO_XYLDIR=" + tmp,
               "XYL_REMOTE_WATCH=" + out, "XYL_REMOTE_DELAY_MS", "XYL_REMOTE_FAIL",
               "VARDOVERBOSE", "TMPDIR"};
    }
    void TearDown() override { remove_tree(root); }

    // Generates ranks ranks on nhosts hosts r0, r1, ... and moves each
    // rank's file to its host; false when xylgen is not there.
    bool make_job(int ranks, int nhosts)
    {
        std::string gen = bin("platform/xylgen/xylgen");
        if (!file_exists(gen))
            return false;
        std::string names;
        for (int h = 0; h < nhosts; h++)
            names += (h ? ",r" : "r") + std::to_string(h);
        proc_result g = run_process({gen, "-q", "-o", job, "--seed", "7", "--ranks",
                                     std::to_string(ranks), "--hosts", std::to_string(nhosts),
                                     "--host-names", names, "--events", "200"});
        EXPECT_EQ(g.status, 0) << g.err;
        list = job + "/trace.list";
        std::string text;
        if (!read_file(list, text)) {
            for (const std::string &n : dir_entries(job))
                if (n.size() > 5 && n.compare(n.size() - 5, 5, ".list") == 0)
                    list = job + "/" + n;
            EXPECT_TRUE(read_file(list, text)) << "no list file in " << job;
        }
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        files.clear();
        for (int i = 0; i < ranks && std::getline(in, line); i++) {
            std::istringstream ls(line);
            rank_file f;
            ls >> f.rank >> f.host >> f.path;
            std::string where = hosts + "/" + f.host + f.path;
            make_dirs(where.substr(0, where.rfind('/')));
            EXPECT_EQ(rename(f.path.c_str(), where.c_str()), 0) << f.path;
            files.push_back(f);
        }
        std::sort(files.begin(), files.end(),
                  [](const rank_file &a, const rank_file &b) { return a.rank < b.rank; });
        if (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string word;
            ls >> word >> clock;
        }
        return files.size() == (size_t)ranks;
    }

    bool remote_exists(const rank_file &f) { return file_exists(hosts + "/" + f.host + f.path); }
    // After a run: every source on its host and the clock file still there,
    // with no removal through the remote shell (kept), or all of them gone;
    // the copy folder is empty either way.
    void expect_sources_left(bool kept)
    {
        if (kept) {
            EXPECT_TRUE(calls("rsh").empty());
        }
        for (const rank_file &f : files)
            EXPECT_EQ(remote_exists(f), kept) << f.path;
        if (!clock.empty()) {
            EXPECT_EQ(file_exists(clock), kept);
        }
        EXPECT_TRUE(dir_entries(tmp).empty());
    }
    // The calls of prog, ordered by their argument vectors.
    std::vector<log_entry> calls(const char *prog) { return calls_of(log, prog); }
    proc_result merge(std::vector<std::string> args, std::vector<std::string> extra = {})
    {
        args.insert(args.begin(), bin("cmd/xylmerge/xylmerge_test"));
        std::vector<std::string> e = env;
        e.insert(e.end(), extra.begin(), extra.end());
        return run_process(args, e);
    }

    std::string out, job, list, clock;
    std::vector<std::string> env;
    std::vector<rank_file> files;
};

TEST_F(RemoteRun, TwentyFiveRanksOnSimulatedHosts)
{
    if (!make_job(25, 25))
        GTEST_SKIP() << "xylgen is not built";
    proc_result r = merge({"-o", out, "-f", list}, {"XYL_REMOTE_DELAY_MS=40"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(file_exists(out)) << "the merge exited 0 without writing " << out;

    // One copy per remote rank, in rank order, named by the counter, at
    // most 10 at a time, with the exact argument vector.
    std::vector<log_entry> rcp = calls("rcp");
    ASSERT_EQ(rcp.size(), 25u);
    EXPECT_LE(max_overlap(rcp, "rcp"), 10);
    std::set<std::string> dests;
    std::string folder;
    for (const log_entry &e : rcp) {
        ASSERT_EQ(e.argv.size(), 3u);
        EXPECT_EQ(e.status, 0);
        dests.insert(e.argv[2]);
        std::string dir = e.argv[2].substr(0, e.argv[2].rfind('/'));
        if (folder.empty())
            folder = dir;
        EXPECT_EQ(dir, folder);
    }
    EXPECT_EQ(folder.rfind(tmp + "/xylmerge-", 0), 0u) << folder;
    std::set<std::string> want_dests, want_sources, sources;
    for (const log_entry &e : rcp)
        sources.insert(e.argv[1]);
    for (const rank_file &f : files)
        want_sources.insert(f.host + ":" + quoted(f.path));
    EXPECT_EQ(sources, want_sources);
    // trace-<uid>-<pid>-<counter>, the same pid throughout.
    std::string first = rcp[0].argv[2].substr(folder.size() + 1);
    std::string prefix = first.substr(0, first.rfind('-') + 1);
    EXPECT_EQ(prefix.rfind("trace-" + std::to_string(getuid()) + "-", 0), 0u) << prefix;
    for (int k = 0; k < 25; k++)
        want_dests.insert(folder + "/" + prefix + std::to_string(k));
    EXPECT_EQ(dests, want_dests);

    // Removals only after the merged file exists, at most 100 at a time,
    // one per remote rank, through the remote shell with the quoted path.
    std::vector<log_entry> rsh = calls("rsh");
    ASSERT_EQ(rsh.size(), 25u);
    EXPECT_LE(max_overlap(rsh, "rsh"), 100);
    long long last_copy = 0;
    for (const log_entry &e : rcp)
        last_copy = std::max(last_copy, e.end_ns);
    std::set<std::vector<std::string>> removals, want_removals;
    for (const log_entry &e : rsh) {
        EXPECT_EQ(e.watch, 1) << "removal before the merged file was in place";
        EXPECT_GT(e.start_ns, last_copy);
        EXPECT_EQ(e.status, 0);
        removals.insert(e.argv);
    }
    for (const rank_file &f : files)
        want_removals.insert({bin("platform/remote/xyl_rsh"), f.host, "-n", "/bin/rm", "-f",
                              quoted(f.path)});
    EXPECT_EQ(removals, want_removals);
    expect_sources_left(false);
}

TEST_F(RemoteRun, VerboseDebugKeepsTheSources)
{
    if (!make_job(3, 3))
        GTEST_SKIP() << "xylgen is not built";
    proc_result r = merge({"-o", out, "-f", list}, {"VARDOVERBOSE="});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(file_exists(out)) << "the merge exited 0 without writing " << out;
    EXPECT_NE(r.out.find("rcp time = "), std::string::npos);
    EXPECT_NE(r.out.find("\nrm time = "), std::string::npos);
    EXPECT_EQ(calls("rcp").size(), 3u);
    expect_sources_left(true);
}

TEST_F(RemoteRun, OneFailedCopyOfTwelveLoadsAndRemovesNothing)
{
    if (!make_job(12, 12))
        GTEST_SKIP() << "xylgen is not built";
    proc_result r = merge({"-o", out, "-f", list}, {"XYL_REMOTE_FAIL=" + files[5].path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("copying the remote trace files failed\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Loading tracefiles"), std::string::npos) << r.out;
    EXPECT_FALSE(file_exists(out));
    std::vector<log_entry> rcp = calls("rcp");
    EXPECT_EQ(rcp.size(), 12u);
    EXPECT_LE(max_overlap(rcp, "rcp"), 10);
    expect_sources_left(true);
}

TEST_F(RemoteRun, PathWithBlankAndQuoteIsOneFile)
{
    if (!make_job(2, 2))
        GTEST_SKIP() << "xylgen is not built";
    // Rank 0's file under a name with a blank and a quote, next to a file
    // named by its first word.
    std::string odd = "/odd dir/it's rank0.xyl";
    std::string from = hosts + "/" + files[0].host + files[0].path;
    make_dirs(hosts + "/" + files[0].host + "/odd dir");
    ASSERT_EQ(rename(from.c_str(), (hosts + "/" + files[0].host + odd).c_str()), 0);
    write_file(hosts + "/" + files[0].host + "/odd", "keep");
    files[0].path = odd;
    proc_result r = merge({"-o", out, files[0].host + ":" + odd, files[1].host + ":" + files[1].path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<log_entry> rcp = calls("rcp");
    ASSERT_EQ(rcp.size(), 2u);
    EXPECT_EQ(rcp[0].argv[1], files[0].host + ":'/odd dir/it'\\''s rank0.xyl'");
    ASSERT_TRUE(file_exists(out)) << "the merge exited 0 without writing " << out;
    EXPECT_FALSE(remote_exists(files[0]));
    EXPECT_FALSE(remote_exists(files[1]));
    EXPECT_TRUE(file_exists(hosts + "/" + files[0].host + "/odd"));
}

TEST_F(RemoteRun, HostNameStartingWithDashNeverReachesACommand)
{
    make_dirs(hosts + "/h0/t");
    write_file(hosts + "/h0/t/r0", "x");
    write_file(job + "/bad.list", "Hix HPC Vardo\n2 files\n0 h0 /t/r0\n1 -oProxyCommand=id /t/r1\n");
    const std::vector<std::vector<std::string>> runs = {
        {"-o", out, "h0:/t/r0", "-oProxyCommand=id:/t/r1"},
        {"-o", out, "-f", job + "/bad.list"},
    };
    for (const auto &args : runs) {
        proc_result r = merge(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("-oProxyCommand=id"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(read_log(log).empty());
    EXPECT_TRUE(file_exists(hosts + "/h0/t/r0"));
    EXPECT_FALSE(file_exists(out));
    EXPECT_TRUE(dir_entries(tmp).empty());
}

}  // namespace
