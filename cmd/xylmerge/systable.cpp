// System call and error number names of the traced platform, by number.
#include "systable.h"

namespace {

// System calls 0 to 212; null entries are unnamed.
const char *const s_sysnames[213] = {
    /*   0 */ nullptr, "_exit", "fork", "read",
    /*   4 */ "write", "open", "close", "wait",
    /*   8 */ "creat", "link", "unlink", "exec",
    /*  12 */ "chdir", "time", "mknod", "chmod",
    /*  16 */ "chown", "brk", "stat", "lseek",
    /*  20 */ "getpid", "mount", "umount", "setuid",
    /*  24 */ "getuid", "stime", "ptrace", "alarm",
    /*  28 */ "fstat", "pause", "utime", "stty",
    /*  32 */ "gtty", "access", "nice", "statfs",
    /*  36 */ "sync", "kill", "fstatfs", "pgrpsys",
    /*  40 */ "xenix", "dup", "pipe", "times",
    /*  44 */ "profil", "plock", "setgid", "getgid",
    /*  48 */ "signal", "msgsys", nullptr, "acct",
    /*  52 */ "shmsys", "semsys", "ioctl", "uadmin",
    /*  56 */ nullptr, "utssys", "fdsync", "execve",
    /*  60 */ "umask", "chroot", "fcntl", "ulimit",
    /*  64 */ nullptr, nullptr, nullptr, nullptr,
    /*  68 */ nullptr, nullptr, nullptr, nullptr,
    /*  72 */ nullptr, nullptr, nullptr, nullptr,
    /*  76 */ nullptr, nullptr, nullptr, "rmdir",
    /*  80 */ "mkdir", "getdents", nullptr, nullptr,
    /*  84 */ "sysfs", "getmsg", "putmsg", "poll",
    /*  88 */ "lstat", "symlink", "readlink", "setgroups",
    /*  92 */ "getgroups", "fchmod", "fchown", "sigprocmask",
    /*  96 */ "sigsuspend", "sigaltstack", "sigaction", "sigpending",
    /* 100 */ "context", "evsys", "evtrapret", "statvfs",
    /* 104 */ "fstatvfs", nullptr, "nfssys", "waitid",
    /* 108 */ "sigsendsys", "hrtsys", "acancel", "async",
    /* 112 */ "priocntlsys", "pathconf", "mincore", "mmap",
    /* 116 */ "mprotect", "munmap", "fpathconf", "vfork",
    /* 120 */ "fchdir", "readv", "writev", "xstat",
    /* 124 */ "lxstat", "fxstat", "xmknod", "clocal",
    /* 128 */ "setrlimit", "getrlimit", "lchown", "memcntl",
    /* 132 */ "getpmsg", "putpmsg", "rename", "uname",
    /* 136 */ "setegid", "sysconfig", "adjtime", "systeminfo",
    /* 140 */ nullptr, "seteuid", "vtrace", "fork1",
    /* 144 */ "sigtimedwait", "lwp_info", "yield", "lwp_sema_p",
    /* 148 */ "lwp_sema_v", nullptr, nullptr, nullptr,
    /* 152 */ "modctl", "fchroot", "utimes", "vhangup",
    /* 156 */ "gettimeofday", "getitimer", "setitimer", "lwp_create",
    /* 160 */ "lwp_exit", "lwp_suspend", "lwp_continue", "lwp_kill",
    /* 164 */ "lwp_self", "lwp_setprivate", "lwp_getprivate", "lwp_wait",
    /* 168 */ "lwp_mutex_unlock", "lwp_mutex_lock", "lwp_cond_wait", "lwp_cond_signal",
    /* 172 */ "lwp_cond_broadcast", "pread", "pwrite", "llseek",
    /* 176 */ nullptr, nullptr, "kaio", nullptr,
    /* 180 */ nullptr, nullptr, nullptr, nullptr,
    /* 184 */ nullptr, "acl", "auditsys", "processor_bind",
    /* 188 */ "processor_info", "p_online", "sigqueue", "clock_gettime",
    /* 192 */ "clock_settime", "clock_getres", "timer_create", "timer_delete",
    /* 196 */ "timer_settime", "timer_gettime", "timer_getoverrun", "nanosleep",
    /* 200 */ "facl", "door", nullptr, nullptr,
    /* 204 */ nullptr, nullptr, nullptr, nullptr,
    /* 208 */ nullptr, nullptr, "signotifywait", "lwp_sigredirect",
    /* 212 */ "lwp_alarm",
};

// Error numbers 0 to 151 and 200 to 212; null entries are unnamed.
const char *const s_errnames[152] = {
    /*   0 */ nullptr, "EPERM", "ENOENT", "ESRCH",
    /*   4 */ "EINTR", "EIO", "ENXIO", "E2BIG",
    /*   8 */ "ENOEXEC", "EBADF", "ECHILD", "EAGAIN",
    /*  12 */ "ENOMEM", "EACCES", "EFAULT", "ENOTBLK",
    /*  16 */ "EBUSY", "EEXIST", "EXDEV", "ENODEV",
    /*  20 */ "ENOTDIR", "EISDIR", "EINVAL", "ENFILE",
    /*  24 */ "EMFILE", "ENOTTY", "ETXTBSY", "EFBIG",
    /*  28 */ "ENOSPC", "ESPIPE", "EROFS", "EMLINK",
    /*  32 */ "EPIPE", "EDOM", "ERANGE", "ENOMSG",
    /*  36 */ "EIDRM", "ECHRNG", "EL2NSYNC", "EL3HLT",
    /*  40 */ "EL3RST", "ELNRNG", "EUNATCH", "ENOCSI",
    /*  44 */ "EL2HLT", "EDEADLK", "ENOLCK", "ECANCELED",
    /*  48 */ "ENOTSUP", nullptr, "EBADE", "EBADR",
    /*  52 */ "EXFULL", "ENOANO", "EBADRQC", "EBADSLT",
    /*  56 */ "EDEADLOCK", "EBFONT", nullptr, nullptr,
    /*  60 */ "ENOSTR", "ENODATA", "ETIME", "ENOSR",
    /*  64 */ "ENONET", "ENOPKG", "EREMOTE", "ENOLINK",
    /*  68 */ "EADV", "ESRMNT", "ECOMM", "EPROTO",
    /*  72 */ nullptr, nullptr, "EMULTIHOP", nullptr,
    /*  76 */ nullptr, "EBADMSG", "ENAMETOOLONG", "EOVERFLOW",
    /*  80 */ "ENOTUNIQ", "EBADFD", "EREMCHG", "ELIBACC",
    /*  84 */ "ELIBBAD", "ELIBSCN", "ELIBMAX", "ELIBEXEC",
    /*  88 */ "EILSEQ", "ENOSYS", "ELOOP", "ERESTART",
    /*  92 */ "ESTRPIPE", "ENOTEMPTY", "EUSERS", "ENOTSOCK",
    /*  96 */ "EDESTADDRREQ", "EMSGSIZE", "EPROTOTYPE", "ENOPROTOOPT",
    /* 100 */ nullptr, nullptr, nullptr, nullptr,
    /* 104 */ nullptr, nullptr, nullptr, nullptr,
    /* 108 */ nullptr, nullptr, nullptr, nullptr,
    /* 112 */ nullptr, nullptr, nullptr, nullptr,
    /* 116 */ nullptr, nullptr, nullptr, nullptr,
    /* 120 */ "EPROTONOSUPPORT", "ESOCKTNOSUPPORT", "EOPNOTSUPP", "EPFNOSUPPORT",
    /* 124 */ "EAFNOSUPPORT", "EADDRINUSE", "EADDRNOTAVAIL", "ENETDOWN",
    /* 128 */ "ENETUNREACH", "ENETRESET", "ECONNABORTED", "ECONNRESET",
    /* 132 */ "ENOBUFS", "EISCONN", "ENOTCONN", "EUCLEAN",
    /* 136 */ nullptr, "ENOTNAM", "ENAVAIL", "EISNAM",
    /* 140 */ "EREMOTEIO", "EINIT", "EREMDEV", "ESHUTDOWN",
    /* 144 */ "ETOOMANYREFS", "ETIMEDOUT", "ECONNREFUSED", "EHOSTDOWN",
    /* 148 */ "EHOSTUNREACH", "EALREADY", "EINPROGRESS", "ESTALE",
};
// Slot i holds number 200 + i, so "ENETFAULT" in slot 10 is number 210. Keeping these apart from
// s_errnames spares null entries for 152 to 199. This table has no gaps of its own, so each number
// in its range has a name.
const char *const s_errnames_200[13] = {
    /* 200 */ "EBADADDR", "EBADCONFIG", "ENOTCONFIG", "EOPENFAILED",
    /* 204 */ "ENOCIRCUIT", "EHLPFAULT", "EPORTNOTAVAIL", "ENETNOTAVAIL",
    /* 208 */ "EDRIVERFAULT", "EDEVICEFAULT", "ENETFAULT", "EBADPACKET",
    /* 212 */ "EDEVICERESET",
};

// Last valid index of s_sysnames, one less than its 213 entries. The four bounds here are written
// by hand rather than taken from the array sizes, so a table that changes length needs its bound
// changed too: one too large lets a lookup read past the end, one too small hides the last names.
const int SYS_MAX = 212;
// Last valid index of s_errnames, which has 152 entries. The numbers from 152 to 199 fall in
// neither table.
const int ERR_LOW_MAX = 151;
// The number held in slot 0 of s_errnames_200, subtracted from an error number to get its index
// there.
const int ERR_HIGH_MIN = 200;
// ERR_HIGH_MIN plus the 13 entries less one. It has the same value as SYS_MAX, but the two bound
// separate tables and change independently.
const int ERR_HIGH_MAX = 212;

}  // namespace

