// print_standin.cpp: a print command for tests. It logs its argument
// vector and its open descriptors into $XYL_PRINT_LOG, copies the last
// argument's file to $XYL_PRINT_COPY, writes $XYL_PRINT_SAY on standard
// output and $XYL_PRINT_ERR on standard error, leaves a child that holds
// its standard output and error open for $XYL_PRINT_FORK seconds (as a
// command that starts a helper may), appends its own pid and the child's
// to $XYL_PRINT_PIDS, sleeps $XYL_PRINT_SLEEP seconds, and exits with
// $XYL_PRINT_EXIT (or kills itself with $XYL_PRINT_SIGNAL).
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (const char *log = std::getenv("XYL_PRINT_LOG")) {
        std::set<int> fds;
        if (DIR *d = opendir("/proc/self/fd")) {
            while (dirent *e = readdir(d)) {
                int fd = std::atoi(e->d_name);
                if (e->d_name[0] != '.' && fd != dirfd(d))
                    fds.insert(fd);
            }
            closedir(d);
        }
        std::ofstream out(log, std::ios::app);
        out << "argv:";
        for (int i = 0; i < argc; i++)
            out << " [" << argv[i] << "]";
        out << "\nfds:";
        for (int fd : fds)
            out << " " << fd;
        out << "\n";
    }
    if (const char *copy = std::getenv("XYL_PRINT_COPY")) {
        std::ifstream in(argv[argc - 1], std::ios::binary);
        std::ofstream(copy, std::ios::binary) << in.rdbuf();
    }
    if (const char *say = std::getenv("XYL_PRINT_SAY"))
        std::fputs(say, stdout), std::fflush(stdout);
    if (const char *err = std::getenv("XYL_PRINT_ERR"))
        std::fputs(err, stderr);
    std::fflush(nullptr);
    pid_t child = 0;
    if (const char *s = std::getenv("XYL_PRINT_FORK")) {
        child = fork();
        if (child == 0) {
            sleep((unsigned)std::atoi(s));
            _exit(0);
        }
    }
    if (const char *pids = std::getenv("XYL_PRINT_PIDS")) {
        std::ofstream out(pids, std::ios::app);
        out << getpid() << "\n";
        if (child > 0)
            out << child << "\n";
    }
    if (const char *s = std::getenv("XYL_PRINT_SLEEP"))
        sleep((unsigned)std::atoi(s));
    if (const char *s = std::getenv("XYL_PRINT_SIGNAL"))
        raise(std::atoi(s));
    const char *e = std::getenv("XYL_PRINT_EXIT");
    return e ? std::atoi(e) : 0;
}
