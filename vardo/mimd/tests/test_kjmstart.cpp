// The KJM plug-in, loaded into the debugger-host driver over the stand-in
// KJM runtime and driven by scripts: the four vectors, the server and
// partition, KQRUN_FLAGS, the descriptors around a spawn, the call
// sequences and messages, the probe points, and the exit paths.
#include "host_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

namespace {

// Checks the plug-in by comparing the calls, results and messages that a host process prints with
// the expected lines. host puts the KJM runtime in front of a script and passes it on to run_host;
// started adds init and a startup, and with_vardorun makes the files for a debuggee start and
// returns the setting that names them. A script needs init before startup, and startup before a
// program, because the program joins the node debuggers' task. Each script runs in a process of
// its own, so plug-in state does not pass from one run to the next, while the files in the test
// folder do.
const std::string plugin = VARDO_KJM_PLUGIN;
const std::string node = "/opt/vardo/bin/vardo.exe.node";
// These eight words end a node debugger's vector when no debug or thread option is set, and they
// are part of the counts in the expected spawn lines. "hostA" and "4242" come from the settings
// that run_host writes.
const std::string node_tail = "\"" + node + "\" \"-kjm\" \"-rp\" \"vardo-port\" \"-hn\" \"hostA\" \"-hp\" \"4242\"";

// lib lets the probe tests load the build that has the test controller linked in; the other tests
// take the default.
proc_result host(const std::string &script, const env_list &env = {},
                 const std::string &lib = VARDO_KJM_PLUGIN)
{
    // This setting must come after the one run_host writes for rte.library, which names a
    // different runtime.
    return run_host(lib, std::string("set rte.library ") + VARDO_KJM_STAND + "\n" + script, env);
}

// extra lands between init and startup, so its settings are in force for the start of the node
// debuggers but not yet during init.
std::string started(const std::string &extra)
{
    return "init\n" + extra + "startup " + node + "\n";
}

// A folder with a node debugger named "vardo.exe.node" and a vardorun
// beside it; the host names that node debugger.
std::string with_vardorun()
{
    std::string d = test_dir() + "/kjmnode";
    mkdir(d.c_str(), 0700);
    write_file(d + "/vardo.exe.node", "", 0755);
    write_file(d + "/vardorun", "", 0755);
    return "set node_program " + d + "/vardo.exe.node\n";
}

// Gives just the name; the file is there once with_vardorun has run in this test process.
std::string vardorun_path()
{
    return test_dir() + "/kjmnode/vardorun";
}

// which is the nm option that selects defined or undefined symbols. The result is a set, so the
// order of nm's listing does not matter.
std::set<std::string> dynamic_symbols(const std::string &lib, const char *which)
{
    proc_result r = run_process({"/usr/bin/nm", "-D", which, lib});
    std::set<std::string> names;
    for (const auto &l : lines_of(r.out)) {
        std::string name = l.substr(l.rfind(' ') + 1);
        // In a 64-bit listing the value takes 16 columns, digits or blanks, and one blank follows,
        // which puts the type letter at index 17.
        char type = l.size() > 17 ? l[17] : '?';
        // Weak references of the toolchain's start files are left out; the
        // project's own (the trace facility's marker) are imports.
        if (name.find('@') != std::string::npos || (type == 'w' && name.rfind("xyl_", 0) != 0))
            continue;
        // The sanitizers' run-time names depend on how the plug-in was built and are not part of
        // its interface.
        if (name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 ||
            name.rfind("__sanitizer", 0) == 0 || name.rfind("__lsan", 0) == 0)
            continue;
        names.insert(name);
    }
    return names;
}

TEST(KjmPlugin, ExportsTheInterfaceAndImportsTheHostFunctionsItUses)
{
    // Comparing whole sets means that an additional export fails the test just as an absent one
    // does.
    EXPECT_EQ(dynamic_symbols(plugin, "--defined-only"),
              (std::set<std::string>{
                  "rte_init", "rte_startup", "rte_run_debugee", "rte_run_pgm", "rte_set_args",
                  "rte_get_args", "rte_set_partition", "rte_set_now_server", "rte_get_np",
                  "rte_get_rank", "rte_get_processors", "rte_signal_task", "rte_set_wrapping",
                  "KJM_spawn", "KJM_tid_to_pid", "KJM_GetServer", "KJM_task_tid", "KJM_task_server",
                  "KJM_task_nprocs", "KJM_task_kill"}));
    // Beside the host functions, the probe points' weak reference to the
    // trace facility's marker, which a facility loaded into the host fills.
    std::set<std::string> imports = {"xyl_trace_facility_version",
        "RTE_Init", "RTE_Init_lib", "RTE_get_libhdl", "dlsymf", "RTE_get_procnum",
        "RTE_get_myrank", "RTE_sperror", "isde_get_tid_arg", "isde_set_attached",
        "mimd_get_partition_size", "mimd_set_partition_size", "mimd_set_nvardos_started",
        "mimd_set_debugee_pid", "mimd_node_vardo_filename", "mimd_my_hostname", "mimd_my_pid",
        "vardo_debug", "nothreads", "optthreads", "is_64bit_host", "vardo_unsetenv", "uim_printf",
        "uim_print_err", "uim_get_msg", "txt_catgets", "qel_cat_id", "qel_cat_set_num",
        "qel_txtdb_table", "qel_size_txtdb_table", "qel_txtlang", "mpi_portname",
        "mpip_comm_world", "mpi_nprocs", "MPI_Comm_accept", "mpi_error_check", "mpi_aux_init"};
    std::set<std::string> undefined = dynamic_symbols(plugin, "--undefined-only");
#ifdef MIMD_SANITIZED
    // A sanitized build may need further symbols, so here the expected imports are checked for
    // presence; the other build must match exactly.
    for (const auto &name : imports)
        EXPECT_EQ(undefined.count(name), 1u) << name;
#else
    EXPECT_EQ(undefined, imports);
#endif
}

// ---- the four vectors ----

struct vector_case {
    // Printed with a failure, to tell which row of the table it belongs to.
    const char *name;
    std::string script;
    std::string spawn; // the expected JXRTE_spawn line
};

TEST(KjmPlugin, Vectors)
{
    // The path is needed for the expected lines before with_vardorun has made the file; both build
    // it from the same test folder, so they agree.
    const std::string vr = vardorun_path();
    // The number after "JXRTE_spawn(" counts the words without the null end. In the first row the
    // options from "-c" to "-W" are ten words and node_tail adds eight, which makes 18. A count of
    // 0 still yields "-np" "0", while an unset count leaves "-np" out. A join names task 12 and
    // puts server and partition behind the node debugger's name. Programs join task 1, the node
    // debuggers' own; a plain run has "-n" there and a start under vardorun does not.
    const vector_case cases[] = {
        {"server, count 4, partition, 64-bit, wrapping",
         "set_now_server cl1\nset partition_size 4\nset_partition p2\nset is_64bit_host 1\n"
         "set_wrapping 1\nstartup " + node + "\n",
         "JXRTE_spawn(18, [\"-c\" \"cl1\" \"-np\" \"4\" \"-p\" \"p2\" \"-R\" \"os_arch_kernel=hix4u\" "
         "\"-n\" \"-W\" " + node_tail + "], 0)"},
        {"any count with wrapping: -np 0 and no -W",
         "set partition_size 0\nset_wrapping 5\nstartup " + node + "\n",
         "JXRTE_spawn(13, [\"-c\" \"kjm0\" \"-np\" \"0\" \"-n\" " + node_tail + "], 0)"},
        {"no count given: no -np", "startup " + node + "\n",
         "JXRTE_spawn(11, [\"-c\" \"kjm0\" \"-n\" " + node_tail + "], 0)"},
        {"no default server: no -c", "set kjm.server\nset partition_size 2\nstartup " + node + "\n",
         "JXRTE_spawn(11, [\"-np\" \"2\" \"-n\" " + node_tail + "], 0)"},
        {"host options", "set partition_size 1\nset debug 1\nset nothreads 1\nset optthreads 1\nstartup " +
                             node + "\n",
         "JXRTE_spawn(16, [\"-c\" \"kjm0\" \"-np\" \"1\" \"-n\" \"" + node +
             "\" \"-kjm\" \"-debug\" \"-nothreads\" \"-threads\" \"-rp\" \"vardo-port\" \"-hn\" "
             "\"hostA\" \"-hp\" \"4242\"], 0)"},
        {"joining task 12 with server cl1",
         "set kjm.existing 12:2\nset tid_arg 12\nset_now_server cl1\nstartup " + node + "\n",
         "JXRTE_spawn(14, [\"-j\" \"12\" \"-n\" \"-Ys\" \"" + node +
             "\" \"-c\" \"cl1\" \"-kjm\" \"-rp\" \"vardo-port\" \"-hn\" \"hostA\" \"-hp\" \"4242\"], 0)"},
        {"joining with a partition",
         "set kjm.existing 12:2\nset tid_arg 12\nset_partition p2\nset kjm.server\nstartup " + node + "\n",
         "JXRTE_spawn(14, [\"-j\" \"12\" \"-n\" \"-Ys\" \"" + node +
             "\" \"-p\" \"p2\" \"-kjm\" \"-rp\" \"vardo-port\" \"-hn\" \"hostA\" \"-hp\" \"4242\"], 0)"},
        {"debuggee under vardorun",
         "set partition_size 2\nset_partition p2\nstartup " + node + "\n" + with_vardorun() +
             "run_debugee 0,1,2 /bin/prog a\n",
         "JXRTE_spawn(10, [\"-j\" \"1\" \"-Ys\" \"-c\" \"kjm0\" \"-p\" \"p2\" \"" + vr +
             "\" \"/bin/prog\" \"a\"], 0)"},
        {"debuggee without a server",
         "set kjm.server\nset partition_size 1\nstartup " + node + "\n" + with_vardorun() +
             "run_debugee 0,1,2 /bin/prog\n",
         "JXRTE_spawn(5, [\"-j\" \"1\" \"-Ys\" \"" + vr + "\" \"/bin/prog\"], 0)"},
        {"plain run with a partition, without a server",
         "set kjm.server\nset partition_size 1\nset_partition p2\nstartup " + node +
             "\nrun_pgm 0,1,2 /bin/prog\n",
         "JXRTE_spawn(7, [\"-j\" \"1\" \"-Ys\" \"-n\" \"-p\" \"p2\" \"/bin/prog\"], 0)"},
        {"joining without server or partition",
         "set kjm.existing 12:2\nset tid_arg 12\nset kjm.server\nstartup " + node + "\n",
         "JXRTE_spawn(12, [\"-j\" \"12\" \"-n\" \"-Ys\" " + node_tail + "], 0)"},
        {"wrapping with no count given", "set_wrapping 1\nstartup " + node + "\n",
         "JXRTE_spawn(12, [\"-c\" \"kjm0\" \"-n\" \"-W\" " + node_tail + "], 0)"},
        {"plain run", "set partition_size 2\nset_now_server cl9\nstartup " + node +
                          "\nrun_pgm 0,1,2 /bin/prog a\n",
         "JXRTE_spawn(8, [\"-j\" \"1\" \"-Ys\" \"-n\" \"-c\" \"cl9\" \"/bin/prog\" \"a\"], 0)"},
    };
    // A fresh host for each row keeps a server or partition set in one row from reaching the next.
    // has_line compares the whole line, so an extra or misplaced word fails.
    for (const auto &c : cases) {
        proc_result r = host("init\n" + c.script);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_TRUE(has_line(r.out, c.spawn)) << c.name << "\n" << r.out;
    }
}

TEST(KjmPlugin, NewStartCallSequence)
{
    // Pins the order of a new start: the count and server are settled before the spawn, and the
    // partition size is set before the accept. In the fds list a "c" marks close-on-exec; the
    // eleven marked ones are the kept copy of standard input and ten /dev/null streams, so the
    // launched program inherits 0, 1 and 2.
    proc_result r = host(started("set partition_size 2\n"));
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"isde_get_tid_arg() = -1", "mimd_get_partition_size() = 2",
                "JXRTE_GetServer(0, 257) = \"kjm0\"", "is_64bit_host() = false",
                "JXRTE_spawn sees: KQRUN_FLAGS=unset stdin=/dev/null fds=0,1,2,3c,4c,5c,6c,7c,8c,9c,10c,11c,12c,13c",
                "JXRTE_spawn = task 1 (2 processes, server \"kjm0\")", "mimd_set_nvardos_started(true)",
                "mimd_set_partition_size(2)", "MPI_Comm_accept(\"vardo-port\", 0, 0, 91)",
                "mpi_error_check(0, \"MPI_Comm_accept\", \"kjmstart\", 411)", "mpi_aux_init(77)",
                "= true"}))
        << r.out;
    // line_starting gives an empty text when no line has the prefix, which makes this a check that
    // the call was not made.
    for (const char *absent : {"timed(", "vardo_unsetenv(", "uim_printf", "mimd_set_debugee_pid"})
        EXPECT_EQ(line_starting(r.out, absent), "") << absent << "\n" << r.out;
    // Standard input is the caller's again afterwards.
    r = host("fds\n" + started("set partition_size 2\n") + "fds\n");
    // The script lists the descriptors before and after the start. Equal lines show that standard
    // input is back and that no copy or stream was left open.
    std::vector<std::string> fds;
    for (const auto &l : lines_of(r.out))
        if (l.rfind("fds: ", 0) == 0)
            fds.push_back(l);
    ASSERT_EQ(fds.size(), 2u) << r.out;
    EXPECT_EQ(fds[0], fds[1]);
}

