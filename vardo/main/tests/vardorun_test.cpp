// vardorun as a process: its exits and messages, the /proc method's
// failures (which leave the program running), and the stop at exec: the
// program waits stopped, untraced, as the new executable, before it has done
// anything, until a debugger or SIGCONT runs it.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "test_proc.h"

namespace {

const std::string vardorun = VARDORUN_PATH;
const std::string procctl = VARDORUN_PROCCTL_PATH;
const std::string target = VARDO_TARGET_PATH;

// A field of /proc/PID/status ("State", "TracerPid"), its value only.
std::string status_field(pid_t pid, const std::string &name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            size_t v = line.find_first_not_of(" \t", name.size() + 1);
            return v == std::string::npos ? "" : line.substr(v);
        }
    return "";
}

// Waits up to 10 s for the process to be in an ordinary stop ("T") with no
// tracer; false when it is not by then.
bool wait_stopped_untraced(pid_t pid)
{
    for (int i = 0; i < 1000; ++i) {
        if (status_field(pid, "State").rfind("T", 0) == 0 && status_field(pid, "TracerPid") == "0")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Starts argv with standard error to err_path, standard output to
// err_path.out, PATH set, the variables of env added, and no descriptor
// beyond the standard three; returns the pid.
pid_t spawn(std::vector<std::string> argv, const std::string &err_path, const std::string &path_env,
            const std::vector<std::string> &env = {})
{
    std::vector<char *> args = xtest::c_strings(argv);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int fe = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fo = open((err_path + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        close_range(3, ~0U, 0);
        setenv("LC_ALL", "C", 1);
        setenv("PATH", path_env.c_str(), 1);
        for (const std::string &e : env) {
            size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Runs argv as spawn does and waits: its exit status, standard output and
// standard error.
xtest::run_result run(const std::vector<std::string> &argv, const std::string &path_env,
                      const std::vector<std::string> &env = {})
{
    xtest::temp_dir io;
    xtest::run_result r;
    pid_t pid = spawn(argv, io.file("err"), path_env, env);
    r.status = xtest::wait_status(pid);
    r.out = xtest::read_file(io.file("err.out"));
    r.err = xtest::read_file(io.file("err"));
    return r;
}

std::vector<std::string> children_of(pid_t pid)
{
    std::vector<std::string> out;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    for (const std::string &tid : xtest::list_dir(dir)) {
        std::string c = xtest::read_file(dir + "/" + tid + "/children");
        if (!c.empty())
            out.push_back(c);
    }
    return out;
}

// A stop-method skip reason for the ptrace build, or "" to go on.
std::string ptrace_skip_reason(const std::string &err)
{
    if (err.find("vardorun: cannot arrange the stop at exec") != std::string::npos)
        return "ptrace is refused here: " + err;
    return "";
}

}  // namespace

TEST(Vardorun, ExitsWithItsMessageWhenThereIsNothingToRun)
{
    xtest::temp_dir t;
    struct {
        std::vector<std::string> argv;
    } cases[] = {
        {{vardorun}},
        {{vardorun, "vardo-no-such-program"}},
        {{vardorun, t.file("missing")}},
        {{procctl}},
    };
    for (const auto &c : cases) {
        xtest::run_result r = run(c.argv, t.path);
        EXPECT_EQ(r.status, 1) << c.argv.size();
        // The ptrace method says nothing of its own when only the exec fails.
        EXPECT_EQ(r.err, "vardorun: exec failed: No such file or directory\n") << c.argv.back();
        EXPECT_EQ(r.out, "");
    }
}

TEST(Vardorun, ProcMethodFailuresLeaveTheProgramRunning)
{
    xtest::temp_dir t;
    std::string self = t.file("self"), ctl = t.file("ctl");
    xtest::write_file(self, "");
    xtest::write_file(ctl, "");
    struct {
        std::vector<std::string> env;
        std::string err;
        std::string fds;
    } cases[] = {
        // This machine's /proc/self is a folder.
        {{}, "vardorun: cannot open /proc/self: Is a directory\n", ""},
        {{"VARDORUN_TEST_PROC_SELF=" + t.file("none")},
         "vardorun: cannot open " + t.file("none") + ": No such file or directory\n", ""},
        {{"VARDORUN_TEST_PROC_SELF=" + self, "VARDORUN_TEST_PROC_CTL=" + t.file("none")},
         "vardorun: cannot open " + t.file("none") + ": No such file or directory\n", ""},
        {{"VARDORUN_TEST_PROC_SELF=" + self, "VARDORUN_TEST_PROC_CTL=/dev/full"},
         "vardorun: cannot write control file: No space left on device\n", ""},
        // Written: the process descriptor reaches the program, nothing else.
        {{"VARDORUN_TEST_PROC_SELF=" + self, "VARDORUN_TEST_PROC_CTL=" + ctl}, "", "3"},
    };
    for (const auto &c : cases) {
        std::string report = t.file("report");
        unlink(report.c_str());
        xtest::run_result r = run({procctl, "vardo_target", report},
                                  std::filesystem::path(target).parent_path().string(), c.env);
        EXPECT_EQ(r.status, 0) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(xtest::read_file(report), "argv0=vardo_target\nfds=" + c.fds + "\n") << c.err;
    }
    EXPECT_EQ(xtest::read_file(ctl).size(), 104u);
}

TEST(Vardorun, ProgramStartsStoppedUntracedAndRunsOnContinue)
{
    if (std::string(VARDO_STOP_METHOD_NAME) != "ptrace")
        GTEST_SKIP() << "vardorun is built for a /proc control file";
    xtest::temp_dir t;
    std::string report = t.file("report"), err = t.file("err");
    std::string bindir = std::filesystem::path(target).parent_path().string();
    // A bare name: found through PATH, and the program's argv[0] as given.
    pid_t pid = spawn({vardorun, "vardo_target", report, "fork"}, err, t.path + ":" + bindir);
    ASSERT_GT(pid, 0);

    bool stopped = wait_stopped_untraced(pid);
    if (!stopped) {
        std::string skip = ptrace_skip_reason(xtest::read_file(err));
        kill(pid, SIGKILL);
        xtest::wait_status(pid);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        FAIL() << "not stopped: " << xtest::read_file(err);
    }
    char exe[4096] = {};
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::filesystem::equivalent(exe, target), true) << exe;
    EXPECT_FALSE(xtest::exists(report)) << "the program ran before the stop";
    EXPECT_TRUE(children_of(pid).empty());
    EXPECT_EQ(xtest::read_file(err), "");

    // The parent sees an ordinary stop by SIGSTOP.
    int st;
    ASSERT_EQ(waitpid(pid, &st, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(st));
    EXPECT_EQ(WSTOPSIG(st), SIGSTOP);

    // A debugger attaches and lets go; the program stays stopped.
    ASSERT_EQ(ptrace(PTRACE_ATTACH, pid, nullptr, nullptr), 0) << strerror(errno);
    ASSERT_EQ(waitpid(pid, &st, __WALL), pid);
    EXPECT_TRUE(WIFSTOPPED(st));
    EXPECT_EQ(status_field(pid, "TracerPid"), std::to_string(getpid()));
    ASSERT_EQ(ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0) << strerror(errno);
    EXPECT_TRUE(wait_stopped_untraced(pid));
    EXPECT_FALSE(xtest::exists(report));

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(xtest::wait_status(pid), 0);
    // Its child (fork and exec) was not stopped and reported on its own.
    EXPECT_EQ(xtest::read_file(report), "argv0=vardo_target\nfds=\n");
    EXPECT_EQ(xtest::read_file(report + ".child"), "argv0=child\nfds=\n");
}
