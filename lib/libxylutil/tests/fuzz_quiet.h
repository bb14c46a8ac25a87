// The readers' messages are not what a fuzz target checks: while one lives,
// standard error goes to /dev/null, so that a run of many inputs does not
// fill the log; libFuzzer's own lines before and after stay.
#ifndef XYLU_TESTS_FUZZ_QUIET_H
#define XYLU_TESTS_FUZZ_QUIET_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct quiet_stderr {
    int saved;
    quiet_stderr()
    {
        fflush(stderr);
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~quiet_stderr()
    {
        fflush(stderr);
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
        }
    }
};

#endif