TEST(KjmPlugin, JoinReportsEveryRankAndKeepsTheTaskServer)
{
    // The existing task 12 has two processes and the runtime's server name is empty. The spawn
    // makes task 13 for the node debuggers. Pids are asked of task 12, whose processes are to be
    // debugged, whereas the later program goes into task 13.
    proc_result r = host("set kjm.existing 12:2\nset tid_arg 12\nset kjm.server\n" +
                         started("set_now_server cl1\n") + "run_pgm 0,1,2 /bin/p\n");
    // The expected pids are the task number times 1000 plus the rank: rank 1 of task 12 gives
    // 12001. Both ranks must be reported before the accept.
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"JXRTE_spawn = task 13 (2 processes, server null)",
                "mimd_set_nvardos_started(true)", "isde_set_attached(true)",
                "mimd_set_partition_size(2)", "JXRTE_tid_to_pid(12, 0) = 0 -> 12000",
                "mimd_set_debugee_pid(0, 12000, 2)", "JXRTE_tid_to_pid(12, 1) = 0 -> 12001",
                "mimd_set_debugee_pid(1, 12001, 2)",
                "mpi_error_check(0, \"MPI_Comm_accept\", \"kjmstart\", 545)", "= true",
                // programs start in the node debuggers' new task; the task had
                // no server, so the stored one stays
                "JXRTE_spawn(7, [\"-j\" \"13\" \"-Ys\" \"-n\" \"-c\" \"cl1\" \"/bin/p\"], 0)"}))
        << r.out;
    // When a pid cannot be found, the join ends with false before the accept, so the host does not
    // wait for a connection.
    r = host("set kjm.existing 12:2\nset tid_arg 12\nset kjm.fail_pid 1\n" + started(""));
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"JXRTE_tid_to_pid(12, 0) = -1 (no pid for that rank)",
                "uim_printf \"The processes of the job could not be listed: no pid for that rank\\n\"",
                "= false"}))
        << r.out;
    EXPECT_EQ(line_starting(r.out, "MPI_Comm_accept"), "");
}

