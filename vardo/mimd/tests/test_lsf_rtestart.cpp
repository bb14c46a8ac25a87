// The LSF plug-in, loaded into the debugger-host driver and driven by
// scripts: submission strings, flags, node-debugger vectors, stored
// arguments, the host call sequences, the numbered messages, the exit
// paths, and what the launch module sees at a submission.
#include "host_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

namespace {

// Besides being the library under test, this path is used in ExitPaths as a launch library that
// loads but has no rte_submit entry.
const std::string plugin = VARDO_LSF_PLUGIN;
const std::string node = "/opt/vardo/bin/vardo.exe";
// The node debuggers' argument vector as the driver prints it when neither debug nor a thread
// option is set and the host's port is left at its default. It is spliced into expected lines that
// are compared whole, so a change in a word, quote or blank makes those tests fail.
const std::string node_vec =
    "[\"/opt/vardo/bin/vardo.exe\" \"-lsf\" \"-rp\" \"vardo-port\" \"-hn\" \"hostA\" \"-hp\" \"4242\"]";

// Each call runs the driver afresh, so settings, stored arguments and job numbers never carry over
// between cases. The first job a script submits is number 1 unless lsf.existing takes up numbers.
proc_result host(const std::string &script, const env_list &env = {})
{
    return run_host(plugin, script, env);
}

// The extra lines go between init and startup, and each needs its own newline. The result ends in
// a newline too, so a test can append commands that run once the node debuggers are up.
std::string started(const std::string &extra)
{
    return "init\n" + extra + "startup " + node + "\n";
}

// ---- exported and imported symbols ----

std::set<std::string> dynamic_symbols(const std::string &lib, const char *which)
{
    // nm reads the dynamic symbol table with -D, so static and hidden functions do not show. The
    // option in which selects either the symbols the library defines or those it expects from
    // elsewhere.
    proc_result r = run_process({"/usr/bin/nm", "-D", which, lib});
    std::set<std::string> names;
    for (const auto &l : lines_of(r.out)) {
        // The name is whatever follows the last blank, which works for undefined symbols too,
        // where nm leaves the address column empty.
        std::string name = l.substr(l.rfind(' ') + 1);
        // On a 64-bit target the address takes 16 columns and a blank follows, so the type letter
        // stands at index 17, as the T in "0000000000001139 T rte_init". A shorter line gets '?'
        // and is kept unless its name is filtered out.
        char type = l.size() > 17 ? l[17] : '?';
        // Only the lower-case w, an undefined weak symbol, is dropped. A weak symbol that the
        // library defines is shown as W and still counts as an export.
        if (name.find('@') != std::string::npos || type == 'w')
            continue; // libc's versioned names, the toolchain's weak ones
        if (name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 ||
            name.rfind("__sanitizer", 0) == 0 || name.rfind("__lsan", 0) == 0)
            continue; // a sanitizer build's run-time
        names.insert(name);
    }
    return names;
}

TEST(LsfPlugin, ExportsTheInterfaceAndImportsTheHostFunctionsItUses)
{
    // The sets are compared for equality, so an additional visible function fails the test just as
    // a missing one does. A new helper in the plug-in has to be static or hidden, or be listed
    // here.
    std::set<std::string> defined = dynamic_symbols(plugin, "--defined-only");
    EXPECT_EQ(defined, (std::set<std::string>{
                           "rte_init", "rte_startup", "rte_run_debugee", "rte_run_pgm",
                           "rte_set_args", "rte_get_args", "rte_set_partition",
                           "rte_set_now_server", "rte_get_np", "rte_get_rank",
                           "rte_get_processors", "rte_signal_task", "rte_set_wrapping",
                           "LSF_submit", "LSF_list_pids", "LSF_signaljob"}));
    // A call to a further host function needs an entry in this list. An import that is no longer
    // used has to leave it as well, since the regular build compares the whole set.
    std::set<std::string> undefined = dynamic_symbols(plugin, "--undefined-only");
    std::set<std::string> imports =
              (std::set<std::string>{
                  "RTE_Init", "RTE_Init_lib", "RTE_get_libhdl", "dlsymf", "RTE_get_jobid",
                  "RTE_get_procnum", "RTE_get_myrank", "RTE_sperror", "isde_get_tid_arg",
                  "isde_set_attached", "mimd_get_partition_size", "mimd_set_partition_size",
                  "mimd_set_nvardos_started", "mimd_set_debugee_pid", "mimd_node_vardo_filename",
                  "mimd_my_hostname", "mimd_my_pid", "vardo_debug", "nothreads", "optthreads",
                  "vardo_unsetenv", "timed", "uim_printf", "uim_print_err", "uim_get_msg",
                  "txt_catgets", "qel_cat_id", "qel_cat_set_num", "qel_txtdb_table",
                  "qel_size_txtdb_table", "qel_txtlang", "mpi_portname", "mpip_comm_world",
                  "mpi_nprocs", "MPI_Comm_accept", "mpi_error_check", "mpi_aux_init"});
#ifdef MIMD_SANITIZED
    // The sanitizers' run-time gives the C library's functions unversioned:
    // the imports are there, among others.
    for (const auto &name : imports)
        EXPECT_EQ(undefined.count(name), 1u) << name;
#else
    // Versioned C library names were filtered out above, so what remains is exactly what the host
    // has to provide.
    EXPECT_EQ(undefined, imports);
#endif
}

// ---- submission strings and flags of the node-debugger job ----

struct startup_case {
    // One start of the node debuggers. The name only labels a failure; settings run after init and
    // before startup.
    const char *name;
    std::string settings; // script lines before startup
    std::string submit;   // the expected rte_submit line
};

// The printed rte_submit line holds the submission string, the process count, the number of words
// in the vector, the vector, the descriptors, a pair whose second number is the job to start in,
// and the flags. For this job the descriptors are null and the job is 0.
TEST(LsfPlugin, NewJobSubmissionStringsCountsAndFlags)
{
    // A partition size of 0 means any count: the string gets "-n 1,1024" and the count becomes -1.
    // A positive size goes only into the count. The job name is followed by a blank in either
    // form, hence two blanks before "-n" and one after a bare "vardo.pe". Flags are 0x200, or
    // 0x100 in debug mode. Wrapping adds 0x80, giving 0x280, but only with a definite count. Each
    // option adds a word: 8 by default, 9 with -debug, 10 with both thread options.
    const startup_case cases[] = {
        {"queue night, any count, wrapping on: no wrapping bit",
         "set partition_size 0\nset_partition night\nset_wrapping 1\n",
         "rte_submit(\" -q night -J vardo.pe  -n 1,1024\", -1, 8, " + node_vec +
             ", null, {0, 0}, 0x200)"},
        {"any count with arguments: a blank before them",
         "set partition_size 0\nset_args -R x\n",
         "rte_submit(\" -J vardo.pe  -n 1,1024 -R x\", -1, 8, " + node_vec +
             ", null, {0, 0}, 0x200)"},
        {"count 4 with arguments and wrapping",
         "set partition_size 4\nset_args -R x\nset_wrapping 7\n",
         "rte_submit(\" -J vardo.pe -R x\", 4, 8, " + node_vec + ", null, {0, 0}, 0x280)"},
        {"count not given: 1, with wrapping",
         "set_wrapping 1\n",
         "rte_submit(\" -J vardo.pe \", 1, 8, " + node_vec + ", null, {0, 0}, 0x280)"},
        {"wrapping switched off again", "set partition_size 2\nset_wrapping 1\nset_wrapping 0\n",
         "rte_submit(\" -J vardo.pe \", 2, 8, " + node_vec + ", null, {0, 0}, 0x200)"},
        {"an empty queue is none", "set partition_size 2\nset_partition night\nset_partition\n",
         "rte_submit(\" -J vardo.pe \", 2, 8, " + node_vec + ", null, {0, 0}, 0x200)"},
        {"debug mode", "set partition_size 2\nset debug 1\n",
         "rte_submit(\" -J vardo.pe \", 2, 9, [\"/opt/vardo/bin/vardo.exe\" \"-lsf\" \"-debug\" "
         "\"-rp\" \"vardo-port\" \"-hn\" \"hostA\" \"-hp\" \"4242\"], null, {0, 0}, 0x100)"},
        {"every thread option and the host's port",
         "set partition_size 2\nset nothreads 1\nset optthreads 1\nset mpi.port tcp:5001\n",
         "rte_submit(\" -J vardo.pe \", 2, 10, [\"/opt/vardo/bin/vardo.exe\" \"-lsf\" "
         "\"-nothreads\" \"-threads\" \"-rp\" \"tcp:5001\" \"-hn\" \"hostA\" \"-hp\" \"4242\"], "
         "null, {0, 0}, 0x200)"},
    };
    // The submission and the result are checked separately: the right string could be sent and
    // startup still fail later, while listing processes or accepting the connection.
    for (const auto &c : cases) {
        proc_result r = host("init\n" + c.settings + "startup " + node + "\n");
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_TRUE(has_line(r.out, c.submit)) << c.name << "\n" << r.out;
        EXPECT_TRUE(has_line(r.out, "= true")) << c.name << "\n" << r.out;
    }
}

TEST(LsfPlugin, CountNotGivenDefaultsToOneWithAMessage)
{
    // No partition size is set, so the host reports -1. That differs from 0, which asks for any
    // count. The plug-in stores the 1 back in the host before it submits, so host and job agree on
    // the size.
    proc_result r = host(started(""));
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"mimd_get_partition_size() = -1",
                "uim_printf \"Number of processes not specified, defaulting to 1.\\n\"",
                "mimd_set_partition_size(1)", "rte_submit = 1 (1 processes)"}))
        << r.out;
    // The default of 1 travels as the count argument and must not appear as an "-n" option in the
    // string as well.
    EXPECT_EQ(line_starting(r.out, "rte_submit(").find("-n"), std::string::npos);
}

