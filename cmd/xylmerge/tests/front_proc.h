// Test helpers of the front tests: the shared helpers of test_proc.h, and
// running xylmerge as a process in a cleaned environment with its standard
// output and error captured.
#ifndef XYLMERGE_TESTS_FRONT_PROC_H
#define XYLMERGE_TESTS_FRONT_PROC_H

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_proc.h"

extern char **environ;

namespace front {

using xtest::exists;
using xtest::read_file;
using xtest::run_result;
using xtest::temp_dir;
using xtest::wait_status;
using xtest::write_file;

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
    std::vector<char *> argv = xtest::c_strings(argv_s);
    std::vector<std::string> env_s = base_env(extra_env);
    std::vector<char *> envp = xtest::c_strings(env_s);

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

inline std::string local_host() { return xtest::hostname(); }

#ifdef XYLGEN_BIN
// Generates a job of two ranks of 40 events into d with xylgen; false when
// it fails.
inline bool make_job(const temp_dir &d, std::vector<std::string> options)
{
    std::vector<std::string> args{XYLGEN_BIN, "-q", "-o", d.path, "--ranks", "2", "--events", "40"};
    args.insert(args.end(), options.begin(), options.end());
    return xtest::run(args).status == 0;
}
#endif

}  // namespace front

#endif
