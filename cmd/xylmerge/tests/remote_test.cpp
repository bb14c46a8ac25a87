// Remote copy, removal and the process pool of the merge command, against
// the stand-in remote commands (simulated hosts are folders under
// XYL_REMOTE_ROOT; every call is logged to XYL_REMOTE_LOG).
#include "main.h"
#include "scan.h"

#include "remote_sim.h"
#include "remote_testkit.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A command table from string vectors, released with args_free.
char ***make_table(const std::vector<std::vector<std::string>> &cmds)
{
    // The table gives a row 10 words plus a closing null. Nothing here checks the length, so a
    // command of more than 10 words would write past its row. Slots left unfilled stay null and so
    // end the argument vector execv receives.
    char ***t = args_alloc((int)cmds.size(), 10);
    for (size_t i = 0; i < cmds.size(); i++)
        for (size_t j = 0; j < cmds[i].size(); j++)
            t[i][j] = strdup(cmds[i][j].c_str());
    return t;
}

std::string local_name()
{
    // The buffer starts zeroed and gethostname is told it is one byte shorter, so the last byte
    // stays zero and the result is terminated even when a long name is cut.
    char buf[258] = "";
    gethostname(buf, sizeof buf - 1);
    return buf;
}

// A root with simulated hosts, a copy base folder and a call log, in the
// environment of this test process and its children.
class Remote : public ::testing::Test, protected sim_root {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(make_sim_root("remote", *this));
        setenv("XYL_REMOTE_ROOT", hosts.c_str(), 1);
        setenv("XYL_REMOTE_LOG", log.c_str(), 1);
        setenv("VARDO_XYLDIR", tmp.c_str(), 1);
        // Tests can share one process, and TearDown restores no variables. Without these three
        // lines a delay or a failing path set by one test would carry over into the next.
        unsetenv("XYL_REMOTE_DELAY_MS");
        unsetenv("XYL_REMOTE_FAIL");
        unsetenv("XYL_REMOTE_WATCH");
        g_verbose = 0;
        vardoverbose = 0;
        // Tests point this at the characters of a local string, which is gone when the test ends,
        // so it must be cleared before other code reads it.
        g_clockfilename = nullptr;
    }
    void TearDown() override { remove_tree(root); }

    // A file on a simulated host; returns its "host:path" entry.
    std::string remote_file(const std::string &host, const std::string &path,
                            const std::string &content)
    {
        // Two mkdir calls cover the host folder and one level below it, so path may have at most
        // one folder: "/t/r0" makes "/t". For "/-r3.xyl" the folder part is empty, and the second
        // mkdir just meets the existing host folder. Their results are ignored because repeated
        // calls for one host are normal.
        std::string hdir = hosts + "/" + host;
        mkdir(hdir.c_str(), 0755);
        std::string dir = hdir + path.substr(0, path.rfind('/'));
        mkdir(dir.c_str(), 0755);
        write_file(hdir + path, content);
        return host + ":" + path;
    }
    bool remote_exists(const std::string &host, const std::string &path)
    {
        return file_exists(hosts + "/" + host + path);
    }
    // The calls of prog, ordered by their argument vectors.
    std::vector<log_entry> calls(const char *prog) { return calls_of(log, prog); }
};

// ---------------------------------------------------------------------------
// Process pool
// ---------------------------------------------------------------------------

TEST_F(Remote, PoolKeepsToItsWidth)
{
    // Each stand-in removal takes 300 ms, so a pool of width w keeps w
    // children busy; never more, and (allowing for slow process start-up
    // on a loaded machine) well over half of them.
    setenv("XYL_REMOTE_DELAY_MS", "300", 1);
    // The file exists for the first removal only. The later ones find it gone and still have to
    // succeed, as rm -f does, or multi_exec would not return 0.
    remote_file("h", "/x", "");
    struct width_case {
        int count, width, busy;
    };
    // busy is the smaller of count and width, the most children that can run together. The lower
    // bound uses integer division: for 10 the overlap must be at least 6, for 3 at least 2, for 1
    // at least 1.
    const width_case cases[] = {{25, 10, 10}, {3, 300, 3}, {3, 1, 1}};
    for (const width_case &c : cases) {
        unlink(log.c_str());
        std::vector<std::vector<std::string>> cmds(
            (size_t)c.count, {stand_in_rsh(), "h", "-n", "/bin/rm", "-f", "/x"});
        char ***t = make_table(cmds);
        EXPECT_EQ(multi_exec(c.count, t, c.width), 0) << c.width;
        args_free(t, c.count);
        std::vector<log_entry> done = calls("rsh");
        EXPECT_EQ(done.size(), (size_t)c.count);
        int most = max_overlap(done, "rsh");
        EXPECT_LE(most, c.busy) << c.width;
        EXPECT_GT(most, c.busy / 2) << c.width;
    }
}

