// Test helpers around the stand-in remote commands.
#include "remote_testkit.h"

#include "remote_sim.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

// Runs commands from tests, reads back the call log they leave and manages the scratch folders
// they work in. run_process starts a program with a changed environment and collects its output
// and exit status. read_log parses the lines that sim_end writes, and calls_of and max_overlap
// answer questions about them. make_sim_root lays out the folders and the log path for one test,
// and remove_tree takes them away again.
proc_result run_process(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    proc_result res;
    int outp[2], errp[2];
    if (pipe(outp) != 0 || pipe(errp) != 0)
        return res;
    // The child inherits a copy of the stdio buffers; flushing first leaves it nothing that could
    // be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return res;
    if (pid == 0) {
        dup2(outp[1], 1);
        dup2(errp[1], 2);
        close(outp[0]);
        close(outp[1]);
        close(errp[0]);
        close(errp[1]);
        for (const std::string &e : env) {
            // NAME=value sets a variable and a bare NAME removes it. The split is at the first
            // '=', so values may contain more. This happens after the fork and leaves the parent's
            // environment alone.
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // No PATH search is done, so argv[0] must be a path to the program. The pointers refer to
        // strings owned by argv, which outlives the call.
        execv(args[0], args.data());
        const char msg[] = "run_process: execv failed\n";
        ssize_t ignored = write(2, msg, sizeof msg - 1);
        (void)ignored;
        // _exit skips the exit handlers and stdio cleanup copied from the test process; 127 is the
        // status shells use for a command that was not found.
        _exit(127);
    }
    // The parent must drop its write ends, or its reads would never see the end of the output and
    // the loop below would not finish.
    close(outp[1]);
    close(errp[1]);
    // Both pipes are watched together because a child blocked on a full stderr pipe would never
    // finish if stdout were read to its end first.
    pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
    std::string *sinks[2] = {&res.out, &res.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up must lead to a read as well, since it can arrive without POLLIN and the
            // read of 0 bytes is what closes this side.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r > 0) {
                sinks[i]->append(buf, static_cast<size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll ignores entries with a negative descriptor, so the other pipe can go on
                // alone.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 9 gives 137, the way shells report it.
    res.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return res;
}

// A log that does not exist gives an empty list, which is also the result when no command has run
// yet.
std::vector<log_entry> read_log(const std::string &path)
{
    std::vector<log_entry> log;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t'))
            f.push_back(field);
        if (f.size() < 6)
            continue;
        log_entry e;
        e.prog = f[0];
        e.pid = std::atol(f[1].c_str());
        e.start_ns = std::atoll(f[2].c_str());
        e.end_ns = std::atoll(f[3].c_str());
        e.status = std::atoi(f[4].c_str());
        e.watch = std::atoi(f[5].c_str());
        // Unescaping comes after the split: tabs inside arguments are still written as \t at that
        // point and cannot be taken for separators.
        for (size_t i = 6; i < f.size(); ++i)
            e.argv.push_back(sim_unescape(f[i]));
        log.push_back(e);
    }
    return log;
}

std::vector<log_entry> calls_of(const std::string &path, const std::string &prog)
{
    std::vector<log_entry> some;
    for (const log_entry &e : read_log(path))
        if (e.prog == prog)
            some.push_back(e);
    // Parallel calls reach the log in varying order, so sorting by arguments gives tests a stable
    // order to compare with.
    std::sort(some.begin(), some.end(),
              [](const log_entry &a, const log_entry &b) { return a.argv < b.argv; });
    return some;
}

int max_overlap(const std::vector<log_entry> &log, const std::string &prog)
{
    // Sweep over start (+1) and end (-1) points; at equal times ends come
    // first, so calls that merely touch do not count as overlapping.
    std::vector<std::pair<long long, int>> points;
    for (const log_entry &e : log) {
        if (e.prog != prog)
            continue;
        points.emplace_back(e.start_ns, 1);
        points.emplace_back(e.end_ns, -1);
    }
    // Pairs sort by time and then by the second value, which puts -1 before +1. Calls 0-10, 5-15
    // and 15-20 reach 2 at time 5, and the third does not raise it.
    std::sort(points.begin(), points.end());
    int cur = 0, best = 0;
    for (const auto &p : points) {
        cur += p.second;
        best = std::max(best, cur);
    }
    return best;
}

static std::string binary_dir()
{
    const char *b = std::getenv("XYL_BINARY_DIR");
    return b ? b : ".";
}

std::string stand_in_rcp() { return binary_dir() + "/platform/remote/xyl_rcp"; }
std::string stand_in_rsh() { return binary_dir() + "/platform/remote/xyl_rsh"; }

std::string make_test_dir(const char *tag)
{
    const char *t = std::getenv("TMPDIR");
    std::string templ = std::string(t && *t ? t : "/tmp") + "/xyltest-" + tag + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and so needs a writable, NUL-terminated buffer.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return "";
    return buf.data();
}

// The log is only named here; sim_end creates it at the first logged call.
bool make_sim_root(const char *tag, sim_root &r)
{
    r.root = make_test_dir(tag);
    if (r.root.empty())
        return false;
    r.hosts = r.root + "/hosts";
    r.tmp = r.root + "/tmp";
    r.log = r.root + "/calls.log";
    return mkdir(r.hosts.c_str(), 0755) == 0 && mkdir(r.tmp.c_str(), 0755) == 0;
}

void remove_tree(const std::string &path)
{
    if (path.empty())
        return;
    struct stat st{};
    // lstat does not follow links, so a link to a folder is itself removed and the folder's
    // contents stay.
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        for (const std::string &name : dir_entries(path))
            remove_tree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Names come in the order readdir gives them, which is not sorted. A folder that cannot be opened
// looks the same as an empty one.
std::vector<std::string> dir_entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *de = readdir(d))
            if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
                names.push_back(de->d_name);
        closedir(d);
    }
    return names;
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// content is left alone when the file cannot be opened; an empty file gives true and an empty
// string.
bool read_file(const std::string &path, std::string &content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    content = ss.str();
    return true;
}

// A dangling symbolic link counts as existing, since the link itself is examined.
bool file_exists(const std::string &path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}
