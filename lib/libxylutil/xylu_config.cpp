// Interval configuration files (see xylu_config.h).
//
// Running the user's script is the job, but no script may take the program
// that reads it along: a script can end its process (exit in an
// interpreter it makes, or in a procedure that replaces a command the
// reading calls), never end, or grow until the memory runs out, and Tcl
// answers a failed allocation by a panic that must not return. So each file
// runs in a child process made by fork alone (no exec): the child runs the
// script in an interpreter of its own, as the reading always has, reads the
// arrays back and sends what they define through a pipe; the parent builds
// the value-to-name tables and delivers the definitions. The child never
// touches what the parent holds beyond its own memory (an X connection
// among it), takes none of its signal handlers, and ends with _exit, so no
// exit handler of the parent runs in it.
//
// In the child the interpreter has every standard command but exit, which
// is deleted right after the interpreter is made (deleted, not hidden: a
// hidden command can still be called through "interp invokehidden"), so a
// plain exit is a script error as before. An exit from another interpreter
// ends the child with its status (Tcl's exit procedure is ours: _exit); a
// Tcl panic sends its message and ends the child. The parent stops the
// child at the time limit, and the child's address space may grow by the
// memory limit only.
//
// The reply is one message: a header of the magic "XYLC", its kind and the
// length of its body (two 32-bit words in host order: both ends are this
// process image), then the body. Kinds: 'D' the definitions, 'E' the
// script's error message, 'P' a Tcl panic's message, 'M' a panic on a
// failed allocation (the memory limit reached). The body of 'D' is three lists, each a count
// and its entries: the symtab tables (name; count and triples of input
// phrases; count and pairs of use phrases), the match intervals (name,
// match_thread, start probe, start field, end probe, end field) and the
// intervals (name, match_thread, start probe, end probe). A string is its
// length and its bytes. The other kinds carry one string. The child ends
// as soon as its message is out, so the parent takes the first whole
// message (at most xylu_config_reply_max bytes) as the reply, stops the
// child and reaps it at a later reading (a large child's address space
// takes a while to tear down). A child that closes the pipe without a
// whole message, sends more, is ended by a signal or runs past the time
// limit gives one line naming the file and what happened, and no
// definitions; so does a message that does not decode.
//
// A fork costs what copying the caller's page tables costs, and the
// caller of a large trace is large (tens of ms at ten million events). So a
// caller may start a helper first, while it is small (xylu_config_prepare):
// a process forked from it that waits for paths on a socket, forks the
// child for each from itself and passes the outcome back. A helper that is
// gone or does not answer is stopped, and the files are then run from the
// caller itself.
#include "xylu_config.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tcl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xylu_symtab.h"

// What the child sends for one table, one match interval, one interval.
struct config_symtab {
    std::string name;
    std::vector<std::string> inputs;  // probe, name field, value field: three a phrase
    std::vector<std::string> uses;    // probe, field: two a phrase
};

struct config_interval {
    std::string name;
    int32_t match_thread = 1;
    // start probe, start field, end probe, end field ("" fields for an
    // interval without match fields)
    std::string words[4];
};

struct config_reply {
    std::vector<config_symtab> symtabs;
    std::vector<config_interval> match_intervals;
    std::vector<config_interval> intervals;
};

// What one run of a file came to: the child's whole message, or what
// happened instead (a line without the path).
struct config_outcome {
    bool whole = false;
    std::string message;
    std::string failure;
};

static int s_helper_fd = -1;     // our end of the socket to the helper, or -1
static pid_t s_helper_pid = -1;  // the helper, or -1
static int s_helper_socket = -1;  // in the helper: its end of that socket

// The words of a Tcl list, split by the interpreter and freed with it.
struct tcl_words {
    int count = 0;
    const char **words = nullptr;
    ~tcl_words() { Tcl_Free((char *)words); }
};

static const char s_magic[4] = {'X', 'Y', 'L', 'C'};
static const size_t s_header_size = 12;

static void s_run_file(const char *path, const int *std_fds, config_outcome *out);
static void s_finish(const char *path, const config_outcome &o, xylu_config_callback callback,
                     xylu_tracefile *tf);