TEST(LsfPlugin, NewJobCallSequence)
{
    // The lines must come in this order, but others may stand between them. The three variables
    // are unset before the submission, so the launch module does not see an enclosing job's
    // values. The processes are listed before the accept, because the host's partition size is set
    // from the listed number. The driver numbers pids by job and rank: job 1 gives 1000 and 1001.
    proc_result r = host(started("set partition_size 2\n"));
    EXPECT_TRUE(has_lines_in_order(
        r.out,
        {"isde_get_tid_arg() = -1", "timed(\"rte_submit start\")",
         "vardo_unsetenv(\"ZIDUVE_NUMPROC\")", "vardo_unsetenv(\"ZIDUVE_FLAGS\")",
         "vardo_unsetenv(\"LSF_PM_COMM_RANK\")", "rte_submit = 1 (2 processes)",
         "timed(\"rte_submit end\")", "timed(\"rte_list_pids start\")",
         "rte_list_pids({0, 1}) = 0 -> 2 [1000 1001]", "timed(\"rte_list_pids end\")",
         "mimd_set_nvardos_started(true)", "mimd_set_partition_size(2)",
         "timed(\"MPI_Comm_accept start\")", "MPI_Comm_accept(\"vardo-port\", 0, 0, 91)",
         "MPI_Comm_accept = 0", "mpi_error_check(0, \"MPI_Comm_accept\", \"lsf_rtestart\", 368)",
         "mpi_aux_init(77)", "timed(\"MPI_Comm_accept end\")", "= true"}))
        << r.out;
    // The node debuggers are not debuggees: no pid of them reaches the host.
    EXPECT_EQ(line_starting(r.out, "mimd_set_debugee_pid"), "");
    // Two processes were asked for and two were listed, so no numbered message may appear.
    EXPECT_EQ(line_starting(r.out, "uim_print_err"), "");
}

