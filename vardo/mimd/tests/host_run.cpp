// Process running for the plug-in tests.
#include "host_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// Runs programs as child processes with a controlled environment and captured output, and offers
// the text and file helpers used to examine the results. run_host writes a numbered script into
// the temporary folder and passes it to run_process, which builds the environment, forks, gathers
// both output streams and turns the wait status into one number. The folder's path is kept in
// g_dir: the first test_dir call creates the folder and registers remove_dir to delete it at exit.
const char *const plugin_variables[] = {"VARDO_VARDORUN", "LSF_PM_COMM_RANK", "ZIDUVE_NUMPROC",
                                        "ZIDUVE_FLAGS",   "KQRUN_FLAGS",      "KJM_RANK"};

std::string g_dir;

void remove_dir()
{
    if (g_dir.empty())
        return;
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/rm", "rm", "-rf", "--", g_dir.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid > 0)
        waitpid(pid, nullptr, 0);
}

} // namespace

proc_result run_process(const std::vector<std::string> &argv, const env_list &env)
{
    proc_result r;
    std::vector<std::string> entries;
    for (char **e = environ; *e; ++e) {
        bool drop = false;
        // A name matches only when '=' follows it directly: KQRUN_FLAGS drops "KQRUN_FLAGS=-x" but
        // keeps "KQRUN_FLAGS2=1". The names in env are dropped the same way, so an inherited value
        // cannot stand beside the chosen one.
        for (const char *v : plugin_variables)
            drop |= strncmp(*e, v, strlen(v)) == 0 && (*e)[strlen(v)] == '=';
        for (const auto &kv : env)
            drop |= strncmp(*e, kv.first.c_str(), kv.first.size()) == 0 && (*e)[kv.first.size()] == '=';
        if (!drop)
            entries.push_back(*e);
    }
    for (const auto &kv : env)
        entries.push_back(kv.first + "=" + kv.second);
    // These arrays point into entries and argcopy, so the strings must be complete before the
    // pointers are taken and must live until the fork.
    std::vector<char *> envp, args;
    for (auto &s : entries)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argcopy = argv;
    for (auto &s : argcopy)
        args.push_back(s.data());
    args.push_back(nullptr);

    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // This also closes the child's original pipe ends; one left open for writing would keep a
        // reader from seeing end of file.
        close_range(3, ~0U, 0);
        execve(args[0], args.data(), envp.data());
        dprintf(2, "cannot run %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    close(in[0]);
    // With no writer left, the child reads end of file at once on standard input.
    close(in[1]);
    close(out[1]);
    close(err[1]);
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_count = 2;
    // The limit covers the whole run, and the one-second poll below makes the loop look at the
    // clock even when the child is silent.
    time_t deadline = time(nullptr) + 60;
    while (open_count > 0 && time(nullptr) < deadline) {
        if (poll(p, 2, 1000) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i ? r.err : r.out).append(buf, static_cast<size_t>(n));
            } else {
                close(p[i].fd);
                // poll skips a negative descriptor, so the other stream can go on alone.
                p[i].fd = -1;
                --open_count;
            }
        }
    }
    // A stream still open means that the time ran out or poll failed; the kill keeps waitpid from
    // blocking on a child that hangs.
    if (open_count > 0)
        kill(pid, SIGKILL);
    for (auto &q : p)
        if (q.fd >= 0)
            close(q.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by SIGKILL gives 128 + 9 = 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

proc_result run_host(const std::string &plugin, const std::string &script, const env_list &env)
{
    static int n = 0;
    std::string path = test_dir() + "/script" + std::to_string(++n);
    write_file(path, std::string("set rte.library ") + VARDO_LSF_STAND +
                         "\nset hostname hostA\nset pid 4242\n" + script);
    return run_process({VARDOHOST, plugin, path}, env);
}

std::string test_dir()
{
    if (g_dir.empty()) {
        const char *tmp = getenv("TMPDIR");
        std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/mimdtest.XXXXXX";
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (mkdtemp(b.data()))
            g_dir = b.data();
        atexit(remove_dir);
    }
    return g_dir;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

bool has_line(const std::string &text, const std::string &line)
{
    for (const auto &l : lines_of(text))
        if (l == line)
            return true;
    return false;
}

bool has_lines_in_order(const std::string &text, const std::vector<std::string> &lines)
{
    // k counts the lines matched so far. Looking for A, B in "A, x, B" takes it through 1, 1, 2; a
    // line listed twice must also occur twice.
    size_t k = 0;
    for (const auto &l : lines_of(text))
        if (k < lines.size() && l == lines[k])
            ++k;
    return k == lines.size();
}

std::string line_starting(const std::string &text, const std::string &prefix)
{
    for (const auto &l : lines_of(text))
        if (l.compare(0, prefix.size(), prefix) == 0)
            return l;
    return "";
}

void write_file(const std::string &path, const std::string &text, int mode)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