TEST_F(Remote, PoolRefusesWidthAbove300)
{
    std::vector<std::vector<std::string>> cmds(2, {stand_in_rsh(), "h", "-n", "/bin/rm", "-f", "/x"});
    char ***t = make_table(cmds);
    // 301 and 0 lie just outside the accepted widths 1 to 300 and give -1 before a child starts,
    // which the empty log confirms. An empty table with a good width is no error and gives 0.
    EXPECT_EQ(multi_exec(2, t, 301), -1);
    EXPECT_EQ(multi_exec(2, t, 0), -1);
    EXPECT_EQ(multi_exec(0, t, 10), 0);
    args_free(t, 2);
    EXPECT_TRUE(calls("rsh").empty());
}

TEST_F(Remote, PoolCountsEveryKindOfFailure)
{
    // false fails, a missing program cannot be executed, sh is killed by a
    // signal; the true and the stand-in removal succeed.
    std::vector<std::vector<std::string>> cmds = {
        {"/bin/true"},
        {"/bin/false"},
        {root + "/no-such-program", "arg"},
        {"/bin/sh", "-c", "kill -KILL $$"},
        {stand_in_rsh(), "h", "-n", "/bin/rm", "-f", "/x"},
        {"true"},  // no search of the command path: fails
    };
    remote_file("h", "/x", "");
    // Runs in a child so that its standard error can be matched. multi_exec returns the number of
    // failures negated, here -4, and _exit turns that into status 4. With three children at a time
    // the two execv messages may come in either order, so the pattern takes either name in both
    // places.
    EXPECT_EXIT(
        {
            char ***t = make_table(cmds);
            int r = multi_exec((int)cmds.size(), t, 3);
            args_free(t, (int)cmds.size());
            _exit(-r);
        },
        ::testing::ExitedWithCode(4),
        "execv failed: (true|[^\n]*/no-such-program): No such file or directory\n(.|\n)*"
        "execv failed: (true|[^\n]*/no-such-program): No such file or directory\n");
}

TEST_F(Remote, PoolKeepsStatusesWhenSigchldIsIgnored)
{
    // While SIGCHLD is ignored the kernel reaps children by itself and waitpid has no status to
    // give. The result -2 needs both /bin/false statuses, so the pool has to change the
    // disposition while it runs, and the check below wants the caller's setting back afterwards.
    signal(SIGCHLD, SIG_IGN);
    std::vector<std::vector<std::string>> cmds = {{"/bin/false"}, {"/bin/true"}, {"/bin/false"}};
    char ***t = make_table(cmds);
    EXPECT_EQ(multi_exec(3, t, 2), -2);
    args_free(t, 3);
    struct sigaction now;
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// When a child cannot be created the pool gives -1, but only after the
// children it did start have ended. The limit on processes makes fork fail;
// it binds only a user other than root. Runs in a child; its exit status
// says what went wrong.
int pool_under_process_limit()
{
    // The group goes first: once the user is no longer root, the process may not change its group
    // any more.
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return 10;
    // The limit counts the processes of the user, this one included, so at most two children start
    // before fork fails. It is set after the switch of user because root is exempt.
    rlimit lim = {3, 3};
    if (setrlimit(RLIMIT_NPROC, &lim) != 0)
        return 11;
    // Width 8 lets the pool try to start all eight at once and so run into the limit while the
    // first sleeps are still going.
    std::vector<std::vector<std::string>> cmds(8, {"/bin/sleep", "0.3"});
    char ***t = make_table(cmds);
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    int r = multi_exec(8, t, 8);
    clock_gettime(CLOCK_MONOTONIC, &b);
    args_free(t, 8);
    if (r != -1)
        return 12;
    // With WNOHANG, waitpid gives 0 for a child still running and a pid for one ended but not
    // reaped. Only -1 with ECHILD means that no child of either kind remains.
    if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD)
        return 13;  // a child was left behind
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.2 s is 1000 - 700 =
    // 300 ms. A pool that did not wait for its 300 ms sleeps would return almost at once; 250
    // leaves some slack.
    long ms = (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
    return ms >= 250 ? 0 : 14;
}

TEST_F(Remote, PoolWaitsForItsChildrenWhenForkFails)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to switch to a user with a process limit";
    // The lowered user and the process limit cannot be taken back, so they are applied in the
    // child that EXPECT_EXIT makes, and its status carries the result.
    EXPECT_EXIT(_exit(pool_under_process_limit()), ::testing::ExitedWithCode(0), "");
}