TEST(LsfPlugin, NewJobDebugLines)
{
    // Debug output goes two ways: progress lines through uim_printf, checked in the driver's
    // record, and the description of the submission to standard error. The uim_printf lines lie
    // inside the timed start and end marks.
    proc_result r = host(started("set partition_size 2\nset debug 1\n"));
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"timed(\"rte_submit start\")", "uim_printf \"rte_submit start  \\n\"",
                "rte_submit = 1 (2 processes)", "uim_printf \"rte_submit end \\n\"",
                "timed(\"rte_submit end\")", "uim_printf \"Task id of node vardo is 1\\n\"",
                "timed(\"rte_list_pids start\")", "uim_printf \"rte_list_pids  start \\n\"",
                "uim_printf \"rte_list_pids  end \\n\"", "timed(\"rte_list_pids end\")"}))
        << r.out;
    // Standard error is compared whole, so debug mode may write nothing else there. Two blanks
    // precede "-J" because the submission string itself begins with one, and each vector word is
    // followed by a blank, the last one included.
    EXPECT_EQ(r.err, "node_startup: about to call rte_submit: \n"
                     "np is 2, bsub args are:  -J vardo.pe \n"
                     "/opt/vardo/bin/vardo.exe -lsf -debug -rp vardo-port -hn hostA -hp 4242 \n");
}

TEST(LsfPlugin, JoinReportsEveryRankOfTheJoinedJob)
{
    // Job 3 already exists with 2 processes, and tid_arg makes startup join it. The count is -1
    // with no "-n" in the string, and the flags are 0x201: the join adds 0x01, while wrapping adds
    // nothing although it is switched on. The new node-debugger job is number 4, yet the pids
    // listed and reported are those of job 3, 3000 and 3001, since these are the processes to be
    // debugged.
    proc_result r = host("set lsf.existing 3:2\nset tid_arg 3\nset_partition night\n"
                         "set_args -R x\nset_wrapping 1\n" + started(""));
    EXPECT_TRUE(has_lines_in_order(
        r.out,
        {"isde_get_tid_arg() = 3",
         "rte_submit(\" -q night -J vardo.pe -R x\", -1, 8, " + node_vec +
             ", null, {0, 3}, 0x201)",
         "rte_submit = 4 (2 processes)", "rte_list_pids({0, 3}) = 0 -> 2 [3000 3001]",
         "mimd_set_nvardos_started(true)", "isde_set_attached(true)",
         "mimd_set_partition_size(2)", "mimd_set_debugee_pid(0, 3000, 2)",
         "mimd_set_debugee_pid(1, 3001, 2)", "MPI_Comm_accept(\"vardo-port\", 0, 0, 91)",
         "mpi_error_check(0, \"MPI_Comm_accept\", \"lsf_rtestart\", 514)", "mpi_aux_init(77)",
         "= true"}))
        << r.out;
    // The join path has no timing marks around its submission, unlike the start of a new job.
    EXPECT_EQ(line_starting(r.out, "timed(\"rte_submit"), "");
    // Later programs start in the node debuggers' new job, 4.
    r = host("set lsf.existing 3:2\nset tid_arg 3\n" + started("") + "run_pgm 0,1,2 /bin/p\n");
    // The pair is {0, 4}, not {0, 3}: after a join, the job to start programs in is the one the
    // submission returned. The count is -1 here too.
    EXPECT_TRUE(has_line(r.out, "rte_submit(\" -J p \", -1, 1, [\"/bin/p\"], {0, 1, 2}, {0, 4}, 0x221)"))
        << r.out;
}

TEST(LsfPlugin, JoinFailuresReturnFalse)
{
    // Job 3 was never set up, so the submission is refused. Joining reports this and returns false
    // with the host still running, whereas the same failure for a new job ends the process, as
    // ExitPaths shows. The printed text is the catalogue message, a colon and the launch module's
    // reason.
    proc_result r = host("set tid_arg 3\n" + started(""));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"rte_submit = -1 (no such job)", "uim_get_msg(595) = \"The job could not be submitted\"",
                "rte_sperror(\"\") = \"no such job\"",
                "uim_printf \"The job could not be submitted: no such job\\n\"", "= false"}))
        << r.out;
    // Here the submission succeeds and only the listing fails.
    r = host("set lsf.existing 3:2\nset tid_arg 3\nset lsf.fail_list 1\n" + started(""));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"uim_printf \"The processes of the job could not be listed: listing refused on "
                "request\\n\"",
                "= false"}))
        << r.out;
    // The host may be marked as attached only once the joined job's processes are known.
    EXPECT_EQ(line_starting(r.out, "isde_set_attached"), "");
}

// ---- program starts ----

struct start_case {
    // One program start after a successful startup. Settings in the script therefore take effect
    // between the two, which shows that they are read at each start and not just once.
    const char *name;
    std::string script; // after the node debuggers started (2 of them)
    std::string submit;
};

