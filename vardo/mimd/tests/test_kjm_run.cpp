// The KJM plug-in with processes that really start through the stand-in
// runtime: node debuggers (started and joining) meet the accept, and
// debuggees start stopped under vardorun and run on SIGCONT.
#include "host_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A folder with the node-debugger stand-in as "vardo.exe.node" and the
// built vardorun beside it.
std::string node_folder()
{
    std::string d = test_dir() + "/node";
    mkdir(d.c_str(), 0700);
    symlink(VARDO_NODE_STAND, (d + "/vardo.exe.node").c_str());
    symlink(VARDORUN, (d + "/vardorun").c_str());
    return d;
}

proc_result kjm_host(const std::string &script, const env_list &env = {})
{
    // run_host has already written a setting for rte.library at the head of the script; this later
    // one puts the KJM runtime in force for these tests.
    return run_host(VARDO_KJM_PLUGIN,
                    std::string("set rte.library ") + VARDO_KJM_STAND +
                        "\nset kjm.mode real\nset pid.hide 1\n" + script,
                    env);
}

TEST(KjmRun, NodeDebuggersMeetTheAcceptAndDebuggeesStartStopped)
{
    std::string d = node_folder();
    std::string out = d + "/out";
    // The file opened as 5 becomes the program's standard output, so its text can be read back on
    // its own. wait_stopped precedes the signal because the test must see both debuggees stopped
    // before SIGCONT lets them run to their end.
    proc_result r = kjm_host("set node_program " + d + "/vardo.exe.node\nset partition_size 2\n"
                             "listen\ninit\nstartup " + d + "/vardo.exe.node\nopen 5 " + out +
                             "\nrun_debugee 0,5,2 " + VARDO_DEBUGGEE +
                             " hello\nwait_stopped 10\nsignal last CONT\nwait 10\n");
    // Stopping at exec needs ptrace, which some systems refuse; that says nothing about the
    // plug-in, so the test is skipped.
    if (r.err.find("vardorun: cannot arrange the stop at exec") != std::string::npos)
        GTEST_SKIP() << "ptrace is refused here: " << r.err;
    // The spawn has eight words, from "-j" to "hello". Signal 18 is SIGCONT, sent to task 2, and
    // the four children are two node debuggers and two debuggees.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"node debugger reported: rank 0: -kjm -rp PORT -hn hostA -hp 4242",
                "node debugger reported: rank 1: -kjm -rp PORT -hn hostA -hp 4242",
                "MPI_Comm_accept = 0", "mpi_error_check(0, \"MPI_Comm_accept\", \"kjmstart\", 411)",
                "= true",
                "JXRTE_spawn(8, [\"-j\" \"1\" \"-Ys\" \"-c\" \"kjm0\" \"" + d + "/vardorun\" \"" +
                    VARDO_DEBUGGEE + "\" \"hello\"], 0)",
                "mimd_set_debugee_pid(0, pid, 2)", "mimd_set_debugee_pid(1, pid, 2)", "= 2",
                "stopped: 2 of 2", "JXRTE_task_kill(\"kjm0\", 2, 18, 0) = 0", "= 0",
                "children: 4 exit 0;"}))
        << r.out << r.err;
    std::vector<std::string> l = lines_of(read_file(out));
    // The two ranks may write in either order, so the lines are sorted before they are compared.
    std::sort(l.begin(), l.end());
    EXPECT_EQ(l, (std::vector<std::string>{"debuggee rank 0: hello", "debuggee rank 1: hello"}));
}

TEST(KjmRun, JoiningNodeDebuggersTakeTheOptionsAfterTheProgram)
{
    std::string d = node_folder();
    // Task 12 exists with two processes, and tid_arg selects the join. The server and the
    // partition follow the program's name in the vector, so the node debuggers receive them as
    // their own first arguments, as the reported lines show.
    proc_result r = kjm_host("set kjm.existing 12:2\nset tid_arg 12\nlisten\nset mpi.expect 2\ninit\n"
                             "set_now_server cl1\nset_partition p2\nstartup " + d +
                             "/vardo.exe.node\nwait 10\n");
    // Two children are expected because this script starts node debuggers but no program.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"node debugger reported: rank 0: -c cl1 -p p2 -kjm -rp PORT -hn hostA -hp 4242",
                "node debugger reported: rank 1: -c cl1 -p p2 -kjm -rp PORT -hn hostA -hp 4242",
                "mpi_error_check(0, \"MPI_Comm_accept\", \"kjmstart\", 545)", "= true",
                "children: 2 exit 0;"}))
        << r.out << r.err;
}

TEST(KjmRun, PlainRunReportsItsPidsAndRuns)
{
    std::string d = node_folder();
    std::string out = d + "/plain";
    // Descriptor 6 serves as both output and error of the program. The result "= 2" is the task
    // number, as the node debugger took task 1, and the two children are that debugger and the
    // program.
    proc_result r = kjm_host("set partition_size 1\nlisten\ninit\nstartup " + d + "/vardo.exe.node\n"
                             "open 6 " + out + "\nrun_pgm 0,6,6 " + VARDO_DEBUGGEE + " plain\nwait 10\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_lines_in_order(r.out, {"mimd_set_debugee_pid(0, pid, 1)", "= 2", "children: 2 exit 0;"}))
        << r.out;
    EXPECT_EQ(read_file(out), "debuggee rank 0: plain\n");
}

} // namespace
