// vardohost: the debugger-host driver. Loads a job-launch plug-in with
// RTLD_NOW (the host functions it imports are this program's own, exported)
// and runs a script of calls, one a line, from a file or standard input;
// the record of every host call is printed as it happens, each command as
// "> command" and each result as "= value".
//
//   vardohost PLUGIN [SCRIPT]
//
// Commands: init; startup [PATH]; run_debugee FDS PROGRAM [ARG...];
// run_pgm FDS PROGRAM [ARG...] (FDS "0,1,2" or "-" for none); signal TASK
// SIGNAL (TASK "last": the last job started); set_args [TEXT];
// set_args_null; get_args; set_partition [TEXT]; set_now_server [TEXT];
// set_wrapping N; get_np; get_rank; get_processors; set NAME [VALUE];
// unset NAME; env NAME [VALUE]; unenv NAME; listen; open FD PATH; close FD;
// fds; tty; wait_stopped [SECONDS]; wait [SECONDS]; call FUNCTION (a
// function of the plug-in without arguments); translate TEXT =>
// TRANSLATION (adds to the message catalogue). Lines starting with '#' and
// blank lines are skipped.
#include "vardohost.h"

#include "rte_plugin.h"
#include "vardo_host.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct plugin {
    void (*init)();
    bool (*startup)(const char *);
    long (*run_debugee)(int, char **, int *);
    long (*run_pgm)(int, char **, int *);
    void (*set_args)(const char *);
    const char *(*get_args)();
    void (*set_partition)(const char *);
    void (*set_now_server)(const char *);
    void (*set_wrapping)(int);
    int (*get_np)(int *);
    int (*get_rank)(int *);
    int (*get_processors)();
    int (*signal_task)(int, int);
};

// The driver's output and the record: a copy of standard output at a high
// descriptor (VH_PRIVATE_FD_FLOOR and above), so that what the plug-in does
// to descriptors 0 to 2 around a launch does not take the record with it.
FILE *g_out = stdout;

plugin g_plugin;
void *g_handle = nullptr;
long g_last = 0;
std::vector<std::string> g_catalogue;
std::vector<const char *> g_catalogue_ptrs;

template <typename T> bool bind(void *h, const char *name, T &fn)
{
    void *p = dlsym(h, name);
    if (!p) {
        fprintf(stderr, "vardohost: plug-in lacks %s\n", name);
        return false;
    }
    fn = reinterpret_cast<T>(p);
    return true;
}

bool load(const char *path)
{
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        fprintf(stderr, "vardohost: cannot load %s: %s\n", path, e ? e : "unknown error");
        return false;
    }
    g_handle = h;
    plugin &p = g_plugin;
    return bind(h, "rte_init", p.init) && bind(h, "rte_startup", p.startup) &&
           bind(h, "rte_run_debugee", p.run_debugee) && bind(h, "rte_run_pgm", p.run_pgm) &&
           bind(h, "rte_set_args", p.set_args) && bind(h, "rte_get_args", p.get_args) &&
           bind(h, "rte_set_partition", p.set_partition) &&
           bind(h, "rte_set_now_server", p.set_now_server) &&
           bind(h, "rte_set_wrapping", p.set_wrapping) && bind(h, "rte_get_np", p.get_np) &&
           bind(h, "rte_get_rank", p.get_rank) && bind(h, "rte_get_processors", p.get_processors) &&
           bind(h, "rte_signal_task", p.signal_task);
}

std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t')
            ++j;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool parse_int(const std::string &s, long &out)
{
    char *end = nullptr;
    errno = 0;
    out = strtol(s.c_str(), &end, 0);
    return !s.empty() && !errno && !*end;
}

int signal_number(const std::string &s)
{
    static const std::map<std::string, int> names = {
        {"CONT", SIGCONT}, {"KILL", SIGKILL}, {"TERM", SIGTERM}, {"STOP", SIGSTOP},
        {"USR1", SIGUSR1}, {"INT", SIGINT},   {"HUP", SIGHUP}};
    std::string n = s.rfind("SIG", 0) == 0 ? s.substr(3) : s;
    auto it = names.find(n);
    long v;
    if (it != names.end())
        return it->second;
    return parse_int(s, v) ? static_cast<int>(v) : -1;
}

std::string open_fd_list()
{
    std::vector<int> fds;
    if (DIR *d = opendir("/proc/self/fd")) {
        int skip = dirfd(d);
        while (dirent *e = readdir(d)) {
            char *end = nullptr;
            long n = strtol(e->d_name, &end, 10);
            if (*e->d_name && !*end && n != skip && n < VH_PRIVATE_FD_FLOOR)
                fds.push_back(static_cast<int>(n));
        }
        closedir(d);
    }
    std::sort(fds.begin(), fds.end());
    std::string out;
    for (int fd : fds) {
        char link[64], buf[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, buf, sizeof buf - 1);
        buf[n < 0 ? 0 : n] = '\0';
        out += (out.empty() ? "" : " ") + std::to_string(fd) + ":" + buf;
    }
    return out;
}

