// Interval configuration files (see xylu_config.h).
//
// Each file runs in an interpreter of its own, made for it and deleted
// after it. Running the user's script is the job, so the interpreter has
// every standard command, but exit is hidden right after the interpreter is
// made: a script that calls it fails like any other, and the program that
// reads the file goes on. No command of ours is registered.
#include "xylu_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "xylu_symtab.h"

// The words of a Tcl list, split by the interpreter and freed with it.
struct tcl_words {
    int count = 0;
    const char **words = nullptr;
    ~tcl_words() { Tcl_Free((char *)words); }
};

static bool s_split(Tcl_Interp *interp, const char *list, tcl_words *out);
static bool s_element_names(Tcl_Interp *interp, const char *array, tcl_words *out);
static bool s_regular_file(const char *path);
static void s_read_symtabs(Tcl_Interp *interp, xylu_tracefile *tf);
static void s_read_intervals(Tcl_Interp *interp, const char *array, int fields,
                             xylu_config_callback callback);

void xylu_read_config_file(const char *path, xylu_config_callback callback, xylu_tracefile *tf)
{
    static bool s_tcl_ready = false;
    if (!s_tcl_ready) {
        Tcl_FindExecutable(nullptr);
        s_tcl_ready = true;
    }
    // A fifo or device must not hang the reading: only a regular file runs.
    if (!s_regular_file(path))
        return;
    Tcl_Interp *interp = Tcl_CreateInterp();
    Tcl_HideCommand(interp, "exit", "exit");
    if (Tcl_EvalFile(interp, path) != TCL_OK) {
        fprintf(stderr, "%s: %s\n", path, Tcl_GetStringResult(interp));
        Tcl_DeleteInterp(interp);
        return;
    }
    s_read_symtabs(interp, tf);
    s_read_intervals(interp, "match_interval", 4, callback);
    s_read_intervals(interp, "interval", 2, callback);
    Tcl_DeleteInterp(interp);
}

bool is_no_match_thread(const char *word)
{
    return word && strcmp(word, "no_match_thread") == 0;
}

// Every element of symtab: {inputs} {uses}, each a list of phrases.
static void s_read_symtabs(Tcl_Interp *interp, xylu_tracefile *tf)
{
    tcl_words names;
    if (!s_element_names(interp, "symtab", &names))
        return;
    for (int i = 0; i < names.count; i++) {
        const char *value = Tcl_GetVar2(interp, "symtab", names.words[i], TCL_GLOBAL_ONLY);
        tcl_words top;
        if (!value || !*value || !s_split(interp, value, &top))
            continue;
        if (top.count != 2) {
            fputs("wrong number of elements in symtab toplevel\n", stderr);
            continue;
        }
        xylu_symtab table(names.words[i]);
        tcl_words inputs, uses;
        if (s_split(interp, top.words[0], &inputs)) {
            for (int k = 0; k < inputs.count; k++) {
                tcl_words phrase;
                if (!s_split(interp, inputs.words[k], &phrase))
                    continue;
                if (phrase.count != 3)
                    fputs("wrong number of elements in symtab 'input' phrase\n", stderr);
                else
                    table.add_input_source(phrase.words[0], phrase.words[1], phrase.words[2]);
            }
        }
        if (s_split(interp, top.words[1], &uses)) {
            for (int k = 0; k < uses.count; k++) {
                tcl_words phrase;
                if (!s_split(interp, uses.words[k], &phrase))
                    continue;
                if (phrase.count != 2)
                    fputs("wrong number of elements in symtab 'use' phrase\n", stderr);
                else
                    table.add_lookup(phrase.words[0], phrase.words[1]);
            }
        }
        if (tf)
            table.populate(tf);
    }
}

// Every element of interval (2 words) or match_interval (4 words), after an
// optional leading no_match_thread; other lengths are passed over.
static void s_read_intervals(Tcl_Interp *interp, const char *array, int fields,
                             xylu_config_callback callback)
{
    tcl_words names;
    if (!callback || !s_element_names(interp, array, &names))
        return;
    for (int i = 0; i < names.count; i++) {
        const char *value = Tcl_GetVar2(interp, array, names.words[i], TCL_GLOBAL_ONLY);
        tcl_words w;
        if (!value || !*value || !s_split(interp, value, &w))
            continue;
        const char **words = w.words;
        int n = w.count;
        int32_t match_thread = 1;
        if (n > 0 && is_no_match_thread(words[0])) {
            match_thread = 0;
            words++;
            n--;
        }
        if (n != fields)
            continue;
        if (fields == 4)
            callback(names.words[i], words[0], words[2], words[1], words[3], match_thread);
        else
            callback(names.words[i], words[0], words[1], "", "", match_thread);
    }
}

// "array names <array>", split. An array the script does not define gives
// no names.
static bool s_element_names(Tcl_Interp *interp, const char *array, tcl_words *out)
{
    std::string cmd = std::string("array names ") + array;
    if (Tcl_EvalEx(interp, cmd.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
        return false;
    // The result is copied first: splitting sets the result on an error.
    std::string result = Tcl_GetStringResult(interp);
    return s_split(interp, result.c_str(), out);
}

static bool s_split(Tcl_Interp *interp, const char *list, tcl_words *out)
{
    Tcl_Free((char *)out->words);
    out->words = nullptr;
    out->count = 0;
    if (Tcl_SplitList(interp, list, &out->count, &out->words) != TCL_OK) {
        out->words = nullptr;
        out->count = 0;
        Tcl_ResetResult(interp);
        return false;
    }
    return true;
}

// Opened without blocking and examined: only a regular file is run. A path
// that cannot be read or is of another kind is reported.
static bool s_regular_file(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "%s: couldn't read file: %s\n", path, strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!ok)
        fprintf(stderr, "%s: not a regular file\n", path);
    return ok;
}
