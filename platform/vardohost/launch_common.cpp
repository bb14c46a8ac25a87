// Recording and process starting shared by the stand-in launch systems.
#include "launch_common.h"

#include "vardohost.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Gives the launch systems a common way to describe a submission in the record and to start a
// process. The recording functions read the process's own state through /proc/self/fd and getenv
// and write it with vh_record, so they must run before the launch they describe. launch_start
// prepares the environment in the parent, forks, and lets the child place its descriptors and run
// the program. No state is kept between calls.
std::string launch_argv_text(int argc, char *const *argv)
{
    std::string out = "[";
    for (int i = 0; argv && i < argc; ++i) {
        if (i)
            out += " ";
        out += vh_quote(argv[i]);
    }
    return out + "]";
}

namespace {

std::string fd_target(int fd)
{
    char link[64], buf[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink does not terminate its result, so a byte is held back for the null added below.
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    if (n < 0)
        return "closed";
    buf[n] = '\0';
    return buf;
}

std::vector<int> open_fds()
{
    std::vector<int> fds;
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return fds;
    int skip = dirfd(d);
    while (dirent *e = readdir(d)) {
        char *end = nullptr;
        long n = strtol(e->d_name, &end, 10);
        // Leaves out "." and "..", the descriptor that this listing itself opened, and those from
        // VH_PRIVATE_FD_FLOOR up. The sort then makes the order steady, since readdir promises
        // none.
        if (*e->d_name && !*end && n != skip && n < VH_PRIVATE_FD_FLOOR)
            fds.push_back(static_cast<int>(n));
    }
    closedir(d);
    std::sort(fds.begin(), fds.end());
    return fds;
}

} // namespace

void launch_record_context(const char *who, const std::vector<const char *> &env_names)
{
    std::string line = std::string(who) + " sees:";
    for (const char *name : env_names) {
        const char *v = getenv(name);
        line += std::string(" ") + name + "=" + (v ? vh_quote(v) : std::string("unset"));
    }
    line += " stdin=" + fd_target(0) + " fds=";
    bool first = true;
    for (int fd : open_fds()) {
        int flags = fcntl(fd, F_GETFD);
        line += (first ? "" : ",") + std::to_string(fd) + (flags >= 0 && (flags & FD_CLOEXEC) ? "c" : "");
        first = false;
    }
    vh_record("%s", line.c_str());
}

void launch_record_std_fds(const char *who)
{
    vh_record("%s descriptors: 0=%s 1=%s 2=%s, %zu open", who, fd_target(0).c_str(),
              fd_target(1).c_str(), fd_target(2).c_str(), open_fds().size());
}

int launch_start(char *const *argv, const int *fds,
                 const std::vector<std::pair<std::string, std::string>> &env)
{
    if (!argv || !argv[0])
        return -1;
    // The child's environment is built before the fork: the child only
    // places descriptors and runs the program.
    std::vector<std::string> entries;
    for (char **e = environ; e && *e; ++e) {
        bool replaced = false;
        // Drops inherited entries that env replaces, so that a name occurs once. The test for "="
        // keeps KJM_TID from also matching a longer name that starts with it.
        for (const auto &kv : env)
            if (strncmp(*e, kv.first.c_str(), kv.first.size()) == 0 && (*e)[kv.first.size()] == '=')
                replaced = true;
        if (!replaced)
            entries.push_back(*e);
    }
    for (const auto &kv : env)
        entries.push_back(kv.first + "=" + kv.second);
    // Pointers are taken only when entries is complete, because adding to it could move the
    // strings.
    std::vector<char *> envp;
    for (auto &s : entries)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    fflush(nullptr);
    pid_t pid = fork();
    // The parent does not wait. A program that cannot be run shows up as exit status 127 of the
    // child, not as -1 here.
    if (pid != 0)
        return pid < 0 ? -1 : static_cast<int>(pid);
    // The child: every wanted descriptor is copied out of the way first,
    // so that descriptors that swap places are not clobbered.
    if (fds) {
        int copies[3];
        for (int i = 0; i < 3; ++i) {
            // Copies land at 10 or above, clear of the targets. With fds {1, 0, 2}, a direct dup2
            // onto 0 would lose the old 0 before it was needed for 1.
            copies[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 10);
            if (copies[i] < 0) {
                dprintf(2, "launch: descriptor %d for %d: %s\n", fds[i], i, strerror(errno));
                _exit(127);
            }
        }
        for (int i = 0; i < 3; ++i) {
            if (dup2(copies[i], i) < 0)
                _exit(127);
            close(copies[i]);
        }
    }
    // Returns only on failure; _exit then ends the child without running the parent's exit
    // handlers.
    execve(argv[0], argv, envp.data());
    dprintf(2, "launch: cannot run %s: %s\n", argv[0], strerror(errno));
    _exit(127);
}

std::vector<std::string> launch_split(const char *text)
{
    std::vector<std::string> words;
    std::string w;
    // The terminator is handled like a blank, so the last word is stored too; runs of blanks yield
    // no empty words, and null yields none at all.
    for (const char *p = text ? text : ""; ; ++p) {
        if (!*p || *p == ' ' || *p == '\t' || *p == '\n') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
            if (!*p)
                break;
        } else {
            w += *p;
        }
    }
    return words;
}

bool launch_pids_fit(long number, long count)
{
    return number >= 0 && count >= 0 && number <= (INT_MAX - (count > 0 ? count - 1 : 0)) / 1000;
}
