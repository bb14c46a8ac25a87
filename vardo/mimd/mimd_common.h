// What the two job-launch plug-ins share: catalogue texts, the node
// debugger's options, argument vectors, the vardorun path, numbered error
// reports, and standard input pointed at /dev/null around a launch. Linked
// into each plug-in with hidden visibility.
#ifndef VARDO_MIMD_COMMON_H
#define VARDO_MIMD_COMMON_H

#include <string>
#include <vector>

// The message catalogue's translation of text.
const char *mimd_cat(const char *text) __attribute__((format_arg(1)));

// An argument vector under construction: words, then a null end that the
// count excludes.
struct mimd_argv {
    std::vector<std::string> words;
    std::vector<char *> ptrs;
};
void mimd_argv_add(mimd_argv &v, const char *word);
// The vector's argc, and argv (valid until the next change).
int mimd_argv_count(const mimd_argv &v);
char **mimd_argv_finish(mimd_argv &v);

// Appends the node debugger's options: "-debug", "-nothreads", "-threads"
// as the host's options say, then "-rp" port, "-hn" host, "-hp" pid.
void mimd_node_options(mimd_argv &v);

// The vardorun path beside the node debugger: in the base name of
// mimd_node_vardo_filename(), the part from the first pattern on becomes
// "vardorun"; without it, "vardorun" in the node debugger's folder. When
// that is no executable file, the catalogue message asking to build and
// install it goes to standard error and the result is empty.
std::string mimd_vardorun_path(const char *pattern);

// Accepts the node debuggers' connection on the host's port and hands the
// communicator to the host; the host's check names unit and line. A
// non-null mark (the host's timed) marks the accept before and after.
void mimd_accept(const char *unit, int line, void (*mark)(const char *label));

// Prints host message number n with the launch library's reason for the
// last failure ("Reason unknown." when it has none).
void mimd_jxerror(int n);

// Standard input pointed at /dev/null and given back. Works when
// descriptor 0 is closed on entry; every step is checked, and a failed
// step gives back what was changed.
struct mimd_stdin_guard {
    int kept = -1;           // copy of the caller's descriptor 0 (close-on-exec)
    bool was_closed = false; // descriptor 0 was closed on entry
    bool active = false;     // descriptor 0 is /dev/null now
};
bool mimd_stdin_to_devnull(mimd_stdin_guard &g);
void mimd_stdin_restore(mimd_stdin_guard &g);

// In debug mode the plug-ins print each word of a vector with "%s " on
// standard error.
void mimd_print_words(int argc, char *const *argv);

// A name for a job or queue: letters, digits, '.', '_' and '-', not
// starting with '-'.
bool mimd_plain_name(const char *name);

// A copy (malloc) of a non-empty text, else null.
char *mimd_copy_nonempty(const char *text);

#endif
