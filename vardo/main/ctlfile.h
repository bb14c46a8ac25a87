// The /proc control message that arms a stop on return from exec, and the
// writing of it to a process's control file. Used where the process file
// system has a control file (the SVR4 /proc); the message is built apart
// from its writing so that both can be checked on ordinary files and FIFOs.
#ifndef VARDO_MAIN_CTLFILE_H
#define VARDO_MAIN_CTLFILE_H

#include <cstdint>

// One control message: three operations with their operands, the last of
// which takes the system-call set (16 words of 32 bits). Fields are in the
// machine's byte order; the whole record is written in one call.
struct ctl_message {
    int64_t set_op;        // PCSET
    int64_t set_flags;     // PR_RLC: run on last close
    int64_t unset_op;      // PCUNSET
    int64_t unset_flags;   // PR_FORK: children do not inherit the tracing
    int64_t sysexit_op;    // PCSEXIT: stop on exit from these system calls
    uint32_t sysset[16];   // exec (11) and execve (59)
};
static_assert(sizeof(ctl_message) == 104, "the control message is 104 bytes");

inline constexpr int64_t CTL_PCSET = 16;
inline constexpr int64_t CTL_PCUNSET = 17;
inline constexpr int64_t CTL_PCSEXIT = 15;
inline constexpr int64_t CTL_PR_RLC = 0x200000;
inline constexpr int64_t CTL_PR_FORK = 0x100000;
inline constexpr int CTL_SYS_EXEC = 11;
inline constexpr int CTL_SYS_EXECVE = 59;

// The message that stops the process on return from exec and run-on-last-close
// with inherit-on-fork cleared.
ctl_message ctl_build();

// Adds system call n (1-based) to a system-call set: bit (n-1) mod 32 of
// word (n-1) / 32. Numbers outside 1..512 are ignored.
void ctl_sysset_add(uint32_t sysset[16], int n);

// Opens the control file at ctl_path for writing, writes the message in one
// call and closes it. Returns 0 when all 104 bytes were written; otherwise
// prints "vardorun: cannot open PATH" or "vardorun: cannot write control
// file" with the reason on standard error and returns -1. The descriptor is
// closed on every path and is never inherited by an exec.
int ctl_write(const char *ctl_path);

// The /proc method in full: opens self_path for reading and writing (that
// descriptor stays open and is inherited across the exec, which keeps the
// stop armed), then writes the message to ctl_path. Returns 0 on success;
// on failure prints the message of the step that failed, closes what it
// opened and returns -1.
int ctl_traceme(const char *self_path, const char *ctl_path);

#endif
