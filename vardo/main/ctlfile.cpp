// The /proc control message and its writing to a control file.
#include "ctlfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

ctl_message ctl_build()
{
    ctl_message m;
    std::memset(&m, 0, sizeof m);
    m.set_op = CTL_PCSET;
    m.set_flags = CTL_PR_RLC;
    m.unset_op = CTL_PCUNSET;
    m.unset_flags = CTL_PR_FORK;
    m.sysexit_op = CTL_PCSEXIT;
    ctl_sysset_add(m.sysset, CTL_SYS_EXEC);
    ctl_sysset_add(m.sysset, CTL_SYS_EXECVE);
    return m;
}

void ctl_sysset_add(uint32_t sysset[16], int n)
{
    if (n < 1 || n > 16 * 32)
        return;
    sysset[(n - 1) / 32] |= uint32_t{1} << ((n - 1) % 32);
}

int ctl_write(const char *ctl_path)
{
    int fd = open(ctl_path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "vardorun: cannot open %s: %s\n", ctl_path, std::strerror(errno));
        return -1;
    }
    ctl_message m = ctl_build();
    ssize_t n = write(fd, &m, sizeof m);
    int err = errno;
    int rc = 0;
    if (n < 0) {
        std::fprintf(stderr, "vardorun: cannot write control file: %s\n", std::strerror(err));
        rc = -1;
    } else if (static_cast<size_t>(n) != sizeof m) {
        // A short write sets no error: say how far it got rather than
        // printing whatever errno held before.
        std::fprintf(stderr, "vardorun: cannot write control file: wrote %zd of %zu bytes\n", n,
                     sizeof m);
        rc = -1;
    }
    if (close(fd) != 0 && rc == 0) {
        std::fprintf(stderr, "vardorun: cannot write control file: %s\n", std::strerror(errno));
        rc = -1;
    }
    return rc;
}

int ctl_traceme(const char *self_path, const char *ctl_path)
{
    // Not close-on-exec: the program keeps this descriptor.
    int self = open(self_path, O_RDWR);
    if (self < 0) {
        std::fprintf(stderr, "vardorun: cannot open %s: %s\n", self_path, std::strerror(errno));
        return -1;
    }
    if (ctl_write(ctl_path) != 0) {
        // No stop is armed: the program has no use for the descriptor.
        close(self);
        return -1;
    }
    return 0;
}
