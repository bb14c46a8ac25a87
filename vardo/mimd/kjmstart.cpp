// The KJM job-launch plug-in (libvardokjm.so): starts or joins the task of
// node debuggers through the KJM cluster runtime (argument vectors for its
// run command jxrun), accepts their MPI connection, starts programs under
// vardorun (or plainly) in that task with their standard descriptors
// placed, reports every rank's pid to the host, and signals tasks. The
// runtime's entries are bound by name through the host's runtime glue.
#include "mimd_common.h"

#include "probepoint.h"
#include "rte_kjm.h"
#include "vardo_host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
kjm_spawn_fn KJM_spawn = nullptr;
kjm_tid_to_pid_fn KJM_tid_to_pid = nullptr;
kjm_getserver_fn KJM_GetServer = nullptr;
kjm_task_tid_fn KJM_task_tid = nullptr;
kjm_task_server_fn KJM_task_server = nullptr;
kjm_task_nprocs_fn KJM_task_nprocs = nullptr;
kjm_task_kill_fn KJM_task_kill = nullptr;
}

XYL_PROBEPOINT(pp_node_startup_start,
               "name node_startup_start;slots ;keys startup;file kjmstart;line 265;"
               "vardo%debug entering function node_startup",
               "");
XYL_PROBEPOINT(pp_node_startup_end,
               "name node_startup_end;slots ;keys startup;file kjmstart;line 415;"
               "vardo%debug leaving function node_startup",
               "");

namespace {

int rte_wrapping = 0;
char *rte_now_server = nullptr;
char *rte_partition = nullptr;
char *rte_jxrunargs = nullptr;
_task_t *rte_task = nullptr;
void *library_handle = nullptr;
FILE *farray[10];

// KQRUN_FLAGS as the user had it before the first rte_set_args.
bool kq_remembered = false;
bool kq_user_set = false;
std::string kq_user;

// Line numbers that the host's MPI error check reports for the accepts.
constexpr int accept_line_new = 411;
constexpr int accept_line_join = 545;

// The file-local helpers, defined after the interface.
// The program's standard descriptors, placed for a spawn and given back.
struct placed_fds {
    int kept[3] = {-1, -1, -1};
    bool redirected[3] = {false, false, false};
};

void store(char *&slot, const char *text);
const char *server();
void add_server(mimd_argv &v);
void add_partition(mimd_argv &v);
void keep_task_server(_task_t *task);
void print_spawn(mimd_argv &v);
_task_t *spawn(mimd_argv &v);
void restore_fds(placed_fds &p);
bool place_fds(const int *fds, placed_fds &p);
bool node_startup(const char *node_program);
bool node_startup_attach(const char *node_program, int tid);
long start_program(bool debug, int argc, char **argv, int *fds);
template <typename T> void bind(const char *name, T &slot);

} // namespace

