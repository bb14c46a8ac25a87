// seed_fuzz_reader: writes a small corpus of XYL files made with the
// project's writer into the folder given as the argument. The writer keeps
// process-wide tag state, so each file is written by a child process.
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "sample_trace.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: seed_fuzz_reader folder\n");
        return 2;
    }
    struct { const char *name; sample_shape shape; } seeds[] = {
        {"seed-small.xyl", {2, 1, true}},
        {"seed-default.xyl", {5, 2, true}},
        {"seed-blocks.xyl", {40, 3, true}},
        {"seed-nolabels.xyl", {30, 7, false}},
    };
    int status = 0;
    for (auto &s : seeds) {
        std::string path = std::string(argv[1]) + "/" + s.name;
        pid_t pid = fork();
        if (pid == 0)
            _exit(write_sample_trace(path.c_str(), s.shape) ? 0 : 1);
        int st = 0;
        if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            fprintf(stderr, "seed_fuzz_reader: cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