TEST(KjmPlugin, ProgramStartsReportEveryPid)
{
    // Both ways of starting a program must report pids alike, so the same expectations serve for
    // the two commands; the vardorun files are made for both, though the plain run does not use
    // them.
    for (std::string cmd : {"run_debugee", "run_pgm"}) {
        proc_result r = host(started("set partition_size 2\n") + with_vardorun() + cmd + " 0,1,2 /bin/p\n");
        // The echoed command comes first in the list, so the lines after it belong to the
        // program's start and not to the earlier startup. The final "= 2" is the new task's
        // number.
        EXPECT_TRUE(has_lines_in_order(
            r.out, {"> " + cmd + " 0,1,2 /bin/p", "JXRTE_spawn = task 2 (2 processes, server \"kjm0\")",
                    "JXRTE_tid_to_pid(2, 0) = 0 -> 2000", "mimd_set_debugee_pid(0, 2000, 2)",
                    "JXRTE_tid_to_pid(2, 1) = 0 -> 2001", "mimd_set_debugee_pid(1, 2001, 2)", "= 2"}))
            << cmd << "\n" << r.out;
        EXPECT_EQ(line_starting(r.out, "uim_printf"), "") << cmd;
    }
}

TEST(KjmPlugin, FailuresReturnFalseOrZero)
{
    struct {
        const char *name;
        // script follows "init"; message and result must then appear in that order. A failed
        // startup prints "= false", and a failed program start prints "= 0", which is no task
        // number because the tasks here begin at 1.
        std::string script, message, result;
    } cases[] = {
        {"new start refused", "set kjm.fail_spawn 1\nset partition_size 2\nstartup " + node + "\n",
         "uim_printf \"The job could not be submitted: spawn refused on request\\n\"", "= false"},
        {"debuggee refused", "set partition_size 2\nstartup " + node + "\n" + with_vardorun() +
                                 "set kjm.fail_spawn 1\nrun_debugee 0,1,2 p\n",
         "uim_printf \"The job could not be submitted: spawn refused on request\\n\"", "= 0"},
        {"plain run pid missing", "set partition_size 2\nstartup " + node +
                                      "\nset kjm.fail_pid 1\nrun_pgm 0,1,2 p\n",
         "uim_printf \"The processes of the job could not be listed: no pid for that rank\\n\"", "= 0"},
        {"no reason", "set rte.null RTE_sperror\nset kjm.fail_spawn 1\nstartup " + node + "\n",
         "uim_printf \"The job could not be submitted: Reason unknown.\\n\"", "= false"},
        {"program before the node debuggers", "run_pgm 0,1,2 p\n",
         "uim_printf \"No node debuggers have been started: the program cannot be started.\\n\"", "= 0"},
        {"debuggee before the node debuggers", "run_debugee 0,1,2 p\n",
         "uim_printf \"No node debuggers have been started: the program cannot be started.\\n\"", "= 0"},
    };
    for (const auto &c : cases) {
        proc_result r = host("init\n" + c.script);
        // These failures are reported through the result and leave the host running to a normal
        // end, unlike the exit paths tested further down.
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_TRUE(has_lines_in_order(r.out, {c.message, c.result})) << c.name << "\n" << r.out;
    }
    // Without node debuggers there is no task for the program to join, so the refusal has to come
    // before a spawn is tried.
    proc_result r = host("init\nrun_pgm 0,1,2 p\n");
    EXPECT_EQ(line_starting(r.out, "JXRTE_spawn"), "");
}