static bool s_ask_helper(const char *path, config_outcome *out);
[[noreturn]] static void s_helper(int fd, pid_t parent);
[[noreturn]] static void s_child(const char *path, int reply_fd, pid_t parent);
static void s_child_reset_signals();
static void s_close_inherited(int keep);
static void s_child_limit_memory();
[[noreturn]] static void s_child_exit_proc(ClientData status);
[[noreturn]] static void s_child_panic(const char *format, ...);
[[noreturn]] static void s_child_send(char kind, const std::string &body);
static bool s_split(Tcl_Interp *interp, const char *list, tcl_words *out);
static bool s_element_names(Tcl_Interp *interp, const char *array, tcl_words *out);
static void s_read_symtabs(Tcl_Interp *interp, std::string *out);
static void s_read_intervals(Tcl_Interp *interp, const char *array, int fields, std::string *out);
static void s_put_u32(std::string *out, uint32_t v);
static void s_put_str(std::string *out, const char *s, size_t n);
static bool s_decode(const std::string &body, config_reply *out);
static void s_deliver(const config_reply &r, xylu_config_callback callback, xylu_tracefile *tf);
static bool s_regular_file(const char *path);

void xylu_read_config_file(const char *path, xylu_config_callback callback, xylu_tracefile *tf)
{
    // A fifo or device must not hang the reading: only a regular file runs.
    if (!s_regular_file(path))
        return;
    config_outcome o;
    if (s_helper_fd < 0 || !s_ask_helper(path, &o))
        s_run_file(path, nullptr, &o);
    s_finish(path, o, callback, tf);
}

bool is_no_match_thread(const char *word)
{
    return word && strcmp(word, "no_match_thread") == 0;
}

// ---- the parent -------------------------------------------------------------

static double s_now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// Waits for pid until the deadline; true with *status when it ended.
static bool s_wait_until(pid_t pid, double deadline, int *status)
{
    long pause_ns = 20000;
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
        if (s_now() >= deadline)
            return false;
        struct timespec ts = {0, pause_ns};
        nanosleep(&ts, nullptr);
        if (pause_ns < 2000000)
            pause_ns *= 2;
    }
}

static uint32_t s_get_u32_at(const std::string &s, size_t at)
{
    uint32_t v;
    memcpy(&v, s.data() + at, sizeof v);
    return v;
}

// The reply's message is whole: its header and exactly the body it
// announces.
static bool s_whole(const std::string &got)
{
    return got.size() >= s_header_size && memcmp(got.data(), s_magic, 4) == 0 &&
           s_get_u32_at(got, 8) == got.size() - s_header_size;
}

// Reads what the child sends until its message is whole, the child closes
// the pipe, the reply grows past its bound or the deadline passes.
enum reply_end { REPLY_WHOLE, REPLY_CLOSED, REPLY_TOO_LONG, REPLY_LATE };

// Waits until fd can be read (1), the deadline passes (0) or poll fails
// (-1).
static int s_wait_readable(int fd, double deadline)
{
    for (;;) {
        double left = deadline - s_now();
        if (left <= 0)
            return 0;
        struct pollfd p = {fd, POLLIN, 0};
        int n = poll(&p, 1, (int)(left * 1000) + 1);
        if (n > 0)
            return 1;
        if (n < 0 && errno != EINTR)
            return -1;
        // Interrupted, or woken a little early: the deadline is checked above.
    }
}

static reply_end s_read_reply(int fd, double deadline, std::string *got)
{
    char buf[65536];
    for (;;) {
        int ready = s_wait_readable(fd, deadline);
        if (ready == 0)
            return REPLY_LATE;
        if (ready < 0)
            return REPLY_CLOSED;
        ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (r <= 0)
            return REPLY_CLOSED;
        if (got->size() + (size_t)r > s_header_size + xylu_config_reply_max)
            return REPLY_TOO_LONG;
        got->append(buf, (size_t)r);
        if (s_whole(*got))
            return REPLY_WHOLE;
    }
}

// Children that sent a whole reply and were not yet gone: reaped at later
// readings, so that the caller never waits for a large child's address
// space to be torn down.
static std::vector<pid_t> s_unreaped;

