// init.h: the command line of the viewer, the set-up that needs realized
// windows, and the work procedure of the first load.
#ifndef XYLVIEW_INIT_H
#define XYLVIEW_INIT_H

#include <X11/Intrinsic.h>

// The start-up step between building the windows and realizing them:
// parses the command line (the context is not used).
void init_xylview(XtAppContext app, int argc, char **argv);

// Registers the graph actions, merges the translations, sets the grid
// style, titles the about box, trims the load-error dialog, then queues the
// first load (a trace named on the command line) or shows the open-file
// dialog.
void init_deferred(XtAppContext app, int argc, char **argv);

// What the command line asked for, for tests: the trace file (null when
// none), the executable and the link map of the first load (null when not
// given).
const char *init_tracefile();
const char *init_executable();
const char *init_linkmap();

// The work procedure of the first load (client data unused); True, so that
// the toolkit removes it after one call. Exposed for tests, which run it
// themselves.
Boolean init_load_tracefile_workproc(XtPointer client_data);

#endif