TEST(KjmPlugin, CountMessages)
{
    // Four processes are asked for and two are allowed. The start still succeeds, but the
    // partition size becomes 2, the number that really runs, and message 530 names the server.
    proc_result r = host(started("set partition_size 4\nset_now_server cl1\nset kjm.max_procs 2\n"));
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"mimd_set_partition_size(2)",
                "uim_print_err(530) \"2 processes were started on server cl1, not the number asked for.\"",
                "= true"}))
        << r.out;
    // A task without a server: 511, and the stored server stays.
    r = host(started("set partition_size 4\nset kjm.server\nset kjm.max_procs 2\n") + "signal 1 CONT\n");
    // Signal 1 makes the server visible: the task reported none, so the plug-in asks the runtime
    // once more and passes on the empty name it gets.
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"JXRTE_spawn = task 1 (2 processes, server null)",
                "uim_print_err(511) \"2 processes were started, not the number asked for.\"", "= true",
                "JXRTE_GetServer(0, 257) = \"\"", "JXRTE_task_kill(\"\", 1, 18, 0) = 0"}))
        << r.out;
    // Zero processes is a failure, not a smaller start: message 513 appears, the started mark is
    // set to false and no accept follows, as nobody could connect.
    r = host(started("set partition_size 0\nset kjm.nprocs 0\n"));
    EXPECT_TRUE(has_lines_in_order(r.out, {"uim_print_err(513) \"No processes were started.\"",
                                           "mimd_set_nvardos_started(false)", "= false"}))
        << r.out;
    EXPECT_EQ(line_starting(r.out, "MPI_Comm_accept"), "");
}