static void s_reap_unreaped()
{
    for (size_t i = 0; i < s_unreaped.size();) {
        int status;
        pid_t r = waitpid(s_unreaped[i], &status, WNOHANG);
        if (r == 0) {
            i++;
            continue;
        }
        s_unreaped[i] = s_unreaped.back();
        s_unreaped.pop_back();
    }
}

static std::string s_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

static std::string s_printf(const char *format, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Forks the child and reads its reply, waiting for the child where no
// whole message came. std_fds, when given, are the standard output and
// error the child writes to.
static void s_run_file(const char *path, const int *std_fds, config_outcome *out)
{
    s_reap_unreaped();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        out->failure = s_printf("cannot run the script: %s", strerror(errno));
        return;
    }
    double deadline = s_now() + xylu_config_time_limit_s;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        out->failure = s_printf("cannot run the script: %s", strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        for (int i = 0; std_fds && i < 2; i++)
            if (std_fds[i] >= 0) {
                dup2(std_fds[i], i + 1);
                if (std_fds[i] > 2)
                    close(std_fds[i]);
            }
        s_child(path, fds[1], parent);
    }
    close(fds[1]);
    std::string &got = out->message;
    reply_end end = s_read_reply(fds[0], deadline, &got);
    close(fds[0]);
    int status = 0;
    if (end == REPLY_WHOLE) {
        // The child ends as soon as its message is out; whatever else it
        // might do is cut short.
        kill(pid, SIGKILL);
        if (waitpid(pid, &status, WNOHANG) != pid)
            s_unreaped.push_back(pid);
        out->whole = true;
        return;
    }
    if (end == REPLY_TOO_LONG || end == REPLY_LATE || !s_wait_until(pid, deadline, &status)) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (end == REPLY_TOO_LONG)
            out->failure = s_printf("the process that ran the script sent a reply of more than %u bytes",
                                    (unsigned)xylu_config_reply_max);
        else
            out->failure = s_printf("the script did not end within %d s and was stopped",
                                    xylu_config_time_limit_s);
    } else if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        out->failure = s_printf("the script was ended by signal %d (%s)", sig, strsignal(sig));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.empty()) {
        out->failure = s_printf("the script ended with exit status %d", WEXITSTATUS(status));
    } else {
        out->failure = "the process that ran the script sent a damaged reply";
    }
    got.clear();
}

// Delivers the definitions of a good reply, or says on standard error what
// happened.
static void s_finish(const char *path, const config_outcome &o, xylu_config_callback callback,
                     xylu_tracefile *tf)
{
    if (!o.whole) {
        fprintf(stderr, "%s: %s\n", path, o.failure.c_str());
        return;
    }
    char kind = (char)s_get_u32_at(o.message, 4);
    std::string body = o.message.substr(s_header_size);
    config_reply reply;
    if (kind == 'D' && s_decode(body, &reply)) {
        s_deliver(reply, callback, tf);
    } else if ((kind == 'E' || kind == 'P' || kind == 'M') && body.size() >= 4 &&
               s_get_u32_at(body, 0) == body.size() - 4) {
        const char *msg = body.c_str() + 4;
        int len = (int)(body.size() - 4);
        if (kind == 'E')
            fprintf(stderr, "%s: %.*s\n", path, len, msg);
        else if (kind == 'M')
            fprintf(stderr, "%s: the script ran out of memory (more than %lld MiB): Tcl: %.*s\n",
                    path, (long long)(xylu_config_memory_limit >> 20), len, msg);
        else
            fprintf(stderr, "%s: Tcl failed while running the script: %.*s\n", path, len, msg);
    } else {
        fprintf(stderr, "%s: the process that ran the script sent a damaged reply\n", path);
    }
}

// ---- the helper -------------------------------------------------------------

static bool s_read_full(int fd, void *buf, size_t n, double deadline)
{
    char *p = static_cast<char *>(buf);
    while (n > 0) {
        if (deadline > 0 && s_wait_readable(fd, deadline) <= 0)
            return false;
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= (size_t)r;
    }
    return true;
}

static bool s_write_full(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t w = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += (size_t)w;
    }
    return true;
}

// A message of one buffer with room for descriptors passed beside it.
static struct msghdr s_message(struct iovec *iov, char *control, size_t control_size)
{
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_iov = iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = control_size;
    return msg;
}