TEST(LsfPlugin, ProgramStartSubmissionsAndFlags)
{
    // Without debug mode a plain run has flags 0x221 and a debuggee 0x223, so 0x02 marks the
    // debuggee. Redirected stdin, stdout and stderr add 0x04, 0x08 and 0x10; debug mode replaces
    // 0x200 with 0x100. Thus {0, 5, 2} for a debuggee in debug mode gives 0x123 + 0x08 = 0x12b. A
    // descriptor counts as redirected when it differs from its own position, so the swapped {1, 0,
    // 2} gives 0x221 + 0x0c = 0x22d. Null descriptors count as not redirected.
    const start_case cases[] = {
        {"debuggee, fds {0, 5, 2}, no vardorun, debug mode",
         "set debug 1\nrun_debugee 0,5,2 /bin/prog a\n",
         "rte_submit(\" -J prog \", -1, 2, [\"/bin/prog\" \"a\"], {0, 5, 2}, {0, 1}, 0x12b)"},
        {"debuggee with its own descriptors", "run_debugee 0,1,2 prog\n",
         "rte_submit(\" -J prog \", -1, 1, [\"prog\"], {0, 1, 2}, {0, 1}, 0x223)"},
        {"debuggee with every descriptor redirected", "run_debugee 4,5,6 prog\n",
         "rte_submit(\" -J prog \", -1, 1, [\"prog\"], {4, 5, 6}, {0, 1}, 0x23f)"},
        {"plain run, swapped descriptors", "run_pgm 1,0,2 /x/prog\n",
         "rte_submit(\" -J prog \", -1, 1, [\"/x/prog\"], {1, 0, 2}, {0, 1}, 0x22d)"},
        {"plain run, stderr redirected, debug", "set debug 1\nrun_pgm 0,1,9 prog\n",
         "rte_submit(\" -J prog \", -1, 1, [\"prog\"], {0, 1, 9}, {0, 1}, 0x131)"},
        {"queue and arguments follow the job name",
         "set_partition night\nset_args -R x\nrun_pgm 0,1,2 /bin/prog\n",
         "rte_submit(\" -q night -J prog -R x\", -1, 1, [\"/bin/prog\"], {0, 1, 2}, {0, 1}, 0x221)"},
        {"a job name keeps letters, digits, '.', '_' and '-' only",
         "run_pgm 0,1,2 /opt/g++-check\n",
         "rte_submit(\" -J g__-check \", -1, 1, [\"/opt/g++-check\"], {0, 1, 2}, {0, 1}, 0x221)"},
        {"shell characters in a job name", "run_pgm 0,1,2 ./a;b$(c)`d`\n",
         "rte_submit(\" -J a_b__c__d_ \", -1, 1, [\"./a;b$(c)`d`\"], {0, 1, 2}, {0, 1}, 0x221)"},
        {"no descriptors given", "run_pgm - prog\n",
         "rte_submit(\" -J prog \", -1, 1, [\"prog\"], null, {0, 1}, 0x221)"},
    };
    // The job name is the last path component with each other character replaced by '_', so
    // "g++-check" becomes "g__-check"; the vector keeps the program's path unchanged. The count is
    // -1 because the program starts in job 1, the node debuggers' job.
    for (const auto &c : cases) {
        proc_result r = host(started("set partition_size 2\n") + c.script);
        EXPECT_TRUE(has_line(r.out, c.submit)) << c.name << "\n" << r.out;
        EXPECT_TRUE(has_line(r.out, "= 2")) << c.name << "\n" << r.out;
    }
}

TEST(LsfPlugin, DebuggeeStartReportsEveryRank)
{
    // The expected lines begin with the echoed command, so records left by startup, such as its
    // own listing and unsetting of variables, cannot satisfy them. Each pid is reported with its
    // rank and the total, after the listing has succeeded.
    proc_result r = host(started("set partition_size 2\n") + "run_debugee 0,1,2 /bin/prog\n");
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"> run_debugee 0,1,2 /bin/prog", "mimd_get_partition_size() = 2",
                "vardo_unsetenv(\"LSF_PM_COMM_RANK\")", "uim_printf \"Starting 2 processes\\n\"",
                "rte_submit = 2 (2 processes)", "rte_list_pids({0, 2}) = 0 -> 2 [2000 2001]",
                "mimd_set_debugee_pid(0, 2000, 2)", "mimd_set_debugee_pid(1, 2001, 2)", "= 2"}))
        << r.out;
    // The warning belongs only to a count that differs from the host's partition size.
    EXPECT_EQ(line_starting(r.out, "uim_printf \"Warning"), "");
}

TEST(LsfPlugin, PlainRunListsButDoesNotReportPids)
{
    // Listing is part of a plain run too, and a failure there fails the run, as
    // ProgramStartFailuresReturnZero checks. The pids are simply not handed to the host.
    proc_result r = host(started("set partition_size 2\n") + "run_pgm 0,1,2 /bin/prog\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"> run_pgm 0,1,2 /bin/prog", "rte_submit = 2 (2 processes)",
                                           "rte_list_pids({0, 2}) = 0 -> 2 [2000 2001]", "= 2"}))
        << r.out;
    // Both lines are what sets a debuggee start apart from a plain run in the record.
    EXPECT_EQ(line_starting(r.out, "mimd_set_debugee_pid"), "");
    EXPECT_EQ(line_starting(r.out, "uim_printf \"Starting"), "");
}

TEST(LsfPlugin, FewerDebuggeesThanTheHostAskedForGiveAWarning)
{
    // The limit is set after startup, so 3 node debuggers run but only 2 debuggees start. This is
    // a warning, not a failure: the 2 pids are still reported, with a total of 2 and not the 3
    // asked for.
    proc_result r = host(started("set partition_size 3\n") + "set lsf.max_procs 2\n" +
                         "run_debugee 0,1,2 /bin/prog\n");
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"uim_printf \"Starting 3 processes\\n\"",
                "uim_printf \"Warning: Tried to start 3 processes but only got 2.\\n\"",
                "mimd_set_debugee_pid(0, 2000, 2)", "mimd_set_debugee_pid(1, 2001, 2)", "= 2"}))
        << r.out;
}