TEST(KjmPlugin, ServerFromTheRuntimeAndFromTheTask)
{
    // Fetched once from the runtime, then the task's.
    proc_result r = host(started("set partition_size 1\n") + "run_pgm 0,1,2 p\nsignal 2 TERM\n");
    // Startup, program and signal all need the server. A single fetch in the whole run shows that
    // the later two use the stored name.
    int fetched = 0;
    for (const auto &l : lines_of(r.out))
        fetched += l.rfind("JXRTE_GetServer", 0) == 0;
    EXPECT_EQ(fetched, 1) << r.out;
    EXPECT_TRUE(has_line(r.out, "JXRTE_task_kill(\"kjm0\", 2, 15, 0) = 0")) << r.out;
    // rte_signal_task fetches one when none is stored.
    r = host("init\nset kjm.existing 3:1\nsignal 3 CONT\n");
    // Nothing was started in this run, so no server is stored when the signal needs one and the
    // fetch has to happen inside the signal call.
    EXPECT_TRUE(has_lines_in_order(r.out, {"> signal 3 CONT", "JXRTE_GetServer(0, 257) = \"kjm0\"",
                                           "JXRTE_task_kill(\"kjm0\", 3, 18, 0) = 0", "= 0"}))
        << r.out;
    // A name as long as the buffer or longer is cut to 256 characters.
    std::string longname(300, 's');
    // The buffer holds 257 characters including the terminator, so a 300-character name is cut to
    // 256. The search includes both quotes around the name, so a shorter or longer cut would not
    // match.
    r = host("set kjm.server " + longname + "\n" + started("set partition_size 1\n"));
    EXPECT_NE(line_starting(r.out, "JXRTE_spawn(").find("[\"-c\" \"" + std::string(256, 's') + "\" \"-np\""),
              std::string::npos)
        << line_starting(r.out, "JXRTE_spawn(");
    // Signals: nothing for a task below 1; debug lines on standard error.
    r = host("init\nset debug 1\nsignal 0 CONT\nsignal -2 CONT\nset_now_server cl1\nsignal 4 KILL\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"> signal 0 CONT", "= 0", "> signal -2 CONT", "= 0",
                                           "> signal 4 KILL", "JXRTE_task_kill(\"cl1\", 4, 9, 0) = -1",
                                           "= -1"}))
        << r.out;
    // Two lines, before and after the call, show that debug output comes from the one signal that
    // was sent on.
    EXPECT_EQ(r.err, "about to call KJM_task_kill on task 4\nback from KJM_task_kill\n");
    int kills = 0;
    for (const auto &l : lines_of(r.out))
        kills += l.rfind("JXRTE_task_kill", 0) == 0;
    EXPECT_EQ(kills, 1);
}

