// Loading the trace files of a job: the run order of the loading stages,
// the loading and parsing of each per-process file, post-processing of the
// merge tables, and the remote copy and removal of trace files.
#ifndef XYLMERGE_SCAN_H
#define XYLMERGE_SCAN_H

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table.h"
#include "xyl.h"

// ---------------------------------------------------------------------------
// Run order of the loading stages
// ---------------------------------------------------------------------------

// Set by load_tracefiles when the clock file was opened and used: only then
// is it removed at the end of a run that succeeded.
extern int g_clockfile_used;
// Set by load_tracefiles when VARDOVERBOSE is present (any value).
extern int vardoverbose;

// Synthetic probes, clock file, remote copies, each rank's file in rank
// order, then post-processing when any event was loaded.
void load_tracefiles(int n, const std::vector<std::string> &list);

// The host part of a trace list entry: the text before its first colon
// (the whole entry when it has none).
std::string entry_host(const std::string &entry);
// Splits a trace list entry at its first colon; false when it has none.
bool entry_split(const std::string &entry, std::string &host, std::string &path);

// ---------------------------------------------------------------------------
// Loading and parsing per-process files
// ---------------------------------------------------------------------------

// The current input file lost events (reset for each file).
extern int warnedaboutwrap;
// Some input file of the run lost events (read at the end of the run).
extern int g_events_lost;
// The input files loaded (those found to hold only zeros included), in load
// order. They are removed once the merged file is in place, so that a run
// that fails loses no input.
extern std::vector<std::string> g_loaded_tracefiles;

// Input types remembered for the run, set once from the first record that
// shows them.
extern xyl_handle_t g_time_delta_type;
extern xyl_handle_t g_k_sched_type;
extern xyl_handle_t g_u_sched_type;
extern xyl_handle_t pvt_state_type;
extern xyl_handle_t pvt_ktid_type;
extern xyl_handle_t pvt_string_type;
extern xyl_handle_t pvt_name_array;

// The file at path, with the current rank (clock_set_rank) and host
// (table_set_host).
void load_one_tracefile(const char *path);
// The files of ranks 0 to n-1 at their local paths (a rank without one is
// skipped), each with its rank and the host of its list entry, as if loaded
// one after the other with load_one_tracefile; on several threads, unless
// VARDOVERBOSE is set. Messages come in file order, and a failure ends the
// run as the first failing file in that order would.
void load_tracefile_list(int n, const std::vector<std::string> &list,
                         const std::vector<std::string> &local_paths);
void parse_file(const void *map, const struct stat *st, const char *path);
void parse_record(xyl_handle_t handle);
void parse_event_record(xyl_handle_t handle);
void parse_probe_record(xyl_handle_t handle);
void parse_probe_data_record(xyl_handle_t handle, int thread_state_flag, probe_rec *probe);
void fill_in_thread_rec(xyl_handle_t schedule, thread_rec *rec);
void parse_thread_record(xyl_handle_t schedule);
// The thread of a schedule record loaded from the given host, or null.
thread_rec *find_thread_record(xyl_handle_t schedule, int32_t host);
int is_thread_state_event(event_rec *event, event_rec *copy, int *state);
void assign_thread_vid(event_rec *event);
const char *get_tmpdir();

// ---------------------------------------------------------------------------
// Post-processing
// ---------------------------------------------------------------------------

void add_synthetic_probes();
void add_one_synthetic_probe(const char *name, const char *attributes, int id,
                             int slot_count, const slot_rec *slots);
void post_process_tracefile();

// ---------------------------------------------------------------------------
// Remote copy, removal and process pool
// ---------------------------------------------------------------------------

// Copies the trace files of other hosts into a private folder (made under
// get_tmpdir() and removed at exit) and yields one local path per rank:
// the path itself for a local entry, the copy for a remote one. Returns 0;
// an entry without a colon, an invalid remote host name or a failed copy
// end the run with a message and exit status 1.
int copy_tracefiles(int n, const std::vector<std::string> &list,
                    std::vector<std::string> &local_paths);
// After a successful copy stage, and unless VARDOVERBOSE is set: removes the
// sources on other hosts through the remote shell, then the clock file.
void delete_tracefiles(int n, const std::vector<std::string> &list);
// Runs count null-terminated argument vectors, at most width (1 to 300) at
// a time. 0 when all exit with status 0, minus the number of failed ones
// otherwise, -1 for a bad width or when a child cannot be created (the
// children already running are still waited for).
int multi_exec(int count, char ***commands, int width);
// Polls one child without waiting: done when it ended, failed when it
// ended with a status other than 0, by a signal, or its status is lost.
void checkpid(pid_t pid, int *done, int *failed);
void usleep1(long microseconds);
// count argument vectors of slots string slots (all null, plus a final
// null), or null; args_free frees them and the strings they hold.
char ***args_alloc(int count, int slots);
void args_free(char ***table, int count);

// 1 when a trace list host names this machine: empty, "localhost", the
// local host name, a loopback address 127.a.b.c (decimal, no leading
// zeros), or a short name against the full one up to its first '.'
// (either way round).
int is_local_host(const std::string &host, const std::string &local);
// 1 for a host name that may reach a remote command: letters, digits, '.',
// '_' and '-', not starting with '-'.
int is_valid_host_name(const std::string &host);
// The path as one word for the remote command interpreter: single-quoted,
// ' as '\'', and a leading '-' prefixed with "./".
std::string quote_remote_path(const std::string &path);
// The private folder of this run's copies, "" when none was made.
const char *copy_dir();

#endif
