// The xylmerge command: settings of the run, the command line, the trace
// list file, the fatal reporter and file removal; reading a whole file and
// the word scanning of text lines, for the other readers of text files.
#ifndef XYLMERGE_MAIN_H
#define XYLMERGE_MAIN_H

#include <cstddef>
#include <string>
#include <vector>

extern const char *g_cmdname;          // argv[0]
extern const char *g_outfilename;      // -o
extern const char *g_ksyms_file_name;  // -k, or null
extern const char *g_listfilename;     // -f, or null
extern int g_print;                    // -p
extern int g_verbose;                  // -v / -s
extern const char *g_clockfilename;    // from the list file, or null
// A clock file the list names although all ranks share one host: not used,
// and removed at the end of a run that succeeded when it is a clock file.
extern std::string g_unused_clockfile;
extern const char *g_malloc_err_str;   // catalogue text of the out-of-memory message

// A trace list file as read: entry i is "host:path" of rank i.
struct tracelist {
    std::vector<std::string> entries;  // by rank
    std::vector<std::string> hosts;    // in line order
    std::string clockfile;             // empty: none
    int count = 0;                     // the count line's number
    bool counted = false;              // the count line was read
};

// Parses a trace list file image. 0 on success. Otherwise -1 with the
// message to print on standard error (ending in a newline) in err; the
// count stays when its line was read, the entries are dropped.
int parse_tracefile_list(const char *data, size_t size, const char *path,
                         tracelist &out, std::string &err);

// Reads the trace list file at path; prints "Processing %d files...".
// A file that cannot be read or is not a valid list file: its message on
// standard error and exit status 1.
std::vector<std::string> get_tracefile_list(const char *path, int *n);

// Parses the options into the settings; yields the trace list.
std::vector<std::string> scanargs(int argc, char **argv, int *n);

[[noreturn]] void usage(const char *reason);
[[noreturn]] void fail(int errno_flag, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Where fail goes on the calling thread instead of ending the run: given
// what fail would print after the command name, it must not return. A
// thread that loads a file sets one, so that the run ends from the main
// thread with the first failure in file order.
typedef void (*fail_hook_fn)(const std::string &message);
void set_thread_fail_hook(fail_hook_fn hook);

// The processors this process may run on (at least 1): how many threads
// the stages that share out their work start.
unsigned processor_count();

// Appends the content of the file at path to data: 0, -1 when it cannot be
// opened or read, -2 when only its close failed (data is then complete), -3
// when it is not a regular file (opened without waiting: nothing is read).
int read_whole_file(const char *path, std::string &data);

// Scanning the words of a text line (the list file, the kernel symbol
// file): white space as isspace() knows it in the C locale, and "%s" as
// scanf reads it: s moves past the blanks, then past the word, which goes
// to word; false when no word is left (s then stands at the end).
bool is_blank(char c);
bool scan_word(const char *&s, std::string &word);

// Removes the file at path when it is a regular file, with /bin/rm and no
// command interpreter; anything else, a missing file or a null path does
// nothing.
void delete_file(const char *path);

#endif
