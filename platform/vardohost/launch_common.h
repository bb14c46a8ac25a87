// What the stand-in launch systems (the LSF launch module and the KJM
// runtime) share: recording the state a submission meets (environment,
// standard input, open descriptors) and starting one process with no
// shell, its standard descriptors placed as asked.
#ifndef VARDOHOST_LAUNCH_COMMON_H
#define VARDOHOST_LAUNCH_COMMON_H

#include <string>
#include <utility>
#include <vector>

// The words of argv as quoted texts: ["a" "b"].
std::string launch_argv_text(int argc, char *const *argv);

// Records the named environment variables (value or "unset"), what
// standard input is, and the open descriptors of the process (those marked
// close-on-exec with a 'c'), on one line of the record.
void launch_record_context(const char *who, const std::vector<const char *> &env_names);

// Records what descriptors 0, 1 and 2 are and how many descriptors are
// open, on one line of the record.
void launch_record_std_fds(const char *who);

// Forks one process that places fds (null: inherits 0 to 2), sets env and
// runs argv[0] with execv, no shell and no path search. The pid, or -1.
int launch_start(char *const *argv, const int *fds,
                 const std::vector<std::pair<std::string, std::string>> &env);

// Whether the made-up pids 1000 * number + rank of a job or task of count
// processes all fit an int (1000 * number + count - 1, computed so that no
// number overflows).
bool launch_pids_fit(long number, long count);

// Splits a text on blanks (no quoting: the words are taken as they are).
std::vector<std::string> launch_split(const char *text);

#endif
