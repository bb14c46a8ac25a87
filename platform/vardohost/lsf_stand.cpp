// The stand-in LSF launch module (libvardolsf_stand.so): rte_submit,
// rte_list_pids and rte_lsb_signaljob, with the runtime glue's
// rte_get_jobid, rte_get_procnum, rte_get_myrank and rte_sperror. Jobs are
// numbered from 1. In "record" mode (the default) a submission is recorded
// and given made-up pids; in "real" mode each process is forked and runs
// the submitted vector with execv, no shell. The submission string is split
// on blanks and read for -q, -J and -n.
//
// Settings: lsf.mode (record|real); lsf.slots (processes a "-n min,max"
// request gets, default 4); lsf.max_procs (start at most this many);
// lsf.fail_submit, lsf.fail_list (fail on request); lsf.job_zero (give job
// number 0); lsf.list_count (the count rte_list_pids gives, array or not);
// lsf.jobid, lsf.myrank (the host's own job and rank); lsf.existing
// ("N:count", a job started outside that can be joined; refused when its
// made-up pids 1000 * N + rank would not fit an int); lsf.tty_mangle
// (a submission turns echo and canonical input off on the controlling
// terminal, as a batch client that prompts might leave it).
#include "launch_common.h"
#include "vardohost.h"

#include "rte_lsf.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps a list of jobs with their names and pids and answers submissions, listings and signals
// from it. rte_submit records what it was given, picks options out of the submission string,
// settles the process count, fills the pids by forking or by arithmetic, and appends the job.
// Later calls find it again through find_job, by number or by name. A failed submission or a
// refused listing leaves its text in g_last_error for rte_sperror, and a successful submission
// clears it.
struct lsf_job {
    long number;
    std::string name;
    std::vector<int> pids;
    bool real;
};

// Holds the jobs by value, so a pointer from find_job is good only until the next job is appended.
std::vector<lsf_job> g_jobs;
long g_next_job = 1;
std::string g_last_error;

// The job named by "lsf.existing", made once; a number whose pids do not
// fit an int is refused with a line in the record.
void add_existing_job()
{
    static bool done = false;
    const char *given = vh_get("lsf.existing");
    if (done || !given)
        return;
    done = true;
    long number = 0, count = 0;
    if (sscanf(given, "%ld:%ld", &number, &count) != 2 || number < 1 || count < 0 || count > 4096)
        return;
    if (!launch_pids_fit(number, count)) {
        vh_record("lsf.existing %s refused: 1000 * %ld + %ld - 1 does not fit an int (the job's pids are "
                  "1000 * number + rank)",
                  vh_quote(given).c_str(), number, count);
        return;
    }
    lsf_job j;
    j.number = number;
    j.real = false;
    for (long r = 0; r < count; ++r)
        j.pids.push_back(static_cast<int>(1000 * number + r));
    g_jobs.push_back(j);
    if (g_next_job <= number)
        g_next_job = number + 1;
}

void mangle_terminal()
{
    // Opened by name because the standard descriptors may be redirected. Without a controlling
    // terminal the open fails and nothing happens.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    termios t;
    if (tcgetattr(fd, &t) == 0) {
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        // The mode belongs to the terminal, not to this descriptor, so it lasts after the close.
        tcsetattr(fd, TCSANOW, &t);
    }
    close(fd);
}

// Names must match exactly, and the earliest job with a name wins. A kind other than number or
// name finds nothing.
lsf_job *find_job(rte_job_id id)
{
    add_existing_job();
    for (auto &j : g_jobs) {
        if (id.kind == RTE_JOB_BY_NUMBER && j.number == id.u.number)
            return &j;
        if (id.kind == RTE_JOB_BY_NAME && id.u.name && j.name == id.u.name)
            return &j;
    }
    return nullptr;
}

std::string job_text(rte_job_id id)
{
    if (id.kind == RTE_JOB_BY_NAME)
        return "{1, " + vh_quote(id.u.name) + "}";
    // Only a job given by name has its pointer read; other kinds are shown by the number in the
    // union.
    return "{" + std::to_string(id.kind) + ", " + std::to_string(id.u.number) + "}";
}

