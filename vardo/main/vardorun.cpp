// vardorun program [arguments ...]: arms a stop on return from exec and
// execs the program in its own process, so that the program starts stopped,
// before its first instruction, with the process id the launch system saw,
// and a debugger takes over from there.
//
// Where the process file system has a control file (VARDO_STOP_PROC), the
// stop is armed by a control message to /proc/self/ctl; elsewhere (Linux) a
// helper process arranges it through ptrace.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#ifdef VARDO_STOP_PROC
#include "ctlfile.h"
#else
#include "execstop.h"
#endif

namespace {

#ifdef VARDO_STOP_PROC
// The process file system's paths. A test build may take them from its
// environment; the installed program never does.
const char *proc_path(const char *fixed, [[maybe_unused]] const char *test_var)
{
#ifdef VARDO_TEST_PROC_PATHS
    if (const char *p = std::getenv(test_var))
        return p;
#endif
    return fixed;
}
#endif

}  // namespace

// Arms the stop on return from the next exec. 0 on success, -1 (with its
// message printed) when the program will run without the stop.
int traceme()
{
#ifdef VARDO_STOP_PROC
    return ctl_traceme(proc_path("/proc/self", "VARDORUN_TEST_PROC_SELF"),
                       proc_path("/proc/self/ctl", "VARDORUN_TEST_PROC_CTL"));
#else
    return execstop_arm();
#endif
}

int main(int argc, char **argv)
{
    if (argc < 2 || argv[1] == nullptr) {
        // Nothing to run: no stop is armed and no exec is made.
        errno = ENOENT;
        std::perror("vardorun: exec failed");
        return 1;
    }
    // A failure has been reported; the program runs all the same.
    (void)traceme();
    std::fflush(stderr);
    execvp(argv[1], argv + 1);
    std::perror("vardorun: exec failed");
    return 1;
}
