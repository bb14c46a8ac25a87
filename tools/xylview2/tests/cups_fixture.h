// cups_fixture.h: a private CUPS scheduler for print tests. It listens on
// a Unix socket in a private folder under /tmp only (no TCP port), has one
// printer "cap" (the default) whose backend writes each job to
// <dir>/out/job-N, and CUPS_SERVER names its socket in the test process
// from the start on (never unset: a system scheduler must never get a
// test's job).
#ifndef XYLVIEW_CUPS_FIXTURE_H
#define XYLVIEW_CUPS_FIXTURE_H

#include <sys/types.h>

#include <string>

struct CupsScheduler {
    std::string dir;          // the private folder
    std::string socket;       // dir + "/sock"
    pid_t pid = -1;           // cupsd, a child of the test
    std::string skip_reason;  // why it cannot run here; empty when it runs
};

// Starts the scheduler and adds the printer; skip_reason says why not.
CupsScheduler cups_start();

// Ends the scheduler by its pid, waits for it and removes its folder.
void cups_stop(CupsScheduler &s);

// The contents of job N once its file is there (polled up to timeout_ms);
// false when it did not come. reason then says why, when that is known
// (a mandatory access control profile keeping the backend from running).
bool cups_wait_job(const CupsScheduler &s, int n, std::string &contents, std::string &reason,
                   int timeout_ms = 10000);

// Runs a program with an argument vector; its exit status, its output in out.
int run_program(const char *const *argv, std::string *out = nullptr);

#endif