TEST(KjmPlugin, ArgumentsAndKqrunFlags)
{
    // The first spawn is the node debuggers', before arguments are set; the three programs follow.
    // The flags build up over the calls, from "-x" to "-x -y", while get_args returns just the
    // latest text, "-y". Setting empty arguments clears both.
    proc_result r = host(started("set partition_size 1\n") +
                         "set_args -x\nrun_pgm 0,1,2 p\nset_args \"-y\"\nget_args\nrun_pgm 0,1,2 p\n"
                         "set_args\nget_args\nrun_pgm 0,1,2 p\n");
    std::vector<std::string> seen;
    for (const auto &l : lines_of(r.out))
        if (l.rfind("JXRTE_spawn sees: ", 0) == 0)
            seen.push_back(l.substr(18, l.find(" stdin=") - 18));
    EXPECT_EQ(seen, (std::vector<std::string>{"KQRUN_FLAGS=unset", "KQRUN_FLAGS=\"-x\"",
                                              "KQRUN_FLAGS=\"-x -y\"", "KQRUN_FLAGS=unset"}));
    EXPECT_TRUE(has_lines_in_order(r.out, {"> get_args", "= \"-y\"", "> set_args",
                                           "vardo_unsetenv(\"KQRUN_FLAGS\")", "> get_args", "= (null)"}))
        << r.out;
    // The user's own value comes first and comes back.
    r = host(started("set partition_size 1\n") +
                 "set_args -x\nrun_pgm 0,1,2 p\nset_args\nrun_pgm 0,1,2 p\n",
             {{"KQRUN_FLAGS", "-u"}});
    // The vector still holds the entries of the previous run and must be emptied first.
    seen.clear();
    for (const auto &l : lines_of(r.out))
        if (l.rfind("JXRTE_spawn sees: ", 0) == 0)
            seen.push_back(l.substr(18, l.find(" stdin=") - 18));
    EXPECT_EQ(seen, (std::vector<std::string>{"KQRUN_FLAGS=\"-u\"", "KQRUN_FLAGS=\"-u -x\"",
                                              "KQRUN_FLAGS=\"-u\""}));
    // The variable had a value on entry, so clearing the arguments restores "-u" rather than
    // removing it from the environment.
    EXPECT_EQ(line_starting(r.out, "vardo_unsetenv"), "");
    // Quotes: a leading double quote and then a trailing one go.
    struct {
        // stored is the text as get_args prints it, with quotes around it and inner double quotes
        // escaped. A closing quote goes only when an opening one went before it: -a" keeps its
        // quote, and a lone quote leaves an empty text.
        std::string given, stored;
    } quotes[] = {{"\"-a b\"", "\"-a b\""}, {"\"-a", "\"-a\""}, {"-a\"", "\"-a\\\"\""},
                  {"\"", "\"\""},           {"'-a'", "\"'-a'\""}};
    for (const auto &q : quotes) {
        r = host("init\nset_args " + q.given + "\nget_args\n");
        EXPECT_TRUE(has_line(r.out, "= " + q.stored)) << q.given << "\n" << r.out;
        // Setting arguments must leave the partition size alone.
        EXPECT_EQ(line_starting(r.out, "mimd_set_partition_size"), "");
    }
    // Debug mode shows the vector and the flags on the caller's standard
    // error, also when the program's goes elsewhere.
    std::string five = test_dir() + "/debug5";
    // Debug is turned on after the startup, so the expected error text holds the program's vector
    // and not the node debuggers'. Descriptor 5 is the program's standard error here.
    r = host(started("set partition_size 1\n") + "set_args -x\nset debug 1\nopen 5 " + five +
             "\nrun_pgm 0,1,5 p\n");
    EXPECT_EQ(r.err, "about to call jxrun: -j 1 -Ys -n -c kjm0 p \nKQRUN_FLAGS is -x\n");
    // An empty file shows that the debug lines were written before the program's descriptors took
    // over or after they were given back.
    EXPECT_EQ(read_file(five), "");
}

// ---- descriptors ----

// The which-th line (from 0) that starts with prefix, or "".
std::string nth_line(const std::string &out, const std::string &prefix, int which)
{
    int k = 0;
    // k advances only on lines with the prefix, because the && stops before k++ on the others.
    for (const auto &l : lines_of(out))
        if (l.rfind(prefix, 0) == 0 && k++ == which)
            return l;
    return "";
}

// Counts from 0, so in a script with two "fds" commands 0 is the state before the launch and 1 the
// state after it.
std::string fds_line(const std::string &out, int which)
{
    int k = 0;
    for (const auto &l : lines_of(out))
        if (l.rfind("fds: ", 0) == 0 && k++ == which)
            return l;
    return "";
}

