// The stand-in KJM cluster runtime (libvardokjm_stand.so): JXRTE_spawn,
// JXRTE_tid_to_pid, JXRTE_GetServer, jxrte_task_tid, jxrte_task_server,
// jxrte_task_nprocs and JXRTE_task_kill, with the runtime glue's
// rte_get_procnum, rte_get_myrank and rte_sperror. A spawn reads the run
// options of jxrun up to the first word that is not one; the rest is the
// program and its arguments. Tasks are numbered from 1. In "record" mode
// (the default) a spawn is recorded and given made-up pids; in "real" mode
// each process is forked and runs the program with execv, no shell,
// inheriting descriptors 0 to 2 as the caller placed them.
//
// Run options: -c SERVER, -np N, -p PARTITION, -R RESOURCES, -j TID (run
// inside task TID), -n, -W, -Ys.
//
// Settings: kjm.mode (record|real); kjm.server (the default server,
// default "kjm0"; may be empty); kjm.slots (processes of "-np 0", default
// 4); kjm.max_procs; kjm.fail_spawn, kjm.fail_pid (fail on request);
// kjm.existing ("T:count", a task started outside that can be joined);
// kjm.myrank.
#include "launch_common.h"
#include "vardohost.h"

#include "rte_kjm.h"

#include <signal.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Keeps a table of tasks that a spawn fills and that later calls look up by task id or by the
// handle the spawn returned. A spawn parses its run options, settles the process count, then
// stores a new task whose pid list is indexed by rank. The pid query and the kill find the task by
// number, while the small accessors read the handle directly. A failed spawn or pid query leaves
// its reason in a shared error text, which rte_sperror reads and the next successful spawn clears.
struct _task_t {
    int tid;
    // False makes jxrte_task_server return null, which a caller can tell apart from a server whose
    // name is empty.
    bool has_server;
    std::string server;
    std::vector<int> pids;
    // True when the pids belong to forked processes. Signals are sent only then, because a made-up
    // pid could match an unrelated process.
    bool real;
};