// The result is never null and points to a string literal, so it stays valid for the whole run and
// must not be freed. The lookup only reads constant data and needs no locking.
const char *get_sysname(int n)
{
    // The range tests must come before the table read, since || stops at the first true one: -1
    // and 213 never index the array. A number in range may still be a gap, as 50 is, and gets the
    // same answer.
    if (n < 0 || n > SYS_MAX || !s_sysnames[n])
        return "nosys";
    return s_sysnames[n];
}

// The result follows the same rules as that of get_sysname: a string literal, never null. The sign
// counts: 2 gives "ENOENT", but -2 is not turned positive and gives "NONE".
const char *get_errname(int n)
{
    // Stays null when the number lies in neither range, so that such a number and a null table
    // entry share the one test at the end.
    const char *name = nullptr;
    // For example, 203 fails this test, passes the next one and reads slot 3, "EOPENFAILED", while
    // 160 passes neither and reads no table.
    if (n >= 0 && n <= ERR_LOW_MAX)
        name = s_errnames[n];
    else if (n >= ERR_HIGH_MIN && n <= ERR_HIGH_MAX)
        name = s_errnames_200[n - ERR_HIGH_MIN];
    // Number 0 also ends here as "NONE", because its table entry is null, as does the gap at 49.
    return name ? name : "NONE";
}
