// The merged file's place on disk: the -o path checked and the file to
// write made before anything is loaded, putting the complete file in place
// or throwing it away, and the signals that end a run on the way.
//
// The merge writes to a temporary file in the output's folder and renames
// it over the -o path once it is complete and on disk. An -o that is a
// character device (/dev/null for a run that only wants the -p dump) is
// written in place and never replaced; nothing then holds the merged trace,
// so the inputs are kept. Anything else that is not a regular file is
// refused before loading.
#ifndef XYLMERGE_OUTFILE_H
#define XYLMERGE_OUTFILE_H

#include <sys/types.h>

// Checks the -o path and opens what the merge writes to: a temporary file
// beside the path's target (mode 0600 from mkstemp, then 0666 less the
// umask), or the device itself. An empty path, a folder, a FIFO or socket,
// a file that cannot be written or a temporary file that cannot be made end
// the run with a message naming the path, status 1. Until it is committed
// or discarded, later calls give the same descriptor.
int outfile_open(const char *path);
// The descriptor written to, -1 when none is open.
int outfile_fd();
// 1 when the output (the last opened) is a device written in place: the
// inputs are kept.
int outfile_is_device();
// The file the -o path names after its symbolic links, as outfile_open
// found it; "" before.
const char *outfile_target();
// Puts the complete file in place: on disk, closed, renamed over the target
// (a device: only closed). A failure removes the temporary file and ends the
// run with a message naming the path.
void outfile_commit();
// Closes and removes the temporary file, when there is one.
void outfile_discard();

// Handles the signals that end the process by default and may come while a
// merge runs (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
// SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF): the cleanup of
// outfile_on_signal runs, the temporary output is removed, and the process
// then ends by the same signal. A signal the process was started with
// ignored stays ignored.
void outfile_catch_signals();
// A cleanup for the handlers to run first (async-signal-safe); null: none.
void outfile_on_signal(void (*cleanup)());
// Formats a decimal number into buf for a signal handler; the end of it.
char *outfile_put_number(char *buf, char *end, long long value);

#endif