long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// The state letter of a process from /proc/PID/stat, or 0.
char process_state(int pid)
{
    char path[64], buf[512];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    const char *p = strrchr(buf, ')');
    return p && p[1] == ' ' ? p[2] : 0;
}

// Whether a process is in an ordinary stop: state T and no tracer (a
// launcher that stops its program at exec may trace it for a moment).
bool stopped_untraced(int pid)
{
    if (process_state(pid) != 'T')
        return false;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return false;
    char line[256];
    bool untraced = false;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "TracerPid:", 10) == 0)
            untraced = atoi(line + 10) == 0;
    fclose(f);
    return untraced;
}

void wait_stopped(long seconds)
{
    long deadline = now_ms() + 1000 * seconds;
    const std::vector<int> &pids = vh_debugee_pids();
    for (;;) {
        size_t stopped = 0;
        for (int pid : pids) {
            if (pid > 0 && stopped_untraced(pid))
                ++stopped;
        }
        if (stopped == pids.size() && !pids.empty()) {
            fprintf(g_out, "stopped: %zu of %zu\n", stopped, pids.size());
            return;
        }
        if (now_ms() > deadline) {
            fprintf(g_out, "not stopped: %zu of %zu\n", stopped, pids.size());
            return;
        }
        usleep(10000);
    }
}

void wait_children(long seconds)
{
    long deadline = now_ms() + 1000 * seconds;
    std::map<std::string, int> outcomes;
    for (;;) {
        int status;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid < 0)
            break;
        if (pid == 0) {
            if (now_ms() > deadline) {
                outcomes["still running"]++;
                break;
            }
            usleep(10000);
            continue;
        }
        std::string what = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                             : "signal " + std::to_string(WTERMSIG(status));
        outcomes[what]++;
    }
    std::string line = "children:";
    for (const auto &kv : outcomes)
        line += " " + std::to_string(kv.second) + " " + kv.first + ";";
    fprintf(g_out, "%s\n", outcomes.empty() ? "children: none" : line.c_str());
}

// The rest of a line after its command word (one blank skipped).
std::string rest_of(const std::string &line, const std::string &cmd)
{
    return line.size() > cmd.size() + 1 ? line.substr(cmd.size() + 1) : "";
}