extern "C" {

void rte_init(void)
{
    if (RTE_Init() != 0 || RTE_Init_lib() != 0) {
        fprintf(stderr, "%s", mimd_cat("error initializing RTE\n"));
        exit(1);
    }
    library_handle = RTE_get_libhdl();
    bind(KJM_SPAWN_NAME, KJM_spawn);
    bind(KJM_TID_TO_PID_NAME, KJM_tid_to_pid);
    bind(KJM_GETSERVER_NAME, KJM_GetServer);
    bind(KJM_TASK_TID_NAME, KJM_task_tid);
    bind(KJM_TASK_SERVER_NAME, KJM_task_server);
    bind(KJM_TASK_NPROCS_NAME, KJM_task_nprocs);
    bind(KJM_TASK_KILL_NAME, KJM_task_kill);
}

bool rte_startup(const char *node_program)
{
    // Standard input is /dev/null for the whole start or join.
    mimd_stdin_guard guard;
    mimd_stdin_to_devnull(guard);
    int tid = isde_get_tid_arg();
    bool ok = tid < 0 ? node_startup(node_program) : node_startup_attach(node_program, tid);
    mimd_stdin_restore(guard);
    return ok;
}

long rte_run_debugee(int argc, char **argv, int fds[3])
{
    return start_program(true, argc, argv, fds);
}

long rte_run_pgm(int argc, char **argv, int fds[3])
{
    return start_program(false, argc, argv, fds);
}

void rte_set_args(const char *args)
{
    if (!kq_remembered) {
        const char *v = getenv("KQRUN_FLAGS");
        kq_remembered = true;
        kq_user_set = v != nullptr;
        kq_user = v ? v : "";
    }
    free(rte_jxrunargs);
    rte_jxrunargs = nullptr;
    if (!args || !*args) {
        // The user's own value comes back; without one the variable goes.
        if (kq_user_set)
            setenv("KQRUN_FLAGS", kq_user.c_str(), 1);
        else
            vardo_unsetenv("KQRUN_FLAGS");
        return;
    }
    std::string s = args;
    if (s[0] == '"') {
        s.erase(0, 1);
        if (!s.empty() && s.back() == '"')
            s.pop_back();
    }
    rte_jxrunargs = strdup(s.c_str());
    const char *present = getenv("KQRUN_FLAGS");
    std::string value = present ? present : "";
    if (!value.empty() && !s.empty())
        value += " ";
    value += s;
    setenv("KQRUN_FLAGS", value.c_str(), 1);
}

const char *rte_get_args(void)
{
    return rte_jxrunargs;
}

void rte_set_partition(const char *partition)
{
    store(rte_partition, partition);
}

void rte_set_now_server(const char *server_name)
{
    store(rte_now_server, server_name);
}

void rte_set_wrapping(int wrapping)
{
    rte_wrapping = wrapping;
}

int rte_get_np(int *np)
{
    return RTE_get_procnum ? RTE_get_procnum(0, np) : -1;
}

int rte_get_rank(int *rank)
{
    return RTE_get_myrank ? RTE_get_myrank(rank) : -1;
}

int rte_get_processors(void)
{
    return mpi_nprocs;
}

int rte_signal_task(int task, int signal)
{
    if (task < 1 || !KJM_task_kill)
        return 0;
    bool debug = vardo_debug();
    if (debug)
        fprintf(stderr, "about to call KJM_task_kill on task %d\n", task);
    int rc = KJM_task_kill(server(), task, signal, 0);
    if (debug)
        fprintf(stderr, "back from KJM_task_kill\n");
    return rc;
}

} // extern "C"

