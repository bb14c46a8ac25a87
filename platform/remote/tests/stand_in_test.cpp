// Tests of the stand-in remote commands: remote command-line parsing,
// simulated hosts, the copy and removal forms, the call log.
#include "remote_sim.h"
#include "remote_testkit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

struct split_case {
    const char *text;
    bool ok;
    std::vector<std::string> words;
};

TEST(ShellSplit, ReadsWordsAsTheShellDoes)
{
    // The texts carry C++ escaping on top of shell quoting: the fifth-from-plain form 'it'\''s' is
    // a quoted part, an escaped quote and another quoted part, joined into the one word it's. An
    // empty pair of quotes gives one empty word, while empty text gives no words; both succeed.
    const split_case cases[] = {
        {"plain", true, {"plain"}},
        {"  two  words ", true, {"two", "words"}},
        {"'a b'", true, {"a b"}},
        {"'it'\\''s'", true, {"it's"}},
        {"\"x y\"", true, {"x y"}},
        {"\"q\\\"q\\\\\"", true, {"q\"q\\"}},
        {"a\\ b", true, {"a b"}},
        {"'$HOME;`x`|*'", true, {"$HOME;`x`|*"}},
        {"''", true, {""}},
        {"", true, {}},
        {"a;b", false, {}},
        {"$HOME", false, {}},
        {"`id`", false, {}},
        {"'open", false, {}},
        {"\"open", false, {}},
        {"\"$x\"", false, {}},
        {"*.xyl", false, {}},
        {"~/x", false, {}},
        {"#c", false, {}},
        {"a|b", false, {}},
        {"a\nb", false, {}},
        {"(x)", false, {}},
    };
    for (const split_case &c : cases) {
        std::vector<std::string> words;
        std::string error;
        bool ok = shell_split(c.text, words, error);
        EXPECT_EQ(ok, c.ok) << "text: " << c.text;
        // The words are compared only on success, so what a refused text leaves in the vector is
        // not pinned down.
        if (ok && c.ok) {
            EXPECT_EQ(words, c.words) << "text: " << c.text;
        }
        // Both commands put this text into their error output, so a refusal has to explain itself.
        if (!ok) {
            EXPECT_FALSE(error.empty()) << "text: " << c.text;
        }
    }
}

TEST(ShellSplit, LogEscapingRoundTrips)
{
    // Holds a backslash followed by the letter n next to a real newline; escaping that left
    // backslashes alone would read both back as newlines. The last backslash covers one with
    // nothing after it.
    const std::string s = "a\tb\\n\nc\\";
    EXPECT_EQ(sim_unescape(sim_escape(s)), s);
    EXPECT_EQ(sim_escape(s).find('\t'), std::string::npos);
    // read_log takes one entry a line, so a raw newline in an argument would break an entry in
    // two.
    EXPECT_EQ(sim_escape(s).find('\n'), std::string::npos);
}

// A root with two simulated hosts, alpha and beta, and a log.
class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = make_test_dir("standin");
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(mkdir((root + "/alpha").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/alpha/data").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/beta").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/local").c_str(), 0755), 0);
        log = root + "/calls.log";
        // The names without "=" are unset in the child, so a delay, failure or watch setting in
        // the tester's own environment cannot change the results.
        env = {"XYL_REMOTE_ROOT=" + root, "XYL_REMOTE_LOG=" + log, "XYL_REMOTE_DELAY_MS",
               "XYL_REMOTE_FAIL", "XYL_REMOTE_WATCH"};
    }
    void TearDown() override { remove_tree(root); }

    proc_result rcp(const std::string &src, const std::string &dst,
                    std::vector<std::string> extra = {})
    {
        std::vector<std::string> e = env;
        // The extras go after the unset names: a test that passes XYL_REMOTE_FAIL=... needs its
        // later entry to win over the earlier unset.
        e.insert(e.end(), extra.begin(), extra.end());
        return run_process({stand_in_rcp(), src, dst}, e);
    }
    proc_result rsh(std::vector<std::string> args, std::vector<std::string> extra = {})
    {
        std::vector<std::string> e = env;
        e.insert(e.end(), extra.begin(), extra.end());
        // args is a copy, so putting the program in front leaves the caller's list as it was.
        args.insert(args.begin(), stand_in_rsh());
        return run_process(args, e);
    }

    std::string root, log;
    std::vector<std::string> env;
};