// Sends the request with our standard output and error (the child writes
// to ours, not to those the helper was made with).
static bool s_send_request(int fd, const std::string &request)
{
    int fds[2] = {1, 2};
    char control[CMSG_SPACE(sizeof fds)];
    memset(control, 0, sizeof control);
    struct iovec iov = {const_cast<char *>(request.data()), request.size()};
    struct msghdr msg = s_message(&iov, control, sizeof control);
    struct cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    memcpy(CMSG_DATA(c), fds, sizeof fds);
    ssize_t w;
    do
        w = sendmsg(fd, &msg, MSG_NOSIGNAL);
    while (w < 0 && errno == EINTR);
    if (w < 0)
        return false;
    return (size_t)w == request.size() || s_write_full(fd, request.substr((size_t)w));
}

// Receives the length word of a request and the standard output and error
// that come with it (-1 where none came).
static bool s_receive_request(int fd, uint32_t *len, int std_fds[2])
{
    std_fds[0] = std_fds[1] = -1;
    char control[CMSG_SPACE(2 * sizeof(int))];
    struct iovec iov = {len, sizeof *len};
    struct msghdr msg = s_message(&iov, control, sizeof control);
    ssize_t r;
    do
        r = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    for (struct cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
            c->cmsg_len == CMSG_LEN(2 * sizeof(int)))
            memcpy(std_fds, CMSG_DATA(c), 2 * sizeof(int));
    return (size_t)r == sizeof *len ||
           s_read_full(fd, reinterpret_cast<char *>(len) + r, sizeof *len - (size_t)r, 0);
}

int xylu_config_prepare()
{
    if (s_helper_pid > 0)
        return s_helper_pid;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return -1;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(sv[0]);
        close(sv[1]);
        return -1;
    }
    if (pid == 0) {
        close(sv[0]);
        s_helper(sv[1], parent);
    }
    close(sv[1]);
    s_helper_fd = sv[0];
    s_helper_pid = pid;
    return pid;
}

