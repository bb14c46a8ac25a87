// The text dump of a loaded trace and the one-line description of an event.
#ifndef XYLU_DUMP_H
#define XYLU_DUMP_H

#include "xylu_api.h"

// Writes the whole trace on standard output: the trace line, its probes
// with their type slots and data fields, every slot of the thread table,
// the event header and one line per event with its data. The delta of an
// event line is its time minus the time of the event printed last in this
// process (0 before the first), also across dumps.
void xylu_print_tracefile(xylu_tracefile *tf);

// A description of e in the trace's buffer, at most 199 characters; valid
// until the next call for the same trace.
const char *describe_event(xylu_tracefile *tf, const xylu_event *e);

#endif
