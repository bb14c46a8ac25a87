// The debugger-host stand-in itself: its host functions and record, the
// MPI accept, and the two stand-in launch systems called directly (loaded
// into this program, which exports the host functions as the driver does).
#include "vardohost.h"

#include "rte_kjm.h"
#include "rte_lsf.h"
#include "vardo_host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

bool recorded(const std::string &line)
{
    for (const auto &l : vh_record_lines())
        if (l == line)
            return true;
    return false;
}

template <typename T> T entry(void *h, const char *name)
{
    // A missing name fails the test without ending it here, because the fatal ASSERT macros need a
    // function that returns void.
    void *p = dlsym(h, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<T>(p);
}

// In a child process: loads the stand-in launch system lib with the
// setting key ("lsf.existing", "kjm.existing") at existing, the record on
// standard error. The process ends with status 2 when it cannot be loaded.
void *load_stand(const char *lib, const char *key, const char *existing)
{
    vh_record_echo(stderr);
    vh_set(key, existing);
    void *h = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        _exit(2);
    return h;
}

// An entry point of a loaded stand-in; the process ends with status 2
// when it is missing.
template <typename T> T stand_entry(void *h, const char *name)
{
    void *p = dlsym(h, name);
    if (!p)
        _exit(2);
    return reinterpret_cast<T>(p);
}

// Lists the pids of job number with "lsf.existing" set to existing; exits
// 0 when the last pid is last_pid, or, with last_pid 0, when the job is not
// there.
void lsf_list_existing(const char *existing, int number, int last_pid)
{
    void *h = load_stand(VARDO_LSF_STAND, "lsf.existing", existing);
    auto list = stand_entry<rte_list_pids_fn>(h, "rte_list_pids");
    int *pids = nullptr, count = 0;
    rte_job_id job = {RTE_JOB_BY_NUMBER, {number}};
    int rc = list(job, &pids, &count);
    _exit((last_pid ? rc == 0 && count > 0 && pids[count - 1] == last_pid : rc == -1) ? 0 : 1);
}

// The same, then submits one process as a new job; exits 0 when the
// submission is refused.
void lsf_submit_after(const char *existing)
{
    void *h = load_stand(VARDO_LSF_STAND, "lsf.existing", existing);
    auto submit = stand_entry<rte_submit_fn>(h, "rte_submit");
    char prog[] = "/bin/prog";
    char *argv[] = {prog, nullptr};
    rte_job_id none = {RTE_JOB_BY_NUMBER, {0}};
    _exit(submit("", 1, 1, argv, nullptr, none, 0) == -1 ? 0 : 1);
}

// Asks for rank of task tid with "kjm.existing" set to existing; exits 0
// when its pid is pid, or, with pid 0, when the task is not there.
void kjm_pid_of_existing(const char *existing, int tid, int rank, int pid)
{
    void *h = load_stand(VARDO_KJM_STAND, "kjm.existing", existing);
    auto to_pid = stand_entry<kjm_tid_to_pid_fn>(h, "JXRTE_tid_to_pid");
    int got = 0;
    int rc = to_pid(tid, rank, &got);
    _exit((pid ? rc == 0 && got == pid : rc == -1) ? 0 : 1);
}

// The same, then spawns one process as a new task; exits 0 when the spawn
// is refused.
void kjm_spawn_after(const char *existing)
{
    void *h = load_stand(VARDO_KJM_STAND, "kjm.existing", existing);
    auto spawn = stand_entry<kjm_spawn_fn>(h, "JXRTE_spawn");
    auto to_pid = stand_entry<kjm_tid_to_pid_fn>(h, "JXRTE_tid_to_pid");
    int pid = 0;
    to_pid(1, 0, &pid);  // makes the existing task
    char prog[] = "/bin/prog";
    char *argv[] = {prog, nullptr};
    _exit(spawn(1, argv, 0) == nullptr ? 0 : 1);
}

TEST(VardoHost, MessagesCatalogueAndSettings)
{
    uim_print_err(511, 3);
    EXPECT_TRUE(recorded("uim_print_err(511) \"3 processes were started, not the number asked for.\""));
    // A msg.<number> setting replaces the catalogue text, and the record shows its newline
    // escaped.
    vh_set("msg.511", "only %d\n");
    uim_print_err(511, 2);
    EXPECT_TRUE(recorded("uim_print_err(511) \"only 2\\n\""));
    // The text "(null)" stands for a message without text: the lookup then gives a null pointer,
    // as it does for the unknown number 999.
    vh_set("msg.511", "(null)");
    EXPECT_EQ(uim_get_msg(511), nullptr);
    uim_print_err(511, 2);
    EXPECT_TRUE(recorded("uim_print_err(511) (no text)"));
    EXPECT_EQ(uim_get_msg(999), nullptr);

    const char *table[] = {"a %d\n", "b %d\n"};
    // Index 1 picks the second table entry although the default passed is the first one's text;
    // the default "c", which is not in the table, comes back unchanged.
    EXPECT_STREQ(txt_catgets(4, 2, table, 1, "de", "a %d\n"), "b %d\n");
    EXPECT_TRUE(recorded("txt_catgets(4, 2, 1, \"de\", \"a %d\\n\") = \"b %d\\n\""));
    EXPECT_STREQ(txt_catgets(4, 2, table, 1, "de", "c"), "c");

    vh_set("mpi.port", "p1");
    vh_set("mpi.world", "12");
    vh_set("mpi.nprocs", "6");
    EXPECT_STREQ(mpi_portname, "p1");
    EXPECT_EQ(mpip_comm_world, 12);
    EXPECT_EQ(mpi_nprocs, 6);
    EXPECT_EQ(mimd_get_partition_size(), -1);
    mimd_set_partition_size(5);
    EXPECT_EQ(mimd_get_partition_size(), 5);
    EXPECT_EQ(vh_get_long("nothing", 7), 7);
    // Trailing letters make the whole value no number, so the fallback 7 is given and not 12.
    vh_set("x", "12y");
    EXPECT_EQ(vh_get_long("x", 7), 7);
}

TEST(VardoHost, RuntimeGlueWithoutALibrary)
{
    EXPECT_EQ(RTE_Init_lib(), -1);
    vh_set("rte.library", "/nonexistent/lib.so");
    EXPECT_EQ(RTE_Init_lib(), -1);
    EXPECT_EQ(RTE_get_libhdl(), nullptr);
    EXPECT_EQ(dlsymf(nullptr, "rte_submit"), nullptr);
    // The setting takes several names separated by spaces and makes those function pointers null;
    // RTE_get_myrank is not listed and stays set.
    vh_set("rte.null", "RTE_sperror RTE_get_jobid");
    EXPECT_EQ(RTE_sperror, nullptr);
    EXPECT_EQ(RTE_get_jobid, nullptr);
    EXPECT_NE(RTE_get_myrank, nullptr);
}

TEST(VardoHost, AcceptWaitsForReportsAndGivesUp)
{
    // Listening starts before the fork, so the child can connect even if the parent has not
    // reached the accept yet: the connection waits in the socket's queue.
    ASSERT_EQ(vh_mpi_listen(), 0);
    std::string port = mpi_portname;
    pid_t child = fork();
    if (child == 0) {
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        memcpy(a.sun_path, port.c_str(), port.size() + 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            _exit(1);
        const char msg[] = "rank 0: hello\n";
        // _exit skips the exit handlers inherited from the parent; one of them removes the port's
        // socket and folder, which the parent still needs.
        _exit(write(fd, msg, sizeof msg - 1) == sizeof msg - 1 ? 0 : 1);
    }
    vh_set("mpi.expect", "1");
    MPI_Comm comm = -1;
    EXPECT_EQ(MPI_Comm_accept(mpi_portname, 0, 0, 91, &comm), MPI_SUCCESS);
    // 77 is the communicator handed back when mpi.newcomm is not set.
    EXPECT_EQ(comm, 77);
    EXPECT_TRUE(recorded("node debugger reported: rank 0: hello"));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    // With a timeout of 0 the deadline has already come at the first check, so the accept gives up
    // without polling and hands back communicator 0.
    vh_set("mpi.timeout", "0");
    EXPECT_EQ(MPI_Comm_accept(mpi_portname, 0, 0, 91, &comm), MPI_ERR_PORT);
    EXPECT_TRUE(recorded("MPI_Comm_accept: 0 of 1 node debuggers reported in"));
    EXPECT_EQ(comm, 0);
    // Another port is no socket of ours: the accept answers as told.
    vh_set("mpi.accept_rc", "3");
    EXPECT_EQ(MPI_Comm_accept("elsewhere", 0, 0, 91, &comm), 3);
}

TEST(VardoHost, LsfLaunchModule)
{
    void *h = dlopen(VARDO_LSF_STAND, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto submit = entry<rte_submit_fn>(h, "rte_submit");
    auto list = entry<rte_list_pids_fn>(h, "rte_list_pids");
    auto signal = entry<rte_signaljob_fn>(h, "rte_lsb_signaljob");
    auto sperror = entry<const char *(*)(const char *)>(h, "rte_sperror");
    char prog[] = "/bin/prog";
    char *argv[] = {prog, nullptr};
    rte_job_id none = {RTE_JOB_BY_NUMBER, {0}};

    vh_set("lsf.slots", "3");
    // The process count is the number of slots held within the -n range: 3 slots fit 2,8 and give
    // 3, while for 5,8 below the minimum wins and gives 5.
    EXPECT_EQ(submit(" -q night -J vardo.pe  -n 2,8 -R x", -1, 1, argv, nullptr, none, 0x200), 1);
    EXPECT_TRUE(recorded("rte_submit options: queue \"night\", name \"vardo.pe\", -n \"2,8\", others \"-R x\""));
    EXPECT_TRUE(recorded("rte_submit = 1 (3 processes)"));
    EXPECT_EQ(submit(" -n 5,8", -1, 1, argv, nullptr, none, 0), 2);
    EXPECT_TRUE(recorded("rte_submit = 2 (5 processes)"));
    // A program start in job 1 gets one process per process of job 1.
    rte_job_id one = {RTE_JOB_BY_NUMBER, {1}};
    EXPECT_EQ(submit(" -J prog ", -1, 1, argv, nullptr, one, 0x221), 3);
    int *pids = nullptr, count = 0;
    EXPECT_EQ(list({RTE_JOB_BY_NUMBER, {3}}, &pids, &count), 0);
    ASSERT_EQ(count, 3);
    // Pids are the job number times 1000 plus the rank, so job 3 has 3000 to 3002.
    EXPECT_EQ(pids[0], 3000);
    EXPECT_EQ(pids[2], 3002);
    free(pids);
    // By name.
    rte_job_id named = {RTE_JOB_BY_NAME, {0}};
    named.u.name = "prog";
    EXPECT_EQ(list(named, &pids, &count), 0);
    EXPECT_EQ(count, 3);
    free(pids);
    // Failures, with the reason.
    EXPECT_EQ(list({RTE_JOB_BY_NUMBER, {9}}, &pids, &count), -1);
    // The failed call sets the pointer to null, so the array freed above is not left in it.
    EXPECT_EQ(pids, nullptr);
    EXPECT_STREQ(sperror("x: "), "x: no such job");
    EXPECT_EQ(submit("", -1, 1, argv, nullptr, {RTE_JOB_BY_NUMBER, {9}}, 0x21), -1);
    EXPECT_EQ(submit("", 2, 0, argv, nullptr, none, 0), -1);
    EXPECT_STREQ(sperror(""), "nothing to run");
    EXPECT_EQ(signal(9, 18), -1);
    EXPECT_EQ(signal(1, 18), 0);
    vh_set("lsf.max_procs", "1");
    // The refused submits took no job number, so this is job 4. The limit of 1 wins over the 4
    // processes asked for.
    EXPECT_EQ(submit("", 4, 1, argv, nullptr, none, 0), 4);
    EXPECT_TRUE(recorded("rte_submit = 4 (1 processes)"));
    dlclose(h);
}

// A job started outside ("lsf.existing N:count") gets the made-up pids
// 1000 * N + rank, so its number is refused, with a line in the record,
// when the last of them does not fit an int; and so is a later job whose
// number (one more than N) is too large for its pids. Each case loads the
// module afresh in a process of its own (the setting is read once).
TEST(VardoHost, LsfJobNumbersWhosePidsDoNotFitAnIntAreRefused)
{
    struct Case {
        const char *existing;
        int number;      // the job asked for
        int last_pid;    // its last pid, 0 when it is refused
        const char *record;
    };
    const Case cases[] = {
        {"2147483:648", 2147483, 2147483647, "rte_list_pids\\(\\{0, 2147483\\}\\) = 0 -> 648 "},
        {"2147483:649", 2147483, 0,
         "lsf.existing \"2147483:649\" refused: 1000 \\* 2147483 \\+ 649 - 1 does not fit an int "
         "\\(the job's pids are 1000 \\* number \\+ rank\\)"},
        {"2147484:0", 2147484, 0, "lsf.existing \"2147484:0\" refused: 1000 \\* 2147484 \\+ 0 - 1 does not fit"},
        {"9223372036854775807:1", 0, 0,
         "lsf.existing \"9223372036854775807:1\" refused: 1000 \\* 9223372036854775807 \\+ 1 - 1 does not fit"},
    };
    for (const Case &c : cases)
        EXPECT_EXIT(lsf_list_existing(c.existing, c.number, c.last_pid), testing::ExitedWithCode(0), c.record)
            << c.existing;
    // The job after 2147483 is 2147484: no pid of it fits an int.
    EXPECT_EXIT(lsf_submit_after("2147483:1"), testing::ExitedWithCode(0),
                "rte_submit = -1 \\(job number 2147484 is too large: 1000 \\* 2147484 \\+ 1 - 1 does not fit "
                "an int\\)");
}

TEST(VardoHost, KjmTaskIdsWhosePidsDoNotFitAnIntAreRefused)
{
    struct Case {
        const char *existing;
        int tid, rank, pid;  // pid 0: the task is refused
        const char *record;
    };
    const Case cases[] = {
        {"2147483:648", 2147483, 647, 2147483647, "JXRTE_tid_to_pid\\(2147483, 647\\) = 0 -> 2147483647"},
        {"2147483:649", 2147483, 0, 0,
         "kjm.existing \"2147483:649\" refused: 1000 \\* 2147483 \\+ 649 - 1 does not fit an int "
         "\\(the task's pids are 1000 \\* tid \\+ rank\\)"},
        {"2147484:1", 2147484, 0, 0, "kjm.existing \"2147484:1\" refused: 1000 \\* 2147484 \\+ 1 - 1 does not fit"},
    };
    for (const Case &c : cases)
        EXPECT_EXIT(kjm_pid_of_existing(c.existing, c.tid, c.rank, c.pid), testing::ExitedWithCode(0), c.record)
            << c.existing;
    // The task after 2147483 is 2147484: no pid of it fits an int.
    EXPECT_EXIT(kjm_spawn_after("2147483:1"), testing::ExitedWithCode(0),
                "JXRTE_spawn = null \\(task id 2147484 is too large: 1000 \\* 2147484 \\+ 1 - 1 does not fit "
                "an int\\)");
}

TEST(VardoHost, KjmRuntime)
{
    void *h = dlopen(VARDO_KJM_STAND, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto spawn = entry<kjm_spawn_fn>(h, "JXRTE_spawn");
    auto tid_of = entry<kjm_task_tid_fn>(h, "jxrte_task_tid");
    auto nprocs = entry<kjm_task_nprocs_fn>(h, "jxrte_task_nprocs");
    auto server_of = entry<kjm_task_server_fn>(h, "jxrte_task_server");
    auto to_pid = entry<kjm_tid_to_pid_fn>(h, "JXRTE_tid_to_pid");
    auto get_server = entry<kjm_getserver_fn>(h, "JXRTE_GetServer");
    auto kill_task = entry<kjm_task_kill_fn>(h, "JXRTE_task_kill");

    // The words are taken by value, which gives spawn writable strings that live until it returns.
    // The count leaves out the ending null pointer.
    auto run = [&](std::vector<std::string> words) {
        std::vector<char *> v;
        for (auto &w : words)
            v.push_back(w.data());
        v.push_back(nullptr);
        return spawn(static_cast<int>(words.size()), v.data(), 0);
    };
    // Options end at the first word that is not one: the first -c names the server, the second
    // belongs to the program.
    _task_t *t = run({"-c", "cl1", "-np", "3", "-p", "p2", "-R", "r", "-n", "-W", "/bin/node", "-c", "x"});
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(recorded("jxrun options: server \"cl1\", np 3, partition \"p2\", resources \"r\", join -1, "
                         "-n, -W; program [\"/bin/node\" \"-c\" \"x\"]"));
    EXPECT_EQ(tid_of(t), 1);
    EXPECT_EQ(nprocs(t), 3);
    EXPECT_STREQ(server_of(t), "cl1");
    int pid = 0;
    // The pid is the task number times 1000 plus the rank; rank 3 is refused below because the
    // task's 3 processes have ranks 0 to 2.
    EXPECT_EQ(to_pid(1, 2, &pid), 0);
    EXPECT_EQ(pid, 1002);
    EXPECT_EQ(to_pid(1, 3, &pid), -1);
    // Inside task 1: as many processes; -np 0 takes the free slots.
    _task_t *p = run({"-j", "1", "-Ys", "/bin/prog"});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nprocs(p), 3);
    // The joined task passes on its process count but not its server: task 1 ran on cl1, this one
    // gets the default.
    EXPECT_STREQ(server_of(p), "kjm0");
    vh_set("kjm.slots", "5");
    EXPECT_EQ(nprocs(run({"-np", "0", "/bin/x"})), 5);
    // Refused vectors.
    EXPECT_EQ(run({"-np", "x", "/bin/x"}), nullptr);
    EXPECT_EQ(run({"-Q", "/bin/x"}), nullptr);
    EXPECT_EQ(run({"-n"}), nullptr);
    EXPECT_EQ(run({"-j", "77", "/bin/x"}), nullptr);
    EXPECT_EQ(run({"-c"}), nullptr);
    // The default server: set, empty (a task without one), long (the
    // buffer is filled without a terminator).
    vh_set("kjm.server", "");
    _task_t *q = run({"/bin/x"});
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(server_of(q), nullptr);
    vh_set("kjm.server", "abcdef");
    char buf[4];
    EXPECT_EQ(get_server(0, buf, 4), 0);
    // The length is given because the four bytes hold no terminator.
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(kill_task("abcdef", 1, 18, 0), 0);
    EXPECT_EQ(kill_task("abcdef", 99, 18, 0), -1);
    dlclose(h);
}

} // namespace