// What a descriptor is in a "fds:" line ("0:pipe:[12]" gives "pipe:[12]").
std::string target(const std::string &fds, int fd)
{
    // The blank in front of the number keeps descriptor 1 from matching inside "11:". The line
    // gets a leading blank as well, so that its first entry can be found in the same way.
    std::string key = " " + std::to_string(fd) + ":";
    std::string l = " " + fds.substr(5);
    size_t at = l.find(key);
    if (at == std::string::npos)
        return "closed";
    size_t from = at + key.size(), to = l.find(' ', from);
    return l.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(KjmPlugin, DescriptorsAroundASpawn)
{
    // These cases share one folder for their files; the descriptor lines are compared within a
    // single host run, since pipe numbers differ between runs.
    std::string d = test_dir();
    // Swapped 0 and 1: each gets the other's file, and both come back.
    proc_result r = host("fds\n" + started("set partition_size 1\n") + "run_pgm 1,0,2 p\nfds\n");
    std::string before = fds_line(r.out, 0);
    // The host's three, two kept copies and the ten /dev/null streams.
    EXPECT_EQ(nth_line(r.out, "JXRTE_spawn descriptors: ", 1),
              "JXRTE_spawn descriptors: 0=" + target(before, 1) + " 1=" + target(before, 0) +
                  " 2=" + target(before, 2) + ", 15 open")
        << r.out;
    // Equal lines show that both descriptors came back and that the extra ones were closed.
    EXPECT_EQ(fds_line(r.out, 1), before);

    // Files given as 0, 1 and 2; the open descriptors at the spawn: the
    // host's, the two kept copies and ten /dev/null streams, every extra
    // one close-on-exec.
    r = host("open 5 " + d + "/five\nopen 6 " + d + "/six\nfds\n" + started("set partition_size 1\n") +
             "run_pgm 6,5,2 p\nfds\n");
    before = fds_line(r.out, 0);
    // The 17 are the three standard descriptors, the files at 5 and 6, two kept copies and ten
    // streams.
    EXPECT_TRUE(has_line(r.out, "JXRTE_spawn descriptors: 0=" + d + "/six 1=" + d + "/five 2=" +
                                    target(before, 2) + ", 17 open"))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "JXRTE_spawn sees: KQRUN_FLAGS=unset stdin=" + d +
                                    "/six fds=0,1,2,3c,4c,5,6,7c,8c,9c,10c,11c,12c,13c,14c,15c,16c"))
        << r.out;
    EXPECT_EQ(fds_line(r.out, 1), before);

    // A descriptor that is not open: nothing changes and nothing is spawned.
    r = host("fds\n" + started("set partition_size 1\n") + "run_pgm 0,7,2 p\nfds\n");
    // The message names both the descriptor that was given, 7, and the one it was meant to become,
    // 1. The result 0 tells the host that no task was started.
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"> run_pgm 0,7,2 p",
                "uim_printf \"Cannot give the program descriptor 7 as its descriptor 1: Bad file "
                "descriptor\\n\"",
                "= 0"}))
        << r.out;
    // Descriptor 0 comes before the faulty one in the list, so this also covers undoing what had
    // been prepared by then.
    EXPECT_EQ(fds_line(r.out, 1), fds_line(r.out, 0));
    int spawns = 0;
    for (const auto &l : lines_of(r.out))
        spawns += l.rfind("JXRTE_spawn(", 0) == 0;
    // The single spawn is the one from startup.
    EXPECT_EQ(spawns, 1) << r.out;

    // A closed descriptor given a file is closed again afterwards.
    r = host("close 0\nopen 5 " + d + "/five\nfds\n" + started("set partition_size 1\n") +
             "run_pgm 5,1,2 p\nfds\n");
    // The count is 14: the three standard descriptors, the file at 5 and ten streams. No copy is
    // kept, because descriptor 0 was closed and there was nothing to save.
    EXPECT_TRUE(has_line(r.out, "JXRTE_spawn descriptors: 0=" + d + "/five 1=" +
                                    target(fds_line(r.out, 0), 1) + " 2=" +
                                    target(fds_line(r.out, 0), 2) + ", 14 open"))
        << r.out;
    // Putting things back here means closing descriptor 0, not leaving the file on it.
    EXPECT_EQ(fds_line(r.out, 1), fds_line(r.out, 0));
}

// ---- queries, messages of the catalogue ----

TEST(KjmPlugin, Queries)
{
    // LSF_PM_COMM_RANK is set to 7 on purpose: the rank must come from the KJM runtime, which says
    // 2, and not from that variable.
    proc_result r = host("init\nset kjm.procnum 6\nget_np\nset kjm.myrank 2\nget_rank\n"
                         "set mpi.nprocs 9\nget_processors\n",
                         {{"LSF_PM_COMM_RANK", "7"}});
    // A line such as "= 0 -> 6" holds the return code and then the value that was stored for the
    // caller.
    EXPECT_TRUE(has_lines_in_order(r.out, {"rte_get_procnum(0) = 0 -> 6", "= 0 -> 6",
                                           "rte_get_myrank() = 0 -> 2", "= 0 -> 2", "= 9"}))
        << r.out;
}

TEST(KjmPlugin, VardorunPath)
{
    // The folder gets two executables named for vardorun and no node debugger, because the search
    // checks the resulting path and not the file it was derived from.
    std::string d = test_dir() + "/kv";
    mkdir(d.c_str(), 0700);
    write_file(d + "/vardorun", "", 0755);
    write_file(d + "/x-vardorun", "", 0755);
    // The second row shows both ends of the name at work: "x-" before the pattern stays and "-64"
    // after it goes. The last row points into a folder that does not exist, so an empty expected
    // path marks the error case.
    struct {
        std::string node, vardorun;
    } cases[] = {{d + "/vardo.exe.node", d + "/vardorun"},
                 {d + "/x-vardo.exe.node-64", d + "/x-vardorun"},
                 {d + "/vardo.exe", d + "/vardorun"},
                 {d + "/missing/vardo.exe.node", ""}};
    for (const auto &c : cases) {
        // The node program is set after startup, which runs with the usual name; the new one
        // matters when the debuggee is started.
        proc_result r = host(started("set partition_size 1\n") + "set node_program " + c.node +
                             "\nrun_debugee 0,1,2 /bin/p\n");
        // The failed search must end the start: the message goes to standard error and the result
        // is 0.
        if (c.vardorun.empty()) {
            EXPECT_EQ(r.err, "Error: please build and install the \"vardorun\" executable.\n");
            EXPECT_TRUE(has_line(r.out, "= 0"));
        } else {
            EXPECT_TRUE(has_line(r.out, "JXRTE_spawn(7, [\"-j\" \"1\" \"-Ys\" \"-c\" \"kjm0\" \"" +
                                            c.vardorun + "\" \"/bin/p\"], 0)"))
                << c.node << "\n" << r.out;
        }
    }
}

