// The debugger-host stand-in's own interface: the settings that drive the
// host functions a plug-in imports, and the record of every call in order.
// The stand-in launch modules, the driver and the tests use it; a plug-in
// never does (it sees only vardo_host.h).
#ifndef VARDOHOST_H
#define VARDOHOST_H

#include <cstdio>
#include <string>
#include <vector>

// Descriptors from this number on are the driver's own (its output); the
// listings of open descriptors leave them out.
#define VH_PRIVATE_FD_FLOOR 1000

extern "C" {

// Settings, by name. Setting a name that stands for a host variable
// (mpi.port, mpi.world, mpi.nprocs, qel.*) sets that variable too.
void vh_set(const char *name, const char *value);
void vh_unset(const char *name);
// The value, or null when the name is not set.
const char *vh_get(const char *name);
// The value as a decimal number, or fallback when unset or not a number.
long vh_get_long(const char *name, long fallback);
bool vh_get_bool(const char *name, bool fallback);

// Appends one line to the record (printf format; no newline wanted).
void vh_record(const char *format, ...) __attribute__((format(printf, 1, 2)));

// MPI port: listens on a fresh socket and makes its path the host's
// mpi_portname, so that node debuggers that really start can report in.
// 0 on success.
int vh_mpi_listen(void);
}

// The record so far, one entry per line; and a stream that gets each line
// as it is recorded (null: none).
const std::vector<std::string> &vh_record_lines();
void vh_record_echo(FILE *stream);

// A text as a C string literal with its quotes: "a\n" for a, newline.
std::string vh_quote(const char *text);

// The pids the plug-in reported through mimd_set_debugee_pid, by rank.
const std::vector<int> &vh_debugee_pids();

#endif
