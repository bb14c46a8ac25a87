// The files a run reads, checked before anything is loaded: see files.h.
#include "files.h"

#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

#include "main.h"
#include "scan.h"

namespace {

// Identifies files by device and inode, so that different paths or links to one file count as the
// same file. check_run_files goes through the ranks once, recording the identity of each local
// trace file, then compares the clock file and lastly the output with what it recorded. Its
// finding on the clock file stays in s_clock_is_trace, which clock_file_is_trace_file returns, so
// that answer means something only after the check has run.
int s_clock_is_trace = 0;

// A file of this machine by device and inode.
using file_id = std::pair<dev_t, ino_t>;

bool s_same(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int open_input_file(const char *path)
{
    // O_NOCTTY keeps a terminal named as input from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of the rm process that delete_file spawns.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // close may change errno, and callers report the reason of a -1 from it.
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    // The test is on the open descriptor, so the file tested is the one returned even if the path
    // is replaced meanwhile.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return -2;
    }
    return fd;
}

void check_run_files(int n, const std::vector<std::string> &list, const char *listfile)
{
    s_clock_is_trace = 0;
    if (n > (int)list.size())
        n = (int)list.size();
    // gethostname is given one byte less than the array, so the last byte stays zero and a
    // truncated name still ends.
    char name[258] = "";
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = '\0';
    std::string local = name;

    // The trace files of this machine by identity, those of other hosts by
    // host and path; the rank that named each first.
    std::map<file_id, int> local_files;
    std::map<std::pair<std::string, std::string>, int> remote_files;
    std::vector<struct stat> local_stat((size_t)n);
    std::vector<bool> is_local((size_t)n, false);
    for (int i = 0; i < n; i++) {
        std::string host, path;
        if (!entry_split(list[(size_t)i], host, path))
            fail(0, gettext("trace file %s is not of the form host:path"), list[(size_t)i].c_str());
        if (!is_local_host(host, local)) {
            // emplace keeps the earlier entry: if ranks 0 and 2 both name a:/t/x, the second call
            // fails and seen.first->second is 0, the rank to report.
            auto seen = remote_files.emplace(std::make_pair(host, path), i);
            if (!seen.second)
                fail(0, gettext("trace file %s of rank %d is the same file as trace file %s of rank %d"),
                     list[(size_t)i].c_str(), i, list[(size_t)seen.first->second].c_str(),
                     seen.first->second);
            continue;
        }
        int fd = open_input_file(path.c_str());
        if (fd == -1)
            fail(1, gettext("cannot open %s"), path.c_str());
        if (fd == -2)
            fail(0, gettext("trace file %s is not a regular file"), path.c_str());
        struct stat &st = local_stat[(size_t)i];
        int rc = fstat(fd, &st);
        close(fd);
        if (rc != 0)
            fail(1, gettext("fstat error on %s"), path.c_str());
        // Marks local_stat[i] as filled; the output check skips ranks without the mark, whose
        // entry holds no file's identity.
        is_local[(size_t)i] = true;
        auto seen = local_files.emplace(file_id(st.st_dev, st.st_ino), i);
        if (!seen.second)
            fail(0, gettext("trace file %s of rank %d is the same file as trace file %s of rank %d"),
                 list[(size_t)i].c_str(), i, list[(size_t)seen.first->second].c_str(),
                 seen.first->second);
    }

    // The unused clock file of a one-host job counts too, because main may delete it after the
    // run.
    const char *clock = g_clockfilename ? g_clockfilename
                        : !g_unused_clockfile.empty() ? g_unused_clockfile.c_str()
                                                      : nullptr;
    struct stat clock_st;
    bool have_clock = clock && stat(clock, &clock_st) == 0;
    // A match does not end the run; it makes s_usable_clock_file in main refuse the file.
    if (have_clock && local_files.count(file_id(clock_st.st_dev, clock_st.st_ino)))
        s_clock_is_trace = 1;

    // The output: only a file that exists can be one of them. A device is
    // written in place and destroys nothing.
    struct stat out;
    if (!g_outfilename || stat(g_outfilename, &out) != 0 || S_ISCHR(out.st_mode))
        return;
    for (int i = 0; i < n; i++)
        if (is_local[(size_t)i] && s_same(out, local_stat[(size_t)i]))
            fail(0, gettext("output file %s is the same file as trace file %s of rank %d"),
                 g_outfilename, list[(size_t)i].c_str(), i);
    // clock_st is filled only when have_clock is true.
    if (have_clock && s_same(out, clock_st))
        fail(0, gettext("output file %s is the same file as the clock file %s"), g_outfilename,
             clock);
    struct stat st;
    if (listfile && stat(listfile, &st) == 0 && s_same(out, st))
        fail(0, gettext("output file %s is the same file as the list file %s"), g_outfilename,
             listfile);
    if (g_ksyms_file_name && stat(g_ksyms_file_name, &st) == 0 && s_same(out, st))
        fail(0, gettext("output file %s is the same file as the kernel symbol file %s"),
             g_outfilename, g_ksyms_file_name);
}

int clock_file_is_trace_file()
{
    return s_clock_is_trace;
}
