// The program the launcher tests start: vardo_target REPORT [fork].
// It first writes REPORT with its argv[0] and the descriptors it has open
// beyond the standard three. With "fork" it then starts a copy of itself
// (fork and exec, REPORT.child) and exits 0 only when that child ran and
// exited 0 on its own, so a stopped child shows as a failure.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    std::string fds;
    if (DIR *d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            int fd = std::atoi(e->d_name);
            if (fd > 2 && fd != own)
                fds += std::string(fds.empty() ? "" : " ") + e->d_name;
        }
        closedir(d);
    }
    FILE *f = std::fopen(argv[1], "w");
    if (!f)
        return 2;
    std::fprintf(f, "argv0=%s\nfds=%s\n", argv[0], fds.c_str());
    if (std::fclose(f) != 0)
        return 2;
    if (argc > 2 && std::strcmp(argv[2], "fork") == 0) {
        std::string child_report = std::string(argv[1]) + ".child";
        pid_t pid = fork();
        if (pid < 0)
            return 3;
        if (pid == 0) {
            execl("/proc/self/exe", "child", child_report.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // A stopped child would keep us waiting: give up after 10 s.
        alarm(10);
        int st;
        if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
            return 3;
    }
    return 0;
}
