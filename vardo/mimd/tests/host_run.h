// Running the debugger-host driver (and other programs) as processes for
// the plug-in tests: exit status and exact output, with a clean set of
// descriptors and a chosen environment.
#ifndef VARDO_MIMD_TESTS_HOST_RUN_H
#define VARDO_MIMD_TESTS_HOST_RUN_H

#include <string>
#include <utility>
#include <vector>

struct proc_result {
    int status = -1; // exit status, or 128 + the signal that ended it
    std::string out, err;
};

using env_list = std::vector<std::pair<std::string, std::string>>;

// Runs argv with descriptors 0 (an empty pipe), 1 and 2 (captured) only.
// The environment is the test's, without the plug-ins' variables, plus env.
proc_result run_process(const std::vector<std::string> &argv, const env_list &env = {});

// Runs the driver on plugin with a script; the script starts with the
// settings every test wants: the launch library, host name and pid.
proc_result run_host(const std::string &plugin, const std::string &script,
                     const env_list &env = {});

// A private folder for one test, removed when the test program ends.
std::string test_dir();

// The lines of a text.
std::vector<std::string> lines_of(const std::string &text);
// Whether text holds line as a whole line; and whether it holds the lines
// in this order (others may come between).
bool has_line(const std::string &text, const std::string &line);
bool has_lines_in_order(const std::string &text, const std::vector<std::string> &lines);
// The first line that starts with prefix, or "".
std::string line_starting(const std::string &text, const std::string &prefix);

void write_file(const std::string &path, const std::string &text, int mode = 0644);
std::string read_file(const std::string &path);

#endif
