// Tests of the print command's runner: the argument vector and the
// descriptors the command gets (a logging stand-in), what the message line
// shows for its output, its silence, its failure to start and a command
// that hangs; the private temporary file; and the real lp, against a
// scheduler that does not exist and against a private CUPS scheduler.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cups_fixture.h"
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

// A private folder, removed when the test process ends.
std::string tmpdir()
{
    static std::string made;
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/xylprXXXXXX";
    if (!mkdtemp(t))
        return "";
    // Registered on the first successful call only. The static string is constructed before the
    // handler is registered, so the handler runs before its destructor and can still read it.
    if (made.empty())
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
    made = t;
    return made;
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
    // An empty printer name leaves out the -d pair altogether. The last name holds spaces, a
    // leading dash and shell syntax, and must still arrive as one argument after -d, which shows
    // that no shell splits or expands it.
    const Case cases[] = {
        {"", a0 + " [" + file + "]"},
        {"laser2", a0 + " [-d] [laser2] [" + file + "]"},
        {"-x my printer;$(touch pwned) `id`", a0 + " [-d] [-x my printer;$(touch pwned) `id`] [" + file + "]"},
    };
    std::string dir = tmpdir();
    // A descriptor the viewer left inheritable (as a library might).
    int leak = open("/dev/null", O_RDONLY);
    // It has to lie above the standard three, or the expected "fds: 0 1 2" could not show that the
    // runner kept it from the command.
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

TEST(PrintRun, HangingCommandIsStoppedAfterTheTimeout)
{
    setenv("XYL_PRINT_SLEEP", "30", 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(printrun_run(standin, "", "/tmp/f.ps", 1),
              std::string(standin) + " had not ended after 1 seconds and was stopped");
    // Five seconds leave slack on a slow machine, yet are too few for the sleep to have run its
    // course, so passing means the command was really cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(PrintRun, TemporaryFileIsPrivateAndInAnAbsoluteTmpdir)
{
    std::string dir = tmpdir();
    setenv("TMPDIR", dir.c_str(), 1);
    std::string path;
    // Returns an open descriptor and stores the name in path; the caller closes the one and
    // unlinks the other.
    int fd = printrun_make_temp(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(path.rfind(dir + "/", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Close-on-exec keeps the descriptor from being inherited by the print command.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    close(fd);
    unlink(path.c_str());

    // A relative TMPDIR is passed over in favour of /tmp.
    setenv("TMPDIR", "relative/dir", 1);
    fd = printrun_make_temp(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(path.rfind("/tmp/", 0), 0u) << path;
    close(fd);
    unlink(path.c_str());
}

TEST(PrintRun, LpWithoutSchedulerShowsItsOwnMessages)
{
    if (access("/usr/bin/lp", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/lp is not installed";
    std::string dir = tmpdir();
    // Nothing listens at this path, so lp's answers do not depend on a scheduler or printers set
    // up on the machine.
    setenv("CUPS_SERVER", (dir + "/no-such-socket").c_str(), 1);
    std::string file = dir + "/f.txt";
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before lp opens it.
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
