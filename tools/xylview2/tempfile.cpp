// tempfile.cpp: see tempfile.h. Whatever the handler reads is a fixed
// table of path buffers, changed only with the three signals blocked, so
// the handler never sees a half-written path; it calls only
// async-signal-safe functions.
#include "tempfile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The report file and one print job's file are all there is at once.
const int max_files = 4;
const size_t max_path = 4096;

struct kept_file {
    volatile sig_atomic_t used;
    char path[max_path];
};

kept_file s_files[max_files];
// The process whose files are kept: a process forked from it inherits the
// table and the handlers, but its signals are not the viewer's end.
volatile pid_t s_owner = 0;

const int s_signals[] = {SIGTERM, SIGHUP, SIGINT};

sigset_t s_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : s_signals)
        sigaddset(&set, sig);
    return set;
}

// Holds the three signals off while the table changes.
struct signals_held {
    sigset_t before;
    signals_held()
    {
        sigset_t set = s_signal_set();
        sigprocmask(SIG_BLOCK, &set, &before);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &before, nullptr); }
};

void s_on_signal(int sig)
{
    if (getpid() == s_owner)
        for (kept_file &f : s_files)
            if (f.used)
                unlink(f.path);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is held while its handler runs: raised again and let
    // through, it ends the process as it would have without the handler.
    raise(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

int tempfile_make(std::string &path)
{
    const char *dir = std::getenv("TMPDIR");
    if (!dir || dir[0] != '/')
        dir = "/tmp";
    path = dir;
    if (path.back() != '/')
        path += '/';
    path += "xylviewXXXXXX";
    if (path.size() >= max_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    signals_held held;
    for (kept_file &f : s_files) {
        if (f.used)
            continue;
        std::memcpy(f.path, path.c_str(), path.size() + 1);
        int fd = mkostemp(f.path, O_CLOEXEC);
        if (fd < 0)
            return -1;
        f.used = 1;
        path = f.path;
        return fd;
    }
    errno = EMFILE;
    return -1;
}

void tempfile_remove(const std::string &path)
{
    signals_held held;
    unlink(path.c_str());
    for (kept_file &f : s_files)
        if (f.used && path == f.path)
            f.used = 0;
}

void tempfile_catch_signals()
{
    s_owner = getpid();
    for (int sig : s_signals) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = s_on_signal;
        sa.sa_mask = s_signal_set();
        sigaction(sig, &sa, nullptr);
    }
}