TEST_F(StandIn, CopiesAQuotedPathAndLogsTheCall)
{
    write_file(root + "/alpha/data/my file's.xyl", "trace bytes");
    const std::string src = "alpha:'/data/my file'\\''s.xyl'";
    const std::string dst = root + "/local/copy";
    proc_result r = rcp(src, dst);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string got;
    ASSERT_TRUE(read_file(dst, got));
    EXPECT_EQ(got, "trace bytes");

    std::vector<log_entry> calls = read_log(log);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].prog, "rcp");
    EXPECT_EQ(calls[0].status, 0);
    // The log keeps the argument as passed, quotes included, not the path it was read as.
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{stand_in_rcp(), src, dst}));
    EXPECT_GT(calls[0].pid, 0);
    EXPECT_LE(calls[0].start_ns, calls[0].end_ns);
}

TEST_F(StandIn, RelativePathIsInTheHostsHome)
{
    write_file(root + "/alpha/data/t.xyl", "x");
    // The target is a folder, so the copy takes the part of the remote path after its last slash,
    // t.xyl.
    EXPECT_EQ(rcp("alpha:data/t.xyl", root + "/local/").status, 0);
    EXPECT_TRUE(file_exists(root + "/local/t.xyl"));
}

TEST_F(StandIn, CopyRefusals)
{
    // Both files exist, so the refusals of their badly quoted paths cannot be put down to a
    // missing source.
    write_file(root + "/alpha/data/a b", "x");
    write_file(root + "/alpha/data/t.xyl", "x");
    struct refusal {
        std::string src, why;
    };
    const refusal cases[] = {
        {"alpha:/data/a b", "unquoted blank: two words"},
        {"alpha:/data/t.xyl;id", "unquoted operator"},
        {"beta:/data/t.xyl", "hosts share nothing"},
        {"gamma:/data/t.xyl", "unknown host"},
        {"-alpha:/data/t.xyl", "bad host name"},
        {"..:/alpha/data/t.xyl", "bad host name"},
        {"alpha:/../beta/x", "path leaves the host"},
        {"/data/t.xyl", "no host"},
        {"alpha:/data/none", "missing file"},
    };
    for (const refusal &c : cases) {
        proc_result r = rcp(c.src, root + "/local/out");
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_NE(r.err, "") << c.why;
        EXPECT_FALSE(file_exists(root + "/local/out")) << c.why;
    }
    std::vector<log_entry> calls = read_log(log);
    // Refused calls are logged too. The count is taken before the two calls at the end, which
    // would add to it.
    ASSERT_EQ(calls.size(), std::size(cases));
    for (const log_entry &e : calls)
        EXPECT_EQ(e.status, 1);

    EXPECT_EQ(run_process({stand_in_rcp(), "alpha:/data/t.xyl"}, env).status, 1);
    EXPECT_EQ(run_process({stand_in_rcp(), "alpha:/data/t.xyl", "-o"}, env).status, 1);
}

TEST_F(StandIn, FailsOnRequestForTheNamedPath)
{
    write_file(root + "/alpha/data/t.xyl", "x");
    write_file(root + "/alpha/data/u.xyl", "x");
    // The setting is matched against the path after splitting, without the host, so one value
    // serves both commands.
    std::vector<std::string> f = {"XYL_REMOTE_FAIL=/data/t.xyl"};
    EXPECT_EQ(rcp("alpha:/data/t.xyl", root + "/local/t", f).status, 1);
    EXPECT_FALSE(file_exists(root + "/local/t"));
    EXPECT_EQ(rcp("alpha:/data/u.xyl", root + "/local/u", f).status, 0);
    EXPECT_EQ(rsh({"alpha", "-n", "/bin/rm", "-f", "/data/t.xyl"}, f).status, 1);
    // The requested failure comes before the unlink, so the file is still there.
    EXPECT_TRUE(file_exists(root + "/alpha/data/t.xyl"));
}