TEST_F(Remote, CheckpidReportsChildrenAndOthers)
{
    // Starting from 7 shows that checkpid writes both results, even for pid 0, which stands for no
    // process and is neither done nor failed.
    int done = 7, failed = 7;
    checkpid(0, &done, &failed);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(failed, 0);

    const int codes[] = {0, 3};
    for (int code : codes) {
        pid_t pid = fork();
        if (pid == 0)
            _exit(code);
        done = 0;
        // checkpid does not block, so the test polls. The bound of 5000 rounds with a pause of 1
        // ms each makes a child that never ends fail the test after some seconds instead of
        // hanging it.
        for (int i = 0; i < 5000 && !done; i++) {
            checkpid(pid, &done, &failed);
            if (!done)
                usleep1(1000);
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(failed, code != 0);
    }

    // This child sleeps in pause until it is killed, so the first check must report it as not
    // done. After SIGKILL the loop waits for the kernel to deliver the end, and death by a signal
    // has to count as failed although there is no exit code.
    pid_t running = fork();
    if (running == 0) {
        pause();
        _exit(0);
    }
    checkpid(running, &done, &failed);
    EXPECT_EQ(done, 0);
    kill(running, SIGKILL);
    for (done = 0; !done;)
        checkpid(running, &done, &failed);
    EXPECT_EQ(failed, 1);

    // Not a child of this process: over, and not a success.
    checkpid(1, &done, &failed);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(failed, 1);

    // usleep1 takes microseconds: 20000 of them are 20000000 ns, and the pause may be longer but
    // not shorter. The monotonic clock keeps changes of the system time out of the measurement.
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    usleep1(20000);
    clock_gettime(CLOCK_MONOTONIC, &b);
    EXPECT_GE((b.tv_sec - a.tv_sec) * 1000000000L + (b.tv_nsec - a.tv_nsec), 20000000L);
}

TEST(RemoteArgs, TableIsNullTerminatedAndFreed)
{
    // Ten usable words per row mean eleven pointers, which is why the loop runs up to and
    // including index 10.
    char ***t = args_alloc(4, 10);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j <= 10; j++)
            EXPECT_EQ(t[i][j], nullptr);
    // Filling all ten slots of one row must leave the terminator at index 10 alone. The words come
    // from strdup because args_free releases them along with the table; the other rows are freed
    // while still empty.
    for (int j = 0; j < 10; j++)
        t[2][j] = strdup("x");
    EXPECT_EQ(t[2][10], nullptr);
    args_free(t, 4);
    // A count of zero still gives a table that must be freed, so a null result can be kept for
    // errors such as the negative count below.
    char ***empty = args_alloc(0, 10);
    EXPECT_NE(empty, nullptr);
    args_free(empty, 0);
    EXPECT_EQ(args_alloc(-1, 10), nullptr);
}

// ---------------------------------------------------------------------------
// Host names and paths
// ---------------------------------------------------------------------------

TEST(RemoteHosts, LocalHostComparison)
{
    struct host_case {
        const char *host, *local;
        int is_local;
    };
    const host_case cases[] = {
        {"", "alphabet", 1},
        {"localhost", "alphabet", 1},
        {"alphabet", "alphabet", 1},
        {"alpha", "alphabet", 0},
        {"alphabe", "alphabet", 0},
        {"alphabets", "alphabet", 0},
        {"alphabet", "alphabet.example.com", 1},
        {"alphabet.example.com", "alphabet", 1},
        {"alphabet.example.com", "alphabet.example.com", 1},
        {"alphabet.example.com", "alphabet.other.org", 0},
        {"alpha", "alphabet.example.com", 0},
        {"alpha.example.com", "alphabet", 0},
        {"beta", "alphabet", 0},
        {"alphabet", "", 0},
        // Every loopback address is this machine (xylgen's default hosts).
        {"127.0.0.1", "alphabet", 1},
        {"127.0.1.4", "alphabet", 1},
        {"127.255.255.255", "", 1},
        {"127.0.0.256", "alphabet", 0},
        {"127.0.0.01", "alphabet", 0},
        {"127.0.0", "alphabet", 0},
        {"127.0.0.1.5", "alphabet", 0},
        {"128.0.0.1", "alphabet", 0},
        {"127.0.0.1x", "alphabet", 0},
        {"127..0.1", "alphabet", 0},
    };
    for (const host_case &c : cases)
        EXPECT_EQ(is_local_host(c.host, c.local), c.is_local) << c.host << " on " << c.local;
}

