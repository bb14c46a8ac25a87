// Simulated hosts for the stand-in remote copy and remote shell commands.
//
// Each simulated host is a folder: host h is $XYL_REMOTE_ROOT/h, and a path
// on h (absolute, or relative to its home) is that folder plus the path. A
// host without a folder is unknown. The commands read the remote path as the
// remote command interpreter would (shell_split), log every call to
// $XYL_REMOTE_LOG in one appended write, sleep $XYL_REMOTE_DELAY_MS
// milliseconds while they run, and fail on purpose for the remote path named
// by $XYL_REMOTE_FAIL.
#pragma once

#include <string>
#include <vector>

struct sim_call {
    std::string prog;               // "rcp" or "rsh", first field of the log line
    std::vector<std::string> argv;  // the exact argument vector
    long long start_ns = 0;         // CLOCK_REALTIME at start
    int watch = -1;                 // 1/0: $XYL_REMOTE_WATCH existed at start; -1 unset
};

// Splits text into words as a POSIX shell would for a simple command made
// only of literal words: blanks separate words; single quotes, double quotes
// and backslashes quote. Anything the shell would expand or treat as an
// operator (unquoted $ ` | & ; < > ( ) * ? [ ], a leading ~ or #, a newline,
// $ or ` inside double quotes) or an unterminated quote gives false and an
// error text.
bool shell_split(const std::string &text, std::vector<std::string> &words, std::string &error);

// True for a host name the simulation accepts: letters, digits, '.', '_',
// '-', not starting with '-', and neither "." nor "..".
bool sim_host_name_ok(const std::string &host);

// Maps a path on host to the local file that stands for it. Fails (false,
// error text) when XYL_REMOTE_ROOT is unset, the host name is refused, the
// host has no folder, or the path is empty or has a ".." component.
bool sim_map_path(const std::string &host, const std::string &path, std::string &local,
                  std::string &error);

// Starts the record of one call: time, argument vector, watched file.
sim_call sim_begin(const char *prog, int argc, char **argv);

// Sleeps XYL_REMOTE_DELAY_MS milliseconds when set.
void sim_delay();

// True when path is the remote path named by XYL_REMOTE_FAIL.
bool sim_should_fail(const std::string &path);

// Appends the log line of the call with its exit status to XYL_REMOTE_LOG
// (when set) in a single write, and returns status. Line: prog, pid,
// start ns, end ns, status, watch, then each argument, all separated by tabs;
// tab, newline and backslash in arguments are written as \t, \n and \\.
int sim_end(const sim_call &call, int status);

// Escapes one argument as sim_end writes it, and the reverse.
std::string sim_escape(const std::string &s);
std::string sim_unescape(const std::string &s);
