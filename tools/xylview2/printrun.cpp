// printrun.cpp: the print command of the print dialogs, started with
// posix_spawn and an argument vector; its output comes through a pipe.
#include "printrun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Creates the temporary file for a print job and runs the print command on a file, as two separate
// steps that share no state. A run builds the argument vector, spawns the child with its output on
// a pipe, reads until end of file or a deadline, reaps the child and returns a string. Failure and
// success come back the same way, so a caller can tell them apart only by the text. Nothing here
// deletes the temporary file.
extern char **environ;

namespace {

// More output than fits a message line is of no use; the rest is read and
// dropped so that the command never blocks on a full pipe.
const size_t max_output = 64 * 1024;

// Monotonic time, so that setting the system clock neither shortens nor stretches the deadline in
// printrun_run.
long s_now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

std::string s_status_text(const char *command, int status)
{
    char buf[64];
    if (WIFSIGNALED(status))
        std::snprintf(buf, sizeof buf, "(signal %d)", WTERMSIG(status));
    else
        std::snprintf(buf, sizeof buf, "(exit status %d)", WEXITSTATUS(status));
    return std::string(command) + " printed nothing " + buf;
}

} // namespace

int printrun_make_temp(std::string &path)
{
    const char *dir = std::getenv("TMPDIR");
    if (!dir || dir[0] != '/')
        dir = "/tmp";
    std::string templ = dir;
    if (templ.back() != '/')
        templ += '/';
    templ += "xylviewXXXXXX";
    // mkostemp replaces the six X characters in place, so it needs a writable, null-terminated
    // copy of the template.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        path.clear();
        return -1;
    }
    path = name.data();
    return fd;
}

std::string printrun_run(const char *command, const char *printer, const char *file,
                         int timeout_seconds)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(command));
    if (printer && *printer) {
        argv.push_back(const_cast<char *>("-d"));
        argv.push_back(const_cast<char *>(printer));
    }
    argv.push_back(const_cast<char *>(file));
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::string("cannot run ") + command + ": " + std::strerror(errno);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    // Whatever the viewer has open (the display connection, files of
    // libraries that set no close-on-exec) stays out of the command.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, command, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write end: while it stays open, read never reports end of file,
    // even after the child has gone.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        // posix_spawn returns its error number instead of setting errno, hence rc here and errno
        // for pipe2 above.
        return std::string("cannot run ") + command + ": " + std::strerror(rc);
    }

    std::string out;
    bool timed_out = false;
    long deadline = s_now_ms() + timeout_seconds * 1000L;
    for (;;) {
        long left = deadline - s_now_ms();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // The cap keeps the cast within int; a longer wait simply goes round the loop again.
        int n = poll(&p, 1, (int)(left > 1000000 ? 1000000 : left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            continue;
        char buf[4096];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Takes only what still fits: with 65000 bytes held, a 4096-byte read adds 536 and reaches
        // the 65536 limit.
        if (out.size() < max_output)
            out.append(buf, std::min((size_t)got, max_output - out.size()));
    }
    close(fds[0]);
    if (timed_out)
        kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child so that no zombie stays behind, retrying when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out) {
        char buf[128];
        std::snprintf(buf, sizeof buf, " had not ended after %d seconds and was stopped",
                      timeout_seconds);
        return std::string(command) + buf;
    }
    if (out.empty())
        return s_status_text(command, status);
    for (char &c : out)
        if (c == '\n')
            c = ' ';
    return out;
}