namespace {

void store(char *&slot, const char *text)
{
    free(slot);
    slot = mimd_copy_nonempty(text);
}

// The server: the stored one, else the runtime's default, which is then
// stored. Empty when there is none.
const char *server()
{
    if (rte_now_server && *rte_now_server)
        return rte_now_server;
    char buffer[KJM_SERVER_SIZE] = "";
    if (KJM_GetServer)
        KJM_GetServer(0, buffer, KJM_SERVER_SIZE);
    buffer[KJM_SERVER_SIZE - 1] = '\0';
    store(rte_now_server, buffer);
    return rte_now_server ? rte_now_server : "";
}

void add_server(mimd_argv &v)
{
    const char *s = server();
    if (*s) {
        mimd_argv_add(v, "-c");
        mimd_argv_add(v, s);
    }
}

void add_partition(mimd_argv &v)
{
    if (rte_partition && *rte_partition) {
        mimd_argv_add(v, "-p");
        mimd_argv_add(v, rte_partition);
    }
}

// The task's server becomes the stored one; a task without one changes
// nothing.
void keep_task_server(_task_t *task)
{
    const char *s = KJM_task_server ? KJM_task_server(task) : nullptr;
    if (s)
        store(rte_now_server, s);
}

// In debug mode, the vector and KQRUN_FLAGS on standard error.
void print_spawn(mimd_argv &v)
{
    if (!vardo_debug())
        return;
    char **argv = mimd_argv_finish(v);
    fprintf(stderr, "about to call jxrun: ");
    mimd_print_words(mimd_argv_count(v), argv);
    fprintf(stderr, "\n");
    if (const char *flags = getenv("KQRUN_FLAGS"))
        fprintf(stderr, "KQRUN_FLAGS is %s\n", flags);
}

// Hands a vector to jxrun (its debug lines printed already), with the
// /dev/null streams open while the runtime works.
_task_t *spawn(mimd_argv &v)
{
    char **argv = mimd_argv_finish(v);
    int argc = mimd_argv_count(v);
    int opened = 0;
    while (opened < 10 && (farray[opened] = fopen("/dev/null", "re")) != nullptr)
        ++opened;
    _task_t *task = KJM_spawn ? KJM_spawn(argc, argv, 0) : nullptr;
    for (int i = 0; i < opened; ++i) {
        fclose(farray[i]);
        farray[i] = nullptr;
    }
    return task;
}

void restore_fds(placed_fds &p)
{
    for (int d = 0; d < 3; ++d) {
        if (!p.redirected[d])
            continue;
        if (p.kept[d] >= 0) {
            dup2(p.kept[d], d);
            close(p.kept[d]);
        } else {
            close(d); // it was closed before
        }
        p.kept[d] = -1;
        p.redirected[d] = false;
    }
}

// Every descriptor to place is copied first and placed after, so that
// descriptors that swap are not clobbered; all copies are close-on-exec.
// False, with nothing changed, when one cannot be placed.
bool place_fds(const int *fds, placed_fds &p)
{
    if (!fds)
        return true;
    int source[3] = {-1, -1, -1};
    bool ok = true;
    int bad = -1, err = 0;
    for (int d = 0; d < 3 && ok; ++d) {
        if (fds[d] == d)
            continue;
        source[d] = fcntl(fds[d], F_DUPFD_CLOEXEC, 10);
        if (source[d] < 0) {
            ok = false;
            bad = d;
            err = errno;
            break;
        }
        p.kept[d] = fcntl(d, F_DUPFD_CLOEXEC, 10);
        if (p.kept[d] < 0 && errno != EBADF) { // EBADF: d is closed now
            ok = false;
            bad = d;
            err = errno;
            close(source[d]);
            source[d] = -1;
            break;
        }
    }
    if (ok) {
        for (int d = 0; d < 3; ++d) {
            if (source[d] < 0)
                continue;
            p.redirected[d] = true;
            if (dup2(source[d], d) < 0) {
                ok = false;
                bad = d;
                err = errno;
                break;
            }
        }
    }
    for (int d = 0; d < 3; ++d)
        if (source[d] >= 0)
            close(source[d]);
    if (!ok) {
        restore_fds(p);
        for (int d = 0; d < 3; ++d)
            if (p.kept[d] >= 0)
                close(p.kept[d]);
        uim_printf(mimd_cat("Cannot give the program descriptor %d as its descriptor %d: %s\n"),
                   fds[bad], bad, strerror(err));
    }
    return ok;
}

bool node_startup(const char *node_program)
{
    XYL_PP_FIRE(pp_node_startup_start);
    int wrapping = rte_wrapping;
    int n = mimd_get_partition_size();
    mimd_argv v;
    add_server(v);
    if (n >= 0) {
        mimd_argv_add(v, "-np");
        mimd_argv_add(v, std::to_string(n).c_str());
    }
    add_partition(v);
    if (is_64bit_host()) {
        mimd_argv_add(v, "-R");
        mimd_argv_add(v, "os_arch_kernel=hix4u");
    }
    mimd_argv_add(v, "-n");
    if (wrapping && n != 0)
        mimd_argv_add(v, "-W");
    mimd_argv_add(v, node_program);
    mimd_argv_add(v, "-kjm");
    mimd_node_options(v);

    print_spawn(v);
    _task_t *task = spawn(v);
    if (!task) {
        mimd_jxerror(VARDO_ERR_SUBMIT);
        return false;
    }
    mimd_set_nvardos_started(true);
    if (vardo_debug())
        uim_printf("Task id of node vardo is %ld\n", static_cast<long>(KJM_task_tid(task)));
    int count = KJM_task_nprocs(task);
    const char *task_server = KJM_task_server(task);
    keep_task_server(task);
    rte_task = task;
    mimd_set_partition_size(count);
    if (n > 0 && n != count) {
        if (task_server && *task_server)
            uim_print_err(VARDO_ERR_NPROCS_SERVER, count, task_server);
        else
            uim_print_err(VARDO_ERR_NPROCS, count);
    }
    if (n == 0 && count <= 0) {
        uim_print_err(VARDO_ERR_NOPROCS, 0);
        mimd_set_nvardos_started(false);
        return false;
    }
    mimd_accept("kjmstart", accept_line_new, nullptr);
    XYL_PP_FIRE(pp_node_startup_end);
    return true;
}

bool node_startup_attach(const char *node_program, int tid)
{
    mimd_argv v;
    mimd_argv_add(v, "-j");
    mimd_argv_add(v, std::to_string(tid).c_str());
    mimd_argv_add(v, "-n");
    mimd_argv_add(v, "-Ys");
    mimd_argv_add(v, node_program);
    add_server(v);
    add_partition(v);
    mimd_argv_add(v, "-kjm");
    mimd_node_options(v);

    print_spawn(v);
    _task_t *task = spawn(v);
    if (!task) {
        mimd_jxerror(VARDO_ERR_SUBMIT);
        return false;
    }
    mimd_set_nvardos_started(true);
    isde_set_attached(true);
    int count = KJM_task_nprocs(task);
    keep_task_server(task);
    rte_task = task;
    mimd_set_partition_size(count);
    for (int i = 0; i < count; ++i) {
        int pid = 0;
        if (KJM_tid_to_pid(tid, i, &pid) < 0) {
            mimd_jxerror(VARDO_ERR_LISTPIDS);
            return false;
        }
        mimd_set_debugee_pid(i, pid, count);
    }
    mimd_accept("kjmstart", accept_line_join, nullptr);
    return true;
}

// A program start: the vector, the descriptors placed around the spawn,
// every rank's pid reported. The task's tid, or 0.
long start_program(bool debug, int argc, char **argv, int *fds)
{
    if (!rte_task) {
        uim_printf(mimd_cat("No node debuggers have been started: the program cannot be started.\n"));
        return 0;
    }
    if (argc < 1 || !argv || !argv[0]) {
        uim_printf(mimd_cat("No program to start.\n"));
        return 0;
    }
    std::string vardorun;
    if (debug) {
        vardorun = mimd_vardorun_path("vardo.exe.node");
        if (vardorun.empty())
            return 0;
    }
    mimd_argv v;
    mimd_argv_add(v, "-j");
    mimd_argv_add(v, std::to_string(KJM_task_tid(rte_task)).c_str());
    mimd_argv_add(v, "-Ys");
    if (!debug)
        mimd_argv_add(v, "-n");
    add_server(v);
    add_partition(v);
    if (debug)
        mimd_argv_add(v, vardorun.c_str());
    for (int i = 0; i < argc; ++i)
        mimd_argv_add(v, argv[i]);

    // The debug lines go to the caller's standard error, before the
    // program's descriptors are placed.
    print_spawn(v);
    placed_fds placed;
    if (!place_fds(fds, placed))
        return 0;
    _task_t *task = spawn(v);
    restore_fds(placed);
    if (!task) {
        mimd_jxerror(VARDO_ERR_SUBMIT);
        return 0;
    }
    int count = KJM_task_nprocs(task);
    int tid = KJM_task_tid(task);
    for (int k = 0; k < count; ++k) {
        int pid = 0;
        if (KJM_tid_to_pid(tid, k, &pid) < 0) {
            mimd_jxerror(VARDO_ERR_LISTPIDS);
            return 0;
        }
        mimd_set_debugee_pid(k, pid, count);
    }
    return tid;
}

template <typename T> void bind(const char *name, T &slot)
{
    dlerror();
    void *p = dlsymf(library_handle, name);
    if (!p) {
        const char *e = dlerror();
        fprintf(stderr, mimd_cat("dlsym: %s \n"), e ? e : mimd_cat("Reason unknown."));
        exit(1);
    }
    slot = reinterpret_cast<T>(p);
}

} // namespace