// The helper is gone or does not answer: it is stopped, and the files are
// run from the caller itself from now on.
static void s_stop_helper()
{
    kill(s_helper_pid, SIGKILL);
    while (waitpid(s_helper_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(s_helper_fd);
    s_helper_fd = -1;
    s_helper_pid = -1;
}

// Asks the helper to run the file. False when the request could not be
// made (the file is then run from here); a helper that took the request
// but gave no answer that reads is stopped, and the file gives what
// happened: it may have run, and running it again could repeat what it
// did.
static bool s_ask_helper(const char *path, config_outcome *out)
{
    // Our standard output and error go with the request; without them
    // this file runs from here.
    if (fcntl(1, F_GETFD) < 0 || fcntl(2, F_GETFD) < 0)
        return false;
    // The helper keeps the working directory it was made in.
    std::string full = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return false;
        full = std::string(cwd) + "/" + path;
    }
    if (full.size() > PATH_MAX)
        return false;
    std::string request;
    s_put_str(&request, full.data(), full.size());
    // Its own limit stops the script; the margin covers the rest.
    double deadline = s_now() + xylu_config_time_limit_s + 5;
    if (!s_send_request(s_helper_fd, request)) {
        s_stop_helper();
        return false;
    }
    uint32_t head[2];
    std::string data;
    if (s_read_full(s_helper_fd, head, sizeof head, deadline) && head[0] <= 1 &&
        head[1] <= s_header_size + xylu_config_reply_max) {
        data.resize(head[1]);
        if (s_read_full(s_helper_fd, data.data(), data.size(), deadline) &&
            (head[0] == 0 || s_whole(data))) {
            out->whole = head[0] == 1;
            (out->whole ? out->message : out->failure) = std::move(data);
            return true;
        }
    }
    s_stop_helper();
    out->whole = false;
    out->failure = "the helper process that runs the scripts ended or did not answer";
    return true;
}

// The helper's loop: a request is a path (its length and its bytes); the
// answer is whether a whole message came (0 or 1), the length of what
// follows and the message or the line of what happened. It ends when the
// caller closes its end or ends.
[[noreturn]] static void s_helper(int fd, pid_t parent)
{
    s_helper_socket = fd;
    s_close_inherited(fd);
    s_child_reset_signals();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    for (;;) {
        uint32_t len;
        int std_fds[2];
        if (!s_receive_request(fd, &len, std_fds) || len == 0 || len > PATH_MAX)
            _exit(0);
        std::string path(len, '\0');
        if (!s_read_full(fd, path.data(), len, 0))
            _exit(0);
        config_outcome o;
        s_run_file(path.c_str(), std_fds, &o);
        for (int f : std_fds)
            if (f >= 0)
                close(f);
        std::string answer;
        const std::string &data = o.whole ? o.message : o.failure;
        s_put_u32(&answer, o.whole ? 1 : 0);
        s_put_u32(&answer, (uint32_t)data.size());
        answer += data;
        if (!s_write_full(fd, answer))
            _exit(0);
    }
}

// Reads one field of a reply; false past its end.
struct reply_cursor {
    const std::string &s;
    size_t at = 0;
    bool u32(uint32_t *v)
    {
        if (s.size() - at < 4)
            return false;
        memcpy(v, s.data() + at, 4);
        at += 4;
        return true;
    }
    bool str(std::string *v)
    {
        uint32_t n;
        if (!u32(&n) || s.size() - at < n)
            return false;
        v->assign(s, at, n);
        at += n;
        return true;
    }
};

// The body of a 'D' reply. Every count is checked against the bytes left
// as it is read, so a damaged count fails at the end of the body and never
// makes room for more than the body holds.
static bool s_decode(const std::string &body, config_reply *out)
{
    reply_cursor c{body};
    uint32_t n;
    if (!c.u32(&n))
        return false;
    for (uint32_t i = 0; i < n; i++) {
        config_symtab t;
        uint32_t k;
        if (!c.str(&t.name) || !c.u32(&k))
            return false;
        for (uint32_t j = 0; j < k; j++)
            for (int w = 0; w < 3; w++)
                if (!c.str(&t.inputs.emplace_back()))
                    return false;
        if (!c.u32(&k))
            return false;
        for (uint32_t j = 0; j < k; j++)
            for (int w = 0; w < 2; w++)
                if (!c.str(&t.uses.emplace_back()))
                    return false;
        out->symtabs.push_back(std::move(t));
    }
    for (int fields : {4, 2}) {
        std::vector<config_interval> &list = fields == 4 ? out->match_intervals : out->intervals;
        if (!c.u32(&n))
            return false;
        for (uint32_t i = 0; i < n; i++) {
            config_interval v;
            uint32_t mt;
            if (!c.str(&v.name) || !c.u32(&mt) || mt > 1)
                return false;
            v.match_thread = (int32_t)mt;
            for (int w = 0; w < fields; w++)
                if (!c.str(&v.words[fields == 4 ? w : w * 2]))
                    return false;
            list.push_back(std::move(v));
        }
    }
    return c.at == body.size();
}

// The tables first (made and filled from tf), then the match intervals and
// the intervals, each in the order the child read them.
static void s_deliver(const config_reply &r, xylu_config_callback callback, xylu_tracefile *tf)
{
    for (const config_symtab &t : r.symtabs) {
        xylu_symtab table(t.name.c_str());
        for (size_t k = 0; k + 2 < t.inputs.size(); k += 3)
            table.add_input_source(t.inputs[k].c_str(), t.inputs[k + 1].c_str(),
                                   t.inputs[k + 2].c_str());
        for (size_t k = 0; k + 1 < t.uses.size(); k += 2)
            table.add_lookup(t.uses[k].c_str(), t.uses[k + 1].c_str());
        if (tf)
            table.populate(tf);
    }
    if (!callback)
        return;
    for (const std::vector<config_interval> *list : {&r.match_intervals, &r.intervals})
        for (const config_interval &v : *list)
            callback(v.name.c_str(), v.words[0].c_str(), v.words[2].c_str(), v.words[1].c_str(),
                     v.words[3].c_str(), v.match_thread);
}

// ---- the child ----------------------------------------------------------------

static int s_reply_fd = -1;

[[noreturn]] static void s_child(const char *path, int reply_fd, pid_t parent)
{
    s_reply_fd = reply_fd;
    s_close_inherited(reply_fd);
    s_child_reset_signals();
    // A child left behind by a parent that ended is stopped with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    s_child_limit_memory();
    Tcl_SetPanicProc(s_child_panic);
    Tcl_FindExecutable(nullptr);
    Tcl_SetExitProc(s_child_exit_proc);
    Tcl_Interp *interp = Tcl_CreateInterp();
    Tcl_DeleteCommand(interp, "exit");
    if (Tcl_EvalFile(interp, path) != TCL_OK) {
        std::string msg;
        s_put_str(&msg, Tcl_GetStringResult(interp), strlen(Tcl_GetStringResult(interp)));
        s_child_send('E', msg);
    }
    std::string body;
    s_read_symtabs(interp, &body);
    s_read_intervals(interp, "match_interval", 4, &body);
    s_read_intervals(interp, "interval", 2, &body);
    s_child_send('D', body);
}

// Of what the caller had open (its display connection, its traces, the
// sockets between the caller and the helper, pipes of commands it runs),
// the child keeps only the standard channels and its own descriptor: a
// script has no business with the others, and a child that held one would
// hide its end from whoever waits for it.
static void s_close_inherited(int keep)
{
    if (keep > 3)
        close_range(3, (unsigned)keep - 1, 0);
    close_range((unsigned)std::max(keep + 1, 3), ~0U, 0);
}

// The parent's handlers (which may remove its files) and blocked signals
// are not the child's.
static void s_child_reset_signals()
{
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The address space the child starts with is the parent's (its loaded
// trace among it, and in a sanitizer build the sanitizer's reservations),
// so the limit is that size plus xylu_config_memory_limit.
static void s_child_limit_memory()
{
    unsigned long long pages = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f) {
        if (fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    rlim_t ceiling = (rlim_t)(pages * (unsigned long long)sysconf(_SC_PAGESIZE)) +
                     (rlim_t)xylu_config_memory_limit;
    struct rlimit lim = {ceiling, ceiling};
    setrlimit(RLIMIT_AS, &lim);
}

[[noreturn]] static void s_child_exit_proc(ClientData status)
{
    // What the script wrote to its standard output goes out as it would at
    // the end of a Tcl program.
    Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
    if (out)
        Tcl_Flush(out);
    _exit((int)(intptr_t)status);
}

// Tcl panics when an allocation fails, among others. The message is sent
// with fixed buffers and plain writes only: there may be no memory left.
[[noreturn]] static void s_child_panic(const char *format, ...)
{
    static char msg[512];
    static char out[s_header_size + 4 + sizeof msg];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(msg, sizeof msg, format, ap);
    va_end(ap);
    uint32_t len = n < 0 ? 0 : (uint32_t)std::min<size_t>((size_t)n, sizeof msg - 1);
    // Tcl's panics on a failed allocation name it ("unable to alloc ...
    // bytes", "alloc: could not allocate ... new objects"); under the
    // child's limit that is the memory running out.
    char kind = strstr(msg, "alloc") ? 'M' : 'P';
    uint32_t body = 4 + len, k = (uint32_t)kind;
    memcpy(out, s_magic, 4);
    memcpy(out + 4, &k, 4);
    memcpy(out + 8, &body, 4);
    memcpy(out + 12, &len, 4);
    memcpy(out + 16, msg, len);
    size_t total = 16 + len, done = 0;
    while (done < total) {
        ssize_t w = write(s_reply_fd, out + done, total - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += (size_t)w;
    }
    _exit(0);
}

[[noreturn]] static void s_child_send(char kind, const std::string &body)
{
    Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
    if (out)
        Tcl_Flush(out);
    std::string msg(s_magic, 4);
    s_put_u32(&msg, (uint32_t)kind);
    s_put_u32(&msg, (uint32_t)body.size());
    msg += body;
    size_t done = 0;
    while (done < msg.size()) {
        ssize_t w = write(s_reply_fd, msg.data() + done, msg.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            _exit(1);
        done += (size_t)w;
    }
    _exit(0);
}

// Every element of symtab: {inputs} {uses}, each a list of phrases.
static void s_read_symtabs(Tcl_Interp *interp, std::string *out)
{
    std::string tables;
    uint32_t count = 0;
    tcl_words names;
    if (s_element_names(interp, "symtab", &names)) {
        for (int i = 0; i < names.count; i++) {
            const char *value = Tcl_GetVar2(interp, "symtab", names.words[i], TCL_GLOBAL_ONLY);
            tcl_words top;
            if (!value || !*value || !s_split(interp, value, &top))
                continue;
            if (top.count != 2) {
                fputs("wrong number of elements in symtab toplevel\n", stderr);
                continue;
            }
            s_put_str(&tables, names.words[i], strlen(names.words[i]));
            for (int part = 0; part < 2; part++) {
                int want = part == 0 ? 3 : 2;
                std::string phrases;
                uint32_t n = 0;
                tcl_words list;
                if (s_split(interp, top.words[part], &list)) {
                    for (int k = 0; k < list.count; k++) {
                        tcl_words phrase;
                        if (!s_split(interp, list.words[k], &phrase))
                            continue;
                        if (phrase.count != want) {
                            fputs(part == 0 ? "wrong number of elements in symtab 'input' phrase\n"
                                            : "wrong number of elements in symtab 'use' phrase\n",
                                  stderr);
                            continue;
                        }
                        for (int w = 0; w < want; w++)
                            s_put_str(&phrases, phrase.words[w], strlen(phrase.words[w]));
                        n++;
                    }
                }
                s_put_u32(&tables, n);
                tables += phrases;
            }
            count++;
        }
    }
    s_put_u32(out, count);
    *out += tables;
}

// Every element of interval (2 words) or match_interval (4 words), after an
// optional leading no_match_thread; other lengths are passed over.
static void s_read_intervals(Tcl_Interp *interp, const char *array, int fields, std::string *out)
{
    std::string entries;
    uint32_t count = 0;
    tcl_words names;
    if (s_element_names(interp, array, &names)) {
        for (int i = 0; i < names.count; i++) {
            const char *value = Tcl_GetVar2(interp, array, names.words[i], TCL_GLOBAL_ONLY);
            tcl_words w;
            if (!value || !*value || !s_split(interp, value, &w))
                continue;
            const char **words = w.words;
            int n = w.count;
            uint32_t match_thread = 1;
            if (n > 0 && is_no_match_thread(words[0])) {
                match_thread = 0;
                words++;
                n--;
            }
            if (n != fields)
                continue;
            s_put_str(&entries, names.words[i], strlen(names.words[i]));
            s_put_u32(&entries, match_thread);
            for (int k = 0; k < fields; k++)
                s_put_str(&entries, words[k], strlen(words[k]));
            count++;
        }
    }
    s_put_u32(out, count);
    *out += entries;
}

// "array names <array>", split. An array the script does not define gives
// no names.
static bool s_element_names(Tcl_Interp *interp, const char *array, tcl_words *out)
{
    std::string cmd = std::string("array names ") + array;
    if (Tcl_EvalEx(interp, cmd.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
        return false;
    // The result is copied first: splitting sets the result on an error.
    std::string result = Tcl_GetStringResult(interp);
    return s_split(interp, result.c_str(), out);
}

static bool s_split(Tcl_Interp *interp, const char *list, tcl_words *out)
{
    Tcl_Free((char *)out->words);
    out->words = nullptr;
    out->count = 0;
    if (Tcl_SplitList(interp, list, &out->count, &out->words) != TCL_OK) {
        out->words = nullptr;
        out->count = 0;
        Tcl_ResetResult(interp);
        return false;
    }
    return true;
}

static void s_put_u32(std::string *out, uint32_t v)
{
    out->append(reinterpret_cast<const char *>(&v), sizeof v);
}

static void s_put_str(std::string *out, const char *s, size_t n)
{
    s_put_u32(out, (uint32_t)n);
    out->append(s, n);
}

// ---- both ---------------------------------------------------------------------

// Opened without blocking and examined: only a regular file is run. A path
// that cannot be read or is of another kind is reported.
static bool s_regular_file(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "%s: couldn't read file: %s\n", path, strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!ok)
        fprintf(stderr, "%s: not a regular file\n", path);
    return ok;
}