TEST(LsfPlugin, ProgramStartFailuresReturnZero)
{
    // The faults are switched on only after startup, so the node debuggers' job succeeds and just
    // the program start fails. "Reason unknown." stands in when the launch module offers no
    // reason, as with job number 0 or an empty list, and when the host's RTE_sperror pointer is
    // null.
    struct {
        const char *name;
        std::string script, message;
    } cases[] = {
        {"debuggee submission refused", "set lsf.fail_submit 1\nrun_debugee 0,1,2 p\n",
         "uim_printf \"The job could not be submitted: submission refused on request\\n\""},
        {"plain run submission refused", "set lsf.fail_submit 1\nrun_pgm 0,1,2 p\n",
         "uim_printf \"The job could not be submitted: submission refused on request\\n\""},
        {"job number 0 is a failure", "set lsf.job_zero 1\nrun_debugee 0,1,2 p\n",
         "uim_printf \"The job could not be submitted: Reason unknown.\\n\""},
        {"debuggee pids not listed", "set lsf.fail_list 1\nrun_debugee 0,1,2 p\n",
         "uim_printf \"The processes of the job could not be listed: listing refused on "
         "request\\n\""},
        {"plain run pids not listed", "set lsf.fail_list 1\nrun_pgm 0,1,2 p\n",
         "uim_printf \"The processes of the job could not be listed: listing refused on "
         "request\\n\""},
        {"an empty pid list", "set lsf.list_count 0\nrun_pgm 0,1,2 p\n",
         "uim_printf \"The processes of the job could not be listed: Reason unknown.\\n\""},
        {"no reason from the host", "set rte.null RTE_sperror\nset lsf.fail_submit 1\nrun_pgm 0,1,2 p\n",
         "uim_printf \"The job could not be submitted: Reason unknown.\\n\""},
    };
    for (const auto &c : cases) {
        proc_result r = host(started("set partition_size 2\n") + c.script);
        // A failed program start leaves the host running, so the driver still ends with status 0.
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_TRUE(has_lines_in_order(r.out, {c.message, "= 0"})) << c.name << "\n" << r.out;
        // No pid may be reported, even when the job was submitted and only its listing failed.
        EXPECT_EQ(line_starting(r.out, "mimd_set_debugee_pid"), "") << c.name;
    }
}

TEST(LsfPlugin, AMessageWithoutTextPrintsNothing)
{
    // Message 595 is the text for a refused submission. When its lookup gives null, the start
    // still returns 0, but nothing is printed and the reason is not even asked for.
    proc_result r = host(started("set partition_size 2\n") +
                         "set msg.595 (null)\nset lsf.fail_submit 1\nrun_pgm 0,1,2 p\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"uim_get_msg(595) = (null)", "= 0"})) << r.out;
    EXPECT_EQ(line_starting(r.out, "uim_printf \"The job"), "");
    EXPECT_EQ(line_starting(r.out, "rte_sperror"), "");
}

TEST(LsfPlugin, ProgramStartsNeedTheNodeDebuggersAndAProgram)
{
    // No startup has run, so there is no job to start in. Both kinds of start say so and return 0
    // before they reach the launch module.
    proc_result r = host("init\nrun_debugee 0,1,2 p\nrun_pgm 0,1,2 p\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"> run_debugee 0,1,2 p",
                "uim_printf \"No node debuggers have been started: the program cannot be started.\\n\"",
                "= 0", "> run_pgm 0,1,2 p",
                "uim_printf \"No node debuggers have been started: the program cannot be started.\\n\"",
                "= 0"}))
        << r.out;
    EXPECT_EQ(line_starting(r.out, "rte_submit("), "");
    // The node debuggers are up this time, and only the program's words are absent.
    r = host(started("set partition_size 1\n") + "run_pgm 0,1,2\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"> run_pgm 0,1,2", "uim_printf \"No program to start.\\n\"", "= 0"}))
        << r.out;
}

// ---- the node-debugger job's numbered messages ----

TEST(LsfPlugin, NewJobCountMessages)
{
    // 511: another count than asked for; the job goes on.
    proc_result r = host(started("set partition_size 3\nset lsf.max_procs 2\n"));
    // Asked for 3 and given 2, the plug-in first stores 2 in the host and then prints the message.
    // The accept still follows, so the debugger carries on with the smaller job.
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"mimd_set_partition_size(2)",
                "uim_print_err(511) \"2 processes were started, not the number asked for.\"",
                "MPI_Comm_accept(\"vardo-port\", 0, 0, 91)", "= true"}))
        << r.out;
    // 513: any count asked for, and the module lists a negative count
    // with an array.
    r = host(started("set partition_size 0\nset lsf.list_count -1\n"));
    // The started mark is set as soon as the listing returns and taken back once the count proves
    // negative. Unlike a listing that fails, this returns false instead of ending the process.
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"mimd_set_nvardos_started(true)", "mimd_set_partition_size(-1)",
                "uim_print_err(513) \"No processes were started.\"",
                "mimd_set_nvardos_started(false)", "= false"}))
        << r.out;
    // With no node debugger to connect, an accept could wait forever.
    EXPECT_EQ(line_starting(r.out, "MPI_Comm_accept"), "");
    // Any count was asked for, so there is no number for the result to differ from.
    EXPECT_EQ(line_starting(r.out, "uim_print_err(511"), "");
}

// ---- exit paths ----

struct exit_case {
    // One script whose last executed command ends the driver process. last_record is a line that
    // must be in the output, showing how far the plug-in got.
    const char *name;
    std::string script;
    std::string err; // exact standard error, or a prefix when prefix_only
    // Set where the dynamic loader supplies the rest of the text, which varies with the system and
    // the library's path.
    bool prefix_only;
    std::string last_record;
};

