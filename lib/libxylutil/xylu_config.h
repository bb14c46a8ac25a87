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

// One interval definition: its name, the start and end probe names, the
// start and end field names ("" for an interval without a match field), and
// match_thread (1: starts and ends are paired by thread, 0: not). The
// strings are valid during the call only.
typedef void (*xylu_config_callback)(const char *name, const char *start_probe,
                                     const char *end_probe, const char *start_field,
                                     const char *end_field, int32_t match_thread);

// Runs the file in a fresh Tcl interpreter and delivers its definitions;
// tf is the loaded trace that the symtab tables are filled from. A script
// that fails delivers nothing: "<path>: <Tcl's message>" goes to standard
// error. The script has the standard commands, except that exit is hidden:
// an exit in a script is a script error, not the end of the process.
void xylu_read_config_file(const char *path, xylu_config_callback callback, xylu_tracefile *tf);

// The word is "no_match_thread".
bool is_no_match_thread(const char *word);

#endif
