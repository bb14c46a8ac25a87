// Test helpers around the stand-in remote commands: running a program as a
// process with its output captured, reading the call log back, and the
// largest number of calls that ran at one time.
#pragma once

#include <string>
#include <vector>

struct proc_result {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs argv[0] with argv (no command path search, no interpreter). env holds
// "NAME=value" to set and "NAME" to unset in the child.
proc_result run_process(const std::vector<std::string> &argv,
                        const std::vector<std::string> &env = {});

struct log_entry {
    std::string prog;
    long pid = 0;
    long long start_ns = 0;
    long long end_ns = 0;
    int status = 0;
    int watch = -1;
    std::vector<std::string> argv;
};

// Reads every line of a call log; a missing log is an empty list.
std::vector<log_entry> read_log(const std::string &path);

// The entries of prog in the log at path, ordered by their argument vectors
// (the log holds them in the order they ended).
std::vector<log_entry> calls_of(const std::string &path, const std::string &prog);

// The largest number of entries of prog whose [start, end] intervals overlap.
int max_overlap(const std::vector<log_entry> &log, const std::string &prog);

// Paths of the stand-in commands in the build tree.
std::string stand_in_rcp();
std::string stand_in_rsh();

// The folders of a test of remote runs, below a fresh private root (removed
// by remove_tree): hosts (the simulated hosts, for XYL_REMOTE_ROOT), tmp
// (the copy base, for VARDO_XYLDIR) and the call log (for XYL_REMOTE_LOG).
struct sim_root {
    std::string root, hosts, tmp, log;
};
// Makes the root, hosts and tmp; false when one could not be made.
bool make_sim_root(const char *tag, sim_root &r);

// A fresh private folder for one test (removed by remove_tree).
std::string make_test_dir(const char *tag);
void remove_tree(const std::string &path);
// The names in a folder, "." and ".." left out, in the order readdir gives.
std::vector<std::string> dir_entries(const std::string &dir);
void write_file(const std::string &path, const std::string &content);
bool read_file(const std::string &path, std::string &content);
bool file_exists(const std::string &path);