TEST(LsfPlugin, ExitPaths)
{
    // The get_np in the first script checks that nothing runs after the failed init. Refused
    // submissions and listings leave standard error empty because their message goes through
    // uim_printf. The 368 in the accept case is the number the plug-in passes to mpi_error_check;
    // NewJobCallSequence expects it too, and the join path passes 514, so these figures must
    // change together with the plug-in's.
    const exit_case cases[] = {
        {"RTE_Init fails", "set rte.init_rc 1\ninit\nget_np\n", "error initializing RTE\n", false,
         "RTE_Init() = 1"},
        {"no launch library", "unset rte.library\ninit\n", "error initializing RTE\n", false,
         "RTE_Init_lib() = -1: no launch library set"},
        {"RTE_Init_lib fails", "set rte.init_lib_rc 3\ninit\n", "error initializing RTE\n", false,
         "RTE_Init_lib() = 3"},
        {"an entry refused without a reason", "set dlsymf.refuse rte_list_pids\ninit\n",
         "dlsym: Reason unknown. \n", false, "dlsymf(\"rte_list_pids\") = (null)"},
        {"a library without the entries", std::string("set rte.library ") + VARDO_LSF_PLUGIN + "\ninit\n",
         "dlsym: ", true, "dlsymf(\"rte_submit\") = (null)"},
        {"the server option", "init\nset_now_server cl1\n",
         "rte_set_server_now not supported in LSF\n", false, "> set_now_server cl1"},
        {"a refused submission of the node debuggers",
         "init\nset partition_size 2\nset lsf.fail_submit 1\nstartup /x/vardo.exe\n", "", false,
         "uim_printf \"The job could not be submitted: submission refused on request\\n\""},
        {"an unlisted node-debugger job",
         "init\nset partition_size 2\nset lsf.fail_list 1\nstartup /x/vardo.exe\n", "", false,
         "uim_printf \"The processes of the job could not be listed: listing refused on "
         "request\\n\""},
        {"a failed accept", "init\nset partition_size 2\nset mpi.accept_rc 5\nstartup /x/vardo.exe\n",
         "vardohost: MPI_Comm_accept failed in lsf_rtestart line 368: MPI error 5\n", false,
         "mpi_error_check(5, \"MPI_Comm_accept\", \"lsf_rtestart\", 368)"},
    };
    for (const auto &c : cases) {
        proc_result r = host(c.script);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
        if (c.prefix_only)
            EXPECT_EQ(r.err.compare(0, c.err.size(), c.err), 0) << c.name << "\n" << r.err;
        else
            EXPECT_EQ(r.err, c.err) << c.name;
        // The process ended inside the last command, after its last record.
        EXPECT_TRUE(has_line(r.out, c.last_record)) << c.name << "\n" << r.out;
        // Commands are echoed with "> " and results start with "= ". From the last echoed command
        // on there must be no result: if one were there, the call would have returned and the exit
        // come later. Results of earlier commands, before that point, are allowed.
        std::vector<std::string> l = lines_of(r.out);
        size_t last_command = 0;
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].rfind("> ", 0) == 0)
                last_command = i;
        for (size_t i = last_command; i < l.size(); ++i)
            EXPECT_NE(l[i].rfind("= ", 0), 0u) << c.name << "\n" << r.out;
    }
    proc_result r = host(std::string("set rte.library ") + VARDO_LSF_PLUGIN + "\ninit\n");
    // The case above compares only the "dlsym: " prefix. This checks that the loader's own reason
    // is passed on and names the entry that was not found.
    EXPECT_NE(r.err.find("undefined symbol: rte_submit"), std::string::npos) << r.err;
}

// ---- stored arguments, queue, queries ----

struct args_case {
    std::string given;   // the set_args line's text
    std::string stored;  // get_args
    // -1 means that the plug-in must not touch the partition size at all. 0 is a real value and is
    // stored.
    int count;           // the count it sets, -1: none
};

TEST(LsfPlugin, StoredArgumentsAndTheirCount)
{
    // One matching pair of outer quotes is removed; a lone or mismatched quote stays. The driver
    // prints the stored text in quotes of its own with inner ones escaped. "-n" takes its number
    // attached or as the next word, and the first valid one wins: "-n 3 -n 5" gives 3, "-n x -n 6"
    // gives 6. Negative, overflowing or partly numeric values are passed over. Two quotes store an
    // empty string, while no text stores null.
    const args_case cases[] = {
        {"\"-n 4 -R x\"", "\"-n 4 -R x\"", 4},
        {"'-n 4 -R x'", "\"-n 4 -R x\"", 4},
        {"-R x -n4", "\"-R x -n4\"", 4},
        {"-nothing", "\"-nothing\"", -1},
        {"\"", "\"\\\"\"", -1},
        {"'", "\"'\"", -1},
        {"\"-n 2'", "\"\\\"-n 2'\"", -1},
        {"\"\"", "\"\"", -1},
        {"-n 0", "\"-n 0\"", 0},
        {"-n 3 -n 5", "\"-n 3 -n 5\"", 3},
        {"-n -3", "\"-n -3\"", -1},
        {"-n 99999999999", "\"-n 99999999999\"", -1},
        {"-n 2147483647", "\"-n 2147483647\"", 2147483647},
        {"-n x -n 6", "\"-n x -n 6\"", 6},
        {"-n", "\"-n\"", -1},
        {"-n4x", "\"-n4x\"", -1},
        {"", "(null)", -1},
    };
    for (const auto &c : cases) {
        proc_result r = host("init\nset_args " + c.given + "\nget_args\n");
        EXPECT_TRUE(has_line(r.out, "= " + c.stored)) << c.given << "\n" << r.out;
        // The call must be absent when no count is found, so a size the host already has is not
        // overwritten.
        std::string set = line_starting(r.out, "mimd_set_partition_size(");
        EXPECT_EQ(set, c.count < 0 ? "" : "mimd_set_partition_size(" + std::to_string(c.count) + ")")
            << c.given;
    }
    // A null pointer clears arguments stored earlier instead of leaving them in place.
    proc_result r = host("init\nset_args -R x\nset_args_null\nget_args\n");
    EXPECT_TRUE(has_line(r.out, "= (null)")) << r.out;
}