// A "-n" value: "k" or "min,max"; the number of processes it asks for.
long slots_for(const std::string &given)
{
    char *end = nullptr;
    long lo = strtol(given.c_str(), &end, 10);
    // No digits at all, or a negative count, is refused with -1, which rte_submit treats as if no
    // count had been given.
    if (end == given.c_str() || lo < 0)
        return -1;
    if (*end == '\0')
        return lo;
    if (*end != ',')
        return -1;
    const char *hi_text = end + 1;
    long hi = strtol(hi_text, &end, 10);
    if (end == hi_text || *end || hi < lo)
        return -1;
    long slots = vh_get_long("lsf.slots", 4);
    // Fits the slots setting into the range. With 4 slots, "2,8" gives 4, "6,8" gives 6 and "1,3"
    // gives 3.
    return slots < lo ? lo : slots > hi ? hi : slots;
}

// Keeps the text for rte_sperror, records it, and returns the -1 that rte_submit passes on.
long fail(const char *what)
{
    g_last_error = what;
    vh_record("rte_submit = -1 (%s)", what);
    return -1;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) long rte_submit(const char *bsubargs, int np, int argc,
                                                       char **argv, int *fds, rte_job_id job,
                                                       int flags)
{
    std::string fdtext = fds ? "{" + std::to_string(fds[0]) + ", " + std::to_string(fds[1]) +
                                   ", " + std::to_string(fds[2]) + "}"
                             : std::string("null");
    vh_record("rte_submit(%s, %d, %d, %s, %s, %s, 0x%x)", vh_quote(bsubargs).c_str(), np, argc,
              launch_argv_text(argc, argv).c_str(), fdtext.c_str(), job_text(job).c_str(), flags);
    launch_record_context("rte_submit", {"ZIDUVE_NUMPROC", "ZIDUVE_FLAGS", "LSF_PM_COMM_RANK"});
    add_existing_job();

    std::string queue, name, nwant, other;
    std::vector<std::string> words = launch_split(bsubargs);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i];
        if ((w == "-q" || w == "-J" || w == "-n") && i + 1 < words.size()) {
            (w == "-q" ? queue : w == "-J" ? name : nwant) = words[++i];
        } else {
            other += (other.empty() ? "" : " ") + w;
        }
    }
    vh_record("rte_submit options: queue %s, name %s, -n %s, others %s", vh_quote(queue.c_str()).c_str(),
              vh_quote(name.c_str()).c_str(), vh_quote(nwant.c_str()).c_str(),
              vh_quote(other.c_str()).c_str());

    if (vh_get_bool("lsf.tty_mangle", false))
        mangle_terminal();
    if (vh_get_bool("lsf.fail_submit", false))
        return fail("submission refused on request");
    if (argc < 1 || !argv || !argv[0])
        return fail("nothing to run");

    lsf_job *parent = job.kind == RTE_JOB_BY_NUMBER && job.u.number == 0 ? nullptr : find_job(job);
    if (job.kind != RTE_JOB_BY_NUMBER || job.u.number != 0) {
        if (!parent)
            return fail("no such job");
    }
    long count = np;
    if (count < 0 && !nwant.empty())
        count = slots_for(nwant);
    if (count < 0)
        count = parent ? static_cast<long>(parent->pids.size()) : 1;
    long max = vh_get_long("lsf.max_procs", LONG_MAX);
    if (count > max)
        count = max < 0 ? 0 : max;

    lsf_job j;
    j.number = g_next_job;
    j.name = name;
    j.real = strcmp(vh_get("lsf.mode") ? vh_get("lsf.mode") : "record", "real") == 0;
    if (!j.real && !launch_pids_fit(j.number, count)) {
        char why[128];
        snprintf(why, sizeof why, "job number %ld is too large: 1000 * %ld + %ld - 1 does not fit an int",
                 j.number, j.number, count);
        return fail(why);
    }
    g_next_job++;
    for (long r = 0; r < count; ++r) {
        int pid;
        if (j.real) {
            pid = launch_start(argv, fds,
                               {{"LSF_PM_COMM_RANK", std::to_string(r)},
                                {"LSB_JOBID", std::to_string(j.number)}});
            if (pid < 0)
                break;
        } else {
            pid = static_cast<int>(1000 * j.number + r);
        }
        j.pids.push_back(pid);
    }
    long number = j.number;
    vh_record("rte_submit = %ld (%zu processes)", vh_get_bool("lsf.job_zero", false) ? 0 : number,
              j.pids.size());
    g_jobs.push_back(std::move(j));
    g_last_error.clear();
    return vh_get_bool("lsf.job_zero", false) ? 0 : number;
}

