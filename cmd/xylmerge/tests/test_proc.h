// Helpers of the merge command's tests: the source and build folders, a
// private temporary folder, whole files, and running a program as a process
// (with an environment, a umask or a file-size limit) with its standard
// output and error captured.
#ifndef XYLMERGE_TESTS_TEST_PROC_H
#define XYLMERGE_TESTS_TEST_PROC_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xtest {

// The source and build trees, from the test's environment ("." without).
inline std::string src_dir()
{
    const char *s = getenv("XYL_SOURCE_DIR");
    return s ? s : ".";
}

inline std::string bin_dir()
{
    const char *s = getenv("XYL_BINARY_DIR");
    return s ? s : ".";
}

inline std::string hostname()
{
    char h[256] = {};
    gethostname(h, sizeof h - 1);
    return h;
}

// A folder made with mkdtemp under the temporary folder, removed with its
// content at the end.
struct temp_dir {
    std::string path;
    temp_dir()
    {
        std::string t = std::filesystem::temp_directory_path().string() + "/xyltest.XXXXXX";
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            path = buf.data();
    }
    ~temp_dir()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

inline void write_file(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Runs fn with standard output going to a temporary file; returns what it
// printed.
template <typename F> std::string capture_stdout(F fn)
{
    fflush(stdout);
    char name[] = "/tmp/xyltest-stdout.XXXXXX";
    int fd = mkstemp(name);
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string s = read_file(name);
    close(fd);
    unlink(name);
    return s;
}

// The names in a folder, sorted.
inline std::vector<std::string> list_dir(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct run_opts {
    std::vector<std::string> env;  // NAME=VALUE added to ours
    int umask_value = -1;          // set in the child when >= 0
    long long fsize_limit = -1;    // RLIMIT_FSIZE in the child when >= 0 (SIGXFSZ ignored)
    std::string stdout_path;       // stdout to this file instead of capturing
    std::string program;           // the program to run, when argv[0] is only its name
};

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// The exit status of a child, 128 + the signal that ended it, or -1.
inline int wait_status(pid_t pid)
{
    int st;
    if (waitpid(pid, &st, 0) < 0)
        return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Pointers to the strings of args, null-terminated, for an argument or
// environment vector.
inline std::vector<char *> c_strings(std::vector<std::string> &args)
{
    std::vector<char *> p;
    for (std::string &a : args)
        p.push_back(a.data());
    p.push_back(nullptr);
    return p;
}

// In a forked child before exec: standard input from /dev/null, standard
// output and error into the files out and err (made 0600); the child ends
// with status 126 when one cannot be opened.
inline void child_std_files(const std::string &out, const std::string &err)
{
    int in = open("/dev/null", O_RDONLY);
    int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || fo < 0 || fe < 0)
        _exit(126);
    dup2(in, 0);
    dup2(fo, 1);
    dup2(fe, 2);
}

// In a forked child before exec: sets each NAME=VALUE of env.
inline void child_setenv(const std::vector<std::string> &env)
{
    for (const std::string &e : env) {
        size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

// Runs argv[0] (a path, or a name looked up in PATH) with argv, standard
// input from /dev/null, LC_ALL=C and without the variables that make the
// merge command talk or wait; waits, and returns its status and output.
inline run_result run(std::vector<std::string> argv, const run_opts &o = {})
{
    temp_dir io;
    std::string out = o.stdout_path.empty() ? io.file("out") : o.stdout_path;
    std::string err = io.file("err");
    std::vector<char *> args = c_strings(argv);
    run_result r;
    pid_t pid = fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        child_std_files(out, err);
        setenv("LC_ALL", "C", 1);
        unsetenv("VARDOVERBOSE");
        unsetenv("XYLMERGEWAITFORATTACH");
        child_setenv(o.env);
        if (o.umask_value >= 0)
            umask((mode_t)o.umask_value);
        if (o.fsize_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl = {(rlim_t)o.fsize_limit, (rlim_t)o.fsize_limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        execvp(o.program.empty() ? args[0] : o.program.c_str(), args.data());
        _exit(127);
    }
    r.status = wait_status(pid);
    if (o.stdout_path.empty())
        r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

}  // namespace xtest

#endif