TEST(LsfPlugin, QueueNamesThatAShellWouldReadAreRefused)
{
    // The queue name becomes part of the submission string without quotes, so a ';' or a leading
    // '-' could be read as something other than a name. Job names get such characters replaced; a
    // queue name is refused as a whole, since a changed name would mean another queue.
    proc_result r = host("init\nset_partition night\nset_partition night;rm -rf x\n"
                         "set_partition -q\nset partition_size 2\nstartup /x/vardo.exe\n");
    EXPECT_TRUE(has_line(r.out, "uim_printf \"The queue name \\\"night;rm -rf x\\\" is not used: a queue "
                                "name is made of letters, digits, '.', '_' and '-' and does not start "
                                "with '-'.\\n\""))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "uim_printf \"The queue name \\\"-q\\\" is not used: a queue name is "
                                "made of letters, digits, '.', '_' and '-' and does not start with "
                                "'-'.\\n\""))
        << r.out;
    // A refused name leaves the previous queue in force, so "night" is still used after two
    // refusals. An empty name, in contrast, clears the queue.
    EXPECT_NE(line_starting(r.out, "rte_submit(").find("\" -q night -J vardo.pe \""), std::string::npos)
        << r.out;
    // This name has a '.', a '_', a digit and an inner '-', all of which are accepted.
    r = host("init\nset_partition night.q_2-x\nset partition_size 2\nstartup /x/vardo.exe\n");
    EXPECT_NE(line_starting(r.out, "rte_submit(").find("\" -q night.q_2-x -J vardo.pe \""),
              std::string::npos)
        << r.out;
}

TEST(LsfPlugin, RankProcessorsAndJobSize)
{
    // The first number of a result is the return code and the one after the arrow is the value
    // stored through the pointer. get_processors returns its number directly.
    proc_result r = host("init\nset lsf.myrank 3\nget_rank\nset mpi.nprocs 12\nget_processors\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"rte_get_myrank() = 0 -> 3", "= 0 -> 3", "= 12"})) << r.out;
    // The module is asked first and answers 3, then LSF_PM_COMM_RANK replaces that with 7. These
    // scripts submit nothing; a submission would unset the variable first.
    r = host("init\nset lsf.myrank 3\nget_rank\n", {{"LSF_PM_COMM_RANK", "7"}});
    EXPECT_TRUE(has_lines_in_order(r.out, {"rte_get_myrank() = 0 -> 3", "= 0 -> 7"})) << r.out;
    // The whole value has to be a number: "7x" is ignored, not read as 7, and the module's rank
    // stands.
    r = host("init\nset lsf.myrank 3\nget_rank\n", {{"LSF_PM_COMM_RANK", "7x"}});
    EXPECT_TRUE(has_line(r.out, "= 0 -> 3")) << r.out;
    // The job size: the host's own job, then its process count.
    r = host(started("set partition_size 3\n") + "set lsf.jobid 1\nget_np\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"rte_get_jobid() = 0 -> 1", "rte_get_procnum(1) = 0 -> 3",
                                           "= 0 -> 3"}))
        << r.out;
    // Without the host's pointers the query fails and leaves the value.
    r = host("init\nset rte.null RTE_get_jobid RTE_get_myrank\nget_np\nget_rank\n");
    // -12345 is what the driver puts in the variable beforehand, so seeing it again proves that a
    // failed query did not write there.
    EXPECT_TRUE(has_lines_in_order(r.out, {"> get_np", "= -1 -> -12345", "> get_rank", "= -1 -> -12345"}))
        << r.out;
}

TEST(LsfPlugin, SignalTask)
{
    // Job numbers of 0 and below are answered with 0 without a call to the launch module. Number 1
    // is passed on with the signal's number, 15 for TERM.
    proc_result r = host(started("set partition_size 2\n") + "signal 0 CONT\nsignal -4 CONT\nsignal 1 TERM\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"> signal 0 CONT", "= 0", "> signal -4 CONT", "= 0",
                                           "> signal 1 TERM", "rte_lsb_signaljob(1, 15) = 0", "= 0"}))
        << r.out;
    int signals = 0;
    for (const auto &l : lines_of(r.out))
        signals += l.rfind("rte_lsb_signaljob", 0) == 0;
    // Exactly one call confirms that the signals for 0 and -4 went nowhere.
    EXPECT_EQ(signals, 1);
    // No job 9 was started, so the module returns -1 and the plug-in hands that back unchanged. 18
    // is CONT on Linux.
    r = host(started("set partition_size 2\n") + "signal 9 CONT\n");
    EXPECT_TRUE(has_lines_in_order(r.out, {"rte_lsb_signaljob(9, 18) = -1", "= -1"})) << r.out;
}

// ---- the catalogue and the host's data ----

TEST(LsfPlugin, CatalogueTextsAndHostData)
{
    // The catalogue number, set number and language come from the host's data. The English text is
    // passed along as the default and is replaced before formatting, so a translation must keep
    // the same %d for the count to be filled in.
    proc_result r = host("set qel.cat_id 7\nset qel.set_num 3\nset qel.lang fr\n"
                         "translate Starting %d processes\\n => Lancement de %d processus\\n\n"
                         "set mpi.world 5\nset mpi.port port-9\n" +
                         started("set partition_size 2\n") + "run_debugee 0,1,2 p\n");
    EXPECT_TRUE(has_lines_in_order(
        r.out, {"MPI_Comm_accept(\"port-9\", 0, 0, 5)",
                "txt_catgets(7, 3, 1, \"fr\", \"Starting %d processes\\n\") = \"Lancement de %d "
                "processus\\n\"",
                "uim_printf \"Lancement de 2 processus\\n\""}))
        << r.out;
    // The port passed with -rp must be the one the host accepts on, port-9 in both places.
    // Otherwise the node debuggers would try to connect to a port where nobody is waiting.
    EXPECT_NE(line_starting(r.out, "rte_submit(\" -J vardo.pe \"").find("\"-rp\" \"port-9\""),
              std::string::npos)
        << r.out;
}

