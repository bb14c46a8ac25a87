// The ptrace stop at exec.
//
// vardorun forks a short-lived middle process, which forks the helper and
// exits at once; vardorun reaps the middle process, so the helper is nobody's
// child but init's (or a subreaper's) and the program that replaces vardorun
// has no child it did not make. The helper's pid comes back over a
// close-on-exec pipe; vardorun names it as its permitted tracer (needed under
// Yama's restricted scope), tells it to go, and waits for its word that it
// has seized vardorun with exec reporting. Only then does vardorun exec.
//
// At the exec report the helper sends SIGSTOP, continues the process to that
// signal's delivery and detaches there with the signal, so the process
// enters an ordinary stop, untraced. Detaching at the exec report itself
// would lose the signal. Children are never traced: fork reporting is off.
#include "execstop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void report(int err)
{
    std::fprintf(stderr, "vardorun: cannot arrange the stop at exec: %s\n", std::strerror(err));
}

// Whole reads and writes of a small word over a pipe.
bool write_all(int fd, const void *buf, size_t n)
{
    const char *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool read_all(int fd, void *buf, size_t n)
{
    char *p = static_cast<char *>(buf);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Closes every descriptor of the helper but the two it talks over, so that
// it holds none of the launch system's pipes or terminals open.
void close_others(int keep_a, int keep_b)
{
    int lo = keep_a < keep_b ? keep_a : keep_b;
    int hi = keep_a < keep_b ? keep_b : keep_a;
    if (lo > 0)
        close_range(0, static_cast<unsigned>(lo - 1), 0);
    if (hi > lo + 1)
        close_range(static_cast<unsigned>(lo + 1), static_cast<unsigned>(hi - 1), 0);
    close_range(static_cast<unsigned>(hi + 1), ~0U, 0);
}

// Follows the traced launcher until its exec, then leaves the new program
// stopped and detaches. Returns when the launcher is gone or let go.
void helper_follow(pid_t pid)
{
    bool stopping = false;
    for (;;) {
        int status;
        pid_t w = waitpid(pid, &status, __WALL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return;
        if (!WIFSTOPPED(status))
            continue;
        int sig = WSTOPSIG(status);
        int event = (status >> 16) & 0xffff;
        if (event == PTRACE_EVENT_EXEC) {
            // The program is loaded and has not run its first instruction.
            kill(pid, SIGSTOP);
            stopping = true;
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else if (event == PTRACE_EVENT_STOP) {
            // A group stop of the launcher (a SIGSTOP from outside): keep it
            // stopped as it would be untraced, and hear of its continuation.
            if (sig == SIGSTOP || sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU)
                ptrace(PTRACE_LISTEN, pid, nullptr, nullptr);
            else
                ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else if (event != 0) {
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else if (stopping && sig == SIGSTOP) {
            // The stop's own delivery: let go with it, the process stops.
            ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void *>(static_cast<intptr_t>(SIGSTOP)));
            return;
        } else {
            // Any other signal goes on to the process as it came.
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(static_cast<intptr_t>(sig)));
        }
    }
}

// The helper: waits for the launcher's go, seizes it with exec reporting,
// says how that went, and follows it.
[[noreturn]] void helper_main(pid_t launcher, int go_rd, int word_wr)
{
    close_others(go_rd, word_wr);
    char go;
    if (!read_all(go_rd, &go, 1))
        _exit(0);
    close(go_rd);
    int32_t err = 0;
    if (ptrace(PTRACE_SEIZE, launcher, nullptr,
               reinterpret_cast<void *>(static_cast<intptr_t>(PTRACE_O_TRACEEXEC))) != 0)
        err = errno;
    write_all(word_wr, &err, sizeof err);
    close(word_wr);
    if (err == 0)
        helper_follow(launcher);
    _exit(0);
}

}  // namespace

int execstop_arm()
{
    // to_helper: vardorun's go; from_helper: the helper's pid (from the
    // middle process), then the helper's word.
    int to_helper[2], from_helper[2];
    if (pipe2(to_helper, O_CLOEXEC) != 0) {
        report(errno);
        return -1;
    }
    if (pipe2(from_helper, O_CLOEXEC) != 0) {
        report(errno);
        close(to_helper[0]);
        close(to_helper[1]);
        return -1;
    }
    pid_t launcher = getpid();
    pid_t middle = fork();
    if (middle < 0) {
        report(errno);
        close(to_helper[0]);
        close(to_helper[1]);
        close(from_helper[0]);
        close(from_helper[1]);
        return -1;
    }
    if (middle == 0) {
        close(to_helper[1]);
        close(from_helper[0]);
        pid_t helper = fork();
        if (helper == 0)
            helper_main(launcher, to_helper[0], from_helper[1]);
        int32_t word[2] = {static_cast<int32_t>(helper), helper < 0 ? errno : 0};
        write_all(from_helper[1], word, sizeof word);
        _exit(0);
    }
    close(to_helper[0]);
    close(from_helper[1]);

    int rc = -1;
    int32_t word[2] = {0, 0};
    bool got = read_all(from_helper[0], word, sizeof word);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!got) {
        report(EPIPE);
    } else if (word[0] < 0) {
        report(word[1]);
    } else {
        pid_t helper = word[0];
        // Fails with EINVAL where Yama is absent; the ordinary rules then
        // already let the helper trace us.
        prctl(PR_SET_PTRACER, static_cast<unsigned long>(helper), 0, 0, 0);
        int32_t err = 0;
        if (!write_all(to_helper[1], "g", 1) || !read_all(from_helper[0], &err, sizeof err))
            report(EPIPE);
        else if (err != 0)
            report(err);
        else
            rc = 0;
    }
    close(to_helper[1]);
    close(from_helper[0]);
    return rc;
}