TEST(RemoteHosts, HostNamesThatMayReachACommand)
{
    const char *good[] = {"alpha", "node-01.example.com", "n_1", "10.0.0.1", "a-"};
    // A leading dash would make the remote command read the host as an option, while a trailing
    // one, as in "a-" above, is fine. The others hold blanks, shell characters or separators such
    // as '/' and '@' that would change how "host:path" or the command line is read.
    const char *bad[] = {"-oProxyCommand=x", "-n", "a b", "a;b", "a$b", "a/b", "a'b", "a\nb",
                         "a\\b", "a@b", "-"};
    for (const char *h : good)
        EXPECT_TRUE(is_valid_host_name(h)) << h;
    for (const char *h : bad)
        EXPECT_FALSE(is_valid_host_name(h)) << h;
}

TEST(RemoteHosts, QuotedPathIsOneWordForTheRemoteShell)
{
    const char *paths[] = {"/t/rank.xyl", "/t/a b", "/t/it's", "'", "''", "/t/$(id)`x`;|&*?",
                           "/t/a\\b", "/t/\"q\"", "-rf", "/t/tab\there", "/t/x\ny", ""};
    // shell_split undoes the quoting, so each path must come back as exactly one word. The empty
    // path counts too: it has to give one empty word, not none.
    for (const char *p : paths) {
        std::vector<std::string> words;
        std::string error;
        std::string q = quote_remote_path(p);
        ASSERT_TRUE(shell_split(q, words, error)) << q << ": " << error;
        ASSERT_EQ(words.size(), 1u) << q;
        // A path starting with '-' gains "./" so that rm or the copy command does not take it for
        // an option: "-rf" comes back as "./-rf". It still names the same file relative to the
        // home folder.
        std::string want = p[0] == '-' ? std::string("./") + p : p;
        EXPECT_EQ(words[0], want) << q;
    }
    // A quote cannot be escaped inside single quotes, so the word is closed after it, an escaped
    // quote follows, and a new quoted part opens for the s.
    EXPECT_EQ(quote_remote_path("/t/it's"), "'/t/it'\\''s'");
}

TEST(RemoteHosts, CopyFolderBase)
{
    struct dir_case {
        const char *xyldir, *tmpdir, *want;
    };
    // A null pointer means the variable is unset, and an empty value is treated the same way.
    // VARDO_XYLDIR comes first, then TMPDIR, then /var/tmp.
    const dir_case cases[] = {
        {"/", "/tmp", "/"},
        {"", "/", "/"},
        {"", nullptr, "/var/tmp"},
        {nullptr, "", "/var/tmp"},
        {nullptr, nullptr, "/var/tmp"},
    };
    for (const dir_case &c : cases) {
        if (c.xyldir)
            setenv("VARDO_XYLDIR", c.xyldir, 1);
        else
            unsetenv("VARDO_XYLDIR");
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        EXPECT_STREQ(get_tmpdir(), c.want);
    }
    // The last case above left TMPDIR unset, so a folder that does not exist falls back to
    // /var/tmp, this time with a message.
    setenv("VARDO_XYLDIR", "/no/such/dir", 1);
    testing::internal::CaptureStdout();
    EXPECT_STREQ(get_tmpdir(), "/var/tmp");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No such directory /no/such/dir; using /var/tmp for trace files.\n");
}

// ---------------------------------------------------------------------------
// Copy and removal stages
// ---------------------------------------------------------------------------