__attribute__((visibility("default"))) int rte_list_pids(rte_job_id job, int **pids, int *count)
{
    lsf_job *j = find_job(job);
    // Cleared before the checks, so a failed call leaves null and 0 behind.
    if (pids)
        *pids = nullptr;
    if (count)
        *count = 0;
    if (!j || vh_get_bool("lsf.fail_list", false) || !pids || !count) {
        g_last_error = j ? "listing refused on request" : "no such job";
        vh_record("rte_list_pids(%s) = -1 (%s)", job_text(job).c_str(), g_last_error.c_str());
        return -1;
    }
    int n = static_cast<int>(j->pids.size());
    // At least one element, because malloc(0) may return null and would look like a failure. The
    // array passes to the caller, who releases it with free.
    int *a = static_cast<int *>(malloc(sizeof(int) * (n ? n : 1)));
    if (!a)
        return -1;
    for (int i = 0; i < n; ++i)
        a[i] = j->pids[static_cast<size_t>(i)];
    *pids = a;
    *count = static_cast<int>(vh_get_long("lsf.list_count", n));
    // The loop is bounded by n and not by *count, which the list_count setting can make larger
    // than the array.
    std::string list;
    for (int i = 0; i < n; ++i)
        list += (i ? " " : "") + (j->real ? std::string("pid") : std::to_string(a[i]));
    vh_record("rte_list_pids(%s) = 0 -> %d [%s]", job_text(job).c_str(), *count, list.c_str());
    return 0;
}

__attribute__((visibility("default"))) int rte_lsb_signaljob(long job, int signal)
{
    rte_job_id id = {RTE_JOB_BY_NUMBER, {static_cast<int>(job)}};
    // An id holds an int, so numbers outside 1 to INT_MAX are turned away before the converted
    // value is used.
    lsf_job *j = job > 0 && job <= INT_MAX ? find_job(id) : nullptr;
    int rc = j ? 0 : -1;
    // Made-up pids are never signalled. For real ones a failed kill gives -1, but the rest of the
    // job is still signalled.
    if (j && j->real) {
        for (int pid : j->pids)
            if (pid > 0 && kill(pid, signal) != 0)
                rc = -1;
    }
    vh_record("rte_lsb_signaljob(%ld, %d) = %d", job, signal, rc);
    return rc;
}

__attribute__((visibility("default"))) int rte_get_jobid(int *job)
{
    long v = vh_get_long("lsf.jobid", 0);
    if (job)
        *job = static_cast<int>(v);
    vh_record("rte_get_jobid() = 0 -> %ld", v);
    return 0;
}

__attribute__((visibility("default"))) int rte_get_procnum(int job, int *np)
{
    rte_job_id id = {RTE_JOB_BY_NUMBER, {job}};
    lsf_job *j = find_job(id);
    // A known job reports the processes it really got, which can be fewer than were asked for; the
    // setting answers only for an unknown one.
    long v = j ? static_cast<long>(j->pids.size()) : vh_get_long("lsf.procnum", 1);
    if (np)
        *np = static_cast<int>(v);
    vh_record("rte_get_procnum(%d) = 0 -> %ld", job, v);
    return 0;
}

__attribute__((visibility("default"))) int rte_get_myrank(int *rank)
{
    long v = vh_get_long("lsf.myrank", 0);
    if (rank)
        *rank = static_cast<int>(v);
    vh_record("rte_get_myrank() = 0 -> %ld", v);
    return 0;
}

__attribute__((visibility("default"))) const char *rte_sperror(const char *prefix)
{
    static std::string text;
    vh_record("rte_sperror(%s) = %s", vh_quote(prefix).c_str(),
              vh_quote(g_last_error.c_str()).c_str());
    // Empty text, not null, means no error. Otherwise the static string keeps the result until the
    // next call that has one.
    if (g_last_error.empty())
        return "";
    text = std::string(prefix ? prefix : "") + g_last_error;
    return text.c_str();
}

} // extern "C"
