// Tests of the print command's runner: the argument vector and the
// descriptors the command gets (a logging stand-in), what the message line
// shows for its output, its silence, its failure to start, a command whose
// child holds its output and a command that hangs; and the real lp, against a
// scheduler that does not exist and against a private CUPS scheduler.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cups_fixture.h"
#include "paths_fixture.h"
#include "printrun.h"

namespace {

const char standin[] = XYL_PRINT_STANDIN;

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<pid_t> read_pids(const std::string &path)
{
    std::vector<pid_t> pids;
    std::istringstream in(read_all(path));
    for (pid_t p; in >> p;)
        pids.push_back(p);
    return pids;
}

// Whether pid is a live process (an ended one not yet reaped by its new
// parent is no longer running).
bool running(pid_t pid)
{
    std::string stat = read_all("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    return at != std::string::npos && at + 2 < stat.size() && stat[at + 2] != 'Z' && stat[at + 2] != 'X';
}

bool ended_soon(pid_t pid)
{
    for (int i = 0; i < 200 && running(pid); i++)
        usleep(10000);
    return !running(pid);
}

} // namespace

TEST(PrintRun, ArgumentVectorIsThePrinterAndTheFileOnlyWithNoOtherDescriptor)
{
    struct Case {
        const char *printer;
        std::string argv;
    };
    const std::string file = "/tmp/some file.ps";
    const std::string a0 = std::string("[") + standin + "]";
    const Case cases[] = {
        {"", a0 + " [" + file + "]"},
        {"laser2", a0 + " [-d] [laser2] [" + file + "]"},
        {"-x my printer;$(touch pwned) `id`", a0 + " [-d] [-x my printer;$(touch pwned) `id`] [" + file + "]"},
    };
    std::string dir = paths_fixture_tmpdir();
    // A descriptor the viewer left inheritable (as a library might).
    int leak = open("/dev/null", O_RDONLY);
    ASSERT_GE(leak, 3);
    for (const Case &c : cases) {
        std::string log = dir + "/log";
        unlink(log.c_str());
        setenv("XYL_PRINT_LOG", log.c_str(), 1);
        EXPECT_EQ(printrun_run(standin, c.printer, file.c_str()),
                  std::string(standin) + " printed nothing (exit status 0)");
        EXPECT_EQ(read_all(log), "argv: " + c.argv + "\nfds: 0 1 2\n") << c.printer;
    }
    close(leak);
}

TEST(PrintRun, MessageLineForOutputSilenceAndFailure)
{
    struct Case {
        const char *say, *err, *exit_status, *signal;
        std::string label;
    };
    const std::string s = standin;
    // Both streams end up in one label with each newline turned into a space: "line one\n" and
    // "line two\n" give "line one line two ". Any output hides the exit status, as the second
    // row's 1 shows; the status or signal is named only when nothing was printed.
    const Case cases[] = {
        {"request id is cap-1 (1 file(s))\n", nullptr, nullptr, nullptr,
         "request id is cap-1 (1 file(s)) "},
        {"line one\n", "line two\n", "1", nullptr, "line one line two "},
        {nullptr, nullptr, "3", nullptr, s + " printed nothing (exit status 3)"},
        {nullptr, nullptr, nullptr, "9", s + " printed nothing (signal 9)"},
    };
    for (const Case &c : cases) {
        // The command inherits the environment, so a value left from the previous row would change
        // this one: the third row would still print "line one" and never reach the silent case.
        for (const char *v : {"XYL_PRINT_SAY", "XYL_PRINT_ERR", "XYL_PRINT_EXIT", "XYL_PRINT_SIGNAL"})
            unsetenv(v);
        if (c.say)
            setenv("XYL_PRINT_SAY", c.say, 1);
        if (c.err)
            setenv("XYL_PRINT_ERR", c.err, 1);
        if (c.exit_status)
            setenv("XYL_PRINT_EXIT", c.exit_status, 1);
        if (c.signal)
            setenv("XYL_PRINT_SIGNAL", c.signal, 1);
        EXPECT_EQ(printrun_run(standin, "", "/tmp/f.ps"), c.label);
    }
    EXPECT_EQ(printrun_run("/nonexistent/lp", "", "/tmp/f.ps"),
              "cannot run /nonexistent/lp: No such file or directory");
    // The file exists but has no execute permission, so starting it fails with a different system
    // error than the missing path above.
    EXPECT_EQ(printrun_run("/etc/passwd", "", "/tmp/f.ps"), "cannot run /etc/passwd: Permission denied");
}

// A command that exits at once but leaves a child holding its output
// open is done when it exits: its output is shown, with no wait for the
// child and no word of a command that had not ended.
TEST(PrintRun, CommandThatExitsIsDoneThoughItsChildHoldsTheOutput)
{
    std::string dir = paths_fixture_tmpdir();
    std::string pids = dir + "/pids";
    setenv("XYL_PRINT_SAY", "request id is cap-7 (1 file(s))\n", 1);
    setenv("XYL_PRINT_FORK", "30", 1);
    setenv("XYL_PRINT_PIDS", pids.c_str(), 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(printrun_run(standin, "", "/tmp/f.ps", 10), "request id is cap-7 (1 file(s)) ");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    std::vector<pid_t> p = read_pids(pids);
    ASSERT_EQ(p.size(), 2u);
    // The command ended by itself: its child is left alone.
    EXPECT_TRUE(running(p[1]));
    kill(p[1], SIGKILL);
}

// A command that hangs is ended after the limit, with every process of
// its group (the child it started too).
TEST(PrintRun, HangingCommandIsEndedWithItsChildrenAfterTheLimit)
{
    std::string dir = paths_fixture_tmpdir();
    std::string pids = dir + "/pids";
    setenv("XYL_PRINT_SLEEP", "30", 1);
    setenv("XYL_PRINT_FORK", "30", 1);
    setenv("XYL_PRINT_PIDS", pids.c_str(), 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(printrun_run(standin, "", "/tmp/f.ps", 1),
              std::string(standin) + " had not ended after 1 seconds and was stopped");
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(5));
    std::vector<pid_t> p = read_pids(pids);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FALSE(running(p[0]));
    EXPECT_TRUE(ended_soon(p[1])) << "the command's child was left running";
    kill(p[1], SIGKILL);
}

TEST(PrintRun, LpWithoutSchedulerShowsItsOwnMessages)
{
    if (access("/usr/bin/lp", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/lp is not installed";
    std::string dir = paths_fixture_tmpdir();
    setenv("CUPS_SERVER", (dir + "/no-such-socket").c_str(), 1);
    std::string file = dir + "/f.txt";
    std::ofstream(file) << "text\n";
    EXPECT_EQ(printrun_run("/usr/bin/lp", "", file.c_str()),
              "/usr/bin/lp: Error - No default destination. ");
    EXPECT_EQ(printrun_run("/usr/bin/lp", "nosuch", file.c_str()),
              "/usr/bin/lp: Error - The printer or class does not exist. ");
}

TEST(PrintRun, LpHandsTheFileToAPrivateScheduler)
{
    CupsScheduler s = cups_start();
    if (!s.skip_reason.empty()) {
        // GTEST_SKIP returns from the test, so the scheduler has to be stopped first.
        cups_stop(s);
        GTEST_SKIP() << s.skip_reason;
    }
    std::string file = s.dir + "/report.txt";
    std::string data = "group  count  sum  average\nthread 1  2  3.0  1.5\n";
    std::ofstream(file, std::ios::binary) << data;
    // Job numbers count up from 1 in the fresh scheduler. The empty name goes to the default
    // destination, which is the same cap that the second call names.
    EXPECT_EQ(printrun_run("/usr/bin/lp", "", file.c_str()), "request id is cap-1 (1 file(s)) ");
    EXPECT_EQ(printrun_run("/usr/bin/lp", "cap", file.c_str()), "request id is cap-2 (1 file(s)) ");
    std::string job, reason;
    for (int n : {1, 2}) {
        bool got = cups_wait_job(s, n, job, reason);
        // No job but a reason skips the test; no job and no reason fails it below.
        if (!got && !reason.empty()) {
            cups_stop(s);
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(got) << "job " << n;
        EXPECT_EQ(job, data);
    }
    cups_stop(s);
}