TEST_F(StandIn, RemovesOneQuotedFile)
{
    write_file(root + "/alpha/data/a b'c", "x");
    // Splitting the path at its blank would yield /data/a as a word; this file shows whether that
    // was removed.
    write_file(root + "/alpha/data/a", "keep");
    proc_result r = rsh({"alpha", "-n", "/bin/rm", "-f", "'/data/a b'\\''c'"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(file_exists(root + "/alpha/data/a b'c"));
    EXPECT_TRUE(file_exists(root + "/alpha/data/a"));
    // rm -f: a file that is already gone is no error.
    EXPECT_EQ(rsh({"alpha", "-n", "/bin/rm", "-f", "'/data/a b'\\''c'"}).status, 0);
    std::vector<log_entry> calls = read_log(log);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].prog, "rsh");
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{stand_in_rsh(), "alpha", "-n", "/bin/rm",
                                                       "-f", "'/data/a b'\\''c'"}));
}

TEST_F(StandIn, RemovalRefusals)
{
    write_file(root + "/alpha/data/a", "keep");
    write_file(root + "/alpha/data/a b", "keep");
    write_file(root + "/alpha/-x", "keep");
    const std::vector<std::vector<std::string>> cases = {
        {"alpha", "-n", "/bin/rm", "-f", "/data/a b"},     // two paths once split
        {"alpha", "-n", "/bin/rm", "-f", "/data/a;true"},  // operator
        {"alpha", "-n", "/bin/rm", "-rf", "/data/a"},      // other options
        {"alpha", "-n", "/bin/rm", "-f", "-x"},            // path read as an option
        {"alpha", "/bin/rm", "-f", "/data/a"},             // no -n
        {"gamma", "-n", "/bin/rm", "-f", "/data/a"},       // unknown host
        {"alpha", "-n", "/bin/cat", "/data/a"},            // another command
    };
    for (const auto &c : cases) {
        proc_result r = rsh(c);
        // The label is the fifth word where there is one, otherwise the last: the two four-word
        // cases show /data/a.
        EXPECT_EQ(r.status, 1) << c[4 < c.size() ? 4 : c.size() - 1];
    }
    EXPECT_TRUE(file_exists(root + "/alpha/data/a"));
    EXPECT_TRUE(file_exists(root + "/alpha/data/a b"));
    EXPECT_TRUE(file_exists(root + "/alpha/-x"));
    // The same file that was refused as -x: with ./ in front the word no longer starts with a
    // dash, and a relative path begins at the host's home.
    EXPECT_EQ(rsh({"alpha", "-n", "/bin/rm", "-f", "./-x"}).status, 0);
    EXPECT_FALSE(file_exists(root + "/alpha/-x"));
}

TEST_F(StandIn, DelayAndWatchShowInTheLog)
{
    write_file(root + "/alpha/data/a", "x");
    std::vector<std::string> e = {"XYL_REMOTE_DELAY_MS=60", "XYL_REMOTE_WATCH=" + root + "/w"};
    EXPECT_EQ(rsh({"alpha", "-n", "/bin/rm", "-f", "/data/a"}, e).status, 0);
    // Created between the calls, so the first finds no watched file and the second does.
    write_file(root + "/w", "");
    EXPECT_EQ(rsh({"alpha", "-n", "/bin/rm", "-f", "/data/a"}, e).status, 0);
    std::vector<log_entry> calls = read_log(log);
    ASSERT_EQ(calls.size(), 2u);
    // 60 ms is 60,000,000 ns; the delay falls between the start and end of the call, so the
    // interval must cover it.
    EXPECT_GE(calls[0].end_ns - calls[0].start_ns, 60000000LL);
    EXPECT_EQ(calls[0].watch, 0);
    EXPECT_EQ(calls[1].watch, 1);
    // run_process returns with the exit status, so the second call starts after the first has
    // ended.
    EXPECT_EQ(max_overlap(calls, "rsh"), 1);
}

}  // namespace
