// The merged file's place on disk and the signals that end a run: see
// outfile.h. The temporary file is known to the signal handlers through a
// fixed buffer and a flag, set while only the main thread runs.
#include "outfile.h"

#include <fcntl.h>
#include <libintl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main.h"

namespace {

// The added part of the temporary name: "." before the output's name and
// ".XXXXXX" after it. A name too long for that gets this one instead.
const char TMP_SHORT_NAME[] = ".xylmerge.XXXXXX";
const size_t TMP_ADDED = 8;

// The temporary file, for the handlers: its path, and whether it is there
// to be removed.
char s_tmp_name[PATH_MAX + 32];
std::atomic<int> s_tmp_live{0};

std::string s_target;
int s_fd = -1;
bool s_device = false;
bool s_opened = false;

pid_t s_owner = 0;
void (*volatile s_signal_cleanup)() = nullptr;

const int k_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                         SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

[[noreturn]] void s_cannot_open(const std::string &path);
void s_failed(const char *what);
void s_block_signals(sigset_t *saved);
void s_on_signal(int sig);

}  // namespace

int outfile_open(const char *path)
{
    if (s_opened)
        return s_fd;
    s_device = false;
    std::string target = path ? path : "";
    if (target.empty()) {
        errno = ENOENT;
        s_cannot_open("\"\"");
    }
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Writing through a symbolic link replaces the file it names.
        if (char *real = realpath(target.c_str(), nullptr)) {
            target = real;
            free(real);
        }
    }
    s_target = target;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            s_cannot_open(path);
        }
        if (S_ISCHR(st.st_mode)) {
            // A device is written where it is: never replaced, never removed.
            int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0)
                s_cannot_open(path);
            s_fd = fd;
            s_device = true;
            s_opened = true;
            return s_fd;
        }
        if (!S_ISREG(st.st_mode)) {
            fail(0, gettext("can't open output file %s: not a regular file or a character device"),
                 path);
        }
        if (access(target.c_str(), W_OK) != 0)
            s_cannot_open(path);
    }

    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    long name_max = pathconf(dir.c_str(), _PC_NAME_MAX);
    if (name_max <= 0)
        name_max = NAME_MAX;
    std::string tmpl = base.size() + TMP_ADDED <= (size_t)name_max
                           ? dir + "/." + base + ".XXXXXX"
                           : dir + "/" + TMP_SHORT_NAME;
    if (tmpl.size() >= sizeof s_tmp_name) {
        errno = ENAMETOOLONG;
        s_cannot_open(path);
    }
    // No handler may see the name half made.
    sigset_t saved;
    s_block_signals(&saved);
    memcpy(s_tmp_name, tmpl.c_str(), tmpl.size() + 1);
    int fd = mkstemp(s_tmp_name);
    int err = errno;
    if (fd >= 0)
        s_tmp_live.store(1);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (fd < 0) {
        errno = err;
        s_cannot_open(path);
    }
    s_fd = fd;
    s_opened = true;
    static bool registered = false;
    if (!registered) {
        atexit(outfile_discard);
        registered = true;
    }
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0)
        s_failed(gettext("can't set the mode of"));
    return s_fd;
}

int outfile_fd()
{
    return s_fd;
}

int outfile_is_device()
{
    return s_device ? 1 : 0;
}

const char *outfile_target()
{
    return s_target.c_str();
}

void outfile_commit()
{
    if (s_fd < 0)
        return;
    if (!s_device && fsync(s_fd) != 0)
        s_failed(gettext("can't write output file"));
    int fd = s_fd;
    s_fd = -1;
    s_opened = false;
    if (close(fd) != 0)
        s_failed(gettext("can't write output file"));
    if (s_device)
        return;
    if (rename(s_tmp_name, s_target.c_str()) != 0)
        s_failed(gettext("can't rename the new output file to"));
    s_tmp_live.store(0);
}

void outfile_discard()
{
    s_opened = false;
    if (s_fd >= 0) {
        close(s_fd);
        s_fd = -1;
    }
    if (s_tmp_live.exchange(0))
        unlink(s_tmp_name);
}

void outfile_catch_signals()
{
    s_owner = getpid();
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = s_on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : k_signals)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : k_signals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
    }
}

void outfile_on_signal(void (*cleanup)())
{
    s_signal_cleanup = cleanup;
}

char *outfile_put_number(char *buf, char *end, long long value)
{
    char digits[24];
    int n = 0;
    unsigned long long v = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do
        digits[n++] = (char)('0' + v % 10);
    while ((v /= 10) != 0);
    if (value < 0 && buf < end)
        *buf++ = '-';
    while (n > 0 && buf < end)
        *buf++ = digits[--n];
    return buf;
}

namespace {

void s_cannot_open(const std::string &path)
{
    fail(1, gettext("%s %s"), gettext("can't open output file"), path.c_str());
}

void s_failed(const char *what)
{
    int saved = errno;
    outfile_discard();
    errno = saved;
    fail(1, gettext("%s %s"), what, g_outfilename);
}

void s_block_signals(sigset_t *saved)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : k_signals)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, saved);
}

// Runs on whichever thread the signal reached, with the other handled
// signals blocked. A child that got the signal before its exec leaves the
// parent's files alone.
void s_on_signal(int sig)
{
    int saved = errno;
    if (getpid() == s_owner) {
        if (void (*cleanup)() = s_signal_cleanup)
            cleanup();
        if (s_tmp_live.exchange(0))
            unlink(s_tmp_name);
    }
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    errno = saved;
}

}  // namespace