long run_program(bool debug, const std::vector<std::string> &w)
{
    if (w.size() < 2) {
        fprintf(g_out, "usage: %s FDS PROGRAM [ARG...]\n", w[0].c_str());
        return 0;
    }
    int fds[3] = {0, 1, 2};
    int *fdp = fds;
    if (w[1] == "-") {
        fdp = nullptr;
    } else if (sscanf(w[1].c_str(), "%d,%d,%d", &fds[0], &fds[1], &fds[2]) != 3) {
        fprintf(g_out, "bad descriptors %s\n", w[1].c_str());
        return 0;
    }
    std::vector<std::string> args(w.begin() + 2, w.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    return debug ? g_plugin.run_debugee(argc, argv.data(), fdp)
                 : g_plugin.run_pgm(argc, argv.data(), fdp);
}

void run_line(const std::string &line)
{
    std::vector<std::string> w = split(line);
    if (w.empty() || w[0][0] == '#')
        return;
    fprintf(g_out, "> %s\n", line.c_str());
    fflush(g_out);
    const std::string &c = w[0];
    long n;
    if (c == "init") {
        g_plugin.init();
    } else if (c == "startup") {
        const char *path = w.size() > 1 ? w[1].c_str() : vh_get("node_program");
        fprintf(g_out, "= %s\n", g_plugin.startup(path ? path : "vardo.exe") ? "true" : "false");
    } else if (c == "run_debugee" || c == "run_pgm") {
        g_last = run_program(c == "run_debugee", w);
        fprintf(g_out, "= %ld\n", g_last);
    } else if (c == "signal" && w.size() == 3) {
        long task = w[1] == "last" ? g_last : (parse_int(w[1], n) ? n : -1);
        fprintf(g_out, "= %d\n", g_plugin.signal_task(static_cast<int>(task), signal_number(w[2])));
    } else if (c == "set_args") {
        g_plugin.set_args(rest_of(line, c).c_str());
    } else if (c == "set_args_null") {
        g_plugin.set_args(nullptr);
    } else if (c == "get_args") {
        fprintf(g_out, "= %s\n", vh_quote(g_plugin.get_args()).c_str());
    } else if (c == "set_partition") {
        g_plugin.set_partition(rest_of(line, c).c_str());
    } else if (c == "set_now_server") {
        g_plugin.set_now_server(rest_of(line, c).c_str());
    } else if (c == "set_wrapping" && w.size() == 2 && parse_int(w[1], n)) {
        g_plugin.set_wrapping(static_cast<int>(n));
    } else if (c == "get_np" || c == "get_rank") {
        int v = -12345;
        int rc = c == "get_np" ? g_plugin.get_np(&v) : g_plugin.get_rank(&v);
        fprintf(g_out, "= %d -> %d\n", rc, v);
    } else if (c == "get_processors") {
        fprintf(g_out, "= %d\n", g_plugin.get_processors());
    } else if (c == "set" && w.size() >= 2) {
        std::string v = rest_of(line, c + " " + w[1]);
        vh_set(w[1].c_str(), v.c_str());
    } else if (c == "unset" && w.size() == 2) {
        vh_unset(w[1].c_str());
    } else if (c == "env" && w.size() >= 2) {
        setenv(w[1].c_str(), rest_of(line, c + " " + w[1]).c_str(), 1);
    } else if (c == "unenv" && w.size() == 2) {
        unsetenv(w[1].c_str());
    } else if (c == "listen") {
        fprintf(g_out, "= %d\n", vh_mpi_listen());
    } else if (c == "open" && w.size() == 3 && parse_int(w[1], n)) {
        int fd = open(w[2].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0 && fd != n) {
            dup2(fd, static_cast<int>(n));
            close(fd);
        }
        fprintf(g_out, "= %s\n", fd >= 0 ? "0" : strerror(errno));
    } else if (c == "close" && w.size() == 2 && parse_int(w[1], n)) {
        close(static_cast<int>(n));
    } else if (c == "fds") {
        fprintf(g_out, "fds: %s\n", open_fd_list().c_str());
    } else if (c == "tty") {
        termios t;
        if (tcgetattr(0, &t) != 0)
            fprintf(g_out, "tty: not a terminal\n");
        else
            fprintf(g_out, "tty: echo %s, icanon %s\n", t.c_lflag & ECHO ? "on" : "off",
                   t.c_lflag & ICANON ? "on" : "off");
    } else if (c == "wait_stopped") {
        wait_stopped(w.size() > 1 && parse_int(w[1], n) ? n : 10);
    } else if (c == "wait") {
        wait_children(w.size() > 1 && parse_int(w[1], n) ? n : 10);
    } else if (c == "call" && w.size() == 2) {
        // A function of the plug-in's that takes and gives nothing (a test
        // build's hooks).
        void *f = dlsym(g_handle, w[1].c_str());
        if (f)
            reinterpret_cast<void (*)()>(f)();
        else
            fprintf(g_out, "no function %s\n", w[1].c_str());
    } else if (c == "translate") {
        std::string r = rest_of(line, c);
        size_t at = r.find(" => ");
        if (at != std::string::npos) {
            auto unescape = [](std::string s) {
                for (size_t i; (i = s.find("\\n")) != std::string::npos;)
                    s.replace(i, 2, "\n");
                return s;
            };
            g_catalogue.push_back(unescape(r.substr(0, at)));
            g_catalogue.push_back(unescape(r.substr(at + 4)));
            g_catalogue_ptrs.clear();
            for (auto &s : g_catalogue)
                g_catalogue_ptrs.push_back(s.c_str());
            qel_txtdb_table = g_catalogue_ptrs.data();
            qel_size_txtdb_table = static_cast<int>(g_catalogue.size() / 2);
        }
    } else {
        fprintf(g_out, "unknown command: %s\n", line.c_str());
    }
    fflush(g_out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: vardohost PLUGIN [SCRIPT]\n");
        return 2;
    }
    int out_fd = fcntl(1, F_DUPFD_CLOEXEC, VH_PRIVATE_FD_FLOOR);
    if (out_fd >= 0) {
        if (FILE *f = fdopen(out_fd, "w"))
            g_out = f;
    }
    setvbuf(g_out, nullptr, _IOLBF, 0);
    vh_record_echo(g_out);
    FILE *script = stdin;
    if (argc == 3 && !(script = fopen(argv[2], "r"))) {
        fprintf(stderr, "vardohost: cannot open %s: %s\n", argv[2], strerror(errno));
        return 2;
    }
    // The script is read whole first: the plug-in may point standard input
    // elsewhere while it works.
    std::vector<std::string> lines;
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t len;
    while ((len = getline(&buf, &cap, script)) >= 0) {
        std::string l(buf, static_cast<size_t>(len));
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        lines.push_back(l);
    }
    free(buf);
    if (script != stdin)
        fclose(script);
    if (!load(argv[1]))
        return 2;
    for (const auto &l : lines)
        run_line(l);
    return 0;
}
