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

// How often a running command is looked at for its end.
const int wait_step_ms = 20;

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

// Reads what the pipe fd (non-blocking) holds now into out, up to
// max_output (the rest is dropped). False once the pipe has ended.
bool s_take_output(int fd, std::string &out)
{
    for (;;) {
        char buf[4096];
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        if (got == 0)
            return false;
        if (out.size() < max_output)
            out.append(buf, std::min((size_t)got, max_output - out.size()));
    }
}

} // namespace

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
    // The command leads a process group of its own, so that a command that
    // has to be ended is ended with every process it started.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, command, &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::string("cannot run ") + command + ": " + std::strerror(rc);
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    // The command's own end is what is waited for: a process it started
    // may hold the pipe open long after it. Its output is taken in while
    // it runs (so that it never blocks on a full pipe) and once more when
    // it has ended, without waiting for the pipe's end.
    std::string out;
    bool open_pipe = true;
    bool ended = false;
    int status = 0;
    long deadline = s_now_ms() + timeout_seconds * 1000L;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            ended = true;
            break;
        }
        long left = deadline - s_now_ms();
        if (left <= 0)
            break;
        int wait_ms = (int)(left < wait_step_ms ? left : wait_step_ms);
        if (open_pipe) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, wait_ms) > 0)
                open_pipe = s_take_output(fds[0], out);
        } else {
            poll(nullptr, 0, wait_ms);
        }
    }
    if (ended && open_pipe)
        s_take_output(fds[0], out);
    close(fds[0]);
    if (!ended) {
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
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
