// The LSF plug-in with processes that really start: the terminal kept on
// a pseudo-terminal when a submission fails, and the whole road from node
// debuggers meeting the accept to debuggees started stopped under
// vardorun and run by a signal.
#include "host_run.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// Runs the driver on a pseudo-terminal (its controlling terminal); the
// terminal's output, with "\r\n" made "\n".
std::string run_on_pty(const std::string &script)
{
    std::string path = test_dir() + "/pty-script";
    write_file(path, std::string("set rte.library ") + VARDO_LSF_STAND +
                         "\nset hostname hostA\nset pid 4242\n" + script);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(VARDOHOST, VARDOHOST, VARDO_LSF_PLUGIN, path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string out;
    time_t deadline = time(nullptr) + 30;
    while (pid > 0 && time(nullptr) < deadline) {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break; // EIO once the driver has ended
        out.append(buf, static_cast<size_t>(n));
    }
    if (master >= 0)
        close(master);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    std::string clean;
    for (char c : out)
        if (c != '\r')
            clean += c;
    return clean;
}

TEST(LsfRun, TerminalRestoredAfterAFailedSubmission)
{
    std::string out = run_on_pty("tty\ninit\nset partition_size 1\nstartup /x/vardo.exe\n"
                                 "set lsf.tty_mangle 1\nset lsf.fail_submit 1\n"
                                 "run_debugee 0,1,2 /bin/prog\ntty\n"
                                 "set lsf.fail_submit 0\nset lsf.fail_list 1\n"
                                 "run_debugee 0,1,2 /bin/prog\ntty\n"
                                 "set lsf.fail_list 0\nrun_debugee 0,1,2 /bin/prog\ntty\n"
                                 // A plain run keeps no terminal settings: the
                                 // launch module's change shows.
                                 "run_pgm 0,1,2 /bin/prog\ntty\n");
    EXPECT_TRUE(has_lines_in_order(
        out, {"tty: echo on, icanon on", "uim_printf \"The job could not be submitted: submission "
                                         "refused on request\\n\"",
              "= 0", "> tty", "tty: echo on, icanon on",
              "uim_printf \"The processes of the job could not be listed: listing refused on "
              "request\\n\"",
              "= 0", "> tty", "tty: echo on, icanon on", "= 3", "> tty", "tty: echo on, icanon on",
              "= 4", "> tty", "tty: echo off, icanon off"}))
        << out;
}

// A folder with the node-debugger stand-in as "vardo.exe" and the built
// vardorun beside it.
std::string node_folder()
{
    std::string d = test_dir() + "/node";
    mkdir(d.c_str(), 0700);
    symlink(VARDO_NODE_STAND, (d + "/vardo.exe").c_str());
    symlink(VARDORUN, (d + "/vardorun").c_str());
    return d;
}

TEST(LsfRun, NodeDebuggersMeetTheAcceptAndDebuggeesStartStopped)
{
    std::string d = node_folder();
    std::string out = d + "/out";
    proc_result r = run_host(VARDO_LSF_PLUGIN,
                             "set lsf.mode real\nset pid.hide 1\nset node_program " + d +
                                 "/vardo.exe\nset partition_size 2\nlisten\ninit\nstartup " + d +
                                 "/vardo.exe\nopen 5 " + out + "\nrun_debugee 0,5,2 " +
                                 VARDO_DEBUGGEE + " hello\nwait_stopped 10\nsignal last CONT\nwait 10\n",
                             {{"VARDO_VARDORUN", "1"}});
    if (r.err.find("vardorun: cannot arrange the stop at exec") != std::string::npos)
        GTEST_SKIP() << "ptrace is refused here: " << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"node debugger reported: rank 0: -lsf -rp PORT -hn hostA -hp 4242",
                "node debugger reported: rank 1: -lsf -rp PORT -hn hostA -hp 4242",
                "MPI_Comm_accept = 0", "= true",
                "rte_submit(\" -J vardo_debuggee \", -1, 3, [\"" + d + "/vardorun\" \"" +
                    VARDO_DEBUGGEE + "\" \"hello\"], {0, 5, 2}, {0, 1}, 0x229)",
                "mimd_set_debugee_pid(0, pid, 2)", "mimd_set_debugee_pid(1, pid, 2)", "= 2",
                "stopped: 2 of 2", "rte_lsb_signaljob(2, 18) = 0", "= 0",
                "children: 4 exit 0;"}))
        << r.out << r.err;
    // The debuggees wrote on their descriptor 1, which was the host's 5.
    std::vector<std::string> l = lines_of(read_file(out));
    std::sort(l.begin(), l.end());
    EXPECT_EQ(l, (std::vector<std::string>{"debuggee rank 0: hello", "debuggee rank 1: hello"}));
}

TEST(LsfRun, TheAcceptGivesUpWhenNodeDebuggersAreMissing)
{
    std::string d = node_folder();
    proc_result r = run_host(VARDO_LSF_PLUGIN, "set lsf.mode real\nset partition_size 2\nset mpi.expect 3\n"
                                               "set mpi.timeout 1\nlisten\ninit\nstartup " + d +
                                                   "/vardo.exe\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_lines_in_order(r.out, {"MPI_Comm_accept: 2 of 3 node debuggers reported in",
                                           "MPI_Comm_accept = 27",
                                           "mpi_error_check(27, \"MPI_Comm_accept\", \"lsf_rtestart\", 368)"}))
        << r.out;
    EXPECT_EQ(r.err, "vardohost: MPI_Comm_accept failed in lsf_rtestart line 368: MPI error 27\n");
}

TEST(LsfRun, PlainRunWithSwappedDescriptors)
{
    std::string d = node_folder();
    std::string out = d + "/swapped";
    // The program's 1 and 2 swap: its standard output goes to the host's 2
    // (captured), its standard error to the host's 1.
    proc_result r = run_host(VARDO_LSF_PLUGIN,
                             "set lsf.mode real\nset pid.hide 1\nset partition_size 1\nlisten\ninit\n"
                             "startup " + d + "/vardo.exe\nrun_pgm 0,2,1 " + VARDO_DEBUGGEE +
                                 " swapped\nwait 10\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "children: 2 exit 0;")) << r.out;
    EXPECT_EQ(r.err, "debuggee rank 0: swapped\n");
}

} // namespace
