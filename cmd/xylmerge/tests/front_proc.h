// Test helpers: a private temporary folder, and running xylmerge as a
// process with its standard output and error captured.
#ifndef XYLMERGE_TESTS_FRONT_PROC_H
#define XYLMERGE_TESTS_FRONT_PROC_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace front {

// A folder made with mkdtemp, removed with its content at the end.
struct temp_dir {
    std::string path;
    temp_dir()
    {
        std::string t = std::filesystem::temp_directory_path().string() + "/xylfront.XXXXXX";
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

inline bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// The environment of a run: ours without the variables that steer
// xylmerge or the message catalogue, plus the given ones.
inline std::vector<std::string> base_env(const std::vector<std::string> &extra)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string v(*e);
        if (v.rfind("XYLMERGE", 0) == 0 || v.rfind("VARDO", 0) == 0 || v.rfind("LC_", 0) == 0 ||
            v.rfind("LANG", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("LC_ALL=C");
    for (const std::string &x : extra) {
        std::string key = x.substr(0, x.find('=') + 1);
        for (auto it = env.begin(); it != env.end();)
            it = it->rfind(key, 0) == 0 ? env.erase(it) : it + 1;
        env.push_back(x);
    }
    return env;
}

// Starts xylmerge (argv[0] "xylmerge") with stdout and stderr going to the
// files out and err; returns its pid, or -1.
inline pid_t start(const std::vector<std::string> &args, const std::vector<std::string> &extra_env,
                   const std::string &out, const std::string &err)
{
    std::vector<std::string> argv_s{"xylmerge"};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = base_env(extra_env);
    std::vector<char *> envp;
    for (std::string &e : env_s)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int rc = posix_spawn(&pid, XYLMERGE_BIN, &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

inline int wait_status(pid_t pid)
{
    int st;
    if (waitpid(pid, &st, 0) < 0)
        return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Runs xylmerge to its end.
inline run_result run(const std::vector<std::string> &args,
                      const std::vector<std::string> &extra_env = {})
{
    temp_dir io;
    run_result r;
    pid_t pid = start(args, extra_env, io.file("out"), io.file("err"));
    if (pid < 0)
        return r;
    r.status = wait_status(pid);
    r.out = read_file(io.file("out"));
    r.err = read_file(io.file("err"));
    return r;
}

inline std::string local_host()
{
    char host[65] = "";
    gethostname(host, sizeof host - 1);
    return host;
}

#ifdef XYLGEN_BIN
// Generates a job of two ranks of 40 events into d with xylgen; false when
// it fails.
inline bool make_job(const temp_dir &d, std::vector<std::string> options)
{
    std::vector<std::string> args{XYLGEN_BIN, "-q", "-o", d.path, "--ranks", "2", "--events", "40"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    return wait_status(pid) == 0;
}
#endif

}  // namespace front

#endif
