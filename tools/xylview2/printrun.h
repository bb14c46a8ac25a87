// printrun.h: running the print command for one job, with no shell.
#ifndef XYLVIEW_PRINTRUN_H
#define XYLVIEW_PRINTRUN_H

#include <string>

// How long a print command may take before it is ended.
const int printrun_timeout_seconds = 60;

// Runs command (a path) with the arguments "-d", printer and file when
// printer is not empty, or file alone; argv[0] is command. The child has
// /dev/null as standard input, a pipe as standard output and error, and no
// other descriptor, and leads a process group of its own. The child's own
// end is waited for, at most timeout_seconds; its output is what the pipe
// holds by then (a process it started may keep the pipe open: it is not
// waited for). A child that has not ended by then is killed with its whole
// process group. Returns the text for the print dialog's message line: the
// output with each newline turned into a space, or, when there is none,
// why ("cannot run ...", "... printed nothing (exit status N)", "... had
// not ended after N seconds and was stopped").
std::string printrun_run(const char *command, const char *printer, const char *file,
                         int timeout_seconds = printrun_timeout_seconds);

#endif