// ---- vardorun ----

TEST(LsfPlugin, VardorunPath)
{
    // The directory vardo.exe.d carries the searched-for name inside a path component, which is
    // what the fifth case relies on.
    std::string d = test_dir() + "/vr";
    mkdir(d.c_str(), 0700);
    mkdir((d + "/vardo.exe.d").c_str(), 0700);
    write_file(d + "/vardorun", "#!/bin/false\n", 0755);
    write_file(d + "/vardo.exe.d/vardorun", "#!/bin/false\n", 0755);
    write_file(d + "/my-vardorun", "#!/bin/false\n", 0755);
    struct {
        std::string node;     // the host's node-debugger file name
        std::string vardorun; // the first word submitted, "" when refused
    } cases[] = {
        {d + "/vardo.exe", d + "/vardorun"},
        {d + "/vardo.exe.node", d + "/vardorun"},
        {d + "/my-vardo.exe-64", d + "/my-vardorun"},
        {d + "/nodedebugger", d + "/vardorun"},
        {d + "/vardo.exe.d/vardo.exe", d + "/vardo.exe.d/vardorun"},
        {d + "/nothere/vardo.exe", ""},
    };
    for (const auto &c : cases) {
        // The file name is set after startup, so it is looked up at the program start.
        // VARDO_VARDORUN switches this way of starting on; the other tests leave it out and submit
        // the program directly.
        proc_result r = host(started("set partition_size 1\n") + "set node_program " + c.node +
                                 "\nrun_debugee 0,1,2 /bin/prog\n",
                             {{"VARDO_VARDORUN", "1"}});
        if (c.vardorun.empty()) {
            // Without the executable the start returns 0 before anything is submitted, and the
            // message goes to standard error, not through uim_printf.
            EXPECT_EQ(r.err, "Error: please build and install the \"vardorun\" executable.\n") << c.node;
            EXPECT_TRUE(has_line(r.out, "= 0")) << c.node;
            EXPECT_EQ(line_starting(r.out, "rte_submit(\" -J prog"), "") << c.node;
        } else {
            // vardorun becomes the first word, so the vector counts 2, but the job name still
            // comes from the program, "prog".
            EXPECT_TRUE(has_line(r.out, "rte_submit(\" -J prog \", -1, 2, [\"" + c.vardorun +
                                            "\" \"/bin/prog\"], {0, 1, 2}, {0, 1}, 0x221)"))
                << c.node << "\n" << r.out;
        }
    }
    // A file that is there but cannot be run is no vardorun.
    chmod((d + "/vardorun").c_str(), 0644);
    // The first case passed with this same node program; only the mode of the file has changed
    // since.
    proc_result r = host(started("set partition_size 1\n") + "set node_program " + d +
                             "/vardo.exe\nrun_debugee 0,1,2 /bin/prog\n",
                         {{"VARDO_VARDORUN", "1"}});
    EXPECT_EQ(r.err, "Error: please build and install the \"vardorun\" executable.\n");
}

// ---- what the launch module sees ----

TEST(LsfPlugin, TheLaunchModuleSeesNullStdinAndNoEnclosingJob)
{
    std::string out = test_dir() + "/fd5";
    // The three variables are set for the driver itself, so the "unset" in the records below is
    // the plug-in's doing. Descriptor 5 is opened by the script, and the first fds line records
    // the state before any submission.
    proc_result r = host("open 5 " + out + "\nfds\n" + started("set partition_size 1\n") +
                             "run_pgm 0,5,2 /bin/prog\nfds\n",
                         {{"ZIDUVE_NUMPROC", "8"}, {"ZIDUVE_FLAGS", "-x"}, {"LSF_PM_COMM_RANK", "3"}});
    std::vector<std::string> l = lines_of(r.out);
    std::string before = line_starting(r.out, "fds: ");
    EXPECT_EQ(before.compare(0, 11, "fds: 0:pipe"), 0) << before;
    int seen = 0;
    // The launch module writes one such line per submission, here one for the node debuggers and
    // one for the program. Descriptor 3 is the caller's standard input, kept aside while /dev/null
    // takes its place; 5 is the script's own file and stays open.
    for (const auto &line : l) {
        if (line.rfind("rte_submit sees:", 0) == 0) {
            ++seen;
            EXPECT_EQ(line, "rte_submit sees: ZIDUVE_NUMPROC=unset ZIDUVE_FLAGS=unset "
                            "LSF_PM_COMM_RANK=unset stdin=/dev/null fds=0,1,2,3c,5");
        }
    }
    EXPECT_EQ(seen, 2) << r.out;
    // Afterwards standard input is the caller's again and nothing is left open.
    EXPECT_EQ(l.back(), before) << r.out;
}

TEST(LsfPlugin, StdinClosedOnEntryStaysClosed)
{
    // With descriptor 0 closed there is nothing to keep aside, so no descriptor 3 appears. The
    // launch module still gets /dev/null as its standard input.
    proc_result r = host("close 0\n" + started("set partition_size 1\n") + "run_pgm 0,1,2 /bin/prog\nfds\n");
    EXPECT_TRUE(has_line(r.out, "rte_submit sees: ZIDUVE_NUMPROC=unset ZIDUVE_FLAGS=unset "
                                "LSF_PM_COMM_RANK=unset stdin=/dev/null fds=0,1,2"))
        << r.out;
    std::string after = lines_of(r.out).back();
    // The list begins at descriptor 1, so the /dev/null used during the submissions was closed
    // again and not left behind as the host's standard input.
    EXPECT_EQ(after.compare(0, 7, "fds: 1:"), 0) << after;
}

} // namespace