// ---- probe points ----

TEST(KjmPlugin, ProbePointsFireAroundANewStart)
{
    // The whole attribute text is compared, including the line number in it, so a change to a
    // probe point's attributes has to be made here as well.
    const std::string start = "probe point fired: name node_startup_start;slots ;keys startup;file "
                              "kjmstart;line 265;vardo%debug entering function node_startup";
    const std::string end = "probe point fired: name node_startup_end;slots ;keys startup;file "
                            "kjmstart;line 415;vardo%debug leaving function node_startup";
    // The controller is attached before init, so that it is in place when the start probe fires.
    // The report command then prints its own counts, a second witness beside the lines recorded at
    // each firing.
    proc_result r = host("call vardo_test_probes_attach\n" + started("set partition_size 2\n") +
                             "call vardo_test_probes_report\n",
                         {}, VARDO_KJM_PROBED);
    // The start probe fires once it is known that no task is being joined and before the count is
    // read; the end probe fires after the communicator is handed over and before the result is
    // returned.
    EXPECT_TRUE(has_lines_in_order(r.out, {"isde_get_tid_arg() = -1", start,
                                           "mimd_get_partition_size() = 2", "JXRTE_spawn = task 1 "
                                                                            "(2 processes, server \"kjm0\")",
                                           "MPI_Comm_accept = 0", "mpi_aux_init(77)", end, "= true",
                                           "controller recorded: node_startup_start 1, node_startup_end 1"}))
        << r.out;
    // No end without an accept; none at all for a join or while nobody traces.
    for (std::string script : {"set kjm.fail_spawn 1\n", "set partition_size 0\nset kjm.nprocs 0\n"}) {
        // The first script has the spawn refused and the second gets no processes. Both leave the
        // function before the accept, so the start probe counts 1 and the end probe 0.
        r = host("call vardo_test_probes_attach\n" + started(script) + "call vardo_test_probes_report\n", {},
                 VARDO_KJM_PROBED);
        EXPECT_TRUE(has_lines_in_order(r.out, {start, "= false",
                                               "controller recorded: node_startup_start 1, node_startup_end 0"}))
            << r.out;
        EXPECT_FALSE(has_line(r.out, end));
    }
    // A join with one existing process takes the other path through startup, where neither probe
    // fires.
    r = host("call vardo_test_probes_attach\nset kjm.existing 5:1\nset tid_arg 5\n" + started("") +
                 "call vardo_test_probes_report\n",
             {}, VARDO_KJM_PROBED);
    EXPECT_TRUE(has_line(r.out, "controller recorded: node_startup_start 0, node_startup_end 0")) << r.out;
    // Without the attach call the probes are passed silently, although this build contains the
    // controller and the start itself is an ordinary one.
    r = host(started("set partition_size 1\n") + "call vardo_test_probes_report\n", {}, VARDO_KJM_PROBED);
    EXPECT_TRUE(has_line(r.out, "controller recorded: node_startup_start 0, node_startup_end 0")) << r.out;
}

// ---- exit paths ----

TEST(KjmPlugin, ExitPathsAndTheServerOption)
{
    // This second setting replaces the KJM runtime with one that has no JXRTE_spawn, so init ends
    // the process with status 1 and the loader's own text.
    proc_result r = host(std::string("set rte.library ") + VARDO_LSF_STAND + "\ninit\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.compare(0, 7, "dlsym: "), 0) << r.err;
    EXPECT_NE(r.err.find("undefined symbol: JXRTE_spawn"), std::string::npos) << r.err;
    // Refusing the seventh name shows the order of the lookups: six entries are found first, and
    // the null result then ends the process.
    r = host("set dlsymf.refuse JXRTE_task_kill\ninit\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dlsym: Reason unknown. \n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"dlsymf(\"JXRTE_spawn\") = entry", "dlsymf(\"JXRTE_tid_to_pid\") = entry",
                                           "dlsymf(\"JXRTE_GetServer\") = entry", "dlsymf(\"jxrte_task_tid\") = entry",
                                           "dlsymf(\"jxrte_task_server\") = entry",
                                           "dlsymf(\"jxrte_task_nprocs\") = entry",
                                           "dlsymf(\"JXRTE_task_kill\") = (null)"}))
        << r.out;
    // A non-zero result from the runtime's initialisation also ends the process, with a fixed
    // message.
    r = host("set rte.init_rc 2\ninit\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error initializing RTE\n");
    // The error code 4 reaches the host's check, which ends the process and names the unit and
    // line that the plug-in passed to it.
    r = host("init\nset partition_size 1\nset mpi.accept_rc 4\nstartup " + node + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vardohost: MPI_Comm_accept failed in kjmstart line 411: MPI error 4\n");
    // The server option stores its value: no exit.
    r = host("init\nset_now_server cl3\nset_now_server\nset_now_server cl4\nset partition_size 1\nstartup " +
             node + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(line_starting(r.out, "JXRTE_spawn(").find("[\"-c\" \"cl4\" \"-np\""), std::string::npos) << r.out;
}

} // namespace