namespace {

// Handles given to callers point into this table. Each task has its own allocation, so growth of
// the vector does not move it, and no task is ever removed, so a handle stays usable until the
// program ends.
std::vector<std::unique_ptr<_task_t>> g_tasks;
int g_next_tid = 1;
std::string g_last_error;

// Runs at the start of a spawn and of every lookup, so the setting may be made at any time before
// it is first needed. Once a value has been seen it is not read again, even if it was malformed or
// refused.
void add_existing_task()
{
    static bool done = false;
    const char *given = vh_get("kjm.existing");
    if (done || !given)
        return;
    done = true;
    int tid = 0, count = 0;
    if (sscanf(given, "%d:%d", &tid, &count) != 2 || tid < 1 || count < 0 || count > 4096)
        return;
    if (!launch_pids_fit(tid, count)) {
        vh_record("kjm.existing %s refused: 1000 * %d + %d - 1 does not fit an int (the task's pids are "
                  "1000 * tid + rank)",
                  vh_quote(given).c_str(), tid, count);
        return;
    }
    auto t = std::make_unique<_task_t>();
    t->tid = tid;
    const char *server = vh_get("kjm.server");
    // An unset server means the default name and counts as a server; a setting that is present but
    // empty means none.
    t->has_server = !server || *server;
    t->server = server ? server : "kjm0";
    t->real = false;
    for (int r = 0; r < count; ++r)
        t->pids.push_back(1000 * tid + r);
    g_tasks.push_back(std::move(t));
    // Keeps new ids clear of the joined one: "7:3" gives pids 7000 to 7002 and makes the next
    // spawned task 8.
    if (g_next_tid <= tid)
        g_next_tid = tid + 1;
}

_task_t *find_task(int tid)
{
    add_existing_task();
    for (auto &t : g_tasks)
        if (t->tid == tid)
            return t.get();
    return nullptr;
}

std::string default_server()
{
    const char *s = vh_get("kjm.server");
    return s ? s : "kjm0";
}

// Returns null so that each refusal in JXRTE_spawn can be a single return statement. The text is
// copied, so it may come from a local buffer.
_task_t *fail(const char *what)
{
    g_last_error = what;
    vh_record("JXRTE_spawn = null (%s)", what);
    return nullptr;
}

// Accepts a whole decimal word: "12" passes, while "12x" and the empty string do not. A value out
// of range is not refused but comes back as the nearest limit of long.
bool number(const char *text, long &out)
{
    char *end = nullptr;
    out = strtol(text, &end, 10);
    return *text && !*end;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) _task_t *JXRTE_spawn(int argc, char **argv, int flags)
{
    vh_record("JXRTE_spawn(%d, %s, %d)", argc, launch_argv_text(argc, argv).c_str(), flags);
    launch_record_context("JXRTE_spawn", {"KQRUN_FLAGS"});
    launch_record_std_fds("JXRTE_spawn");
    add_existing_task();

    std::string server, partition, resources;
    bool have_server = false, have_np = false, n_flag = false, wrap = false, ys = false;
    long np = -1, join = -1;
    int i = 0;
    // Stops at the first word without a leading dash. In "-np 2 prog -n" that leaves i at 2, so
    // the later -n belongs to the program.
    for (; i < argc && argv[i] && argv[i][0] == '-'; ++i) {
        std::string o = argv[i];
        bool takes = o == "-c" || o == "-np" || o == "-p" || o == "-R" || o == "-j";
        if (takes) {
            if (i + 1 >= argc || !argv[i + 1])
                return fail("an option lacks its value");
            // Steps over the value, so a value that itself starts with a dash is not read as an
            // option.
            const char *v = argv[++i];
            if (o == "-c") {
                server = v;
                have_server = true;
            } else if (o == "-p") {
                partition = v;
            } else if (o == "-R") {
                resources = v;
            } else if (o == "-np") {
                if (!number(v, np) || np < 0)
                    return fail("-np needs a count");
                have_np = true;
            } else if (!number(v, join) || join < 1) {
                return fail("-j needs a task id");
            }
        } else if (o == "-n") {
            n_flag = true;
        } else if (o == "-W") {
            wrap = true;
        } else if (o == "-Ys") {
            ys = true;
        } else {
            return fail("unknown run option");
        }
    }
    // Written before the refusals below, so the record shows the parsed options of a spawn that is
    // then turned down.
    vh_record("jxrun options: server %s, np %ld, partition %s, resources %s, join %ld%s%s%s; "
              "program %s",
              have_server ? vh_quote(server.c_str()).c_str() : "none", have_np ? np : -1L,
              vh_quote(partition.c_str()).c_str(), vh_quote(resources.c_str()).c_str(), join,
              n_flag ? ", -n" : "", wrap ? ", -W" : "", ys ? ", -Ys" : "",
              launch_argv_text(argc - i, argv + i).c_str());

    if (vh_get_bool("kjm.fail_spawn", false))
        return fail("spawn refused on request");
    if (i >= argc || !argv[i])
        return fail("nothing to run");
    _task_t *parent = join > 0 ? find_task(static_cast<int>(join)) : nullptr;
    if (join > 0 && !parent)
        return fail("no such task");

    // "-np 0" takes kjm.slots, and any other -np is used as given. Without -np, a joining spawn
    // matches the size of its parent, so joining "7:3" starts 3 processes, and a plain spawn
    // starts 1. The parent supplies nothing else: the new task gets its own id and server.
    long count = have_np ? (np == 0 ? vh_get_long("kjm.slots", 4) : np)
                         : parent ? static_cast<long>(parent->pids.size()) : 1;
    long max = vh_get_long("kjm.max_procs", LONG_MAX);
    if (count > max)
        count = max < 0 ? 0 : max;

    const char *mode = vh_get("kjm.mode");
    bool real = mode && strcmp(mode, "real") == 0;
    // Made-up pids are 1000 * tid + rank and must fit an int. The test comes before the id is
    // taken, so a refused spawn uses up no task number.
    if (!real && !launch_pids_fit(g_next_tid, count)) {
        char why[128];
        snprintf(why, sizeof why, "task id %d is too large: 1000 * %d + %ld - 1 does not fit an int", g_next_tid,
                 g_next_tid, count);
        return fail(why);
    }
    auto t = std::make_unique<_task_t>();
    t->tid = g_next_tid++;
    std::string def = default_server();
    // An explicit -c counts as a server even when its value is empty, whereas an empty default
    // means none.
    t->has_server = have_server || !def.empty();
    t->server = have_server ? server : def;
    t->real = real;
    for (long r = 0; r < count; ++r) {
        int pid;
        if (t->real) {
            pid = launch_start(argv + i, nullptr,
                               {{"KJM_RANK", std::to_string(r)}, {"KJM_TID", std::to_string(t->tid)}});
            // A failed start ends the loop but not the spawn: the task keeps the processes already
            // started, so its size can be below count.
            if (pid < 0)
                break;
        } else {
            pid = static_cast<int>(1000 * t->tid + r);
        }
        t->pids.push_back(pid);
    }
    vh_record("JXRTE_spawn = task %d (%zu processes, server %s)", t->tid, t->pids.size(),
              t->has_server ? vh_quote(t->server.c_str()).c_str() : "null");
    g_last_error.clear();
    g_tasks.push_back(std::move(t));
    return g_tasks.back().get();
}

__attribute__((visibility("default"))) int JXRTE_tid_to_pid(int tid, int rank, int *pid)
{
    _task_t *t = find_task(tid);
    // The null test on the task must come first, since the rank check reads its pid list. On
    // failure *pid is left untouched.
    if (!t || rank < 0 || static_cast<size_t>(rank) >= t->pids.size() || !pid ||
        vh_get_bool("kjm.fail_pid", false)) {
        g_last_error = !t ? "no such task" : "no pid for that rank";
        vh_record("JXRTE_tid_to_pid(%d, %d) = -1 (%s)", tid, rank, g_last_error.c_str());
        return -1;
    }
    *pid = t->pids[static_cast<size_t>(rank)];
    // Real pids differ from run to run, so the record shows just the word pid for them; made-up
    // ones are printed.
    if (t->real)
        vh_record("JXRTE_tid_to_pid(%d, %d) = 0 -> pid", tid, rank);
    else
        vh_record("JXRTE_tid_to_pid(%d, %d) = 0 -> %d", tid, rank, *pid);
    return 0;
}

// Fills the buffer as strncpy does: a name of size bytes or more is not
// terminated.
__attribute__((visibility("default"))) int JXRTE_GetServer(int which, char *buffer, int size)
{
    std::string s = default_server();
    vh_record("JXRTE_GetServer(%d, %d) = %s", which, size, vh_quote(s.c_str()).c_str());
    if (!buffer || size <= 0)
        return -1;
    // With size 4, "kjm0" fills the whole buffer and leaves no room for a terminator, yet the
    // result is still 0.
    strncpy(buffer, s.c_str(), static_cast<size_t>(size));
    return 0;
}

__attribute__((visibility("default"))) int jxrte_task_tid(_task_t *task)
{
    return task ? task->tid : -1;
}

__attribute__((visibility("default"))) const char *jxrte_task_server(_task_t *task)
{
    return task && task->has_server ? task->server.c_str() : nullptr;
}

__attribute__((visibility("default"))) int jxrte_task_nprocs(_task_t *task)
{
    // The kjm.nprocs setting overrides the true size, so this count can differ from the number of
    // pids held.
    long n = vh_get_long("kjm.nprocs", task ? static_cast<long>(task->pids.size()) : 0);
    return static_cast<int>(n);
}

__attribute__((visibility("default"))) int JXRTE_task_kill(const char *server, int tid, int signal,
                                                           int flags)
{
    // A recorded task accepts any signal with 0 and nothing is sent. For a real task every process
    // is tried even after one fails, and a single failure makes the result -1. The pid > 0 test
    // matters because kill treats zero and negative values as process groups.
    _task_t *t = find_task(tid);
    int rc = t ? 0 : -1;
    if (t && t->real)
        for (int pid : t->pids)
            if (pid > 0 && kill(pid, signal) != 0)
                rc = -1;
    vh_record("JXRTE_task_kill(%s, %d, %d, %d) = %d", vh_quote(server).c_str(), tid, signal, flags,
              rc);
    return rc;
}

__attribute__((visibility("default"))) int rte_get_procnum(int job, int *np)
{
    long v = vh_get_long("kjm.procnum", 1);
    if (np)
        *np = static_cast<int>(v);
    vh_record("rte_get_procnum(%d) = 0 -> %ld", job, v);
    return 0;
}

__attribute__((visibility("default"))) int rte_get_myrank(int *rank)
{
    long v = vh_get_long("kjm.myrank", 0);
    if (rank)
        *rank = static_cast<int>(v);
    vh_record("rte_get_myrank() = 0 -> %ld", v);
    return 0;
}

__attribute__((visibility("default"))) const char *rte_sperror(const char *prefix)
{
    // Static, so the returned pointer outlives the call; the next call that has an error to report
    // overwrites the text.
    static std::string text;
    vh_record("rte_sperror(%s) = %s", vh_quote(prefix).c_str(),
              vh_quote(g_last_error.c_str()).c_str());
    // Without a pending error the prefix is dropped too. With prefix "x: " and "no such task"
    // pending, the result is "x: no such task", and the error stays pending.
    if (g_last_error.empty())
        return "";
    text = std::string(prefix ? prefix : "") + g_last_error;
    return text.c_str();
}

} // extern "C"
