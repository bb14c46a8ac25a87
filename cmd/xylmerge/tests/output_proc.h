// Test helpers of the output tests: a private folder, files, running a
// program as a process (with an environment, a umask or a file-size limit)
// and generating a job with xylgen.
#ifndef XYLMERGE_TESTS_OUTPUT_PROC_H
#define XYLMERGE_TESTS_OUTPUT_PROC_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace out_test {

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

inline std::string xylmerge_bin() { return bin_dir() + "/cmd/xylmerge/xylmerge"; }
inline std::string xylgen_bin() { return bin_dir() + "/platform/xylgen/xylgen"; }
inline std::string checker() { return src_dir() + "/cmd/xylmerge/tests/output_check.py"; }

inline std::string hostname()
{
    char h[256] = {};
    gethostname(h, sizeof h - 1);
    return h;
}

// A folder made with mkdtemp, removed with its content at the end.
struct temp_dir {
    std::string path;
    temp_dir()
    {
        std::string t = std::filesystem::temp_directory_path().string() + "/xylout.XXXXXX";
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

inline bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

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

// Runs argv[0] (a path) with argv, waits, and returns its status and output.
inline run_result run(const std::vector<std::string> &argv, const run_opts &o = {})
{
    temp_dir io;
    std::string out = o.stdout_path.empty() ? io.file("out") : o.stdout_path;
    std::string err = io.file("err");
    run_result r;
    pid_t pid = fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || fo < 0 || fe < 0)
            _exit(126);
        dup2(in, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        setenv("LC_ALL", "C", 1);
        unsetenv("VARDOVERBOSE");
        unsetenv("XYLMERGEWAITFORATTACH");
        for (const std::string &e : o.env) {
            size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (o.umask_value >= 0)
            umask((mode_t)o.umask_value);
        if (o.fsize_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl = {(rlim_t)o.fsize_limit, (rlim_t)o.fsize_limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(o.program.empty() ? args[0] : o.program.c_str(), args.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (o.stdout_path.empty())
        r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

// A job written by xylgen into dir (one local host unless args say
// otherwise); its list file path, or "" when xylgen failed.
inline std::string gen_job(const std::string &dir, std::vector<std::string> args)
{
    std::vector<std::string> argv = {xylgen_bin(), "-q", "-o", dir, "--hosts", "1",
                                     "--host-names", hostname()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_result r = run(argv);
    if (r.status != 0)
        fprintf(stderr, "xylgen failed (%d): %s\n", r.status, r.err.c_str());
    return r.status == 0 ? dir + "/trace.list" : "";
}

// The regular files of a folder with their sizes.
inline std::map<std::string, long long> file_sizes(const std::string &dir)
{
    std::map<std::string, long long> m;
    for (const std::string &n : list_dir(dir)) {
        struct stat st;
        if (stat((dir + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            m[n] = (long long)st.st_size;
    }
    return m;
}

// A number in xylgen's manifest: the first "key": value after the "total"
// object starts.
inline long long manifest_total(const std::string &manifest, const std::string &key)
{
    size_t t = manifest.find("\"total\":");
    if (t == std::string::npos)
        return -1;
    size_t k = manifest.find("\"" + key + "\":", t);
    if (k == std::string::npos)
        return -1;
    return atoll(manifest.c_str() + k + key.size() + 3);
}

}  // namespace out_test

#endif
