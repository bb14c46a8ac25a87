// Interval configuration files: small Tcl scripts that define the arrays
// interval and match_interval (interval definitions, handed to the caller
// one by one) and symtab (value-to-name tables filled from the loaded
// trace).
//
//   interval(name)        [no_match_thread] start_probe end_probe
//   match_interval(name)  [no_match_thread] start_probe start_field end_probe end_field
//   symtab(name)          {{probe name_field value_field} ...} {{probe field} ...}
//
// The order in which the elements of one array are delivered is the
// interpreter's.
#ifndef XYLU_CONFIG_H
#define XYLU_CONFIG_H

#include <cstdint>

#include "xylu_api.h"

// The wall-clock time a configuration script may run, in seconds.
constexpr int xylu_config_time_limit_s = 5;
// How far a script's process may grow its address space beyond the one it
// starts with (that of the caller or the helper it is forked from), in
// bytes.
constexpr long long xylu_config_memory_limit = 1LL << 30;
// The largest reply of the script's process that is read, in bytes.
constexpr unsigned xylu_config_reply_max = 16u << 20;

// One interval definition: its name, the start and end probe names, the
// start and end field names ("" for an interval without a match field), and
// match_thread (1: starts and ends are paired by thread, 0: not). The
// strings are valid during the call only.
typedef void (*xylu_config_callback)(const char *name, const char *start_probe,
                                     const char *end_probe, const char *start_field,
                                     const char *end_field, int32_t match_thread);

// Runs the file and delivers its definitions; tf is the loaded trace that
// the symtab tables are filled from. The script runs in a fresh Tcl
// interpreter with the standard commands but exit, which is deleted (an
// exit in the script is a script error), in a child process of its own: it
// cannot end, hang or exhaust the caller. A script that fails, calls exit
// in another interpreter, is ended by a signal, runs past
// xylu_config_time_limit_s or grows its process's address space by more
// than xylu_config_memory_limit delivers nothing: one line "<path>: <what
// happened>" (for a script error, Tcl's message) goes to standard error,
// and the caller goes on.
void xylu_read_config_file(const char *path, xylu_config_callback callback, xylu_tracefile *tf);

// Starts the helper that later readings fork their child process from: a
// process forked from the caller now, which keeps the environment and the
// size the caller has now, so that a reading costs the fork of a small
// process also beside a large trace (a relative path is still read from
// the caller's working directory, and the script writes to the caller's
// standard output and error of the time). To be called early
// (before a trace is loaded); the helper ends with the caller. Without it,
// or once it is gone, each reading forks the caller itself. The helper's
// process id, or -1 when it could not be started.
int xylu_config_prepare();

// The word is "no_match_thread".
bool is_no_match_thread(const char *word);

#endif