TEST_F(Remote, LocalEntriesAreUsedInPlace)
{
    g_verbose = 1;
    std::string here = local_name();
    // The three ways to name this machine: an empty host, localhost and its own host name. The
    // paths come back without the host part, and as nothing needs copying, no copy folder is made
    // and the verbose message stays away.
    std::vector<std::string> list = {":/l/a", "localhost:/l/b", here + ":/l/c"};
    std::vector<std::string> paths;
    testing::internal::CaptureStdout();
    EXPECT_EQ(copy_tracefiles(3, list, paths), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(paths, (std::vector<std::string>{"/l/a", "/l/b", "/l/c"}));
    EXPECT_STREQ(copy_dir(), "");
    EXPECT_TRUE(dir_entries(tmp).empty());

    std::string clock = root + "/clock";
    write_file(clock, "c");
    g_clockfilename = clock.c_str();
    g_clockfile_used = 1;  // as if it was read and used as the clock file
    // Local trace files need no remote shell, so the log stays empty, but the clock file is
    // removed all the same because the copy stage has run.
    delete_tracefiles(3, list);
    EXPECT_TRUE(read_log(log).empty());
    EXPECT_FALSE(file_exists(clock));
}

TEST_F(Remote, RemoteEntriesAreCopiedThenRemoved)
{
    g_verbose = 1;
    std::string here = local_name();
    // h2's entry is relative to the host's home and begins with '-'.
    remote_file("h2", "/-r3.xyl", "three");
    std::vector<std::string> list = {remote_file("h0", "/t/r0.xyl", "zero"),
                                     here + ":/l/r1.xyl",
                                     remote_file("h1", "/t/a b'c.xyl", "one"), "h2:-r3.xyl"};
    // This file is named by the first word of "/t/a b'c.xyl". If the path were split at its blank,
    // the removal would hit this file, so it must survive to the end.
    remote_file("h1", "/t/a", "keep");
    std::vector<std::string> paths;
    testing::internal::CaptureStdout();
    ASSERT_EQ(copy_tracefiles(4, list, paths), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Copying remote files...\n");

    std::string dir = copy_dir();
    ASSERT_EQ(dir.rfind(tmp + "/xylmerge-", 0), 0u) << dir;
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string stem = dir + "/trace-" + std::to_string(getuid()) + "-" + std::to_string(getpid());
    ASSERT_EQ(paths.size(), 4u);
    // The counter at the end of the name advances with the copies and not with the list: entry 1
    // is local and used in place, so entry 2 gets "-1" and entry 3 gets "-2".
    EXPECT_EQ(paths[0], stem + "-0");
    EXPECT_EQ(paths[1], "/l/r1.xyl");
    EXPECT_EQ(paths[2], stem + "-1");
    EXPECT_EQ(paths[3], stem + "-2");
    const char *want[] = {"zero", nullptr, "one", "three"};
    for (int i : {0, 2, 3}) {
        std::string got;
        EXPECT_TRUE(read_file(paths[(size_t)i], got));
        EXPECT_EQ(got, want[i]);
    }
    std::vector<log_entry> rcp = calls("rcp");
    ASSERT_EQ(rcp.size(), 3u);
    // The calls are sorted by their arguments, which start with the same program, so h0, h1 and h2
    // come in this order however the parallel copies finished.
    EXPECT_EQ(rcp[0].argv, (std::vector<std::string>{stand_in_rcp(), "h0:'/t/r0.xyl'", paths[0]}));
    EXPECT_EQ(rcp[1].argv,
              (std::vector<std::string>{stand_in_rcp(), "h1:'/t/a b'\\''c.xyl'", paths[2]}));
    EXPECT_EQ(rcp[2].argv, (std::vector<std::string>{stand_in_rcp(), "h2:'./-r3.xyl'", paths[3]}));

    std::string clock = root + "/clock";
    write_file(clock, "c");
    g_clockfilename = clock.c_str();
    g_clockfile_used = 1;  // as if it was read and used as the clock file
    delete_tracefiles(4, list);
    std::vector<log_entry> rsh = calls("rsh");
    ASSERT_EQ(rsh.size(), 3u);
    // The words after the host are joined and parsed by a shell on the far side, so the path
    // carries its own quotes there. The -n keeps the remote shell from reading standard input.
    EXPECT_EQ(rsh[0].argv, (std::vector<std::string>{stand_in_rsh(), "h0", "-n", "/bin/rm", "-f",
                                                     "'/t/r0.xyl'"}));
    EXPECT_EQ(rsh[1].argv, (std::vector<std::string>{stand_in_rsh(), "h1", "-n", "/bin/rm", "-f",
                                                     "'/t/a b'\\''c.xyl'"}));
    EXPECT_EQ(rsh[2].argv, (std::vector<std::string>{stand_in_rsh(), "h2", "-n", "/bin/rm", "-f",
                                                     "'./-r3.xyl'"}));
    for (const log_entry &e : rsh)
        EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(remote_exists("h0", "/t/r0.xyl"));
    EXPECT_FALSE(remote_exists("h1", "/t/a b'c.xyl"));
    EXPECT_FALSE(remote_exists("h2", "/-r3.xyl"));
    EXPECT_TRUE(remote_exists("h1", "/t/a"));
    EXPECT_FALSE(file_exists(clock));
}

TEST_F(Remote, VerboseDebugRemovesNothing)
{
    std::vector<std::string> list = {remote_file("h0", "/t/r0.xyl", "zero")};
    std::vector<std::string> paths;
    vardoverbose = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(copy_tracefiles(1, list, paths), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Processing file h0:/t/r0.xyl\n"), std::string::npos) << out;
    // The command is printed with a blank after each word, the last one included, hence the blank
    // before the line end.
    EXPECT_NE(out.find("exec: " + stand_in_rcp() + " h0:'/t/r0.xyl' " + paths[0] + " \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("rcp time = "), std::string::npos) << out;

    std::string clock = root + "/clock";
    write_file(clock, "c");
    g_clockfilename = clock.c_str();
    g_clockfile_used = 1;  // as if it was read and used as the clock file
    testing::internal::CaptureStdout();
    delete_tracefiles(1, list);
    out = testing::internal::GetCapturedStdout();
    // rfind with position 0 only matches at the start, so the timing line must be the first thing
    // printed.
    EXPECT_EQ(out.rfind("rm time = ", 0), 0u) << out;
    EXPECT_TRUE(calls("rsh").empty());
    EXPECT_TRUE(remote_exists("h0", "/t/r0.xyl"));
    EXPECT_TRUE(file_exists(clock));
}

TEST_F(Remote, NoRemovalWithoutACopyStage)
{
    std::vector<std::string> list = {remote_file("h0", "/t/r0.xyl", "zero")};
    std::string clock = root + "/clock";
    write_file(clock, "c");
    g_clockfilename = clock.c_str();
    g_clockfile_used = 1;  // as if it was read and used as the clock file
    // Without a copy_tracefiles call before it, this must leave the remote file and even the clock
    // file alone, although the clock file is marked as used.
    delete_tracefiles(1, list);
    EXPECT_TRUE(read_log(log).empty());
    EXPECT_TRUE(remote_exists("h0", "/t/r0.xyl"));
    EXPECT_TRUE(file_exists(clock));
}

TEST_F(Remote, RemovalsRunAtMost100AtATime)
{
    std::vector<std::string> list;
    for (int i = 0; i < 130; i++)
        list.push_back(remote_file("h" + std::to_string(i % 7), "/t/r" + std::to_string(i), "x"));
    std::vector<std::string> paths;
    ASSERT_EQ(copy_tracefiles(130, list, paths), 0);
    // Set only now so that the 130 copies are not slowed down. The long delay makes the removals
    // overlap enough to see the width of their pool.
    setenv("XYL_REMOTE_DELAY_MS", "400", 1);
    delete_tracefiles(130, list);
    EXPECT_LE(max_overlap(read_log(log), "rcp"), 10);
    std::vector<log_entry> rsh = calls("rsh");
    EXPECT_EQ(rsh.size(), 130u);
    int most = max_overlap(rsh, "rsh");
    EXPECT_LE(most, 100);
    // More than 10 at once shows that removals do not run under the limit of 10 that holds for
    // copies. The bound stays far below 100 because slow process starts lower the overlap.
    EXPECT_GT(most, 10);
    for (int i = 0; i < 130; i++)
        EXPECT_FALSE(remote_exists("h" + std::to_string(i % 7), "/t/r" + std::to_string(i)));
}

TEST_F(Remote, CopyFolderGoesAtExit)
{
    std::vector<std::string> list = {remote_file("h0", "/t/r0.xyl", "zero")};
    // The child ends with exit and not _exit, since only exit runs the handlers that remove the
    // copy folder. Status 2 tells that the folder or the copy was missing before that, so an empty
    // folder afterwards cannot pass by accident.
    EXPECT_EXIT(
        {
            std::vector<std::string> paths;
            copy_tracefiles(1, list, paths);
            if (dir_entries(tmp).size() != 1 || !file_exists(paths[0]))
                _exit(2);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(dir_entries(tmp).empty());
}

TEST_F(Remote, FailedCopyEndsTheRunAndCleansUp)
{
    // The stand-in fails the copy of rank 5's path only.
    std::vector<std::string> list;
    for (int i = 0; i < 12; i++)
        list.push_back(remote_file("h" + std::to_string(i), "/t/r" + std::to_string(i), "x"));
    setenv("XYL_REMOTE_FAIL", "/t/r5", 1);
    // copy_tracefiles ends the process itself when a copy fails. The _exit(0) is reached only if
    // it returns, and then the status check fails.
    EXPECT_EXIT(
        {
            std::vector<std::string> paths;
            copy_tracefiles(12, list, paths);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), ": copying the remote trace files failed\n");
    std::vector<log_entry> rcp = calls("rcp");
    // All 12 copies are started although one fails: the pool goes through its whole table before
    // the failure is reported. The sources stay, so the run can be repeated.
    EXPECT_EQ(rcp.size(), 12u);
    int failed = 0;
    for (const log_entry &e : rcp)
        failed += e.status != 0;
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(calls("rsh").empty());
    EXPECT_TRUE(dir_entries(tmp).empty());
    for (int i = 0; i < 12; i++)
        EXPECT_TRUE(remote_exists("h" + std::to_string(i), "/t/r" + std::to_string(i)));
}

TEST_F(Remote, BadHostNeverReachesACommand)
{
    const char *hosts_bad[] = {"-oProxyCommand=touch /tmp/x", "-n", "a;b", "a b"};
    for (const char *h : hosts_bad) {
        // The good host comes first, so the empty log shows that the whole list is checked before
        // the first copy starts.
        std::vector<std::string> list = {remote_file("h0", "/t/r0.xyl", "zero"),
                                         std::string(h) + ":/t/r.xyl"};
        EXPECT_EXIT(
            {
                std::vector<std::string> paths;
                copy_tracefiles(2, list, paths);
                _exit(0);
            },
            ::testing::ExitedWithCode(1), std::string("invalid host name ") + "(.|\n)*");
    }
    EXPECT_TRUE(read_log(log).empty());
    EXPECT_TRUE(dir_entries(tmp).empty());
}

// The host comparison against the machine's own name, in a UTS namespace
// of this test process named "alphabet".
TEST_F(Remote, ShortPrefixOfTheLocalNameIsRemote)
{
    // A UTS namespace of its own needs a privilege; a new user namespace grants it to an ordinary
    // user where the system allows that. The name set below is then seen by this process and its
    // children, not by the rest of the machine.
    if (unshare(CLONE_NEWUTS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0)
        GTEST_SKIP() << "cannot make a UTS namespace: " << strerror(errno);
    if (sethostname("alphabet", 8) != 0)
        GTEST_SKIP() << "cannot set the host name: " << strerror(errno);
    // "alpha" is shorter and "alphabets" longer than the local name, so both are remote and are
    // copied and later removed. The two entries between them name this machine, with and without a
    // domain, and keep their paths.
    std::vector<std::string> list = {remote_file("alpha", "/t/r0.xyl", "zero"),
                                     "alphabet:/l/r1.xyl", "alphabet.example.com:/l/r2.xyl",
                                     remote_file("alphabets", "/t/r3.xyl", "three")};
    std::vector<std::string> paths;
    ASSERT_EQ(copy_tracefiles(4, list, paths), 0);
    EXPECT_EQ(paths[1], "/l/r1.xyl");
    EXPECT_EQ(paths[2], "/l/r2.xyl");
    std::vector<log_entry> rcp = calls("rcp");
    ASSERT_EQ(rcp.size(), 2u);
    EXPECT_EQ(rcp[0].argv[1], "alpha:'/t/r0.xyl'");
    EXPECT_EQ(rcp[1].argv[1], "alphabets:'/t/r3.xyl'");
    delete_tracefiles(4, list);
    std::vector<log_entry> rsh = calls("rsh");
    ASSERT_EQ(rsh.size(), 2u);
    EXPECT_EQ(rsh[0].argv[1], "alpha");
    EXPECT_EQ(rsh[1].argv[1], "alphabets");
    EXPECT_FALSE(remote_exists("alpha", "/t/r0.xyl"));
}

}  // namespace
